/*
 * Converts clock times to trading-second indexes and back, and keeps one process-wide clock
 * holding the day being loaded.
 */
#include "market/TradingClock.h"

#include <cmath>
#include <limits>

#include "platform/DateTime.h"

namespace kv {

// 10:00:00 gives 1800; 12:00:00 falls in lunch and gives 7200; 13:00:00 also gives 7200; 14:00:00
// gives 10800.
int TradingClock::SecondIndex(int hour, int minute, int second) {
  const int s = (hour * 60 + minute - kMorningOpen / 60) * 60 + second;
  if (s <= kMorningLength) return s;
  if (s < kMorningLength + kLunchLength) return kMorningLength;
  return s - kLunchLength;
}

int TradingClock::SecondIndex(double dateTime) {
  const CivilTime t = FromDays(dateTime);
  return SecondIndex(t.hour, t.minute, t.second);
}

double TradingClock::TimeOfIndex(double date, int index) {
  // 7200 maps to 11:30:00 and 7201 to 13:00:01.
  const int seconds = kMorningOpen + index + (index > kMorningLength ? kLunchLength : 0);
  return std::floor(date) + seconds / 86400.0;
}

void TradingClock::SetDate(double date) { date_ = std::floor(date); }

TradingClock& TheTradingClock() {
  static TradingClock clock;
  return clock;
}

// 23:00:00 gives 43200, held at 32767.
std::int16_t ToRecordIndex(int index) {
  constexpr int lo = std::numeric_limits<std::int16_t>::min();
  constexpr int hi = std::numeric_limits<std::int16_t>::max();
  return static_cast<std::int16_t>(index < lo ? lo : (index > hi ? hi : index));
}

}  // namespace kv
