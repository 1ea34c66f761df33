/*
 * Checks the trading-day clock. It numbers seconds from 9:30, folds the 11:30 to 13:00 lunch break
 * into a single index, and maps indices back to times on a given date. The round-trip loop ties
 * SecondIndex and TimeOfIndex together across the whole session plus a margin on each side.
 */
#include <gtest/gtest.h>

#include "market/TradingClock.h"
#include "platform/DateTime.h"

namespace kv {
namespace {

TEST(TradingClock, SecondIndexSqueezesTheLunchBreak) {
  struct Case {
    int h, m, s, index;
  };
  // Seconds count from 9:30, and every time from 11:30 to 13:00 gives 7200. Afternoon seconds
  // continue from there, so 14:40:00 is 7200 + 6000 = 13200.
  const Case cases[] = {
      {0, 0, 0, -34200}, {9, 25, 0, -300},  {9, 29, 59, -1},    {9, 30, 0, 0},      {9, 30, 5, 5},
      {10, 0, 0, 1800},  {11, 29, 59, 7199}, {11, 30, 0, 7200}, {11, 30, 1, 7200}, {11, 45, 0, 7200},
      {12, 59, 59, 7200}, {13, 0, 0, 7200}, {13, 0, 1, 7201},   {14, 40, 0, 13200}, {15, 0, 0, 14400},
      {15, 0, 5, 14405},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TradingClock::SecondIndex(c.h, c.m, c.s), c.index) << c.h << ":" << c.m << ":" << c.s;
    const double t = ToDays(CivilTime{2007, 6, 12, c.h, c.m, c.s});
    EXPECT_EQ(TradingClock::SecondIndex(t), c.index) << c.h << ":" << c.m << ":" << c.s;
  }
}

TEST(TradingClock, TimeOfIndexLandsOnTheGivenDate) {
  const double date = ToDays(CivilTime{2007, 6, 12});
  struct Case {
    int index, h, m, s;
  };
  // Index 7200 maps back to 11:30:00, the start of the break, and 7201 maps to 13:00:01.
  const Case cases[] = {{-300, 9, 25, 0}, {0, 9, 30, 0}, {7199, 11, 29, 59}, {7200, 11, 30, 0},
                        {7201, 13, 0, 1}, {14400, 15, 0, 0}};
  for (const Case& c : cases) {
    const CivilTime t = FromDays(TradingClock::TimeOfIndex(date + 0.7, c.index));  // time part ignored
    EXPECT_EQ(t.year, 2007);
    EXPECT_EQ(t.month, 6);
    EXPECT_EQ(t.day, 12);
    EXPECT_EQ(t.hour * 3600 + t.minute * 60 + t.second, c.h * 3600 + c.m * 60 + c.s) << "index " << c.index;
  }
  // Every index of the day comes back from its time.
  for (int i = -600; i <= 14500; ++i) ASSERT_EQ(TradingClock::SecondIndex(TradingClock::TimeOfIndex(date, i)), i);
}

TEST(TradingClock, HeldDateAndRecordIndexRange) {
  TradingClock clock;
  clock.SetDate(ToDays(CivilTime{2007, 6, 12, 10, 0, 0}));
  EXPECT_EQ(clock.Date(), ToDays(CivilTime{2007, 6, 12}));
  EXPECT_EQ(clock.TimeOfIndex(1800), ToDays(CivilTime{2007, 6, 12, 10, 0, 0}));
  EXPECT_EQ(TradingClock::kDayLength, 14400);
  EXPECT_EQ(TradingClock::kMorningLength, 7200);
  EXPECT_EQ(TradingClock::kLunchLength, 5400);
  // 23:59:59 is far beyond 16 bits; it is held at the top so it still sorts after the close.
  EXPECT_EQ(ToRecordIndex(TradingClock::SecondIndex(23, 59, 59)), 32767);
  EXPECT_EQ(ToRecordIndex(-40000), -32768);
  EXPECT_EQ(ToRecordIndex(14400), 14400);
}

}  // namespace
}  // namespace kv
