// Small drawing pieces the quote windows share: the quote font, the arrow beside a value, the
// check box of the dark lists and a header line.
#pragma once

#include <windows.h>

#include <vector>

#include "display/HeaderLine.h"
#include "ui/win/Gdi.h"

namespace kv {

// Height of an arrow: a shaft of 10 pixels and a head of 3.
constexpr int kArrowHeight = 13;
// A 3-pixel-wide shaft starting at x, its head one pixel wider on each side, spanning top to
// top + kArrowHeight - 1, in ArrowColour(arrow).
void DrawArrow(HDC dc, int x, int top, Arrow arrow);

// A 12 x 12 sunken box filled black with a white tick when on.
constexpr int kCheckBoxSize = 12;
void DrawCheckBox(HDC dc, int left, int top, bool on);

// The items of a header line from (x, y), texts transparent in the current font.
void DrawHeaderLine(HDC dc, int x, int y, const std::vector<HeaderItem>& items);

}  // namespace kv
