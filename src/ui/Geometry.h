// Screen rectangles of the window rules (form places, edge hiding). Same layout as a Win32 RECT,
// kept apart so the rules need no window headers.
#pragma once

namespace kv {

struct UiRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  UiRect MovedTo(int x, int y) const { return {x, y, x + Width(), y + Height()}; }
  bool operator==(const UiRect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  bool operator!=(const UiRect& o) const { return !(*this == o); }
};

struct UiSize {
  int cx = 0;
  int cy = 0;
};

}  // namespace kv
