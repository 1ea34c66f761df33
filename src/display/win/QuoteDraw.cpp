#include "display/win/QuoteDraw.h"

namespace kv {

namespace {

void FillBox(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
  const RECT rc = {left, top, right, bottom};
  gdi::Brush brush = gdi::MakeSolidBrush(colour);
  FillRect(dc, &rc, brush.Get());
}

}  // namespace

void DrawArrow(HDC dc, int x, int top, Arrow arrow) {
  if (arrow == Arrow::kNone) return;
  const COLORREF colour = ArrowColour(arrow);
  const bool up = arrow == Arrow::kUp;
  // Head rows: 1, 3 and 5 pixels wide from the tip.
  for (int i = 0; i < 3; ++i) {
    const int y = up ? top + i : top + kArrowHeight - 1 - i;
    FillBox(dc, x + 1 - i, y, x + 2 + i, y + 1, colour);
  }
  const int shaftTop = up ? top + 3 : top;
  FillBox(dc, x, shaftTop, x + 3, shaftTop + kArrowHeight - 3, colour);
}

void DrawCheckBox(HDC dc, int left, int top, bool on) {
  const int s = kCheckBoxSize;
  FillBox(dc, left, top, left + s, top + s, RGB(0, 0, 0));
  // Sunken: grey and dark grey at the top and left, white and light grey at the bottom and right.
  FillBox(dc, left, top, left + s, top + 1, RGB(128, 128, 128));
  FillBox(dc, left, top, left + 1, top + s, RGB(128, 128, 128));
  FillBox(dc, left + 1, top + 1, left + s - 1, top + 2, RGB(64, 64, 64));
  FillBox(dc, left + 1, top + 1, left + 2, top + s - 1, RGB(64, 64, 64));
  FillBox(dc, left, top + s - 1, left + s, top + s, RGB(255, 255, 255));
  FillBox(dc, left + s - 1, top, left + s, top + s, RGB(255, 255, 255));
  FillBox(dc, left + 1, top + s - 2, left + s - 1, top + s - 1, RGB(192, 192, 192));
  FillBox(dc, left + s - 2, top + 1, left + s - 1, top + s - 1, RGB(192, 192, 192));
  if (!on) return;
  // A tick of three pixel columns: down from (3, 5) to (5, 7), then up to (9, 3).
  for (int i = 0; i < 7; ++i) {
    const int x = left + 3 + i;
    const int y = top + (i <= 2 ? 5 + i : 7 - (i - 2));
    FillBox(dc, x, y, x + 1, y + 3, RGB(255, 255, 255));
  }
}

void DrawHeaderLine(HDC dc, int x, int y, const std::vector<HeaderItem>& items) {
  SetBkMode(dc, TRANSPARENT);
  for (const HeaderItem& item : items) {
    if (item.arrow != Arrow::kNone) {
      DrawArrow(dc, x + item.x, y, item.arrow);
      continue;
    }
    SetTextColor(dc, item.colour);
    TextOutA(dc, x + item.x, y, item.text.c_str(), static_cast<int>(item.text.size()));
  }
}

}  // namespace kv
