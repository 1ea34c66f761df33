// The client's one-line text prompt: a modal box with a prompt, an edit and OK/Cancel.
#pragma once

#include <windows.h>

#include <string>

#include "ui/win/SkinDialog.h"

namespace kv {

class CInputBox : public CSkinDialog {
 public:
  CInputBox(HWND parent, HINSTANCE instance, std::string title, std::string prompt, std::string start);
  // True with the text when the user pressed OK.
  bool Ask(std::string& answer);

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  std::string title_, prompt_, text_;
};

}  // namespace kv
