// The simulator's exchange rules, calendar, clock and option parsing.
#include <gtest/gtest.h>

#include "platform/DateTime.h"
#include "sim/SimClock.h"
#include "sim/SimRandom.h"
#include "sim/SimRules.h"

namespace kv::sim {
namespace {

// Parses a "YYYY-MM-DD" date into the day count the calendar functions take; a bad text fails the
// test and yields 0.
double Date(const char* text) {
  double d = 0;
  EXPECT_TRUE(ParseDate(text, d)) << text;
  return d;
}

// A stock may move 10 % from the previous close, and each bound is rounded to a whole fen, half
// up: 1234 x 0.9 = 1110.6 gives 1111. A 1-fen stock stays at 1 on both sides.
TEST(SimRules, StockLimitsRoundToTheFen) {
  struct Case {
    long long prev, down, up;
  } cases[] = {
      {1000, 900, 1100},  // 10.00 -> 9.00 .. 11.00
      {1234, 1111, 1357}, // 12.34 x 0.9 = 11.106, x 1.1 = 13.574
      {5, 5, 6},          // 0.05 x 1.1 = 0.055 rounds up, x 0.9 = 0.045 rounds up too
      {1, 1, 1},
  };
  for (const Case& c : cases) {
    const PriceBand b = StockLimits(c.prev);
    EXPECT_EQ(b.down, c.down) << c.prev;
    EXPECT_EQ(b.up, c.up) << c.prev;
  }
}

TEST(SimRules, WarrantLimitsFollowTheStockLimitTimesRatio) {
  struct Case {
    long long prevLi, stockFen;
    double ratio;
    long long down, up;
  } cases[] = {
      {1500, 1000, 1.0, 250, 2750},    // stock moves 1.00: 1.25 x 1.00 = 1.250 either way
      {1500, 1000, 0.25, 1187, 1813},  // 0.3125 rounds half away to 0.313
      {1500, 1234, 0.5, 731, 2269},    // the stock may move 1.23 either way: 1.23 x 1.25 x 0.5 = 0.76875
      {100, 1000, 1.0, 1, 1350},       // never below 0.001
  };
  for (const Case& c : cases) {
    const PriceBand b = WarrantLimits(c.prevLi, c.stockFen, c.ratio);
    EXPECT_EQ(b.down, c.down) << c.prevLi << " " << c.stockFen << " " << c.ratio;
    EXPECT_EQ(b.up, c.up) << c.prevLi << " " << c.stockFen << " " << c.ratio;
  }
}

// Arguments 10 and 9 are the stock and the strike, as the parity check below uses them.
TEST(SimRules, OptionValuesBehave) {
  // Put-call parity without interest: C - P = S - K.
  const double c = OptionValue(true, 10, 9, 0.5, 0.6), p = OptionValue(false, 10, 9, 0.5, 0.6);
  EXPECT_NEAR(c - p, 1.0, 1e-9);
  EXPECT_GT(OptionValue(true, 11, 9, 0.5, 0.6), c);   // a call gains with its stock
  EXPECT_LT(OptionValue(false, 11, 9, 0.5, 0.6), p);  // a put loses
  // With 0 as the fourth argument, the call must be worth at least 10 - 9.
  EXPECT_GE(OptionValue(true, 10, 9, 0, 0.6), 1.0 - 1e-9);  // at expiry at least the intrinsic value
  // A call with a strike above the stock still has some value.
  EXPECT_GT(OptionValue(true, 10, 12, 0.5, 0.6), 0);
}

// A date plus a fraction is a time on that day, so + 0.75 is 18:00 on Sunday and steps back to
// Friday.
TEST(SimRules, CalendarSkipsWeekends) {
  EXPECT_TRUE(IsTradingDay(Date("2024-05-06")));   // Monday
  EXPECT_TRUE(IsTradingDay(Date("2024-05-10")));   // Friday
  EXPECT_FALSE(IsTradingDay(Date("2024-05-11")));  // Saturday
  EXPECT_FALSE(IsTradingDay(Date("2024-05-12")));  // Sunday
  EXPECT_EQ(NextTradingDay(Date("2024-05-10")), Date("2024-05-13"));
  EXPECT_EQ(NextTradingDay(Date("2024-05-11")), Date("2024-05-13"));
  EXPECT_EQ(PreviousTradingDay(Date("2024-05-13")), Date("2024-05-10"));
  EXPECT_EQ(TradingDayOnOrBefore(Date("2024-05-12") + 0.75), Date("2024-05-10"));
  EXPECT_EQ(TradingDayOnOrBefore(Date("2024-05-08") + 0.5), Date("2024-05-08"));
}

// Speed 100: 1.5 real seconds become 150 simulated seconds, 34200 + 150 = 34350. Reaching 34500
// takes 150 / 100 = 1.5 real seconds, and a time already passed needs 0.
TEST(SimClock, RunsAtItsSpeedFromItsStart) {
  double real = 1000;
  SimClock clock(100, 9 * 3600 + 30 * 60, [&] { return real; });
  EXPECT_DOUBLE_EQ(clock.Now(), 34200);
  real += 1.5;
  EXPECT_DOUBLE_EQ(clock.Now(), 34350);  // 9:32:30
  EXPECT_DOUBLE_EQ(clock.RealSecondsUntil(34500), 1.5);
  EXPECT_DOUBLE_EQ(clock.RealSecondsUntil(34000), 0);
  // Restart sets a new simulated start from the current real time, so the next real second adds
  // 100 to 33840.
  clock.Restart(33840);
  EXPECT_DOUBLE_EQ(clock.Now(), 33840);
  real += 1;
  EXPECT_DOUBLE_EQ(clock.Now(), 33940);
}

// Hours take one or two digits below 24, while minutes and seconds take exactly two digits and
// must be below 60. Nothing may follow the last field. Speeds are plain decimals: 0.001 is too
// small, 100001 too large, and exponent forms are refused.
TEST(SimClock, ParsesTimesOfDayAndSpeeds) {
  const struct {
    const char* text;
    int seconds;  // -1: refused
  } times[] = {{"9:30", 34200}, {"09:30:05", 34205}, {"0:00", 0}, {"23:59:59", 86399}, {"24:00", -1},
               {"9:60", -1},    {"9:3", -1},         {"9:30:", -1}, {"", -1},         {"930", -1},
               {"9:30:5", -1},  {"12:00:00x", -1},   {"-1:00", -1}, {"123:00", -1}};
  for (const auto& t : times) {
    int s = -1;
    const bool ok = ParseTimeOfDay(t.text, s);
    EXPECT_EQ(ok, t.seconds >= 0) << t.text;
    if (ok) {
      EXPECT_EQ(s, t.seconds) << t.text;
    }
  }
  const struct {
    const char* text;
    double speed;  // 0: refused
  } speeds[] = {{"1", 1},  {"100", 100}, {"0.5", 0.5}, {"100000", 100000}, {"0", 0},  {"0.001", 0},
                {"-1", 0}, {"1e3", 0},   {"abc", 0},   {"", 0},            {"100001", 0}, {"1.2.3", 0}};
  for (const auto& t : speeds) {
    double v = 0;
    const bool ok = ParseSpeed(t.text, v);
    EXPECT_EQ(ok, t.speed > 0) << t.text;
    if (ok) {
      EXPECT_DOUBLE_EQ(v, t.speed) << t.text;
    }
  }
  EXPECT_EQ(FormatTimeOfDay(34200), "09:30:00");
  // FormatTimeOfDay wraps past midnight, so 86461 prints as 00:01:01.
  EXPECT_EQ(FormatTimeOfDay(86400 + 61), "00:01:01");
}

// Trading second 0 is 9:30. The morning's 7200 seconds end at 11:30, and the next second lands at
// 13:00:01 (46801), so the 5400-second lunch break is skipped. 14400 reaches 15:00.
TEST(SimClock, TradingSecondsSkipTheLunchBreak) {
  EXPECT_EQ(SecondOfTradeSec(0), 34200);
  EXPECT_EQ(SecondOfTradeSec(7200), 41400);   // 11:30:00
  EXPECT_EQ(SecondOfTradeSec(7201), 46801);   // 13:00:01
  EXPECT_EQ(SecondOfTradeSec(14400), 54000);  // 15:00:00
}

// The same seed must replay the same draws, and a neighbouring seed must differ at least once in
// 100 draws.
TEST(SimRandom, SequenceIsFixedBySeed) {
  SimRandom a(42), b(42), c(43);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    const double x = a.Normal();
    EXPECT_EQ(x, b.Normal());
    differs |= x != c.Normal();
  }
  EXPECT_TRUE(differs);
  // mt19937_64 is fixed by the language: its 10000th output from the default seed is known.
  std::mt19937_64 ref;
  // The standard fixes the 10000th output of a default-seeded mt19937_64, so a library that
  // deviates fails here.
  ref.discard(9999);
  EXPECT_EQ(ref(), 9981545732273789042ull);
}

// There are 200000 draws per moment. Normal should have mean 0 and second moment 1, and
// LogNormalMean1 should average 1. Between is inclusive on both ends, so each of its five values
// comes up about a fifth of the time. Uniform stays in [0, 1).
TEST(SimRandom, DistributionsHaveTheirMoments) {
  SimRandom r(7);
  const int n = 200000;
  double sum = 0, sq = 0, ln = 0;
  int lo = 0, hi = 0;
  for (int i = 0; i < n; ++i) {
    const double z = r.Normal();
    sum += z;
    sq += z * z;
    ln += r.LogNormalMean1(0.8);
    const int k = r.Between(-2, 2);
    // The ASSERTs stop at the first draw out of range rather than reporting thousands.
    ASSERT_GE(k, -2);
    ASSERT_LE(k, 2);
    lo += k == -2;
    hi += k == 2;
    const double u = r.Uniform();
    ASSERT_GE(u, 0.0);
    ASSERT_LT(u, 1.0);
  }
  EXPECT_NEAR(sum / n, 0, 0.01);
  EXPECT_NEAR(sq / n, 1, 0.02);
  EXPECT_NEAR(ln / n, 1, 0.02);
  EXPECT_NEAR(lo / double(n), 0.2, 0.01);
  EXPECT_NEAR(hi / double(n), 0.2, 0.01);
}

}  // namespace
}  // namespace kv::sim
