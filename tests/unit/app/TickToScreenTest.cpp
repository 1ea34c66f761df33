/*
 * Checks the tick-to-screen meter. A merged message counts as shown only once both the list and
 * the chart have painted after its merge. Each shown message writes one line with its total and
 * per-view microseconds, and destroying the meter writes a nearest-rank summary of all figures. A
 * meter built without a line sink is off and keeps nothing.
 */
#include "app/TickToScreen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kv {
namespace {

using Clock = TickToScreen::Clock;
using std::chrono::microseconds;

TEST(TickToScreen, OffItKeepsNothing) {
  TickToScreen off;
  EXPECT_FALSE(off.On());
  off.Merged(Clock::now());
  EXPECT_EQ(off.Waiting(), 0u);
  off.Check(false, false, Clock::now());
  EXPECT_TRUE(off.Figures().empty());
}

// Each message runs until both views have been seen painted after it was merged; a view painted
// before a later message leaves that one still waiting for it.
TEST(TickToScreen, AMessageIsShownOnceTheListAndTheChartHavePaintedIt) {
  std::vector<std::string> lines;
  {
    // The inner scope matters: the summary line is written only when m is destroyed at the closing
    // brace.
    TickToScreen m([&](const std::string& l) { lines.push_back(l); });
    const Clock::time_point t0 = Clock::now();
    m.Merged(t0);
    m.Check(true, true, t0 + microseconds(500));  // both invalidated, neither painted
    EXPECT_TRUE(lines.empty());
    m.Check(false, true, t0 + microseconds(1200));  // the list painted
    EXPECT_TRUE(lines.empty());
    m.Merged(t0 + microseconds(1500));
    // The first message now has both views: the list at 1200 and the chart at 3000 give a total of
    // 3000, the later of the two. The list paint at 1200 came before the second merge at 1500, so
    // that message still waits for the list.
    m.Check(true, false, t0 + microseconds(3000));  // the chart painted, the list invalid again
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "tick-to-screen 3000 us (list 1200 us, chart 3000 us)");
    EXPECT_EQ(m.Waiting(), 1u);
    m.Check(false, false, t0 + microseconds(4000));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "tick-to-screen 2500 us (list 2500 us, chart 1500 us)");
    EXPECT_EQ(m.Waiting(), 0u);
    EXPECT_EQ(m.Figures(), (std::vector<std::int64_t>{3000, 2500}));
  }
  ASSERT_EQ(lines.size(), 3u) << "the summary comes at the end";
  EXPECT_EQ(lines[2], "tick-to-screen summary: 2 pushes, p50 2500 us, p99 3000 us, max 3000 us");
}

TEST(TickToScreen, SummaryTakesTheNearestRank) {
  struct Case {
    std::vector<std::int64_t> figures;
    const char* summary;
  };
  std::vector<std::int64_t> hundred;
  for (int i = 100; i >= 1; --i) hundred.push_back(i);
  std::vector<std::int64_t> twoHundred = hundred;
  for (int i = 101; i <= 200; ++i) twoHundred.push_back(i);
  // Nearest rank on the sorted figures: {9, 1, 5} becomes 1, 5, 9, so p50 takes rank
  // ceil(0.5*3)=2, giving 5, and p99 takes rank ceil(0.99*3)=3, giving 9.
  const Case cases[] = {
      {{}, "tick-to-screen summary: 0 pushes"},
      {{7}, "tick-to-screen summary: 1 pushes, p50 7 us, p99 7 us, max 7 us"},
      {{9, 1, 5}, "tick-to-screen summary: 3 pushes, p50 5 us, p99 9 us, max 9 us"},
      {hundred, "tick-to-screen summary: 100 pushes, p50 50 us, p99 99 us, max 100 us"},
      {twoHundred, "tick-to-screen summary: 200 pushes, p50 100 us, p99 198 us, max 200 us"},
  };
  for (const Case& c : cases) EXPECT_EQ(TickToScreen::Summary(c.figures), c.summary) << c.figures.size();
}

}  // namespace
}  // namespace kv
