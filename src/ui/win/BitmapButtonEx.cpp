/*
 * Paints an owner-drawn push button from up to four loaded bitmaps, choosing one per draw through
 * ChooseButtonBitmap from the pressed, hover, disabled and default state and from which optional
 * bitmaps loaded. WindowProc takes the reflected draw message and hands it to DrawItem, turns
 * hover on while the pointer is inside the client area and off on WM_MOUSELEAVE, and skips
 * background erasing. LoadBitmaps must run before a draw can show a picture; with no bitmap for
 * the chosen state the face is filled with the button colour and the caption is drawn on it.
 */
#include "ui/win/BitmapButtonEx.h"

#include <string>

#include "resource.h"

namespace kv {

namespace {

// Zero width and height keep the resource's own size; a failed load gives an empty Bitmap that
// tests false.
gdi::Bitmap LoadBitmapResource(HINSTANCE instance, int id) {
  return gdi::Bitmap(static_cast<HBITMAP>(
      LoadImageA(instance, MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR)));
}

}  // namespace

bool CBitmapButtonEx::LoadBitmaps(int normal, int pressed, int def, int hover, HINSTANCE instance) {
  // A null instance means the module of the running executable.
  if (!instance) instance = GetModuleHandleA(nullptr);
  // Clearing first means no bitmap from an earlier call survives in a slot whose id is now 0 or
  // fails to load.
  for (auto& b : bitmaps_) b.Reset();
  bitmaps_[0] = LoadBitmapResource(instance, normal);
  if (!bitmaps_[0]) return false;
  bool all = true;
  // ids[0] repeats normal so that ids[i] lines up with bitmaps_[i]; the loop starts at 1 because
  // the normal bitmap was loaded above.
  const int ids[4] = {normal, pressed, def, hover};
  for (int i = 1; i < 4; ++i) {
    // An id of 0 leaves its slot empty without making the result false; a failing id does make it
    // false, but the normal bitmap still draws.
    if (ids[i] == 0) continue;
    bitmaps_[i] = LoadBitmapResource(instance, ids[i]);
    if (!bitmaps_[i]) all = false;
  }
  if (Hwnd()) InvalidateRect(Hwnd(), nullptr, FALSE);
  return all;
}

bool CBitmapButtonEx::LoadStandardBitmaps(HINSTANCE instance) {
  return LoadBitmaps(IDB_BUTTON_NORMAL, IDB_BUTTON_PRESSED, IDB_BUTTON_DEFAULT, IDB_BUTTON_HOVER,
                     instance);
}

bool CBitmapButtonEx::SetHover(bool on) {
  // An unchanged state gives false and no redraw; WindowProc relies on true to request leave
  // tracking only when hover turns on.
  if (hover_ == on) return false;
  hover_ = on;
  if (Hwnd()) InvalidateRect(Hwnd(), nullptr, FALSE);
  return true;
}

ButtonBitmap CBitmapButtonEx::Choose(bool pressed, bool disabled) const {
  ButtonState s;
  s.pressed = pressed;
  s.hover = hover_;
  s.disabled = disabled;
  s.isDefault = isDefault_;
  // The has flags tell ChooseButtonBitmap which optional slots are filled, so its choice can
  // depend on what actually loaded.
  s.hasPressed = static_cast<bool>(bitmaps_[1]);
  s.hasDefault = static_cast<bool>(bitmaps_[2]);
  s.hasHover = static_cast<bool>(bitmaps_[3]);
  return ChooseButtonBitmap(s);
}

LRESULT CBitmapButtonEx::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case kReflectDrawItem:
      DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_MOUSEMOVE: {
      RECT rc;
      GetClientRect(Hwnd(), &rc);
      // Casting through short keeps a negative coordinate negative, so a pointer left of or above
      // the button reads as outside instead of as a large positive value.
      const POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      const bool inside = PtInRect(&rc, pt) != FALSE;
      // Tracking is requested only on the change to inside and only once; tracking_ is cleared on
      // WM_MOUSELEAVE, after which the next entry requests it again.
      if (SetHover(inside) && inside && !tracking_) {
        TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, Hwnd(), 0};
        tracking_ = TrackMouseEvent(&tme) != FALSE;
      }
      break;
    }
    case WM_MOUSELEAVE:
      tracking_ = false;
      SetHover(false);
      break;
    case WM_ERASEBKGND:
      return TRUE;  // the bitmap covers the button
    default:
      break;
  }
  return Default(msg, wParam, lParam);
}

void CBitmapButtonEx::DrawItem(const DRAWITEMSTRUCT& item) {
  HDC dc = item.hDC;
  const RECT& rc = item.rcItem;
  const bool disabled = (item.itemState & ODS_DISABLED) != 0;
  const bool pressed = (item.itemState & ODS_SELECTED) != 0;
  // Choose's result is used directly as the index into bitmaps_.
  const gdi::Bitmap& bmp = bitmaps_[static_cast<int>(Choose(pressed, disabled))];

  if (bmp) {
    BITMAP info{};
    // BitBlt copies the bitmap at its own size from the item's top-left corner; it is not
    // stretched to rcItem.
    GetObjectA(bmp.Get(), sizeof info, &info);
    gdi::MemoryDC mem(dc);
    // Declared after mem, the guard is destroyed first, so the bitmap leaves the memory DC before
    // that DC is deleted.
    gdi::SelectGuard sel(mem.Get(), bmp);
    BitBlt(dc, rc.left, rc.top, info.bmWidth, info.bmHeight, mem.Get(), 0, 0, SRCCOPY);
  } else {
    FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
  }

  char text[256];
  // A caption longer than 255 characters is cut to fit the buffer.
  const int n = GetWindowTextA(Hwnd(), text, sizeof text);
  if (n <= 0) return;
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(Hwnd(), WM_GETFONT, 0, 0));
  // A null font selects nothing and the DC keeps its current font.
  gdi::SelectGuard fontSel(dc, font);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColour =
      SetTextColor(dc, disabled ? kButtonDisabledTextColour : kButtonTextColour);
  RECT textRect = rc;
  DrawTextA(dc, text, n, &textRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
  // Colour and background mode go back to what the DC held before this draw.
  SetTextColor(dc, oldColour);
  SetBkMode(dc, oldMode);
}

}  // namespace kv
