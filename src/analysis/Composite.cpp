/*
 * Builds the warrant composite index for a day table and scans each warrant for trading signals.
 * UpdateComposite walks forward in 30-second slots. In each slot it takes every warrant's newest
 * record at or before the slot end, averages their prices, sums their volume and turnover, and
 * merges the result into day.composite as one record. Each warrant's compositeCursor remembers the
 * record it last contributed, so the next slot resumes from there. Warrants that had a record
 * inside the slot are then passed to ScanSignals, which compares that record with the one before
 * it.
 */
#include "analysis/Composite.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "market/TradingClock.h"
#include "market/HqData.h"
#include "analysis/Merge.h"

namespace kv {

const char* const kCompositeName = "权证综指";

namespace {

// avg10 below this counts as absent, and the growth g is then 0.
constexpr double kMinValue = 0.00001;
constexpr int kSlot = 30;

// Clamps a 64-bit sum into [0, max of T]. For example, a turnover sum of 5e9 becomes 4294967295 as
// uint32.
template <typename T>
T Saturate(std::int64_t v) {
  constexpr std::int64_t top = static_cast<std::int64_t>(std::numeric_limits<T>::max());
  return static_cast<T>(v < 0 ? 0 : (v > top ? top : v));
}

// The signal, if any, of warrant w whose newest record in the composite is o and the one before
// it n; 0 for none. last is w's last signal or none, lastRecord the record it refers to.
int FindSignal(const CHqRecord& n, const CHqRecord& o, const SignalEntry* last, const CHqRecord* lastRecord) {
  if (last && last->code < 0) {
    // Holding after an entry or a chase: look for the way out.
    const double d = static_cast<double>(o.changeRatio) - lastRecord->changeRatio;
    // d is the change in changeRatio since the last signal's record. For example, 0.100 falling to
    // 0.094 gives d = -0.006, which is an escape.
    if (d < -0.005) return kSignalEscape;
    if (d > 0.0005 && o.change5 < static_cast<double>(n.change5) - 0.0033) return kSignalExit;
    return 0;
  }
  // g is the relative growth of avg10 from n to o.
  const double g = (o.avg10 >= kMinValue && n.avg10 >= kMinValue)
                       ? static_cast<double>(o.avg10) / n.avg10 - 1.0
                       : 0.0;
  if (o.amountRateRatio > 0.4 && n.amountRate5 < o.amountRate5 && g < 0.0001 && g > -0.00015 &&
      o.avgPrice > n.avgPrice)
    return kSignalChase;
  if (o.amountRateRatio > 0.06 && o.price > o.avg10 && n.price < n.avg10 && o.avgPrice < n.avgPrice &&
      g > -0.00015)
    return kSignalEntry;
  return 0;
}

void ScanSignals(CHqSeries& w, const CHqSeries& composite, bool loading) {
  const int i = w.compositeCursor;
  // The cursor needs a record before it to compare with, and the composite needs at least two
  // records.
  if (i < 1 || composite.records.size() < 2 || i >= static_cast<int>(w.records.size())) return;
  const CHqRecord& n = *w.records[static_cast<std::size_t>(i - 1)];
  const CHqRecord& o = *w.records[static_cast<std::size_t>(i)];
  const SignalEntry* last = nullptr;
  const CHqRecord* lastRecord = nullptr;
  if (!w.signals.empty()) {
    last = &w.signals.back();
    // If the last signal points outside the records, nothing more is scanned for this warrant.
    if (last->record < 0 || last->record >= static_cast<int>(w.records.size())) return;
    lastRecord = w.records[static_cast<std::size_t>(last->record)].get();
    // kSignalSpacing keeps new signals at least 240 trading seconds apart.
    if (o.tradeSec < lastRecord->tradeSec + kSignalSpacing) return;
  }
  const int code = FindSignal(n, o, last, lastRecord);
  if (code != 0) w.signals.push_back(SignalEntry{static_cast<std::int8_t>(code), i - 1, !loading});
}

std::unique_ptr<CHqSeries> NewComposite(const CHqData& day, double baseSum, int baseCount) {
  auto c = std::make_unique<CHqSeries>();
  c->kind = kKindComposite;
  c->name = kCompositeName;
  c->day = day.dateText;
  // The base is the mean prevClose of all warrants. With no warrants it stays unset.
  if (baseCount > 0) c->prevClose = static_cast<float>(baseSum / baseCount);
  return c;
}

}  // namespace

void UpdateComposite(CHqData& day, bool loading, const CHqSeries* prevComposite, const IndicatorParams& params) {
  // The last slot taken is taken again: its warrants may have moved on within it since.
  int slotEnd = (day.composite && day.composite->LastRecord()) ? day.composite->LastRecord()->tradeSec : 0;
  std::vector<CHqSeries*> traded;
  bool more = true;
  // Passes repeat while any warrant still has a record beyond slotEnd. For example, with slotEnd
  // 60 and records at 45 and 62, this pass takes 45 and the next pass (slotEnd 90) takes 62.
  while (more) {
    more = false;
    std::int64_t volumeSum = 0;
    std::int64_t turnoverSum = 0;
    double priceSum = 0;
    int count = 0;
    double baseSum = 0;
    int baseCount = 0;
    traded.clear();

    for (auto& sp : day.series) {
      CHqSeries& w = *sp;
      if (w.kind != kKindWarrant) continue;
      // Base prices are summed only on the pass that is about to create the composite.
      if (!day.composite) {
        baseSum += w.prevClose;
        ++baseCount;
      }
      int taken = -1;
      bool inSlot = false;
      const int size = static_cast<int>(w.records.size());
      // A cursor of -1 means this warrant has contributed nothing yet, so the scan starts at its
      // first record.
      for (int k = w.compositeCursor < 0 ? 0 : w.compositeCursor; k < size; ++k) {
        const int index = w.records[static_cast<std::size_t>(k)]->tradeSec;
        if (index > slotEnd) {
          more = true;
          break;
        }
        // Only a record in (slotEnd-30, slotEnd] counts as trading in this slot. Warrants without
        // one are not scanned for signals.
        if (index > slotEnd - kSlot) inSlot = true;
        taken = k;
      }
      // A warrant with no record by slotEnd adds nothing to the sums or to count.
      if (taken < 0) continue;
      w.compositeCursor = taken;
      const CHqRecord& r = *w.records[static_cast<std::size_t>(taken)];
      volumeSum += r.volume;
      turnoverSum += r.turnover;
      priceSum += r.price;
      ++count;
      if (inSlot) traded.push_back(&w);
    }

    if (count > 0) {
      if (!day.composite) day.composite = NewComposite(day, baseSum, baseCount);
      auto rec = std::make_unique<CHqRecord>();
      rec->tradeSec = ToRecordIndex(slotEnd);
      rec->time = TradingClock::TimeOfIndex(day.date, slotEnd);
      rec->volume = Saturate<std::int32_t>(volumeSum);
      rec->turnover = Saturate<std::uint32_t>(turnoverSum);
      rec->price = static_cast<float>(priceSum / count);
      MergeRecord(*day.composite, std::move(rec), prevComposite, params);
      day.composite->SetCurrentPos(static_cast<int>(day.composite->records.size()) - 1);

      // Signals are scanned only after the slot's composite record has been merged.
      for (CHqSeries* w : traded) ScanSignals(*w, *day.composite, loading);
    }
    slotEnd += kSlot;
  }
}

void UpdateComposite(CHqData& day, bool loading, const CHqSeries* prevComposite) {
  UpdateComposite(day, loading, prevComposite, TheIndicatorParams());
}

}  // namespace kv
