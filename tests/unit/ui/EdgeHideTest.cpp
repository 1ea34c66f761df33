/*
 * Checks the edge-hiding geometry on a 1024 by 768 screen, and the choice of a button bitmap.
 * ChooseHiddenEdge decides which edge a window may hide behind and may shift the window along that
 * edge. HiddenPlace moves the window off that edge with 4 pixels left showing, and RestoredPlace
 * brings the hidden side back to the edge. SlideSteps gives the frames between two places, and
 * StripRect gives the visible strip in the window's own coordinates.
 */
#include "ui/EdgeHide.h"

#include <gtest/gtest.h>

#include "ui/ButtonLook.h"

namespace kv {
namespace {

const UiSize kScreen{1024, 768};

Rect Box(int left, int top, int width, int height) { return {left, top, left + width, top + height}; }

// Sideways hiding needs a width of at most 1024 - 50 = 974, and top or bottom hiding needs a
// height of at most 768 - 30 = 738, as the 974/975 and 738/739 pairs show. A window hidden at a
// side keeps its place even past the edge. A top or bottom one is shifted back within the screen's
// width, e.g. right 1100 becomes left 1024 - 300 = 724. A window that touches both the top and the
// left is given the top.
TEST(EdgeHide, ChoosesTheEdgeAWindowTouches) {
  struct Case {
    const char* what;
    Rect window;
    HiddenEdge edge;
    Rect place;
  } cases[] = {
      {"left edge", Box(0, 100, 300, 400), HiddenEdge::Left, Box(0, 100, 300, 400)},
      {"past the left edge", Box(-20, 100, 300, 400), HiddenEdge::Left, Box(-20, 100, 300, 400)},
      {"right edge", Box(724, 100, 300, 400), HiddenEdge::Right, Box(724, 100, 300, 400)},
      {"left wins over right", Box(-10, 100, 1000, 400), HiddenEdge::None, Box(-10, 100, 1000, 400)},
      {"too wide for the sides", Box(0, 100, 975, 400), HiddenEdge::None, Box(0, 100, 975, 400)},
      {"just narrow enough", Box(0, 100, 974, 400), HiddenEdge::Left, Box(0, 100, 974, 400)},
      {"top edge", Box(200, 0, 300, 400), HiddenEdge::Top, Box(200, 0, 300, 400)},
      {"top corner: top, moved into the screen", Box(-30, -5, 300, 400), HiddenEdge::Top,
       Box(0, -5, 300, 400)},
      {"bottom edge, moved back from the right", Box(800, 500, 300, 268), HiddenEdge::Bottom,
       Box(724, 500, 300, 268)},
      {"top wins over bottom", Box(200, 0, 300, 738), HiddenEdge::Top, Box(200, 0, 300, 738)},
      {"too tall for top and bottom", Box(200, 0, 300, 739), HiddenEdge::None, Box(200, 0, 300, 739)},
      {"free in the middle", Box(200, 100, 300, 400), HiddenEdge::None, Box(200, 100, 300, 400)},
  };
  for (const Case& c : cases) {
    const EdgeChoice got = ChooseHiddenEdge(c.window, kScreen);
    EXPECT_EQ(got.edge, c.edge) << c.what;
    EXPECT_EQ(got.place, c.place) << c.what;
  }
}

// At left 60 the 974-wide window reaches 1034, past the right edge, and it is narrow enough to
// hide there.
TEST(EdgeHide, AWindowWiderThanTheScreenLess50NeverHidesSideways) {
  for (int left : {-100, -1, 0}) {
    EXPECT_EQ(ChooseHiddenEdge(Box(left, 100, 1000, 300), kScreen).edge, HiddenEdge::None);
  }
  EXPECT_EQ(ChooseHiddenEdge(Box(60, 100, 974, 300), kScreen).edge, HiddenEdge::Right);
}

// Top gives -(400 - 4) = -396, bottom gives 768 - 4 = 764, left gives -296 and right gives 1024 -
// 4 = 1020. A window already past that edge and showing 8 to 10 pixels is not moved.
TEST(EdgeHide, HiddenPlaceLeavesFourPixels) {
  struct Case {
    HiddenEdge edge;
    Rect window;
    Rect want;
  } cases[] = {
      {HiddenEdge::Top, Box(200, 0, 300, 400), Box(200, -396, 300, 400)},
      {HiddenEdge::Bottom, Box(200, 368, 300, 400), Box(200, 764, 300, 400)},
      {HiddenEdge::Left, Box(0, 100, 300, 400), Box(-296, 100, 300, 400)},
      {HiddenEdge::Right, Box(724, 100, 300, 400), Box(1020, 100, 300, 400)},
      // Already (nearly) gone: no move.
      {HiddenEdge::Top, Box(200, -392, 300, 400), Box(200, -392, 300, 400)},
      {HiddenEdge::Bottom, Box(200, 758, 300, 400), Box(200, 758, 300, 400)},
      {HiddenEdge::Left, Box(-290, 100, 300, 400), Box(-290, 100, 300, 400)},
      {HiddenEdge::Right, Box(1014, 100, 300, 400), Box(1014, 100, 300, 400)},
      {HiddenEdge::None, Box(1, 2, 3, 4), Box(1, 2, 3, 4)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HiddenPlace(c.window, c.edge, kScreen), c.want) << static_cast<int>(c.edge);
  }
}

// Each place undoes the matching HiddenPlace case above.
TEST(EdgeHide, RestoredPlacePutsTheHiddenSideOnTheScreenEdge) {
  EXPECT_EQ(RestoredPlace(Box(200, -396, 300, 400), HiddenEdge::Top, kScreen), Box(200, 0, 300, 400));
  EXPECT_EQ(RestoredPlace(Box(200, 764, 300, 400), HiddenEdge::Bottom, kScreen), Box(200, 368, 300, 400));
  EXPECT_EQ(RestoredPlace(Box(-296, 100, 300, 400), HiddenEdge::Left, kScreen), Box(0, 100, 300, 400));
  EXPECT_EQ(RestoredPlace(Box(1020, 100, 300, 400), HiddenEdge::Right, kScreen), Box(724, 100, 300, 400));
}

// After -118, the later steps are -201 (-83 more), -259 (30 % of -195 is -58.5, truncated to -58),
// -300 and -328. The sixth step is the target itself, whatever the truncation left over.
TEST(EdgeHide, SlideCoversThirtyPercentOfWhatRemainsFiveTimesThenArrives) {
  const std::vector<Rect> steps = SlideSteps(Box(200, 0, 300, 400), Box(200, -396, 300, 400));
  // -396 * 0.3 = -118.8 -> -118; then 30 % of the remaining -278 = -83.4 -> -83; ...
  const int tops[] = {-118, -201, -259, -300, -328, -396};
  ASSERT_EQ(steps.size(), 6u);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(steps[i], Box(200, tops[i], 300, 400)) << i;
  }
  // Sideways the same, and a short way still ends exactly at the target.
  const std::vector<Rect> small = SlideSteps(Box(3, 10, 50, 50), Box(0, 10, 50, 50));
  EXPECT_EQ(small.front(), Box(3, 10, 50, 50));  // 30 % of 3 truncates to 0
  EXPECT_EQ(small.back(), Box(0, 10, 50, 50));
}

// The strip is in window coordinates, starting at 0 rather than 200. With these arguments the top
// and bottom strips are 5 pixels high and the side strips are 4 wide. None gives an empty Rect.
TEST(EdgeHide, StripIsTheFrameOnTheVisibleSide) {
  const Rect w = Box(200, -396, 300, 400);
  EXPECT_EQ(StripRect(w, HiddenEdge::Top, 4, 4), (Rect{0, 395, 300, 400}));
  EXPECT_EQ(StripRect(w, HiddenEdge::Bottom, 4, 4), (Rect{0, 0, 300, 5}));
  EXPECT_EQ(StripRect(w, HiddenEdge::Left, 4, 4), (Rect{296, 0, 300, 400}));
  EXPECT_EQ(StripRect(w, HiddenEdge::Right, 4, 4), (Rect{0, 0, 4, 400}));
  EXPECT_EQ(StripRect(w, HiddenEdge::None, 4, 4), Rect{});
}

// Pressed outranks hover, and hover outranks default. Disabled shows the hover bitmap when hover
// is available. A state whose has flag is clear falls back: pressed or default on its own gives
// Normal, and disabled without hover falls through to Default.
TEST(ButtonLook, BitmapByState) {
  struct Case {
    ButtonState s;
    ButtonBitmap want;
  };
  ButtonState all;
  all.hasPressed = all.hasDefault = all.hasHover = true;
  // Each case copies all and changes only what its lambda sets.
  auto with = [&](auto change) {
    ButtonState s = all;
    change(s);
    return s;
  };
  const Case cases[] = {
      {all, ButtonBitmap::Normal},
      {with([](ButtonState& s) { s.pressed = true; s.hover = true; }), ButtonBitmap::Pressed},
      {with([](ButtonState& s) { s.hover = true; s.isDefault = true; }), ButtonBitmap::Hover},
      {with([](ButtonState& s) { s.disabled = true; }), ButtonBitmap::Hover},  // disabled looks "hover"
      {with([](ButtonState& s) { s.isDefault = true; }), ButtonBitmap::Default},
      {with([](ButtonState& s) { s.pressed = true; s.hasPressed = false; }), ButtonBitmap::Normal},
      {with([](ButtonState& s) { s.disabled = true; s.hasHover = false; s.isDefault = true; }),
       ButtonBitmap::Default},
      {with([](ButtonState& s) { s.isDefault = true; s.hasDefault = false; }), ButtonBitmap::Normal},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(ChooseButtonBitmap(cases[i].s), cases[i].want) << i;
  }
}

}  // namespace
}  // namespace kv
