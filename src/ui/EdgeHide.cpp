/*
 * Pure geometry for edge hiding. ChooseHiddenEdge picks an edge and a starting place, HiddenPlace
 * and RestoredPlace give the two resting places, SlideSteps gives the path between them and
 * StripRect gives the border painted while hidden. HiddenEdge::None leaves every place unchanged
 * and gives an empty strip.
 */
#include "ui/EdgeHide.h"

namespace kv {

EdgeChoice ChooseHiddenEdge(const Rect& w, UiSize screen) {
  EdgeChoice c;
  c.place = w;
  // A window that touches the top or bottom fails this test, so a corner window such as one at
  // (0,0) hides at the top, not the left.
  const bool betweenTopAndBottom = w.top > 0 && w.bottom < screen.cy;
  const bool touchesSide = w.left <= 0 || w.right >= screen.cx;
  if (betweenTopAndBottom && touchesSide) {
    // A window that is too wide returns None at once; the top and bottom tests cannot apply,
    // because the window already lies strictly between those edges.
    if (w.Width() > screen.cx - 50) return c;
    c.edge = w.left <= 0 ? HiddenEdge::Left : HiddenEdge::Right;
    return c;
  }
  if (w.top <= 0 || w.bottom >= screen.cy) {
    if (w.Height() > screen.cy - 30) return c;
    c.edge = w.top <= 0 ? HiddenEdge::Top : HiddenEdge::Bottom;
    // For top or bottom hiding, a window hanging off a side is first moved fully onto the screen
    // horizontally.
    if (w.left < 0) {
      c.place = w.MovedTo(0, w.top);
    } else if (w.right > screen.cx) {
      c.place = w.MovedTo(screen.cx - w.Width(), w.top);
    }
  }
  return c;
}

Rect HiddenPlace(const Rect& w, HiddenEdge edge, UiSize screen) {
  switch (edge) {
    case HiddenEdge::Top:
      // A window whose bottom is at 10 or less is already nearly gone and stays where it is.
      // Example: a window 300 high gets top 4-300=-296 and bottom 4.
      if (w.bottom > 10) return w.MovedTo(w.left, kEdgeVisiblePixels - w.Height());
      break;
    case HiddenEdge::Bottom:
      if (w.top < screen.cy - 10) return w.MovedTo(w.left, screen.cy - kEdgeVisiblePixels);
      break;
    case HiddenEdge::Left:
      if (w.right > 10) return w.MovedTo(kEdgeVisiblePixels - w.Width(), w.top);
      break;
    case HiddenEdge::Right:
      if (w.left < screen.cx - 10) return w.MovedTo(screen.cx - kEdgeVisiblePixels, w.top);
      break;
    case HiddenEdge::None:
      break;
  }
  return w;
}

Rect RestoredPlace(const Rect& w, HiddenEdge edge, UiSize screen) {
  switch (edge) {
    case HiddenEdge::Left: return w.MovedTo(0, w.top);
    case HiddenEdge::Top: return w.MovedTo(w.left, 0);
    case HiddenEdge::Right: return w.MovedTo(screen.cx - w.Width(), w.top);
    case HiddenEdge::Bottom: return w.MovedTo(w.left, screen.cy - w.Height());
    case HiddenEdge::None: break;
  }
  return w;
}

std::vector<Rect> SlideSteps(const Rect& from, const Rect& to) {
  std::vector<Rect> steps;
  int x = from.left;
  int y = from.top;
  for (int i = 0; i < 5; ++i) {
    // Integer division truncates. For a move from 0 to 100 the steps are 30, 51, 65, 75 and 82,
    // then exactly 100.
    x += (to.left - x) * 3 / 10;
    y += (to.top - y) * 3 / 10;
    steps.push_back(from.MovedTo(x, y));
  }
  steps.push_back(to);
  return steps;
}

Rect StripRect(const Rect& w, HiddenEdge edge, int frameW, int frameH) {
  const int width = w.Width();
  const int height = w.Height();
  switch (edge) {
    // A window hidden at the top shows its bottom, so the strip is the bottom frameH+1 rows, in
    // window coordinates.
    case HiddenEdge::Top: return {0, height - (frameH + 1), width, height};
    case HiddenEdge::Bottom: return {0, 0, width, frameH + 1};
    case HiddenEdge::Left: return {width - frameW, 0, width, height};
    case HiddenEdge::Right: return {0, 0, frameW, height};
    case HiddenEdge::None: break;
  }
  return {};
}

}  // namespace kv
