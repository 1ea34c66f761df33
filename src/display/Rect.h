// A pixel rectangle of the screen or of a window's client area: left and top inclusive, right and
// bottom exclusive, the layout of a Win32 RECT, kept apart so the models need no window headers.
#pragma once

namespace kv {

struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  Rect MovedTo(int x, int y) const { return {x, y, x + Width(), y + Height()}; }
  bool operator==(const Rect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  bool operator!=(const Rect& o) const { return !(*this == o); }
};

}  // namespace kv
