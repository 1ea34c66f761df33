// Screen sizes of the window rules (form places, edge hiding); their rectangles are the one pixel
// rectangle of the models.
#pragma once

#include "display/Rect.h"

namespace kv {

// The main window's code still names the rectangle by its earlier name.
using UiRect = Rect;

struct UiSize {
  int cx = 0;
  int cy = 0;
};

}  // namespace kv
