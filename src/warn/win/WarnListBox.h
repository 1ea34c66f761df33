// The warning window's list (CWarnListBox): an owner-drawn list box without strings that draws the
// lines of a WarnLines, newest at the top. The newest block (the lines of the newest firing's
// minute and warrant) blinks on the dark red fill and then stays on it.
#pragma once

#include <windows.h>

#include "ui/win/Gdi.h"
#include "ui/win/ListBoxEx.h"
#include "warn/WarnLines.h"

namespace kv {

class CWarnListBox : public CListBoxEx {
 public:
  explicit CWarnListBox(const WarnLines& lines) : lines_(lines) {}

  // The item count follows the lines; a new line scrolls the list to the top.
  void Sync(bool scrollToTop);
  void Redraw();
  // The selected line, -1 for none; selecting -1 clears the selection.
  int Selected() const;
  void Select(int index);

 protected:
  void OnAttached() override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void DrawItem(const DRAWITEMSTRUCT& item) override;

 private:
  const WarnLines& lines_;
  gdi::Font font_;
  gdi::Brush back_;
  gdi::Brush fill_;
};

}  // namespace kv
