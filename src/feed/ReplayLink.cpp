/*
 * Reads a stored trading day from its day folder, groups its records into one slot per second, and
 * plays those slots into a push sink at a pace set by a clock. ReadStoredDay loads the day files
 * into a table. EmptyCopyOf gives the table the records are merged into. ReplayDay builds slots
 * whose pace never goes back. ReplayLink keeps the next slot and an anchor (a clock reading and a
 * pace second), from which PaceNow works out how far play has reached. Every send goes through
 * SendUpTo, which advances next_ and hands one burst to the sink. Play, speed changes and PlayTo
 * re-anchor; Close stops Pump until the next Open.
 */
#include "feed/ReplayLink.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "feed/DayFile.h"
#include "market/SafeNames.h"
#include "platform/Platform.h"

namespace kv {

namespace {

// No day file of a trading day comes near it; a bigger one is no day file.
constexpr std::size_t kMaxDayFileBytes = 16u << 20;

}  // namespace

// ---- Stored days ---------------------------------------------------------------------------------

std::vector<std::string> StoredDates(const std::string& dbFolder) {
  std::vector<std::string> dates;
  for (const std::string& name : platform::ListFolders(platform::NativePath(dbFolder)))
    if (IsValidDateText(name)) dates.push_back(name);
  std::sort(dates.begin(), dates.end());
  return dates;
}

StoredDayRead ReadStoredDay(const std::string& dbFolder, const std::string& date) {
  StoredDayRead out;
  auto day = std::make_unique<CHqData>();
  // The date must be both well formed and accepted by the table; otherwise the read stops before
  // it touches the disk.
  if (!IsValidDateText(date) || !day->SetDate(date)) {
    out.problem = date + ": 不是日期";
    return out;
  }
  const std::string folder = dbFolder + date + "\\";
  if (!platform::DirectoryExists(platform::NativePath(folder))) {
    out.problem = date + ": 没有该日的行情目录";
    return out;
  }
  std::vector<std::string> names = platform::ListFiles(platform::NativePath(folder), "*.hq");
  // Sorted so the files are read in a fixed order, whatever order the folder listing returns.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    // The close marker matches the .hq pattern but is not a day file.
    if (name == kCloseMarkerName) continue;
    std::string bytes;
    // A file larger than kMaxDayFileBytes also fails this read, and that ends the whole day with a
    // problem text.
    if (!platform::ReadWholeFile(platform::NativePath(folder + name), bytes, kMaxDayFileBytes)) {
      out.problem = date + ": 无法读入 " + name;
      return out;
    }
    auto s = std::make_unique<CHqSeries>();
    s->day = date;
    MemoryReader in(std::move(bytes));
    // The first file that is damaged, cut short or holds more than kMaxDayRecords records ends the
    // read with no table.
    const DayListRead read = ReadStoredRecords(in, *s, kMaxDayRecords);
    if (read != DayListRead::kOk) {
      out.problem = date + ": " + name + (read == DayListRead::kRecordsCut ? " 不完整" : " 已损坏");
      return out;
    }
    // The cursor goes to the last stored record; a file with no records leaves it at -1.
    s->SetCurrentPos(static_cast<int>(s->records.size()) - 1);
    day->PutSeries(std::move(s));
  }
  // A folder that holds only the close marker, or no .hq file at all, is not a day.
  if (day->series.empty()) {
    out.problem = date + ": 该日没有行情文件";
    return out;
  }
  out.day = std::move(day);
  return out;
}

std::unique_ptr<CHqData> EmptyCopyOf(const CHqData& day) {
  auto copy = std::make_unique<CHqData>();
  copy->SetDate(day.dateText);
  for (const auto& s : day.series) {
    auto e = std::make_unique<CHqSeries>();
    e->SetCode(s->code);
    e->kind = s->kind;
    e->name = s->name;
    e->openPrice = s->openPrice;
    e->prevClose = s->prevClose;
    // High and low start at the open, as they would before the first record of a live day.
    e->dayHigh = e->dayLow = s->openPrice;
    // No file path: a replayed day list is never written over the stored one.
    copy->AddSeries(std::move(e));
  }
  return copy;
}

// Puts each day list back in the state EmptyCopyOf gives it: cursor at -1, high and low at the
// open, depth sums and composite cursor at 0, not updated.
void ClearRecords(CHqData& day) {
  for (const auto& s : day.series) {
    s->records.clear();
    s->replaced.clear();
    s->ticks.clear();
    s->signals.clear();
    s->tradeMarks.clear();
    s->firstDepthSum = s->secondDepthSum = 0;
    s->compositeCursor = 0;
    s->currentPos = -1;
    s->dayHigh = s->dayLow = s->openPrice;
    s->updated = false;
  }
  // The composite index is derived from the records, so it is dropped as well.
  day.composite.reset();
}

// ---- ReplayDay -------------------------------------------------------------------------------------

ReplayDay::ReplayDay(std::shared_ptr<const CHqData> source) : source_(std::move(source)) {
  // Record times are whole seconds: a slot is one second of the day.
  std::map<long long, Slot> bySecond;
  for (const auto& s : source_->series) {
    // A code whose number another day list of the table also has could not be told apart on
    // the wire: the station would not push it either.
    if (source_->FindByWarrantNumber(s->warrantNumber) != s.get()) continue;
    const auto number = static_cast<std::uint16_t>(s->warrantNumber);
    for (const auto& r : s->records) {
      // The date-time fraction times 86400, rounded, gives the key, so records within half a
      // second of one second share a slot; std::map keeps the slots in time order.
      Slot& slot = bySecond[std::llround(r->time * 86400.0)];
      slot.time = r->time;
      // A slot's own pace is the largest trading second among its records.
      slot.pace = std::max(slot.pace, static_cast<int>(r->tradeSec));
      slot.entries.push_back({number, r.get()});
      ++records_;
    }
  }
  slots_.reserve(bySecond.size());
  // A running maximum keeps the pace from going back: slots with trading seconds 5, 3, 8 get paces
  // 5, 5, 8, so a slot is never due before the slot ahead of it.
  int pace = 0;
  for (auto& [second, slot] : bySecond) {
    pace = std::max(pace, slot.pace);
    slot.pace = pace;
    slots_.push_back(std::move(slot));
  }
}

std::size_t ReplayDay::SlotAfter(double time) const {
  const long long second = std::llround(time * 86400.0);
  std::size_t i = 0;
  while (i < slots_.size() && std::llround(slots_[i].time * 86400.0) <= second) ++i;
  return i;
}

std::unique_ptr<HqPush> ReplayDay::PushOf(std::size_t slot) const {
  auto push = std::make_unique<HqPush>();
  push->kind = HqPush::Kind::kQuotes;
  push->day = source_->dateText;
  push->arrived = std::chrono::steady_clock::now();
  push->records.reserve(slots_[slot].entries.size());
  for (const Entry& e : slots_[slot].entries) {
    // What the station sends of a record; the rest is derived again as it is merged.
    auto r = std::make_unique<CHqRecord>();
    r->time = e.record->time;
    r->volume = e.record->volume;
    r->price = e.record->price;
    r->turnover = e.record->turnover;
    r->book = e.record->book;
    r->tradeSec = e.record->tradeSec;
    push->records.push_back({e.number, std::move(r)});
  }
  return push;
}

// ---- ReplayLink ------------------------------------------------------------------------------------

std::int64_t SteadyReplayClock::NowMs() const { return platform::MonotonicMs(); }

ReplayLink::ReplayLink(PushSink& sink, std::shared_ptr<const ReplayDay> day, const ReplayClock& clock)
    : sink_(sink), day_(std::move(day)), clock_(clock) {}

// The setup is ignored because nothing is connected; opening only lets Pump send.
bool ReplayLink::Open(const PushLinkSetup&, std::string&) {
  open_ = true;
  return true;
}

bool ReplayLink::CheckLink() {
  // Each timer step pumps, and returning true means the live session never sees the replay as
  // silent.
  Pump();
  return true;
}

void ReplayLink::Close() {
  open_ = false;
  playing_ = false;
}

void ReplayLink::Anchor() {
  anchorMs_ = clock_.NowMs();
  // Anchoring at the next slot's pace makes that slot due at once, and later slots follow by their
  // pace difference; at the close there is no next slot, so 0 is used.
  anchorPace_ = AtClose() ? 0.0 : day_->PaceOf(next_);
}

double ReplayLink::PaceNow() const {
  const double elapsed = static_cast<double>(clock_.NowMs() - anchorMs_) / 1000.0;
  // At 5x, with an anchor pace of 100 and 2000 ms elapsed, this gives 110. kFastest casts to 0, so
  // the pace stays at the anchor; Pump does not use it then.
  return anchorPace_ + elapsed * static_cast<int>(speed_);
}

void ReplayLink::SetSpeed(ReplaySpeed speed) {
  if (playing_) {
    // What was due at the old pace has been or will be sent; the new pace counts from here.
    const double reached = speed_ == ReplaySpeed::kFastest ? (AtClose() ? 0.0 : day_->PaceOf(next_)) : PaceNow();
    anchorMs_ = clock_.NowMs();
    anchorPace_ = reached;
  }
  speed_ = speed;
}

void ReplayLink::Play() {
  if (playing_) return;
  playing_ = true;
  Anchor();
}

void ReplayLink::Pause() { playing_ = false; }

bool ReplayLink::Step() {
  playing_ = false;
  // Sends only the slot at next_; at the close SendUpTo returns 0, giving false.
  return SendUpTo(next_ + 1) > 0;
}

void ReplayLink::Restart() {
  next_ = 0;
  // Without re-anchoring, the old anchor's pace lies past most slots, and the whole day would come
  // due at once.
  if (playing_) Anchor();
}

int ReplayLink::ToClose() { return SendUpTo(day_->SlotCount()); }

int ReplayLink::PlayTo(double time) {
  // std::max keeps an earlier time from going back: SlotAfter then falls at or below next_, and
  // nothing is sent.
  const int sent = SendUpTo(std::max(next_, day_->SlotAfter(time)));
  playing_ = true;
  Anchor();
  // The clicked moment is where the pace starts: the next record comes as far after it as it
  // lies after it.
  if (next_ > 0) anchorPace_ = day_->PaceOf(next_ - 1);
  return sent;
}

int ReplayLink::Pump(int maxMessages) {
  // A closed, paused or finished replay sends nothing.
  if (!open_ || !playing_ || AtClose()) return 0;
  std::size_t end = next_;
  if (speed_ == ReplaySpeed::kFastest) {
    // At kFastest the clock is not read: a fixed count of slots goes on each call, and SendUpTo
    // trims it at the close.
    end = next_ + static_cast<std::size_t>(maxMessages < 0 ? kFastestBurst : maxMessages);
  } else {
    const double pace = PaceNow();
    while (end < day_->SlotCount() && day_->PaceOf(end) <= pace + 1e-9) ++end;
    if (maxMessages >= 0) end = std::min(end, next_ + static_cast<std::size_t>(maxMessages));
  }
  return SendUpTo(std::min(end, day_->SlotCount()));
}

int ReplayLink::SendUpTo(std::size_t end) {
  end = std::min(end, day_->SlotCount());
  // When there is nothing to send, no empty burst reaches the sink.
  if (end <= next_) return 0;
  std::vector<std::unique_ptr<HqPush>> burst;
  burst.reserve(end - next_);
  for (; next_ < end; ++next_) burst.push_back(day_->PushOf(next_));
  const int sent = static_cast<int>(burst.size());
  // All the slots go in one call, so the sink sees one burst; next_ already points past them.
  sink_.OnPushes(std::move(burst));
  return sent;
}

}  // namespace kv
