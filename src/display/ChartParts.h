// What the files of the chart model share and nothing else needs: the smallest value a price or a
// base counts as, the background, and two small helpers of the drawing.
#pragma once

#include <cstdio>
#include <string>

#include "display/ChartPicture.h"

namespace kv::chartparts {

inline constexpr double kMinValue = 0.00001;
inline constexpr Colour kBlack = Rgb(0, 0, 0);

inline std::string Format(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

inline Rect Grown(const Rect& r, int by) { return {r.left - by, r.top - by, r.right + by, r.bottom + by}; }

}  // namespace kv::chartparts
