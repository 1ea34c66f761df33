/*
 * Checks PlaceClearOf, which takes a wanted rectangle, an area and the rectangles lying over it,
 * and returns a place of the same size. The first test pins chosen layouts to exact answers. The
 * second draws random layouts in a small area and compares each answer with a brute-force search
 * over every position. Places are compared as text, so a failure prints both of them readably.
 */
#include "ui/ClearPlace.h"

#include <gtest/gtest.h>

#include <string>

#include "support/Lcg.h"

namespace kv {
namespace {

// Rect holds right and bottom rather than a size, so Box(430, 335, 420, 330) is {430, 335, 850,
// 665}.
Rect Box(int left, int top, int width, int height) { return {left, top, left + width, top + height}; }

// Prints "left,top WxH", e.g. "430,420 420x330", so a failed comparison shows both places plainly.
std::string Text(const Rect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.Width()) + "x" +
         std::to_string(r.Height());
}

const Rect kArea = Box(0, 0, 1280, 1000);
// The quote list window where it opens before its form says otherwise, and the trade settings
// dialog centred on a main window that fills the area.
const Rect kQuoteList = Box(0, 0, 570, 420);
// Centred in kArea: (1280 - 420) / 2 = 430 and (1000 - 330) / 2 = 335.
const Rect kCentred = Box(430, 335, 420, 330);

// In the top-left case the list spans 0..570 by 0..420 and the dialog spans 430..850 by 335..665.
// Moving down to 420 is 85 pixels and moving right to 570 is 140, so the dialog goes down. With no
// clear place, a cover 800 high leaves the dialog least covered with its bottom on 1000, so its
// top is 670.
TEST(ClearPlace, MovesADialogOutFromUnderTheWindowsAboveIt) {
  const struct {
    const char* name;
    Rect wanted;
    std::vector<Rect> covers;
    Rect expected;
  } cases[] = {
      {"nothing above it: stays", kCentred, {}, kCentred},
      {"the list elsewhere: stays", Box(700, 500, 420, 330), {kQuoteList}, Box(700, 500, 420, 330)},
      {"a place of the user's, partly off the area, stays while clear", Box(1100, 900, 420, 330), {kQuoteList},
       Box(1100, 900, 420, 330)},
      {"the list over its top left: down below the list, the shorter way", kCentred, {kQuoteList},
       Box(430, 420, 420, 330)},
      {"a tall list over its left: right beside the list", kCentred, {Box(0, 0, 560, 1000)}, Box(560, 335, 420, 330)},
      {"a list at the right: left beside it", kCentred, {Box(640, 0, 640, 930)}, Box(220, 335, 420, 330)},
      {"no room right of the list: below it", Box(700, 300, 420, 330), {Box(300, 0, 980, 500)},
       Box(700, 500, 420, 330)},
      {"between the list and the trade panel", Box(400, 300, 420, 330), {Box(0, 0, 560, 1000), Box(1000, 0, 280, 1000)},
       Box(560, 300, 420, 330)},
      {"no clear place: the least covered", Box(300, 300, 420, 330), {Box(0, 0, 1280, 800)}, Box(300, 670, 420, 330)},
      {"larger than the area: its top left in the area", Box(-50, 100, 1400, 1100), {kQuoteList},
       Box(0, 0, 1400, 1100)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Text(PlaceClearOf(c.wanted, kArea, c.covers)), Text(c.expected)) << c.name;
  }
}

// Against every place of a small area: when any place is clear the rule finds a clear one, and it
// never leaves the area.
TEST(ClearPlace, FindsAClearPlaceWheneverOneExists) {
  // A fixed seed, so every run draws the same 400 rounds and a failing round can be found again.
  test::Lcg lcg(20261213);
  const Rect area = Box(0, 0, 48, 36);
  int clearFound = 0;
  for (int round = 0; round < 400; ++round) {
    const int w = lcg.Next(4, 20);
    const int h = lcg.Next(4, 16);
    // The wanted place starts inside the area. The bounds check below therefore holds here,
    // although the first test keeps a clear place that runs partly off the area.
    const Rect wanted = Box(lcg.Next(0, area.right - w), lcg.Next(0, area.bottom - h), w, h);
    std::vector<Rect> covers;
    for (int n = lcg.Next(1, 4); n > 0; --n) {
      const int cw = lcg.Next(3, 30);
      const int ch = lcg.Next(3, 24);
      covers.push_back(Box(lcg.Next(-5, area.right - 2), lcg.Next(-5, area.bottom - 2), cw, ch));
    }
    // The least total overlap over every position in the area. Zero means a clear place exists.
    long long least = -1;
    for (int x = area.left; x + w <= area.right; ++x) {
      for (int y = area.top; y + h <= area.bottom; ++y) {
        long long covered = 0;
        for (const Rect& c : covers) covered += OverlapArea(Box(x, y, w, h), c);
        if (least < 0 || covered < least) least = covered;
      }
    }
    const Rect got = PlaceClearOf(wanted, area, covers);
    SCOPED_TRACE("round " + std::to_string(round) + ": wanted " + Text(wanted) + ", got " + Text(got));
    EXPECT_EQ(got.Width(), w);
    EXPECT_EQ(got.Height(), h);
    EXPECT_TRUE(got.left >= area.left && got.top >= area.top && got.right <= area.right && got.bottom <= area.bottom);
    long long covered = 0;
    for (const Rect& c : covers) covered += OverlapArea(got, c);
    // Only when some clear place exists must the answer be clear. Otherwise the answer is checked
    // only for its size and bounds.
    if (least == 0) {
      EXPECT_EQ(covered, 0);
      ++clearFound;
    }
  }
  // Enough rounds have a clear place for the check to mean something.
  EXPECT_GT(clearFound, 100);
}

}  // namespace
}  // namespace kv
