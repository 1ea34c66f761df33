// Edge hiding: a window pushed against a screen edge slides out of sight but for a thin strip and
// comes back when the mouse touches it. These are the decisions and places of that behaviour; the
// window class only moves the window and paints the strip.
#pragma once

#include <vector>

#include "ui/Geometry.h"

namespace kv {

enum class HiddenEdge { None = -1, Left = 0, Top = 1, Right = 2, Bottom = 3 };

struct EdgeChoice {
  HiddenEdge edge = HiddenEdge::None;
  Rect place;  // where the window goes before it slides (moved into the screen for top/bottom)
};

// Which edge a window that hides nothing yet should hide at. Left and right need the window to lie
// strictly between the top and bottom screen edges; left wins over right, top over bottom. A window
// too wide (more than screen width - 50) never hides sideways, one too tall (more than screen
// height - 30) never at the top or bottom.
EdgeChoice ChooseHiddenEdge(const Rect& window, UiSize screen);

// Pixels of a hidden window left on the screen.
constexpr int kEdgeVisiblePixels = 4;

// The place of a window hidden at edge, leaving kEdgeVisiblePixels on screen. A window already
// (nearly) out of sight keeps its place: the result then equals window.
Rect HiddenPlace(const Rect& window, HiddenEdge edge, UiSize screen);

// The place of a hidden window brought back: the hidden side lies exactly on the screen edge.
Rect RestoredPlace(const Rect& window, HiddenEdge edge, UiSize screen);

// Positions (left, top as the rectangles' origin) of the slide from one place to another: five
// steps each covering 30 % of the remaining distance (truncated), then the target itself.
std::vector<Rect> SlideSteps(const Rect& from, const Rect& to);
constexpr int kSlideStepMs = 50;
constexpr int kEdgeTimerMs = 400;

// The frame border painted in the strip colour while hidden, in window coordinates (origin at the
// window's top-left corner): the border on the side that stays visible. frameW and frameH are the
// system's sizing frame width and height.
Rect StripRect(const Rect& window, HiddenEdge edge, int frameW, int frameH);

}  // namespace kv
