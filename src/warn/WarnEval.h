// The test of a user warning against a warrant's newest quote record and the rules that pick the
// warning that fires. Every condition compares the newest record with the one before it; only
// the new-extreme window walks further back, and only the ranking looks at other warrants.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "feed/WarningFirings.h"
#include "market/HqData.h"
#include "warn/WarnDef.h"

namespace kv {

// Tolerances, each kept where its comparisons use it.
inline constexpr double kWarnEps = 0.00001;    // change, speeds, the speed reference
inline constexpr float kWarnEpsF = 0.00001f;   // day extremes, MACD trends, ratio operands
inline constexpr float kBandStep = 0.0001f;    // Bollinger trends

// A signed place bound as a place: a negative bound b counts from the bottom (b + count + 1);
// then a result above 0 is held to count and anything else becomes 1.
int RankIndex(int bound, int count);

// The ranked warrants of a table, best first: its day lists of kind 2 or 3 with an opening price
// of at least kWarnEpsF, gathered from the table's last position to its first, ordered by the
// newest record's change (byChange) or cumulative turnover, descending, by an exchange sort (for
// each position j and each later k in turn, swap when the key at j is smaller), which fixes the
// order of ties. A list without records has the key 0.
std::vector<const CHqSeries*> RankOrder(const CHqData& table, bool byChange);

// True when the warrant's place in the table's ranking lies between the two bounds (in either
// order). A warrant that is not ranked never does.
bool RankTest(const CHqData& table, const CHqSeries& warrant, bool byChange, int from, int to);

// What one evaluation pass reads beside the warrant: the day table that took the quotes (the
// ranking is taken in it) and the trading day before it, and the two rankings, built on first
// use and kept for the pass (the quotes do not change within a pass).
class WarnContext {
 public:
  WarnContext(const CHqData* day, const CHqData* previous) : day_(day), previous_(previous) {}

  const CHqData* Day() const { return day_; }
  const CHqData* Previous() const { return previous_; }
  // The warrant's place, 1 the top; 0 when it is not ranked (or there is no day table).
  int Place(const CHqSeries& warrant, bool byChange);
  int RankCount(bool byChange);

 private:
  const std::vector<const CHqSeries*>& Order(bool byChange);

  const CHqData* day_;
  const CHqData* previous_;
  bool built_[2] = {false, false};
  std::vector<const CHqSeries*> order_[2];
};

// The position in the list of the system warning a signal code selects: the chase signal (-1)
// position 2, any other negative code the entry signal 0, the escape signal (1) position 3, any
// other code the exit signal 1.
int SystemWarningFor(int signalCode);
// +1 for the buy-side signals (entry, chase), -1 for the sell side (exit, escape).
int SignalDirectionOf(int position);

// Whether a warrant is ticked for warnings in the quote list (true when it is).
using WatchFilter = std::function<bool(const std::string& code)>;

// The first user warning (position 4 on) that may fire for the warrant now: at least
// kFireSpacingMs since it last fired, the warrant ticked, the warning in use and its conditions
// holding. -1 when none.
int PickUserWarning(const WarnDefList& list, const CHqSeries& warrant, WarnContext& context, std::int64_t nowMs,
                    const WatchFilter& watched);

}  // namespace kv
