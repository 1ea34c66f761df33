/*
 * Tests user warning definitions against a warrant's two newest quote records and decides which
 * warning fires. Each helper checks one kind of rule, and WarnDef::Evaluate requires every enabled
 * one to hold. Rankings come from RankOrder and are cached in a WarnContext, so one context sorts
 * a table at most once per key. PickUserWarning walks the user positions in order, and
 * SystemWarningFor maps signal codes to system positions.
 */
#include "warn/WarnEval.h"

#include <algorithm>
#include <utility>

namespace kv {

namespace {

bool Ranked(const CHqSeries& s) {
  return IsWarrantKind(s.kind) && s.openPrice >= kWarnEpsF;
}

// Keys compare as doubles: a change is a float and a turnover an unsigned 32-bit integer, both
// exact in a double.
double RankKey(const CHqSeries& s, bool byChange) {
  const CHqRecord* r = s.LastRecord();
  if (!r) return 0;
  return byChange ? static_cast<double>(r->changeRatio) : static_cast<double>(r->turnover);
}

// Returns the 1-based place, matched first by pointer and then by code, or 0 when the warrant is
// not in the order.
int PlaceIn(const std::vector<const CHqSeries*>& order, const CHqSeries& warrant) {
  for (std::size_t i = 0; i < order.size(); ++i)
    if (order[i] == &warrant) return static_cast<int>(i) + 1;
  // A day list of another table: found by its code.
  for (std::size_t i = 0; i < order.size(); ++i)
    if (order[i]->code == warrant.code) return static_cast<int>(i) + 1;
  return 0;
}

// Example with 10 ranked: bounds -3 and 1 give places 8 and 1, so places 1 to 8 pass. Place 0
// (unranked) never passes.
bool PlaceWithin(int place, int count, int from, int to) {
  if (place <= 0) return false;
  const int a = RankIndex(from, count);
  const int b = RankIndex(to, count);
  return std::min(a, b) <= place && place <= std::max(a, b);
}

// ---- The conditions, each true when it holds ----------------------------------------------------

struct Pair {
  const CHqRecord& now;
  const CHqRecord& before;
};

// Kind 0 tests the change ranking, 1 the turnover ranking and 2 both with the same bounds. Without
// a day table nothing ranks.
bool Ranking(const WarnDef& d, const CHqSeries& w, WarnContext& ctx) {
  if (!ctx.Day() || d.rankKind < 0 || d.rankKind > 2) return false;
  if (d.rankKind != 1 && !PlaceWithin(ctx.Place(w, true), ctx.RankCount(true), d.rankFrom, d.rankTo)) return false;
  if (d.rankKind != 0 && !PlaceWithin(ctx.Place(w, false), ctx.RankCount(false), d.rankFrom, d.rankTo)) return false;
  return true;
}

bool Change(const WarnDef& d, const Pair& p) {
  const double c = p.now.changeRatio;
  const double c0 = p.before.changeRatio;
  const double t = d.changeThreshold;
  switch (d.changeMode) {
    case 0: return c - t < kWarnEps;
    case 1: return c - t > -kWarnEps;
    case 2: return c > t && c0 < t;
    case 3: return c < t && c0 > t;
    default: return false;
  }
}

// Below or above a threshold, the comparison the two speeds share.
bool SpeedHolds(int mode, double ratio, double threshold) {
  // Mode 0 treats the threshold as the size of a fall: with threshold 0.02, a ratio of -0.03 holds
  // and -0.01 fails. Mode 1 holds for a ratio of at least the threshold.
  switch (mode) {
    case 0: return ratio + threshold < kWarnEps;
    case 1: return ratio - threshold > -kWarnEps;
    default: return false;
  }
}

enum class Outcome { kHolds, kFails, kSkipped };

Outcome Speed(const WarnDef& d, const Pair& p) {
  double ref = 0;
  switch (d.speedRef) {
    case 0: ref = p.now.ma1Value; break;
    case 1: ref = p.now.ma2Value; break;
    case 2: ref = p.now.ma3Value; break;
    case 3: ref = p.now.avgPrice; break;
    default: return Outcome::kFails;
  }
  // The average has not covered its period yet: the condition neither holds nor fails.
  if (ref <= kWarnEps) return Outcome::kSkipped;
  const double price = p.now.price;
  // Example: price 1.02 over a reference of 1.00 gives 0.02. A price below the tolerance gives 0,
  // not -1.
  const double s = (ref >= kWarnEpsF && price >= kWarnEpsF) ? price / ref - 1.0 : 0.0;
  return SpeedHolds(d.speedMode, s, d.speedThreshold) ? Outcome::kHolds : Outcome::kFails;
}

bool VolumeSpeed(const WarnDef& d, const Pair& p) {
  double ref = 0;
  switch (d.volSpeedRef) {
    case 0: ref = p.now.amountRate15; break;
    case 1: ref = p.now.amountRate30; break;
    default: return false;
  }
  // Only the divisor is guarded: a 5-minute rate of 0 (trading stopped) is a speed of -100 %.
  const double r = ref >= kWarnEpsF ? static_cast<double>(p.now.amountRate5) / ref - 1.0 : 0.0;
  // The 5-minute rate over the chosen longer rate, less 1: 150 over 100 gives 0.5.
  return SpeedHolds(d.volSpeedMode, r, d.volSpeedThreshold);
}

// Modes: 0 A crosses above B, 1 A crosses below B (measured from the previous record), 2 A above B
// now, 3 A below B now. Used for both floats and unsigned rates.
template <typename T>
bool Crossing(int mode, T a0, T b0, T a, T b) {
  switch (mode) {
    case 0: return a0 < b0 && a > b;
    case 1: return a0 > b0 && a < b;
    case 2: return a > b;
    case 3: return a < b;
    default: return false;
  }
}

// A line of the price chart; false when the choice names none. isAverage: the line is an
// average, which reads 0 until its period is covered.
bool PriceLine(const CHqRecord& r, int which, bool lineB, float& out, bool& isAverage) {
  // Line A's choices 0 to 3 are the price and the three averages. Line B's are the three averages
  // and the average price, so A is never the average price and B never the price.
  const int k = lineB ? which + 1 : which;  // line B's choices are shifted by one line
  isAverage = k != 0;
  switch (k) {
    case 0: out = r.price; return true;
    case 1: out = r.ma1Value; return true;
    case 2: out = r.ma2Value; return true;
    case 3: out = r.ma3Value; return true;
    case 4: out = r.avgPrice; return true;
    default: return false;
  }
}

bool Line(const WarnDef& d, const Pair& p) {
  if (d.lineA < 0 || d.lineA > 3 || d.lineB < 0 || d.lineB > 3) return false;
  float a = 0, b = 0, a0 = 0, b0 = 0;
  bool avgA = false, avgB = false;
  PriceLine(p.now, d.lineA, false, a, avgA);
  PriceLine(p.before, d.lineA, false, a0, avgA);
  PriceLine(p.now, d.lineB, true, b, avgB);
  PriceLine(p.before, d.lineB, true, b0, avgB);
  // An average still at 0 is no line yet: comparing with it would make a false crossing.
  if (avgA && (a < kWarnEpsF || a0 < kWarnEpsF)) return false;
  if (avgB && (b < kWarnEpsF || b0 < kWarnEpsF)) return false;
  return Crossing(d.lineMode, a0, b0, a, b);
}

bool VolumeLine(const WarnDef& d, const Pair& p) {
  auto rate = [](const CHqRecord& r, int k) -> std::uint32_t {
    switch (k) {
      case 0: return r.amountRate5;
      case 1: return r.amountRate15;
      default: return r.amountRate30;
    }
  };
  // Line A is the 5- or 15-minute rate. Line B, shifted by one like the price lines, is the 15- or
  // 30-minute rate.
  if (d.volLineA < 0 || d.volLineA > 1 || d.volLineB < 0 || d.volLineB > 1) return false;
  const std::uint32_t a = rate(p.now, d.volLineA), a0 = rate(p.before, d.volLineA);
  const std::uint32_t b = rate(p.now, d.volLineB + 1), b0 = rate(p.before, d.volLineB + 1);
  // A rate still at 0 has not covered its period.
  if (a == 0 || a0 == 0 || b == 0 || b0 == 0) return false;
  return Crossing(d.volLineMode, a0, b0, a, b);
}

// The day's high and low as the store keeps them start at +-100000 and are known once a traded
// update has moved them.
bool DayExtremeKnown(const CHqSeries& s, bool high) {
  return high ? s.dayHigh > -99999.0f : s.dayLow < 99999.0f;
}

bool DayExtreme(const CHqSeries& s, float price, bool high) {
  if (!DayExtremeKnown(s, high)) return false;
  // Holds for a price at or above the day's high within the tolerance, so equalling the high
  // counts. The low is tested the same way.
  return high ? price - s.dayHigh > -kWarnEpsF : price - s.dayLow < kWarnEpsF;
}

bool Extreme(const WarnDef& d, const CHqSeries& w, WarnContext& ctx) {
  if (d.extremeMode != 0 && d.extremeMode != 1) return false;
  const bool high = d.extremeMode == 0;
  const auto& recs = w.records;
  const CHqRecord& now = *recs.back();
  // Choices 0 to 3 are these windows in seconds of trading time, 4 the day and 5 the day plus the
  // day before.
  static const int kWindows[] = {300, 900, 1800, 3600};
  if (d.extremeWindow >= 0 && d.extremeWindow <= 3) {
    const int window = kWindows[d.extremeWindow];
    if (now.tradeSec < window) return false;
    // Example: window 900 at tradeSec 10000 starts at 9100. The walk stops at the newest record
    // before 9100, whose price seeds top and bottom, and the scan ends just before the newest
    // record.
    const int start = now.tradeSec - window;
    int i = static_cast<int>(recs.size()) - 2;
    while (i >= 0 && recs[static_cast<std::size_t>(i)]->tradeSec >= start) --i;
    // The extremes start at the price that stood when the window opened; without a record
    // before the window nothing is known to be beaten.
    if (i < 0) return false;
    float top = recs[static_cast<std::size_t>(i)]->price;
    float bottom = top;
    for (std::size_t j = static_cast<std::size_t>(i) + 1; j + 1 < recs.size(); ++j) {
      top = std::max(top, recs[j]->price);
      bottom = std::min(bottom, recs[j]->price);
    }
    // A strict beat is required here, unlike the tolerance the day extremes allow.
    return high ? now.price > top : now.price < bottom;
  }
  if (d.extremeWindow == 4) return DayExtreme(w, now.price, high);
  if (d.extremeWindow == 5) {
    if (!DayExtreme(w, now.price, high) || !ctx.Previous()) return false;
    const CHqSeries* y = ctx.Previous()->FindByCode(w.code);
    // The previous day's list with the same code must also be beaten.
    return y && DayExtreme(*y, now.price, high);
  }
  return false;
}

// Filters: 0 none, 1 non-negative, 2 non-positive, 3 risen by at least the tolerance since the
// previous record, 4 fallen by it.
bool MacdFilter(int filter, float v, float v0) {
  switch (filter) {
    case 0: return true;
    case 1: return v >= 0;
    case 2: return v <= 0;
    case 3: return v >= v0 + kWarnEpsF;
    case 4: return v <= v0 - kWarnEpsF;
    default: return false;
  }
}

bool Macd(const WarnDef& d, const Pair& p) {
  const float dif = p.now.dif, dea = p.now.dea, dif0 = p.before.dif, dea0 = p.before.dea;
  if (!MacdFilter(d.difFilter, dif, dif0) || !MacdFilter(d.deaFilter, dea, dea0)) return false;
  return Crossing(d.macdMode, dif0, dea0, dif, dea);
}

// Greater, less, crosses above, crosses below a value.
bool LevelTest(int mode, float v, float v0, float level) {
  switch (mode) {
    case 0: return v > level;
    case 1: return v < level;
    case 2: return v0 < level && v > level;
    case 3: return v0 > level && v < level;
    default: return false;
  }
}

bool Kdj(const WarnDef& d, const Pair& p) {
  const float k = p.now.kValue, dv = p.now.dValue, j = p.now.jValue;
  const float k0 = p.before.kValue, d0 = p.before.dValue, j0 = p.before.jValue;
  if (d.kMode != 0 && d.kMode != 1) return false;
  // Only greater or less is allowed for K, so passing K as its own previous value changes nothing.
  if (!LevelTest(d.kMode, k, k, d.kValue)) return false;
  if (!LevelTest(d.dMode, dv, d0, d.dValue)) return false;
  // Modes 4 and 5 are J crossing K upward or downward. Other modes compare J with its level.
  switch (d.jMode) {
    case 4: return j0 < k0 && j > k;
    case 5: return j0 > k0 && j < k;
    default: return LevelTest(d.jMode, j, j0, d.jValue);
  }
}

// Trend 0 ignores the band. Trend 1 needs the band to rise by at least kBandStep since the
// previous record, and trend 2 needs it to fall by that much.
bool BandTrend(int trend, float v, float v0) {
  switch (trend) {
    case 0: return true;
    case 1: return v >= v0 + kBandStep;
    case 2: return v <= v0 - kBandStep;
    default: return false;
  }
}

bool Boll(const WarnDef& d, const Pair& p) {
  // A Bollinger condition with nothing chosen fails rather than holding vacuously.
  if (d.upperTrend == 0 && d.midTrend == 0 && d.lowerTrend == 0 && d.priceZone == 0) return false;
  const CHqRecord& r = p.now;
  if (d.priceZone < 0 || d.priceZone > 4) return false;
  if (d.priceZone >= 1) {
    // Example with bands 1.2, 1.0 and 0.8: a price of 1.3 is zone 1, 1.05 zone 2, 0.9 zone 3 and
    // 0.8 zone 4.
    const int zone = r.price > r.bollUpper ? 1 : r.price > r.bollMid ? 2 : r.price > r.bollLower ? 3 : 4;
    if (zone != d.priceZone) return false;
  }
  return BandTrend(d.upperTrend, r.bollUpper, p.before.bollUpper) &&
         BandTrend(d.midTrend, r.bollMid, p.before.bollMid) &&
         BandTrend(d.lowerTrend, r.bollLower, p.before.bollLower);
}

}  // namespace

// ---- Ranking -------------------------------------------------------------------------------------

int RankIndex(int bound, int count) {
  // Example with count 10: -1 gives 10, -3 gives 8, 15 is held to 10, and 0 or -20 become 1. The
  // long long keeps bound + count + 1 from overflowing.
  long long place = bound;
  if (place < 0) place += static_cast<long long>(count) + 1;
  if (place > 0) return static_cast<int>(std::min<long long>(place, count));
  return 1;
}

std::vector<const CHqSeries*> RankOrder(const CHqData& table, bool byChange) {
  std::vector<std::pair<double, const CHqSeries*>> keyed;
  for (auto it = table.series.rbegin(); it != table.series.rend(); ++it)
    if (Ranked(**it)) keyed.emplace_back(RankKey(**it, byChange), it->get());
  for (std::size_t j = 0; j + 1 < keyed.size(); ++j)
    for (std::size_t k = j + 1; k < keyed.size(); ++k)
      if (keyed[j].first < keyed[k].first) std::swap(keyed[j], keyed[k]);
  std::vector<const CHqSeries*> order;
  order.reserve(keyed.size());
  for (const auto& e : keyed) order.push_back(e.second);
  return order;
}

// Sorts afresh on each call, unlike WarnContext.
bool RankTest(const CHqData& table, const CHqSeries& warrant, bool byChange, int from, int to) {
  const std::vector<const CHqSeries*> order = RankOrder(table, byChange);
  return PlaceWithin(PlaceIn(order, warrant), static_cast<int>(order.size()), from, to);
}

const std::vector<const CHqSeries*>& WarnContext::Order(bool byChange) {
  const int k = byChange ? 0 : 1;
  // built_ is set even without a day table, so an empty order is cached and every place is 0.
  if (!built_[k]) {
    if (day_) order_[k] = RankOrder(*day_, byChange);
    built_[k] = true;
  }
  return order_[k];
}

int WarnContext::Place(const CHqSeries& warrant, bool byChange) { return PlaceIn(Order(byChange), warrant); }

int WarnContext::RankCount(bool byChange) { return static_cast<int>(Order(byChange).size()); }

// ---- Evaluation ----------------------------------------------------------------------------------

int WarnDef::Evaluate(const CHqSeries& warrant, WarnContext& ctx) const {
  const auto& recs = warrant.records;
  // With fewer than two records there is nothing to compare, so nothing fires.
  if (recs.size() < 2) return 0;
  const Pair p{*recs.back(), *recs[recs.size() - 2]};
  int counted = 0;

  // The first enabled condition that fails ends the test. counted tracks how many conditions
  // actually held.
  if (rankOn) {
    if (!Ranking(*this, warrant, ctx)) return 0;
    counted = 1;
  }
  if (changeMode != -1) {
    if (!Change(*this, p)) return 0;
    ++counted;
  }
  if (speedMode != -1) {
    const Outcome o = Speed(*this, p);
    if (o == Outcome::kFails) return 0;
    // A skipped speed neither fails nor counts. A warning whose only enabled condition is a
    // skipped speed, or that has none enabled, never fires.
    if (o == Outcome::kHolds) ++counted;
  }
  if (volSpeedMode != -1) {
    if (!VolumeSpeed(*this, p)) return 0;
    ++counted;
  }
  if (lineMode != -1) {
    if (!Line(*this, p)) return 0;
    ++counted;
  }
  if (volLineMode != -1) {
    if (!VolumeLine(*this, p)) return 0;
    ++counted;
  }
  if (extremeMode != -1) {
    if (!Extreme(*this, warrant, ctx)) return 0;
    ++counted;
  }
  if (macdMode != -1) {
    if (!Macd(*this, p)) return 0;
    ++counted;
  }
  if (kdjOn) {
    if (!Kdj(*this, p)) return 0;
    ++counted;
  }
  if (bollOn) {
    if (!Boll(*this, p)) return 0;
    ++counted;
  }
  return counted >= 1 ? 1 : 0;
}

// ---- Choosing ------------------------------------------------------------------------------------

int SystemWarningFor(int signalCode) {
  // The chase code is matched before other negative codes fall to 0, and escape before the rest
  // fall to 1.
  if (signalCode == kSignalChase) return 2;
  if (signalCode < 0) return 0;
  if (signalCode == kSignalEscape) return 3;
  return 1;
}

int SignalDirectionOf(int position) { return (position == 0 || position == 2) ? 1 : -1; }

int PickUserWarning(const WarnDefList& list, const CHqSeries& warrant, WarnContext& context, std::int64_t nowMs,
                    const WatchFilter& watched) {
  // An empty filter ticks every warrant. WarnEngine passes nullptr after applying its own filter.
  if (watched && !watched(warrant.code)) return -1;
  for (int i = WarnDefList::kSystemCount; i < list.Count(); ++i) {
    const WarnDef& d = list.At(i);
    // A warning fired less than kFireSpacingMs ago, or one not in use, is passed over and the next
    // position is tried.
    if (nowMs - d.lastFired < kFireSpacingMs || !d.inUse) continue;
    // The first position in list order whose conditions hold wins. Later positions are not
    // evaluated.
    if (d.Evaluate(warrant, context)) return i;
  }
  return -1;
}

}  // namespace kv
