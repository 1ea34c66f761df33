// Where a dialog opens so that the windows that stay above it (always-on-top companions such as
// the quote list window) do not hide its fields. The window class gathers the rectangles and moves
// the dialog; the choice is made here.
#pragma once

#include <vector>

#include "ui/Geometry.h"

namespace kv {

// The pixels two rectangles share (0 when they do not meet).
long long OverlapArea(const Rect& a, const Rect& b);

// The place for a dialog that wants `wanted`, inside the work area `area`, below the windows
// `covers`:
// - `wanted` itself when no cover meets it (a place the user chose stays, even partly off the area);
// - else, of the places inside the area whose sides lie on a cover's or the area's sides (or on
//   the wanted ones), the one the covers overlap least, the nearest to `wanted` among equals. When
//   any clear place exists, one of those is clear: slid left and then up, a clear place stops
//   against a cover's right or bottom side or the area's edge. A dialog larger than the area keeps
//   its top left corner in the area.
Rect PlaceClearOf(const Rect& wanted, const Rect& area, const std::vector<Rect>& covers);

}  // namespace kv
