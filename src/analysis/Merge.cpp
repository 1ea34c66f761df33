/*
 * Merges quote records into one security's day list, keeping one record per 30-second slot of
 * trading time and keeping the day-level aggregates current. A taken record first gets its
 * trading-second index, then is appended or replaces the list's tail. It then updates open, high,
 * low, the depth sums and the warrant ticks, and finally DeriveRecordValues runs with the given
 * parameters. A replaced record moves into series.replaced, so tickBase can still point at it.
 */
#include "analysis/Merge.h"

#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>

#include "analysis/Derive.h"
#include "market/TradingClock.h"
#include "market/HqData.h"

namespace kv {

namespace {

constexpr double kMinPrice = 0.00001;
constexpr std::uint64_t kTurnoverStep = 5;  // units of 100 yuan a record must add to be taken

std::int32_t AddDepth(std::int32_t sum, const CHqRecord& r, int side) {
  std::int64_t total = sum;
  // Each level's word is masked with kMaxLevelVolume before it is added. The sum is kept in 64
  // bits so that a single record cannot overflow it.
  for (int i = 0; i < r.LevelCount(side); ++i) total += r.book.Word(side, i) & kMaxLevelVolume;
  // A running sum over a whole day; it stops at the top rather than wrapping into a negative.
  constexpr std::int64_t top = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(total > top ? top : total);
}

}  // namespace

// 31 gives 60, 60 gives 60, 0 gives 0, and -5 gives 0 because 24 / 30 truncates.
int SlotEnd(int index) { return (index + 29) / 30 * 30; }

int MergeRecord(CHqSeries& series, std::unique_ptr<CHqRecord> record, const CHqSeries* prevDay,
                const IndicatorParams& params) {
  if (!record) return 0;
  CHqRecord& r = *record;
  const CHqRecord* last = series.LastRecord();
  const CHqRecord* tickBase = nullptr;  // the record the tick is measured against

  if (!last) {
    r.tradeSec = ToRecordIndex(TradingClock::SecondIndex(r.time));
    series.records.push_back(std::move(record));
  } else {
    // A record with zero turnover always passes. With the last turnover at 1000, a new 1005 is
    // refused and 1006 is taken.
    if (r.turnover != 0 && r.turnover <= static_cast<std::uint64_t>(last->turnover) + kTurnoverStep) return 0;
    // A record that goes back in time is pinned to the last record's time and slot, so it replaces
    // the last record instead of appending.
    if (r.time < last->time) {
      r.time = last->time;
      r.tradeSec = last->tradeSec;
    } else {
      r.tradeSec = ToRecordIndex(TradingClock::SecondIndex(r.time));
    }
    // If the last record is at 31, its slot ends at 60: a record at 60 replaces it and one at 61
    // is appended. A last record at 30 ends its slot at 30, so 31 appends.
    if (r.tradeSec > SlotEnd(last->tradeSec)) {
      series.records.push_back(std::move(record));
      // After the push, size() - 2 is the former tail.
      tickBase = series.records[series.records.size() - 2].get();
    } else {
      auto& place = series.records.back();
      // The old tail is kept in replaced before its place is reused, so the tick below is measured
      // against the record it displaces.
      series.replaced.push_back(std::move(place));
      place = std::move(record);
      tickBase = series.replaced.back().get();
    }
  }

  const float price = r.price;
  const std::int32_t volume = r.volume;
  // The first price seen stands in for the previous close when none is set.
  if (series.prevClose < kMinPrice) series.prevClose = price;

  if (volume != 0) {
    if (series.openPrice >= kMinPrice) {
      // Records at or before index 0 leave high and low alone.
      if (r.tradeSec > 0) {
        if (series.dayHigh < price) series.dayHigh = price;
        if (series.dayLow > price) series.dayLow = price;
      }
    } else {
      series.openPrice = series.dayHigh = series.dayLow = price;
    }
  } else {
    // A zero-volume record clears the open, so the next traded record sets open, high and low
    // afresh.
    series.openPrice = 0;
    series.dayHigh = series.dayLow = price;
  }

  series.firstDepthSum = AddDepth(series.firstDepthSum, r, kFirstSide);
  series.secondDepthSum = AddDepth(series.secondDepthSum, r, kSecondSide);

  if (IsWarrantKind(series.kind) && volume >= 1) {
    // The tick is measured against the base record's volume: a base of 1000 and a new 1300 give a
    // tick of 300.
    const std::int32_t tick = tickBase ? volume - tickBase->volume : volume;
    const double reference = tickBase ? tickBase->price : series.prevClose;
    const double move = static_cast<double>(price) - reference;
    const bool lastFalling = !series.ticks.empty() && series.ticks.back().volume < 0;
    // A move smaller than kMinPrice keeps the previous tick's direction. A falling tick is stored
    // as a negative volume.
    const bool falling = move < -kMinPrice || (std::fabs(move) < kMinPrice && lastFalling);
    series.ticks.push_back(TickEntry{r.tradeSec, price, falling ? -tick : tick});
  }

  // The previous record of the derivation is the one before the record's place in the list.
  DeriveRecordValues(series, r, prevDay, -1, params);
  return 1;
}

int MergeRecord(CHqSeries& series, std::unique_ptr<CHqRecord> record, const CHqSeries* prevDay) {
  return MergeRecord(series, std::move(record), prevDay, TheIndicatorParams());
}

}  // namespace kv
