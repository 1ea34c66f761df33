// An edit box for passwords whose text other programs cannot read through window messages. It
// answers a request for its text or its length (WM_GETTEXT, EM_GETLINE, WM_GETTEXTLENGTH) with
// nothing, unless this program reads it itself inside a ReadScope. Typing and display take the
// normal edit path.
#pragma once

#include <windows.h>

#include <string>

#include "ui/win/SubclassedControl.h"

namespace kv {

class CSafeEdit : public CSubclassedControl {
 public:
  // While one exists the box answers: the program's own read of a password box (its dialog data
  // exchange). Hold it only around a direct read (GetWindowText and the like), never across a
  // message loop, so no request of another program is answered meanwhile.
  class ReadScope {
   public:
    ReadScope();
    ~ReadScope();
    ReadScope(const ReadScope&) = delete;
    ReadScope& operator=(const ReadScope&) = delete;
  };

  // The text of a password box, read as the program's own read.
  static std::string ReadText(HWND edit);
  static bool ReadingAllowed();

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

}  // namespace kv
