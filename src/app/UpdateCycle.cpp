#include "app/UpdateCycle.h"

#include <algorithm>
#include <utility>

#include "analysis/Composite.h"
#include "analysis/Merge.h"

namespace kv {

namespace {

// The list is sorted by one of its first three columns (tick, code, name): updates do not move
// its rows, so the user's selection is kept.
bool SortedByFixedColumn(const HqListModel& list) {
  return list.SortColumn() >= HqListModel::kColWatch && list.SortColumn() <= HqListModel::kColName;
}

}  // namespace

// ---- CycleRequests ------------------------------------------------------------------------------

bool CycleRequests::Has(WindowRequest r) const { return std::find(list.begin(), list.end(), r) != list.end(); }

void CycleRequests::Add(WindowRequest r) {
  if (!Has(r)) list.push_back(r);
}

void CycleRequests::Merge(const CycleRequests& other) {
  for (WindowRequest r : other.list) Add(r);
  if (other.Has(WindowRequest::kRefreshTimeSales)) timeSalesLines = other.timeSalesLines;
  if (quitText.empty()) quitText = other.quitText;
}

// ---- StationNewDayOpener ------------------------------------------------------------------------

std::string StationNewDayOpener::OpenDay(MarketStore& store, const std::string& /*date*/, int spreadMs) {
  return OpenNewDay(store, spreadMs, target_, session_, progress_, hooks_);
}

// ---- LinkWatch ----------------------------------------------------------------------------------

bool LinkWatch::TickFindsSilence(PushLink& link) {
  if (offline_ || promptOpen_) return false;
  return !link.CheckLink();
}

bool LinkWatch::OpenPrompt() {
  if (promptOpen_) return false;
  promptOpen_ = true;
  return true;
}

void LinkWatch::ClosePrompt(Choice choice) {
  promptOpen_ = false;
  if (choice == kOfflineMode) offline_ = true;
}

// ---- UpdateCycle --------------------------------------------------------------------------------

UpdateCycle::UpdateCycle(MarketStore& store, HqListModel& list, NewDayOpener* opener)
    : store_(store), list_(list), opener_(opener) {}

void UpdateCycle::FillDayList() {
  days_.clear();
  for (const auto& d : store_.days) days_.push_back(d->dateText);
  selectedDay_ = -1;
}

CycleRequests UpdateCycle::SelectDay(int index) {
  CycleRequests out;
  if (index < 0 || index >= static_cast<int>(days_.size())) return out;
  CHqData* day = store_.FindDay(days_[static_cast<std::size_t>(index)]);
  if (!day) return out;
  selectedDay_ = index;
  store_.dayOnShow = day;
  // The rows are made again from this day, so their lists are this day's.
  store_.boundDay = day;
  list_.ClearRows();
  list_.RefreshRows(false);
  list_.FindRow(list_.CurrentCode(), std::nullopt);
  out.Add(WindowRequest::kDayListChanged);
  // Even the same warrant is another day list now: whatever shows the current warrant follows.
  if (list_.SelectedRow()) out.Add(WindowRequest::kSelectionChanged);
  out.Add(WindowRequest::kRedrawQuoteList);
  out.Add(WindowRequest::kRepaintQuoteHeaders);
  out.Add(WindowRequest::kRedrawChart);
  return out;
}

CycleRequests UpdateCycle::OnPush(std::unique_ptr<HqPush> push) {
  CycleRequests out;
  if (!push) return out;
  switch (push->kind) {
    case HqPush::Kind::kSentAway:
      out.Add(WindowRequest::kQuit);
      out.quitText = push->text;
      break;
    case HqPush::Kind::kNewDay:
      out = NewDay(push->day, push->spreadMs);
      break;
    case HqPush::Kind::kQuotes:
      if (Merge(*push)) Run(out);
      break;
  }
  return out;
}

bool UpdateCycle::Merge(HqPush& push) {
  CHqData* day = store_.dayOnShow;
  // Quotes of another day than the one on show are dropped whole.
  if (!day || day->dateText != push.day || push.records.empty()) return false;
  if (store_.boundDay != day) {
    store_.boundDay = day;
    list_.Rebind(*day);
  }
  day->ClearUpdatedFlags();
  const CHqData* prev = store_.DayBefore(day);
  for (PushedRecord& p : push.records) {
    const auto number = static_cast<std::int16_t>(p.number);
    CHqSeries* s = day->FindByWarrantNumber(number);
    if (!s || !p.record) continue;  // a key of no security of the day: that record is dropped
    const CHqSeries* prevList = prev ? prev->FindByWarrantNumber(number) : nullptr;
    // A list the chart's browse mode holds at an earlier moment stays there; the new record is
    // merged all the same, and leaving browse mode brings every list to its newest record.
    const bool atNewest = s->currentPos < 0 || s->currentPos + 1 >= static_cast<int>(s->records.size());
    if (MergeRecord(*s, std::move(p.record), prevList) == 1) {
      if (atNewest) s->SetCurrentPos(static_cast<int>(s->records.size()) - 1);
      s->updated = true;
    }
  }
  return true;
}

void UpdateCycle::Run(CycleRequests& out) {
  CHqData& day = *store_.dayOnShow;
  const CHqData* prev = store_.DayBefore(&day);
  UpdateComposite(day, false, prev ? prev->composite.get() : nullptr);

  updated_.clear();
  for (const auto& s : day.series)
    if (s->updated && IsWarrantKind(s->kind)) updated_.push_back(s.get());
  bool fired = false;
  if (!updated_.empty())
    for (UpdateEngine* e : engines_) fired = e->ProcessBatch(day, updated_) || fired;

  bool selectionChanged = false;
  if (fired && list_.options.followFirstWarning) {
    selectionChanged = list_.RefreshRows(false);
    out.Add(WindowRequest::kLocateFirstWarning);
  } else if (list_.options.followFirstRow) {
    selectionChanged = list_.RefreshRows(!SortedByFixedColumn(list_));
  } else {
    selectionChanged = list_.RefreshRows(false);
  }
  if (selectionChanged) out.Add(WindowRequest::kSelectionChanged);
  out.Add(WindowRequest::kRepaintQuoteHeaders);
  out.Add(WindowRequest::kRedrawQuoteList);
  out.Add(WindowRequest::kRedrawChart);

  const QuoteRow* current = list_.SelectedRow();
  if (current && current->list && current->list->updated) {
    out.Add(WindowRequest::kRedrawSidePanel);
    out.Add(WindowRequest::kRefreshTradePrice);
    out.Add(WindowRequest::kRefreshTimeSales);
    out.timeSalesLines = static_cast<int>(current->list->ticks.size());
  }
}

CycleRequests UpdateCycle::NewDay(const std::string& date, int spreadMs) {
  CycleRequests out;
  if (store_.dayOnShow && store_.dayOnShow->dateText == date) return out;
  if (!opener_) return out;
  const std::string error = opener_->OpenDay(store_, date, spreadMs);
  if (!error.empty()) {
    out.Add(WindowRequest::kQuit);
    out.quitText = error;
    return out;
  }
  // The load has put its newest table on show; the day list shows it at the top.
  const std::string shown = store_.dayOnShow ? store_.dayOnShow->dateText : date;
  auto at = std::find(days_.begin(), days_.end(), shown);
  if (at == days_.end()) at = days_.insert(days_.begin(), shown);
  return SelectDay(static_cast<int>(at - days_.begin()));
}

}  // namespace kv
