/*
 * Wraps the market simulator and its clock behind one mutex, so that the market thread, the data
 * ports and the control channel can all use it. Advance runs the simulator up to the clock and
 * encodes what it produced into push rounds. It skips day lists whose warrant number the client
 * would not resolve to them; that pushable mask is rebuilt whenever a new day starts. Pause
 * freezes time at the second last advanced to, and Resume restarts the clock from there. EncodeDay
 * answers opening-data requests from any stored day.
 */
#include "server/MarketFeed.h"

#include <cmath>

#include "feed/DayFile.h"
#include "analysis/Merge.h"
#include "market/RecordCodec.h"
#include "feed/HqClient.h"
#include "platform/DateTime.h"

namespace kv::station {

// The cast keeps the low 16 bits, read unsigned: a field holding -30000 gives 35536.
int KeyNumber(const CHqSeries& s) { return static_cast<std::uint16_t>(s.warrantNumber); }

// Example: a record at 09:30:15 gives 9*3600 + 30*60 + 15 = 34215.
int SecondOfDay(const CHqRecord& r) {
  const CivilTime t = FromDays(r.time);
  return t.hour * 3600 + t.minute * 60 + t.second;
}

std::unique_ptr<MarketFeed> MarketFeed::Create(const MarketOptions& options, std::string* error) {
  // Written as !(speed > 0) so that NaN is refused along with zero and negative speeds.
  if (!(options.speed > 0)) {
    if (error) *error = "the speed must be above 0";
    return nullptr;
  }
  // A simulator that cannot be created leaves its own message in error.
  auto sim = sim::MarketSim::Create(options.sim, error);
  if (!sim) return nullptr;
  return std::unique_ptr<MarketFeed>(new MarketFeed(std::move(sim), options));
}

MarketFeed::MarketFeed(std::unique_ptr<sim::MarketSim> sim, const MarketOptions& options)
    : sim_(std::move(sim)),
      clock_(options.speed, options.startSecond),
      startSecond_(options.startSecond),
      catalogue_(sim_->Catalogue()),
      codes_(sim_->CodesToLoad()) {
  // Everything up to the start time is the day so far: opening data, not a push.
  advancedTo_ = clock_.Now();
  sim_->Advance(advancedTo_);
  ComputePushable();
}

void MarketFeed::ComputePushable() {
  const CHqData& today = sim_->Today();
  // pushable_ is indexed like today's series, so it must be recomputed whenever that table is
  // replaced.
  pushable_.assign(today.series.size(), false);
  for (std::size_t i = 0; i < today.series.size(); ++i) {
    const CHqSeries* s = today.series[i].get();
    // The client looks a key's number up from the end of the table; the first match must be s.
    pushable_[i] = KeyNumber(*s) <= kMaxKeyNumber && today.FindByWarrantNumber(s->warrantNumber) == s;
  }
}

std::vector<std::string> MarketFeed::UnpushableCodes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> out;
  const CHqData& today = sim_->Today();
  for (std::size_t i = 0; i < today.series.size(); ++i)
    if (!pushable_[i]) out.push_back(today.series[i]->code);
  return out;
}

std::vector<std::string> MarketFeed::DayTexts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return sim_->DayTexts();
}

std::string MarketFeed::Today() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return sim_->Today().dateText;
}

bool MarketFeed::TodayClosed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return sim_->Closed();
}

// Callers must hold mutex_; while paused, the time is the frozen pausedAt_.
double MarketFeed::NowLocked() const { return paused_ ? pausedAt_ : clock_.Now(); }

double MarketFeed::ClockSecond() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return NowLocked();
}

int MarketFeed::LastStepSecond() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return sim_->LastStepSecond();
}

MarketTick MarketFeed::Advance() {
  std::lock_guard<std::mutex> lock(mutex_);
  MarketTick tick;
  advancedTo_ = NowLocked();
  const sim::SimBatch batch = sim_->Advance(advancedTo_);
  tick.date = batch.day->dateText;
  const CHqData& today = sim_->Today();
  std::size_t seriesIndex = 0;
  for (const sim::SeriesBatch& b : batch.series) {
    // Batches come in table order: find the day list's place to know whether it can be pushed.
    while (seriesIndex < today.series.size() && today.series[seriesIndex].get() != b.series) ++seriesIndex;
    if (seriesIndex == today.series.size() || !pushable_[seriesIndex]) continue;
    const bool levels = KindCarriesLevels(b.series->kind);
    // Round k collects the k-th new record of each series: A with 3 records and B with 1 give
    // rounds {A1, B1}, {A2}, {A3}, with records = 4.
    for (std::size_t k = 0; k < b.count; ++k) {
      if (tick.rounds.size() <= k) tick.rounds.emplace_back();
      MemoryWriter w;
      WriteRecord(w, *b.series->records[b.first + k], levels);
      tick.rounds[k].push_back(PushItem{KeyNumber(*b.series), w.Data()});
      ++tick.records;
    }
  }
  return tick;
}

std::string MarketFeed::NewDay() {
  std::lock_guard<std::mutex> lock(mutex_);
  sim_->StartNewDay();
  clock_.Restart(startSecond_);
  // A paused feed stays paused, but now at the start second, so Resume begins the new day there.
  if (paused_) pausedAt_ = startSecond_;
  advancedTo_ = NowLocked();
  // Records up to the start second are opening data and are not returned for pushing.
  sim_->Advance(advancedTo_);
  ComputePushable();
  return sim_->Today().dateText;
}

std::string MarketFeed::Trade(const std::string& code, double price) {
  std::lock_guard<std::mutex> lock(mutex_);
  return sim_->Trade(code, price);
}

bool MarketFeed::Quote(const std::string& code, sim::MarketSim::WarrantQuote& out) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return sim_->Quote(code, out);
}

void MarketFeed::Pause() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (paused_) return;
  // The frozen time is the second last advanced to, not the clock's current second.
  pausedAt_ = advancedTo_;
  paused_ = true;
}

void MarketFeed::Resume() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!paused_) return;
  // Restarting from pausedAt_ leaves out the paused span, so simulated time resumes where it
  // stopped.
  clock_.Restart(pausedAt_);
  paused_ = false;
}

bool MarketFeed::Paused() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return paused_;
}

DayState MarketFeed::EncodeDay(const std::string& date, const std::vector<DayRequestItem>& items,
                               std::vector<DayPiece>& out) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const CHqData* day = sim_->FindDay(date);
  if (!day) return DayState::kUnknown;
  // A past day is always closed; today is closed only once the simulator says so.
  const bool closed = day != &sim_->Today() || sim_->Closed();

  for (const DayRequestItem& item : items) {
    const CHqSeries* s = day->FindByCode(item.code);
    if (!s) continue;
    const std::vector<const CHqRecord*> slots = sim::SlotRecords(*s);
    DayPiece piece;
    piece.code = item.code;
    MemoryWriter w;
    if (item.secondOfDay < 0) {
      // The day list as a day file holds it: header, then the slot records.
      CHqSeries copy;
      // The slot records go into a fresh series because the day-list writer takes a whole series.
      copy.SetCode(s->code);
      copy.kind = s->kind;
      copy.name = s->name;
      copy.day = day->dateText;
      copy.openPrice = s->openPrice;
      copy.prevClose = s->prevClose;
      copy.records.reserve(slots.size());
      for (const CHqRecord* r : slots) copy.records.push_back(std::make_unique<CHqRecord>(*r));
      WriteDayListTo(w, copy);
      // -1 marks a whole day list rather than a record count.
      piece.count = -1;
    } else {
      const bool levels = KindCarriesLevels(s->kind);
      for (const CHqRecord* r : slots) {
        // Only records strictly after the client's second are sent: for 34215, a record at 34215
        // is skipped and one at 34245 is sent.
        if (SecondOfDay(*r) <= item.secondOfDay) continue;
        WriteRecord(w, *r, levels);
        ++piece.count;
      }
    }
    piece.bytes = w.Data();
    out.push_back(std::move(piece));
  }
  return closed ? DayState::kClosed : DayState::kOpen;
}

}  // namespace kv::station
