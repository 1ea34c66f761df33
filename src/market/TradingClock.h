// Trading time of the Shanghai and Shenzhen markets. Every window of the indicators and every slot
// of the day lists is measured in trading seconds: the distance from 9:30:00 with the lunch break
// squeezed out, so 9:30:00 is 0, the whole break from 11:30:00 to 13:00:00 is 7200 and 15:00:00 is
// 14400. Times before the open give negative indexes.
#pragma once

#include <cstdint>

namespace kv {

class TradingClock {
 public:
  // Seconds of the day.
  static constexpr int kMorningOpen = 9 * 3600 + 30 * 60;
  static constexpr int kMorningClose = 11 * 3600 + 30 * 60;
  static constexpr int kAfternoonOpen = 13 * 3600;
  static constexpr int kAfternoonClose = 15 * 3600;
  // Trading seconds.
  static constexpr int kMorningLength = kMorningClose - kMorningOpen;    // 7200
  static constexpr int kLunchLength = kAfternoonOpen - kMorningClose;    // 5400
  static constexpr int kDayLength = kMorningLength + (kAfternoonClose - kAfternoonOpen);  // 14400

  // Trading-second index of a time of day.
  static int SecondIndex(int hour, int minute, int second);
  // Trading-second index of a date-time (days since 30 December 1899); the date part is ignored.
  static int SecondIndex(double dateTime);
  // The date-time on the given date (its time part is ignored) at trading-second index i. Indexes
  // past the morning land in the afternoon; 7200 itself is 11:30:00.
  static double TimeOfIndex(double date, int index);

  // The trading day being loaded; the opening-data load sets it before it reads each day.
  void SetDate(double date);
  double Date() const { return date_; }
  double TimeOfIndex(int index) const { return TimeOfIndex(date_, index); }

 private:
  double date_ = 0;
};

// The process-wide clock.
TradingClock& TheTradingClock();

// A quote record keeps its index in 16 bits; an index outside that range (a time stamp in the late
// evening) is held at the nearest end so the order of records is kept.
std::int16_t ToRecordIndex(int index);

}  // namespace kv
