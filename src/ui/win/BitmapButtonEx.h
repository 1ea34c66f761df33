// A push button painted from four bitmaps (normal, pressed, default, hover) with its caption on
// top. The control must have the owner-draw style; its dialog reflects WM_DRAWITEM to it.
#pragma once

#include <windows.h>

#include "ui/ButtonLook.h"
#include "ui/win/Gdi.h"
#include "ui/win/SubclassedControl.h"

namespace kv {

class CBitmapButtonEx : public CSubclassedControl {
 public:
  // Loads the bitmap resources (0 leaves one out; normal is required) from the instance. True
  // when every requested bitmap loaded; the normal one failing stops at once.
  bool LoadBitmaps(int normal, int pressed = 0, int def = 0, int hover = 0,
                   HINSTANCE instance = nullptr);
  // The four shared button bitmaps of every dialog.
  bool LoadStandardBitmaps(HINSTANCE instance = nullptr);

  void SetDefault(bool on) { isDefault_ = on; }
  bool IsDefault() const { return isDefault_; }
  // True (and a redraw) when the state changed.
  bool SetHover(bool on);
  bool IsHover() const { return hover_; }

  // The bitmap a draw in that state would use.
  ButtonBitmap Choose(bool pressed, bool disabled) const;

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  virtual void DrawItem(const DRAWITEMSTRUCT& item);

 private:
  gdi::Bitmap bitmaps_[4];
  bool isDefault_ = false;
  bool hover_ = false;
  bool tracking_ = false;
};

}  // namespace kv
