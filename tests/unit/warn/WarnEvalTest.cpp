/*
 * Checks WarnDef::Evaluate condition by condition on small hand-built days, then the ranking,
 * signal-mapping and picking functions around it. Most condition tests go through EvaluateCase,
 * which builds a fresh warrant with two records and lets each case set the warning and both
 * records, so cases never share state. The cases pin the boundary rules: which comparisons include
 * equality, that modes or references outside their choices fail, and how values still 0 in a
 * record are treated. Evaluate returns 1 when the warning fires and 0 otherwise.
 */
#include "warn/WarnEval.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "unit/warn/WarnFixture.h"

namespace kv {
namespace {

using test::AddRecord;
using test::AddWarrant;

// One warning against a warrant with two records (10:00:00 and 10:00:30, price 1): each case
// sets the warning and the two records.
struct ConditionCase {
  const char* what;
  std::function<void(WarnDef&)> def;
  std::function<void(CHqRecord& before, CHqRecord& now)> records;
  int fires;
};

// Builds a new day on each call, and the context gets nullptr for the previous trading day.
int EvaluateCase(const ConditionCase& c) {
  auto day = test::NewDay("2024-03-05");
  CHqSeries& w = AddWarrant(*day, "sh580001", "W");
  CHqRecord& before = AddRecord(w, day->date, 1800, 1.0f);
  CHqRecord& now = AddRecord(w, day->date, 1830, 1.0f);
  WarnDef d;
  c.def(d);
  c.records(before, now);
  WarnContext ctx(day.get(), nullptr);
  return d.Evaluate(w, ctx);
}

void RunCases(const std::vector<ConditionCase>& cases) {
  for (const auto& c : cases) EXPECT_EQ(EvaluateCase(c), c.fires) << c.what;
}

// Change modes, as the cases show: 0 at or below the threshold, 1 at or above, 2 crossing above, 3
// crossing below.
auto Change(int mode, float t) {
  return [=](WarnDef& d) {
    d.changeMode = mode;
    d.changeThreshold = t;
  };
}
auto Changes(float c0, float c) {
  return [=](CHqRecord& b, CHqRecord& n) {
    b.changeRatio = c0;
    n.changeRatio = c;
  };
}

TEST(WarnConditionTest, ChangeAtItsThresholds) {
  // Modes 0 and 1 include the threshold itself, while crossings are strict on both sides: starting
  // at 2 % is not below it, and landing on 2 % is not below it either.
  RunCases({
      {"less than -5 % at exactly -5 %", Change(0, -0.05f), Changes(0, -0.05f), 1},
      {"less than -5 % at -6 %", Change(0, -0.05f), Changes(0, -0.06f), 1},
      {"less than -5 % at -4 %", Change(0, -0.05f), Changes(0, -0.04f), 0},
      {"greater than 5 % at exactly 5 %", Change(1, 0.05f), Changes(0, 0.05f), 1},
      {"greater than 5 % at 4.9 %", Change(1, 0.05f), Changes(0, 0.049f), 0},
      {"crosses above 2 % from below", Change(2, 0.02f), Changes(0.01f, 0.03f), 1},
      {"crosses above 2 % from exactly 2 %", Change(2, 0.02f), Changes(0.02f, 0.03f), 0},
      {"crosses below 2 % from above", Change(3, 0.02f), Changes(0.03f, 0.01f), 1},
      {"crosses below 2 % landing on 2 %", Change(3, 0.02f), Changes(0.03f, 0.02f), 0},
      {"a mode outside the choices fails", Change(7, 0.0f), Changes(0, 0.05f), 0},
  });
}

// Speed compares the newest price with a reference line: ref 0 is ma1Value, 1 is ma2Value and 3 is
// avgPrice. Mode 1 fires when the price is at least the threshold above it, and mode 0 when it is
// at least that far below.
auto Speed(int mode, int ref, float t) {
  return [=](WarnDef& d) {
    d.speedMode = mode;
    d.speedRef = ref;
    d.speedThreshold = t;
  };
}
// All three reference lines get the same value, so a case checks one ratio whatever ref it picks:
// 1.004 over 1.0 is +0.4 %.
auto PriceOverMa1(float price, float ma1) {
  return [=](CHqRecord&, CHqRecord& n) {
    n.price = price;
    n.ma1Value = ma1;
    n.ma2Value = ma1;
    n.avgPrice = ma1;
  };
}

TEST(WarnConditionTest, InstantSpeedAgainstItsReference) {
  // A reference still 0 makes the speed condition skipped, and a skipped condition on its own does
  // not fire; IntersectionOfActiveConditions shows that the other conditions then decide.
  RunCases({
      {"above 0.4 % at 0.4 %", Speed(1, 0, 0.004f), PriceOverMa1(1.004f, 1.0f), 1},
      {"above 0.4 % at 0.3 %", Speed(1, 0, 0.004f), PriceOverMa1(1.003f, 1.0f), 0},
      {"below by 0.4 % at -0.4 %", Speed(0, 0, 0.004f), PriceOverMa1(0.996f, 1.0f), 1},
      {"below by 0.4 % at -0.3 %", Speed(0, 0, 0.004f), PriceOverMa1(0.997f, 1.0f), 0},
      {"the day's average as reference", Speed(1, 3, 0.01f), PriceOverMa1(1.02f, 1.0f), 1},
      {"the second average as reference", Speed(1, 1, 0.01f), PriceOverMa1(1.02f, 1.0f), 1},
      {"a reference still 0 is skipped: alone it never fires", Speed(1, 0, 0.004f), PriceOverMa1(1.5f, 0), 0},
      {"a reference outside the choices fails", Speed(1, 4, 0.0f), PriceOverMa1(1.5f, 1.0f), 0},
  });
}

// Volume speed sets the 5-minute amount rate against a longer one: ref 0 the 15-minute rate, ref 1
// the 30-minute rate. For example, 150 over 100 is +50 %.
auto VolSpeed(int mode, int ref, float t) {
  return [=](WarnDef& d) {
    d.volSpeedMode = mode;
    d.volSpeedRef = ref;
    d.volSpeedThreshold = t;
  };
}
auto Rates(std::uint32_t r5, std::uint32_t r15, std::uint32_t r30) {
  return [=](CHqRecord&, CHqRecord& n) {
    n.amountRate5 = r5;
    n.amountRate15 = r15;
    n.amountRate30 = r30;
  };
}

TEST(WarnConditionTest, VolumeSpeedGuardsOnlyItsDivisor) {
  // Only the divisor is guarded. A 5-minute rate of 0 still gives -100 %, which is below -50 %. A
  // 15-minute rate of 0 makes the value 0, which passes a threshold of 0 in either direction but
  // is not above +10 %.
  RunCases({
      {"above 50 % at 50 %", VolSpeed(1, 0, 0.5f), Rates(150, 100, 0), 1},
      {"above 60 % at 50 %", VolSpeed(1, 0, 0.6f), Rates(150, 100, 0), 0},
      {"against the 30-minute rate", VolSpeed(1, 1, 0.5f), Rates(150, 0, 100), 1},
      {"below 50 % once trading stopped (5-minute rate 0)", VolSpeed(0, 0, 0.5f), Rates(0, 100, 100), 1},
      {"below 50 % at 60 % of the rate", VolSpeed(0, 0, 0.5f), Rates(60, 100, 100), 0},
      {"no 15-minute rate: 0 below a threshold under eps", VolSpeed(0, 0, 0.0f), Rates(50, 0, 0), 1},
      {"no 15-minute rate: 0 above a threshold of 0", VolSpeed(1, 0, 0.0f), Rates(50, 0, 0), 1},
      {"no 15-minute rate: 0 not above 10 %", VolSpeed(1, 0, 0.1f), Rates(50, 0, 0), 0},
  });
}

// lineA picks the moving line (0 price, 1 ma1Value) and lineB the line it is checked against (0
// ma1Value, 1 ma2Value, 3 avgPrice). Modes 0 to 3 are cross above, cross below, above and below.
auto Line(int mode, int a, int b) {
  return [=](WarnDef& d) {
    d.lineMode = mode;
    d.lineA = a;
    d.lineB = b;
  };
}
auto PriceAndMa1(float p0, float m0, float p, float m) {
  return [=](CHqRecord& b, CHqRecord& n) {
    b.price = p0;
    b.ma1Value = m0;
    n.price = p;
    n.ma1Value = m;
  };
}

TEST(WarnConditionTest, LineCrossingNeedsItsAveragesInBothRecords) {
  auto ma1BelowMa2 = [](CHqRecord& b, CHqRecord& n) {
    b.ma1Value = 1.0f, b.ma2Value = 1.1f;
    n.ma1Value = 1.2f, n.ma2Value = 1.1f;
  };
  auto priceAboveDayAverage = [](CHqRecord& b, CHqRecord& n) {
    b.avgPrice = n.avgPrice = 1.0f;
    n.price = 1.1f;
  };
  // A line value of 0 in either record stops the condition, even for plain above and below, so an
  // average still starting up at 10:00 cannot trigger.
  RunCases({
      {"price crosses above the first average", Line(0, 0, 0), PriceAndMa1(0.99f, 1.0f, 1.01f, 1.0f), 1},
      {"price stays above: no crossing", Line(0, 0, 0), PriceAndMa1(1.01f, 1.0f, 1.02f, 1.0f), 0},
      {"price crosses below", Line(1, 0, 0), PriceAndMa1(1.01f, 1.0f, 0.99f, 1.0f), 1},
      {"price above", Line(2, 0, 0), PriceAndMa1(1.01f, 1.0f, 1.02f, 1.0f), 1},
      {"price below", Line(3, 0, 0), PriceAndMa1(1.01f, 1.0f, 0.98f, 1.0f), 1},
      {"first average crosses the second", Line(0, 1, 1), ma1BelowMa2, 1},
      {"price above the day's average line", Line(2, 0, 3), priceAboveDayAverage, 1},
      {"above an average still 0 in the newest record", Line(2, 0, 0), PriceAndMa1(1.01f, 1.0f, 1.02f, 0), 0},
      {"above an average still 0 in the previous record", Line(2, 0, 0), PriceAndMa1(1.01f, 0, 1.02f, 1.0f), 0},
      {"crossing from an average that was 0", Line(0, 0, 0), PriceAndMa1(0.99f, 0, 1.01f, 1.0f), 0},
      {"below an average coming up at 10:00", Line(3, 0, 0), PriceAndMa1(1.0f, 0, 0.9f, 1.0f), 0},
      {"a line outside the choices fails", Line(2, 4, 0), PriceAndMa1(1.01f, 1.0f, 1.02f, 1.0f), 0},
  });
}

// volLineA 0 is amountRate5 and volLineB 0 is amountRate15; the modes follow the price lines.
auto VolLine(int mode, int a, int b) {
  return [=](WarnDef& d) {
    d.volLineMode = mode;
    d.volLineA = a;
    d.volLineB = b;
  };
}
auto Rate5Over15(std::uint32_t a0, std::uint32_t b0, std::uint32_t a, std::uint32_t b) {
  return [=](CHqRecord& before, CHqRecord& n) {
    before.amountRate5 = a0;
    before.amountRate15 = b0;
    n.amountRate5 = a;
    n.amountRate15 = b;
  };
}

TEST(WarnConditionTest, VolumeCrossingNeedsItsRatesInBothRecords) {
  // Equal rates in the previous record do not count as below, so the crossing is strict. A rate of
  // 0 in either record fails, unlike volume speed.
  RunCases({
      {"5-minute rate crosses above the 15-minute", VolLine(0, 0, 0), Rate5Over15(90, 100, 110, 100), 1},
      {"equal before: no crossing", VolLine(0, 0, 0), Rate5Over15(100, 100, 110, 100), 0},
      {"crosses below", VolLine(1, 0, 0), Rate5Over15(110, 100, 90, 100), 1},
      {"above", VolLine(2, 0, 0), Rate5Over15(110, 100, 110, 100), 1},
      {"below", VolLine(3, 0, 0), Rate5Over15(90, 100, 90, 100), 1},
      {"15-minute rate still 0 in the previous record", VolLine(2, 0, 0), Rate5Over15(110, 0, 110, 100), 0},
      {"5-minute rate 0 in the newest record", VolLine(3, 0, 0), Rate5Over15(90, 100, 0, 100), 0},
  });
}

// Modes 0 and 1 are DIF crossing above and below DEA. Mode 2 tests DIF by difFilter (1 not below
// zero, 2 not above zero, 3 rising), and mode 3 tests DEA by deaFilter (4 falling).
auto MacdDef(int mode, int dif, int dea) {
  return [=](WarnDef& d) {
    d.macdMode = mode;
    d.difFilter = dif;
    d.deaFilter = dea;
  };
}
auto Macd(float dif0, float dea0, float dif, float dea) {
  return [=](CHqRecord& b, CHqRecord& n) {
    b.dif = dif0, b.dea = dea0;
    n.dif = dif, n.dea = dea;
  };
}

TEST(WarnConditionTest, MacdModesAndFilters) {
  RunCases({
      {"DIF crosses above DEA", MacdDef(0, 0, 0), Macd(-0.1f, 0, 0.1f, 0), 1},
      {"DIF crosses below DEA", MacdDef(1, 0, 0), Macd(0.1f, 0, -0.1f, 0), 1},
      {"no crossing when DIF was above", MacdDef(0, 0, 0), Macd(0.1f, 0, 0.2f, 0), 0},
      {"DIF not below zero passes at 0", MacdDef(2, 1, 0), Macd(0, -0.2f, 0, -0.1f), 1},
      {"DIF not below zero fails below", MacdDef(2, 1, 0), Macd(0, -0.2f, -0.01f, -0.1f), 0},
      {"DIF not above zero fails above", MacdDef(2, 2, 0), Macd(0, -0.2f, 0.01f, -0.1f), 0},
      {"DIF rising", MacdDef(2, 3, 0), Macd(0.1f, 0, 0.2f, 0), 1},
      {"DIF flat is not rising", MacdDef(2, 3, 0), Macd(0.1f, 0, 0.1f, 0), 0},
      {"DEA falling", MacdDef(3, 0, 4), Macd(0, 0.3f, 0, 0.2f), 1},
      {"DEA flat is not falling", MacdDef(3, 0, 4), Macd(0, 0.2f, 0, 0.2f), 0},
      {"a filter outside the choices fails", MacdDef(2, 9, 0), Macd(0, 0, 0.2f, 0), 0},
  });
}

// K, D and J each have a mode and a value, and all three must hold. Mode 0 is greater than and 1
// is less than the value. D also crosses above (2) and below (3), and J crosses over (4) and under
// (5) K. A K mode of 2 fails.
auto KdjDef(int kMode, float k, int dMode, float dv, int jMode, float j) {
  return [=](WarnDef& d) {
    d.kdjOn = 1;
    d.kMode = kMode, d.kValue = k;
    d.dMode = dMode, d.dValue = dv;
    d.jMode = jMode, d.jValue = j;
  };
}
auto Kdj(float k0, float d0, float j0, float k, float d, float j) {
  return [=](CHqRecord& b, CHqRecord& n) {
    b.kValue = k0, b.dValue = d0, b.jValue = j0;
    n.kValue = k, n.dValue = d, n.jValue = j;
  };
}

TEST(WarnConditionTest, KdjNeedsAllThreeParts) {
  // With K and J at 50, their mode 0 against value 0 holds, so in most cases only the part under
  // test decides.
  RunCases({
      {"D crosses above 20", KdjDef(0, 0, 2, 20, 0, 0), Kdj(50, 19, 50, 50, 21, 50), 1},
      {"D crosses above 20 from exactly 20", KdjDef(0, 0, 2, 20, 0, 0), Kdj(50, 20, 50, 50, 21, 50), 0},
      {"D crosses below 80", KdjDef(0, 0, 3, 80, 0, 0), Kdj(50, 81, 50, 50, 79, 50), 1},
      {"K less than 20 fails at 50", KdjDef(1, 20, 0, 0, 0, 0), Kdj(50, 50, 50, 50, 50, 50), 0},
      {"J golden cross over K", KdjDef(0, 0, 0, 0, 4, 0), Kdj(50, 50, 40, 50, 50, 60), 1},
      {"J death cross under K", KdjDef(0, 0, 0, 0, 5, 0), Kdj(50, 50, 60, 50, 50, 40), 1},
      {"J golden cross needs J below K before", KdjDef(0, 0, 0, 0, 4, 0), Kdj(50, 50, 55, 50, 50, 60), 0},
      {"J greater than 100", KdjDef(0, 0, 0, 0, 0, 100), Kdj(50, 50, 50, 50, 50, 101), 1},
      {"a K choice outside the range fails", KdjDef(2, 0, 0, 0, 0, 0), Kdj(50, 50, 50, 50, 50, 50), 0},
  });
}

// Trend choice 0 means any, 1 rising and 2 falling. Zone 1 is above the upper band, 2 between
// upper and middle, and 3 between middle and lower.
auto BollDef(int up, int mid, int low, int zone) {
  return [=](WarnDef& d) {
    d.bollOn = 1;
    d.upperTrend = up, d.midTrend = mid, d.lowerTrend = low, d.priceZone = zone;
  };
}
// Bands 1.2 / 1.0 / 0.8 now; before each lower by step.
auto Bands(float price, float step) {
  return [=](CHqRecord& b, CHqRecord& n) {
    n.price = price;
    n.bollUpper = 1.2f, n.bollMid = 1.0f, n.bollLower = 0.8f;
    b.bollUpper = 1.2f - step, b.bollMid = 1.0f - step, b.bollLower = 0.8f - step;
  };
}

TEST(WarnConditionTest, BollingerZoneAndTrends) {
  // A step of 0.001 counts as the upper band rising but 0.00005 does not. With every choice at 0
  // there is nothing to test, and the warning never fires.
  RunCases({
      {"every choice 'any' never fires", BollDef(0, 0, 0, 0), Bands(1.1f, 0.01f), 0},
      {"price between U and B", BollDef(0, 0, 0, 2), Bands(1.1f, 0), 1},
      {"price above U", BollDef(0, 0, 0, 1), Bands(1.3f, 0), 1},
      {"price below L is not between B and L", BollDef(0, 0, 0, 3), Bands(0.7f, 0), 0},
      {"U rising by a band step", BollDef(1, 0, 0, 0), Bands(1.1f, 0.001f), 1},
      {"U rising by less than a band step", BollDef(1, 0, 0, 0), Bands(1.1f, 0.00005f), 0},
      {"B falling while it rises", BollDef(0, 2, 0, 0), Bands(1.1f, 0.01f), 0},
      {"L falling", BollDef(0, 0, 2, 0), Bands(1.1f, -0.01f), 1},
  });
}

TEST(WarnConditionTest, IntersectionOfActiveConditions) {
  auto changeAndSpeed = [](WarnDef& d) {
    Change(1, 0.05f)(d);
    Speed(1, 0, 0.004f)(d);
  };
  // A warning with no active condition does not fire, even at a 10 % change.
  RunCases({
      {"no active condition never fires", [](WarnDef&) {}, Changes(0, 0.1f), 0},
      {"both hold", changeAndSpeed,
       [](CHqRecord& b, CHqRecord& n) {
         Changes(0, 0.06f)(b, n);
         PriceOverMa1(1.01f, 1.0f)(b, n);
       },
       1},
      {"the second fails", changeAndSpeed,
       [](CHqRecord& b, CHqRecord& n) {
         Changes(0, 0.06f)(b, n);
         PriceOverMa1(1.0f, 1.0f)(b, n);
       },
       0},
      {"a skipped speed leaves the change to decide", changeAndSpeed,
       [](CHqRecord& b, CHqRecord& n) {
         Changes(0, 0.06f)(b, n);
         // ma1 at 0 makes the speed condition skipped, so the 6 % change alone fires.
         PriceOverMa1(1.0f, 0)(b, n);
       },
       1},
  });
}

// One record leaves no previous record, so even a change above a threshold of 0 does not fire.
TEST(WarnConditionTest, ASingleRecordNeverFires) {
  auto day = test::NewDay("2024-03-05");
  CHqSeries& w = AddWarrant(*day, "sh580001", "W");
  AddRecord(w, day->date, 1800, 1.0f).changeRatio = 0.1f;
  WarnDef d;
  Change(1, 0.0f)(d);
  WarnContext ctx(day.get(), nullptr);
  EXPECT_EQ(d.Evaluate(w, ctx), 0);
}

// ---- New extremes ------------------------------------------------------------------------------

struct ExtremeCase {
  const char* what;
  int window;  // C7_MIN
  std::vector<std::pair<int, float>> records;  // trading second, price; the last is the newest
  int newHigh;
  int newLow;
};

// extremeWindow 0 is 5, 1 is 15 and 3 is 60 trading minutes. A record's second counts from the
// open: 0 is 9:30:00, and 7200 is where the afternoon resumes at 13:00:00.
TEST(WarnExtremeTest, WindowsOfTradingTime) {
  // At 600 with a 5-minute window, the window starts at 300 and the record at 200 stands there. So
  // in the second case 1.03 beats 1.02 and 1.01 for a new high, and in the fourth case 1.03 under
  // 1.05 is a new low.
  const ExtremeCase cases[] = {
      {"5 minutes at 9:34:50: the window is not covered yet", 0, {{0, 1.0f}, {120, 1.01f}, {290, 1.05f}}, 0, 0},
      {"5 minutes: above everything since the price standing at its start", 0,
       {{0, 1.0f}, {200, 1.02f}, {400, 1.01f}, {600, 1.03f}}, 1, 0},
      {"5 minutes: a higher price within the window holds it back", 0,
       {{0, 1.0f}, {400, 1.04f}, {600, 1.03f}}, 0, 0},
      {"5 minutes: the price standing at the start counts", 0, {{0, 1.0f}, {200, 1.05f}, {600, 1.03f}}, 0, 1},
      {"thin warrant: one trade after a quiet hour is a new high, not a new low", 1,
       {{600, 1.0f}, {3000, 1.05f}}, 1, 0},
      {"thin warrant falling: a new low, not a new high", 1, {{600, 1.0f}, {3000, 0.95f}}, 0, 1},
      {"no record before the window: nothing to beat", 0, {{300, 1.0f}, {330, 1.05f}}, 0, 0},
      {"equal to the window's high is no new high", 0, {{0, 1.0f}, {400, 1.03f}, {600, 1.03f}}, 0, 0},
      // 11:27:00 is 3 trading minutes before 13:00:00: inside a 5-minute window at 13:01:30.
      {"across the lunch break the morning's last minutes count", 0,
       {{6960, 1.0f}, {7020, 1.05f}, {7290, 1.04f}}, 0, 0},
      {"across the lunch break, above them", 0, {{6960, 1.0f}, {7020, 1.05f}, {7290, 1.06f}}, 1, 0},
      // The day's list holds only today: at 9:35:30 a 15-minute window reaches into yesterday.
      {"15 minutes at 9:35:30 would reach into yesterday", 1, {{0, 1.0f}, {330, 1.2f}}, 0, 0},
      {"60 minutes", 3, {{0, 1.0f}, {1000, 1.1f}, {3700, 1.09f}, {3800, 1.11f}}, 1, 0},
  };
  // Across lunch, at 7290 (13:01:30) the window starts at 6990: the record at 6960 stands there
  // and 1.05 at 7020 lies inside, so 1.04 is no high and 1.06 is.
  for (const auto& c : cases) {
    // Each case runs as a new high (mode 0) and as a new low (mode 1), and expects the matching
    // flag.
    for (int mode = 0; mode < 2; ++mode) {
      auto day = test::NewDay("2024-03-05");
      CHqSeries& w = AddWarrant(*day, "sh580001", "W");
      for (const auto& [sec, price] : c.records) AddRecord(w, day->date, sec, price);
      WarnDef d;
      d.extremeMode = mode;
      d.extremeWindow = c.window;
      WarnContext ctx(day.get(), nullptr);
      EXPECT_EQ(d.Evaluate(w, ctx), mode == 0 ? c.newHigh : c.newLow) << c.what << (mode == 0 ? " (high)" : " (low)");
    }
  }
}

// Window 4 is the day's high and window 5 is today's and yesterday's. Here reaching the high
// counts, unlike the minute windows, where an equal price is no new high.
TEST(WarnExtremeTest, TheDayAndYesterday) {
  struct Case {
    const char* what;
    int window;
    float price;
    bool yesterdayLoaded;
    bool yesterdayTraded;
    int fires;
  };
  // Today's high so far 1.08; yesterday's high 1.10.
  const Case cases[] = {
      {"the day's high equalled", 4, 1.08f, true, true, 1},
      {"below the day's high", 4, 1.07f, true, true, 0},
      {"today's high but under yesterday's", 5, 1.08f, true, true, 0},
      {"at yesterday's high", 5, 1.10f, true, true, 1},
      {"yesterday not loaded", 5, 1.10f, false, true, 0},
      {"yesterday without a trade has no high to beat", 5, 1.10f, true, false, 0},
      {"a window outside the choices fails", 6, 1.10f, true, true, 0},
  };
  for (const auto& c : cases) {
    auto yesterday = test::NewDay("2024-03-04");
    CHqSeries& y = AddWarrant(*yesterday, "sh580001", "W");
    // Leaving yesterday's warrant without records gives a loaded day on which it never traded.
    if (c.yesterdayTraded) {
      AddRecord(y, yesterday->date, 0, 1.0f);
      AddRecord(y, yesterday->date, 600, 1.10f);
    }
    auto day = test::NewDay("2024-03-05");
    CHqSeries& w = AddWarrant(*day, "sh580001", "W");
    AddRecord(w, day->date, 0, 1.0f);
    AddRecord(w, day->date, 300, 1.08f);
    AddRecord(w, day->date, 330, c.price);
    WarnDef d;
    d.extremeMode = 0;
    d.extremeWindow = c.window;
    // The second argument is the previous trading day; nullptr is a day not loaded.
    WarnContext ctx(day.get(), c.yesterdayLoaded ? yesterday.get() : nullptr);
    EXPECT_EQ(d.Evaluate(w, ctx), c.fires) << c.what;
  }
}

// ---- Ranking -----------------------------------------------------------------------------------

TEST(WarnRankIndexTest, BoundsBecomePlaces) {
  const struct {
    int bound, count, place;
  } cases[] = {{1, 10, 1}, {5, 10, 5}, {12, 10, 10}, {0, 10, 1}, {-1, 10, 10}, {-3, 10, 8}, {-11, 10, 1}, {-20, 10, 1},
               {INT32_MIN, 10, 1}, {INT32_MAX, 10, 10}};
  // Positive bounds clamp into 1..count and 0 counts as 1. Negative bounds count from the end, so
  // -1 is last and -3 of 10 is 10 - 3 + 1 = 8, clamped at 1. INT32_MIN and INT32_MAX clamp like
  // any other bound.
  for (const auto& c : cases) EXPECT_EQ(RankIndex(c.bound, c.count), c.place) << c.bound << " of " << c.count;
}

// Ten warrants, changes 10 % down to 1 % in table order; turnover the other way round.
class WarnRankTest : public ::testing::Test {
 protected:
  // Warrant i has a change of 10 - i % and a turnover of 1000 * (i + 1). By change W(0) leads and
  // W(9) is last; by turnover the order is reversed.
  void SetUp() override {
    day_ = test::NewDay("2024-03-05");
    for (int i = 0; i < 10; ++i) {
      CHqSeries& w = AddWarrant(*day_, "sh58000" + std::to_string(i), "W");
      CHqRecord& r = AddRecord(w, day_->date, 600, 1.0f);
      r.changeRatio = 0.10f - 0.01f * static_cast<float>(i);
      r.turnover = 1000u * static_cast<std::uint32_t>(i + 1);
      // The second record is a copy of the first, so both records carry the same change and
      // turnover.
      AddRecord(w, day_->date, 630, 1.0f) = r;
    }
  }
  const CHqSeries& W(int i) const { return *day_->series[static_cast<std::size_t>(i)]; }
  std::unique_ptr<CHqData> day_;
};

TEST_F(WarnRankTest, RangesOfPlaces) {
  const struct {
    const char* what;
    int warrant;
    bool byChange;
    int from, to;
    bool holds;
  } cases[] = {
      {"fifth largest change in 1..5", 4, true, 1, 5, true},
      {"sixth largest change not in 1..5", 5, true, 1, 5, false},
      {"-3..-1 covers the last three", 7, true, -3, -1, true},
      {"-3..-1 not the fourth from last", 6, true, -3, -1, false},
      {"8..3 is 3..8", 2, true, 8, 3, true},
      {"8..3 is 3..8, upper end", 7, true, 8, 3, true},
      {"a bound of 0 counts as 1", 0, true, 0, 0, true},
      {"by turnover the last in the table leads", 9, false, 1, 1, true},
      {"by turnover the first in the table is last", 0, false, -1, -1, true},
  };
  // RankTest reads from and to as RankIndex places, taken in either order.
  for (const auto& c : cases) EXPECT_EQ(RankTest(*day_, W(c.warrant), c.byChange, c.from, c.to), c.holds) << c.what;
}

TEST_F(WarnRankTest, OnlyWarrantsWithAnOpeningPriceAreRanked) {
  day_->series[0]->openPrice = 0;         // the leader by change drops out
  day_->series[1]->kind = kKindStock;     // so does the second
  // W(0) is not ranked, so no range holds it. W(2) becomes the leader and W(9) stays last among
  // the eight left.
  EXPECT_FALSE(RankTest(*day_, W(0), true, 1, 10));
  EXPECT_TRUE(RankTest(*day_, W(2), true, 1, 1));
  EXPECT_TRUE(RankTest(*day_, W(9), true, -1, -1));
  EXPECT_EQ(RankOrder(*day_, true).size(), 8u);
}

// rankKind 0 ranks by change, 1 by turnover and 2 needs both; -1 and 3 fail. Because the two
// orders run opposite, no warrant is in 1..3 on both.
TEST_F(WarnRankTest, CombinedKindNeedsBothRankings) {
  WarnDef d;
  d.rankOn = 1;
  d.rankFrom = 1;
  d.rankTo = 3;
  const struct {
    int kind, warrant, fires;
  } cases[] = {{0, 0, 1}, {1, 0, 0}, {1, 9, 1}, {2, 0, 0}, {2, 9, 0}, {-1, 0, 0}, {3, 0, 0}};
  for (const auto& c : cases) {
    d.rankKind = c.kind;
    WarnContext ctx(day_.get(), nullptr);
    EXPECT_EQ(d.Evaluate(W(c.warrant), ctx), c.fires) << "kind " << c.kind << " warrant " << c.warrant;
  }
  // With a middle range both rankings agree on the fifth and sixth of ten.
  d.rankKind = 2;
  d.rankFrom = 5;
  d.rankTo = 6;
  WarnContext ctx(day_.get(), nullptr);
  // W(4) is fifth by change and sixth by turnover (5000, behind 10000 down to 6000), so both
  // rankings hold. W(3) is fourth by change.
  EXPECT_EQ(d.Evaluate(W(4), ctx), 1);
  EXPECT_EQ(d.Evaluate(W(3), ctx), 0);
}

TEST_F(WarnRankTest, RankingBesideASkippedSpeedDecides) {
  WarnDef d;
  d.rankOn = 1;
  d.rankKind = 0;
  d.rankFrom = 1;
  d.rankTo = 1;
  d.speedMode = 1;
  d.speedRef = 0;  // ma1 is still 0 in every record
  d.speedThreshold = 0.004f;
  WarnContext ctx(day_.get(), nullptr);
  // The skipped speed leaves the ranking to decide: W(0) leads by change and W(1) does not.
  EXPECT_EQ(d.Evaluate(W(0), ctx), 1);
  EXPECT_EQ(d.Evaluate(W(1), ctx), 0);
}

TEST(WarnRankTieTest, TheExchangeSortOrdersTies) {
  // Gathered from the table's end: P(2 %), Q(1 %), R(2 %), S(3 %). The exchange sort gives
  // S, R, P, Q: the later of the two equal changes leads, as a stable sort would not have it.
  auto day = test::NewDay("2024-03-05");
  const std::pair<const char*, float> table[] = {{"sh580004", 0.03f}, {"sh580003", 0.02f}, {"sh580002", 0.01f},
                                                 {"sh580001", 0.02f}};
  for (const auto& [code, change] : table) {
    CHqSeries& w = AddWarrant(*day, code, "W");
    AddRecord(w, day->date, 600, 1.0f).changeRatio = change;
  }
  std::vector<std::string> order;
  for (const CHqSeries* s : RankOrder(*day, true)) order.push_back(s->code);
  EXPECT_EQ(order, (std::vector<std::string>{"sh580004", "sh580003", "sh580001", "sh580002"}));
  // series[1] (sh580003) ranks second and series[3] (sh580001) ranks third, matching the order
  // above.
  EXPECT_TRUE(RankTest(*day, *day->series[1], true, 2, 2));
  EXPECT_TRUE(RankTest(*day, *day->series[3], true, 3, 3));
}

// ---- Choosing ----------------------------------------------------------------------------------

TEST(WarnChoiceTest, SignalCodesSelectSystemWarnings) {
  const struct {
    int code, position, direction;
  } cases[] = {{kSignalChase, 2, 1}, {kSignalEntry, 0, 1}, {-7, 0, 1}, {kSignalEscape, 3, -1}, {kSignalExit, 1, -1},
               {5, 1, -1}};
  // The named codes map to positions 0 entry, 1 exit, 2 chase and 3 escape, while -7 lands with
  // entry and 5 with exit. Positions 0 and 2 have direction 1, and positions 1 and 3 have -1.
  for (const auto& c : cases) {
    EXPECT_EQ(SystemWarningFor(c.code), c.position) << c.code;
    EXPECT_EQ(SignalDirectionOf(SystemWarningFor(c.code)), c.direction) << c.code;
  }
}

class WarnPickTest : public ::testing::Test {
 protected:
  // Two identical user warnings, read below at positions 4 and 5. Both hold, since the 6 % change
  // is above 5 %.
  void SetUp() override {
    day_ = test::NewDay("2024-03-05");
    w_ = &AddWarrant(*day_, "sh580001", "W");
    AddRecord(*w_, day_->date, 600, 1.0f);
    AddRecord(*w_, day_->date, 630, 1.0f).changeRatio = 0.06f;
    for (int i = 0; i < 2; ++i) {
      auto d = std::make_unique<WarnDef>();
      d->changeMode = 1;
      d->changeThreshold = 0.05f;
      list_.Add(std::move(d));
    }
  }
  // Returns the position of the warning picked for w_ at time now, or -1 when none may fire;
  // watched can rule the warrant out.
  int Pick(std::int64_t now, const WatchFilter& watched = nullptr) {
    WarnContext ctx(day_.get(), nullptr);
    return PickUserWarning(list_, *w_, ctx, now, watched);
  }
  WarnDefList list_;
  std::unique_ptr<CHqData> day_;
  CHqSeries* w_ = nullptr;
};

TEST_F(WarnPickTest, TheFirstHoldingWarningAndItsSpacing) {
  EXPECT_EQ(Pick(0), 4) << "a warning that never fired may fire at once";
  list_.At(4).lastFired = 100000;
  EXPECT_EQ(Pick(100000 + kFireSpacingMs - 1), 5) << "the first is silent for 20 s";
  EXPECT_EQ(Pick(100000 + kFireSpacingMs), 4) << "and may fire again after them";
  list_.At(5).lastFired = 100000;
  // Both warnings fired 10 s ago, inside the spacing, so none is picked.
  EXPECT_EQ(Pick(110000), -1);
  list_.At(4).inUse = 0;
  // At 200000, warning 5 last fired 100 s earlier, past the spacing.
  EXPECT_EQ(Pick(200000), 5) << "a warning out of use is passed over";
  EXPECT_EQ(Pick(200000, [](const std::string& code) { return code != "sh580001"; }), -1) << "unticked";
  // A session longer than 49.7 days of clock: the spacing still holds past 32 bits.
  const std::int64_t late = (std::int64_t{1} << 32) + 5;
  // 10 s after the last firing is still inside the spacing and 20 s is not, though both clock
  // values exceed 32 bits.
  list_.At(5).lastFired = late - 10000;
  EXPECT_EQ(Pick(late), -1);
  EXPECT_EQ(Pick(late + 10000), 5);
}

}  // namespace
}  // namespace kv
