// Screen sizes of the window rules (form places, edge hiding); their rectangles are the one pixel
// rectangle of the models.
#pragma once

#include "display/Rect.h"

namespace kv {

struct UiSize {
  int cx = 0;
  int cy = 0;
};

}  // namespace kv
