/*
 * Builds the quote list's rows from the day on show and the warrant catalogue in the store, orders
 * them, and turns each row and column into a cell of text, colours, arrow and marks. RefreshRows
 * adds rows and calls SortRows, which computes one key per row and swaps rows in place while
 * moving the selection index with its warrant. The unticked list and its comma text stay in step
 * through RebuildUntickedCodes and SetUntickedCodes, and new rows take their tick from that list.
 * Sort and visibility state round-trip through texts built from the column titles.
 */
#include "display/HqListModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_set>
#include <utility>

#include "base/Number.h"
#include "base/StrList.h"

namespace kv {

namespace {

// Tolerance below which prices and differences count as equal or zero.
constexpr double kMinValue = 0.00001;
// change5 before five minutes of the day have passed: not a change yet.
constexpr float kNoChange5 = -99999.0f;
// Sort key of rows without a buy point or quote; below any value RatioMinusOne gives for positive
// prices, so such rows go last when descending and first when ascending.
constexpr double kNoBuyPointKey = -100000.0;

// Indexed by the Column enum, so the order must match it; the titles are also the words saved by
// SortText and VisibilityText, so changing one makes saved texts name no column.
const HqListModel::ColumnInfo kColumns[HqListModel::kColumnCount] = {
    {"警", 20, HqListModel::kAlignLeft},
    {"代码", 46, HqListModel::kAlignCentre},
    {"简称", 64, HqListModel::kAlignCentre},
    {"价格", 47, HqListModel::kAlignRight},
    {"涨幅", 51, HqListModel::kAlignRight},
    {"正股涨", 51, HqListModel::kAlignRight},
    {"换手", 37, HqListModel::kAlignRight},
    {"成交额", 49, HqListModel::kAlignRight},
    {"涨速", 52, HqListModel::kAlignRight},
    {"量速", 42, HqListModel::kAlignRight},
    {"持仓/盈亏", 73, HqListModel::kAlignRight},
};

double RatioMinusOne(double a, double b) { return a < kMinValue || b < kMinValue ? 0.0 : a / b - 1.0; }

// The code as the list shows it: without its two-letter market prefix.
std::string_view DisplayCode(const std::string& code) {
  std::string_view v(code);
  // Codes of two characters or fewer come back whole; the view points into code, so code must
  // outlive it.
  return v.size() > 2 ? v.substr(2) : v;
}

// Null at the first record or when currentPos is out of range.
const CHqRecord* PreviousRecord(const CHqSeries& s) {
  return s.currentPos >= 1 && s.currentPos <= static_cast<int>(s.records.size())
             ? s.records[static_cast<std::size_t>(s.currentPos - 1)].get()
             : nullptr;
}

// The threshold is strict: a difference exactly equal to it shows no arrow.
Arrow ArrowOf(double now, double before, double threshold) {
  if (now - before > threshold) return Arrow::kUp;
  if (now - before < -threshold) return Arrow::kDown;
  return Arrow::kNone;
}

// A zero issue quantity gives 0; volume 300000000 over 100000000 issued gives 0.03, which Cell
// prints as "3%".
double TurnoverRate(const CHqRecord& r, const WarrantInfo& w) {
  return w.issueQuantity > 0 ? static_cast<double>(r.volume) / w.issueQuantity * 0.01 : 0.0;
}

// First place of title in text that starts a character (a GBK double-byte character is never cut).
std::size_t FindTitle(const std::string& text, const std::string& title) {
  for (std::size_t i = 0; i + title.size() <= text.size();) {
    if (text.compare(i, title.size(), title) == 0) return i;
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Stepping two bytes over a lead byte means a match is only tried where a character begins; an
    // empty title matches at 0.
    i += c >= 0x81 && c <= 0xFE ? 2 : 1;
  }
  // SetVisibilityText then leaves the column shown.
  return std::string::npos;
}

// The fill and the frame of a change cell: price at the day's high or low, data in the update.
void MarkExtremes(QuoteCell& c, const CHqSeries& s, const CHqRecord& r) {
  const double p = r.price;
  // Requiring the price to be clearly away from the other bound keeps a day whose high equals its
  // low from being filled: with high 1.20 and low 1.00, a price of 1.20 gets the high fill.
  if (p - s.dayHigh > -kMinValue && p - s.dayLow > kMinValue)
    c.fill = kHighFill;
  else if (p - s.dayLow < kMinValue && s.dayHigh - p > kMinValue)
    c.fill = kLowFill;
  // Takes the cell's text colour, so callers set c.colour before calling.
  if (s.updated) c.frame = c.colour;
}

}  // namespace

// A ratio in, percent out: 0.0123 with 2 decimals gives "+1.23%", -0.0123 gives "-1.23%".
std::string PercentText(double value, int decimals) {
  double x = value * 100.0;
  // Negative zero passes the sign test and "%f" prints it with a minus, so without this reset it
  // would show as "+-0.00%".
  if (x == 0) x = 0;  // never "-0"
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s%.*f%%", x >= 0 ? "+" : "", decimals, x);
  return buf;
}

Colour PercentColour(const std::string& text) {
  if (!text.empty() && text[0] == '-') return kDownColour;
  // Judged from the printed text, so a change that rounds to "+0.00%" is flat.
  return RealPrefix(text) >= kMinValue ? kUpColour : kFlatColour;
}

// Example: 2345678 gives "235万", 123456789 gives "1.23亿".
std::string YuanText(double yuan) {
  char buf[64];
  if (yuan < 100000.0)
    std::snprintf(buf, sizeof buf, "%.0f", yuan);
  else if (yuan < 100000000.0)
    std::snprintf(buf, sizeof buf, "%.0f万", yuan / 10000.0);
  else
    std::snprintf(buf, sizeof buf, "%.2f亿", yuan / 100000000.0);
  return buf;
}

const HqListModel::ColumnInfo& HqListModel::ColumnAt(int column) {
  // An out-of-range column falls back to column 0 rather than reading past the table.
  return kColumns[column >= 0 && column < kColumnCount ? column : 0];
}

// Only a reference is kept, so the store must outlive the model.
HqListModel::HqListModel(const MarketStore& store) : store_(store) {}

// ---- Rows ---------------------------------------------------------------------------------------

bool HqListModel::HasRow(const std::string& code) const {
  for (const QuoteRow& r : rows_)
    if (r.warrant->code == code) return true;
  return false;
}

bool HqListModel::RefreshRows(bool selectFirst) {
  const CHqData* day = store_.dayOnShow;
  // Once every catalogue warrant has a row, the scan over the day's series is skipped.
  if (day && rows_.size() < store_.catalogue.size()) {
    std::unordered_set<std::string_view> have;
    for (const QuoteRow& r : rows_) have.insert(r.warrant->code);
    for (const auto& s : day->series) {
      // Skips series that are not warrants, have no current record yet, or already have a row.
      if (!IsWarrantKind(s->kind) || !s->CurrentRecord() || have.count(s->code)) continue;
      const WarrantInfo* w = store_.FindWarrant(s->code);
      if (!w) continue;
      const CHqSeries* stock = day->FindByCode(w->stockCode);
      // A warrant whose underlying has no quote yet waits for a later update.
      if (!stock || !stock->CurrentRecord()) continue;
      // The tick comes from the unticked list, so a tick saved before the warrant appeared
      // applies; appending leaves selected_ pointing at the same row until the sort moves it.
      rows_.push_back({w, stock, s.get(), Unticked(w->code) ? 0 : 1});
      have.insert(w->code);
    }
  }
  SortRows();
  // Without selectFirst the result is false; SortRows has already moved selected_ along with its
  // warrant.
  return selectFirst ? SelectRow(0) : false;
}

void HqListModel::SortRows() {
  // With no sort column the rows keep the order they were added in.
  if (sortColumn_ < 0) return;
  const std::size_t n = rows_.size();
  keys_.resize(n);
  // Keys are computed once per row; keys_ is swapped with rows_ so keys_[i] always belongs to
  // rows_[i].
  for (std::size_t i = 0; i < n; ++i) keys_[i] = KeyOf(rows_[i], sortColumn_);
  // The exchange sort of the list: equal keys never swap, so the order of equals is its own.
  for (std::size_t p = 0; p + 1 < n; ++p) {
    for (std::size_t i = p + 1; i < n; ++i) {
      // Before is strict, so rows with equal keys are not exchanged.
      if (!Before(rows_[i], keys_[i], rows_[p], keys_[p])) continue;
      std::swap(rows_[i], rows_[p]);
      std::swap(keys_[i], keys_[p]);
      // The selection stays with its warrant.
      if (selected_ == static_cast<int>(i))
        selected_ = static_cast<int>(p);
      else if (selected_ == static_cast<int>(p))
        selected_ = static_cast<int>(i);
    }
  }
}

HqListModel::SortKey HqListModel::KeyOf(const QuoteRow& row, int column) const {
  SortKey k;
  // Rows without a current record get 0 as their numeric key.
  const CHqRecord* q = row.list ? row.list->CurrentRecord() : nullptr;
  switch (column) {
    case kColWatch: k.number = row.watched; break;
    // The text keys are views into catalogue strings, which stay alive through the sort.
    case kColCode: k.text = DisplayCode(row.warrant->code); break;
    case kColName: k.text = row.warrant->name; break;
    case kColPrice: k.number = q ? q->price : 0.0; break;
    case kColChange: k.number = q ? q->changeRatio : 0.0; break;
    case kColStockChange: {
      const CHqRecord* sq = row.stock ? row.stock->CurrentRecord() : nullptr;
      k.number = sq ? sq->changeRatio : 0.0;
      break;
    }
    case kColTurnoverRate: k.number = q ? TurnoverRate(*q, *row.warrant) : 0.0; break;
    case kColTurnover: k.number = q ? static_cast<double>(q->turnover) : 0.0; break;
    case kColSpeed: k.number = q ? q->change5 : 0.0; break;
    case kColVolumeSpeed: k.number = q ? q->amountRateRatio : 0.0; break;
    case kColPosition: {
      const BuyPoint bp = BuyPointOf(row);
      // Any buy point state other than none gets the price ratio here, while Cell prints the ratio
      // only when filled.
      k.number = bp.state != BuyPointState::kNone && q ? RatioMinusOne(q->price, bp.price) : kNoBuyPointKey;
      break;
    }
    default: break;
  }
  return k;
}

bool HqListModel::Before(const QuoteRow& a, const SortKey& ka, const QuoteRow& b, const SortKey& kb) const {
  // With ticked-first on, watched rows come first whatever the direction.
  if (options.tickedFirst && a.watched != b.watched) return a.watched > b.watched;
  int cmp = 0;
  // Only code and name compare as text; every other column compares its number.
  if (sortColumn_ == kColCode || sortColumn_ == kColName)
    cmp = ka.text.compare(kb.text);  // byte-wise
  else
    cmp = ka.number < kb.number ? -1 : (ka.number > kb.number ? 1 : 0);
  // Descending puts the larger key first.
  return descending_ ? cmp > 0 : cmp < 0;
}

void HqListModel::ClearRows() {
  rows_.clear();
  selected_ = -1;
}

void HqListModel::Rebind(const CHqData& day) {
  for (QuoteRow& r : rows_) {
    // Lookups go by code, so a row follows its warrant into another day's data.
    if (const CHqSeries* w = day.FindByCode(r.warrant->code)) r.list = w;
    if (const CHqSeries* s = day.FindByCode(r.warrant->stockCode)) r.stock = s;
  }
}

// ---- Selection ----------------------------------------------------------------------------------

const QuoteRow* HqListModel::SelectedRow() const {
  return selected_ >= 0 && selected_ < RowCount() ? &rows_[static_cast<std::size_t>(selected_)] : nullptr;
}

// Out-of-range indexes change neither the selection nor the current code.
bool HqListModel::SelectRow(int index) {
  if (index < 0 || index >= RowCount()) return false;
  const QuoteRow* before = SelectedRow();
  const QuoteRow& row = rows_[static_cast<std::size_t>(index)];
  // Compared by catalogue entry, so the same warrant at a new index is not a change.
  const bool changed = !before || before->warrant != row.warrant;
  selected_ = index;
  // Kept so the warrant can be found again after ClearRows.
  currentCode_ = row.warrant->code;
  return changed;
}

int HqListModel::FindRow(const std::optional<std::string>& codePart, const std::optional<std::string>& namePart,
                         bool* changed) {
  if (changed) *changed = false;
  if (rows_.empty()) return -1;
  int found = 0;
  // A present but empty codePart skips the search and selects row 0.
  if (!codePart || !codePart->empty()) {
    // Searches from the last row down and stops at the first match; row 0 is never tested because
    // it is the default. With both parts absent and three rows, row 2 is chosen.
    for (int i = RowCount() - 1; i > 0; --i) {
      const WarrantInfo& w = *rows_[static_cast<std::size_t>(i)].warrant;
      if (codePart && w.code.find(*codePart) == std::string::npos) continue;
      if (namePart && w.name.find(*namePart) == std::string::npos) continue;
      found = i;
      break;
    }
  }
  // found is always in range here because the list is not empty.
  const bool c = SelectRow(found);
  if (changed) *changed = c;
  return found;
}

int HqListModel::RowOfWarning(const std::string& code, const std::string& namePart) const {
  // A code that no row has gives -1 without trying the name.
  if (!code.empty()) {
    for (int i = 0; i < RowCount(); ++i)
      if (rows_[static_cast<std::size_t>(i)].warrant->code == code) return i;
    return -1;
  }
  if (namePart.empty()) return -1;
  // The name search goes from the last row up, returning the highest index that matches.
  for (int i = RowCount() - 1; i >= 0; --i)
    if (rows_[static_cast<std::size_t>(i)].warrant->name.find(namePart) != std::string::npos) return i;
  return -1;
}

HqListPlaces PlaceListAndWarnings(int clientWidth, bool docked, int paneWidth) {
  HqListPlaces p;
  // A negative client width counts as 0.
  const int width = std::max(0, clientWidth);
  if (!docked) {
    p.listWidth = width;
    p.paneLeft = width;
    return p;
  }
  // Client 800 with pane 250: clamped to 196, so paneLeft and listWidth are 604; with client 100
  // the pane takes all 100 and the list gets 0.
  p.paneWidth = std::min(std::clamp(paneWidth, kDockedWarnMinWidth, kDockedWarnMaxWidth), width);
  p.paneLeft = width - p.paneWidth;
  p.listWidth = p.paneLeft;
  return p;
}

// ---- Ticks --------------------------------------------------------------------------------------

bool HqListModel::Unticked(const std::string& code) const {
  for (const std::string& c : untickedList_)
    if (c == code) return true;
  return false;
}

void HqListModel::RebuildUntickedCodes() {
  std::vector<std::string> list;
  // Unticked rows first, in row order.
  for (const QuoteRow& r : rows_)
    if (!r.watched) list.push_back(r.warrant->code);
  for (const std::string& c : untickedList_) {
    // Codes that still have a row are dropped here: their row decided above, so a code whose row
    // is now ticked leaves the list.
    if (HasRow(c)) continue;
    bool dup = false;
    for (const std::string& d : list) dup = dup || d == c;
    if (!dup) list.push_back(c);
  }
  // The comma text is rebuilt from the list so both always hold the same codes.
  untickedList_ = std::move(list);
  untickedCodes_.clear();
  for (const std::string& c : untickedList_) untickedCodes_ += c + ",";
}

// The list must be rebuilt before RefreshRows, since new rows take their tick from it; a refresh
// is only needed when ticks change the order.
bool HqListModel::AfterTicksChanged() {
  RebuildUntickedCodes();
  return options.tickedFirst ? RefreshRows(false) : false;
}

bool HqListModel::SetWatched(int row, bool watched) {
  if (row < 0 || row >= RowCount()) return false;
  rows_[static_cast<std::size_t>(row)].watched = watched ? 1 : 0;
  return AfterTicksChanged();
}

bool HqListModel::ToggleWatched(int row) {
  if (row < 0 || row >= RowCount()) return false;
  return SetWatched(row, rows_[static_cast<std::size_t>(row)].watched == 0);
}

bool HqListModel::WatchAll() {
  for (QuoteRow& r : rows_) r.watched = 1;
  return AfterTicksChanged();
}

bool HqListModel::InvertWatched() {
  for (QuoteRow& r : rows_) r.watched = r.watched ? 0 : 1;
  return AfterTicksChanged();
}

// Example: "a, b,,a" gives the list a, b and the text "a,b,"; blanks and repeats are dropped.
void HqListModel::SetUntickedCodes(const std::string& text) {
  CStrList parts;
  parts.Split(text, ',');
  untickedList_.clear();
  untickedCodes_.clear();
  for (int i = 0; i < parts.Count(); ++i) {
    const std::string code = Trim(parts.Get(i));
    if (code.empty() || Unticked(code)) continue;
    untickedList_.push_back(code);
    untickedCodes_ += code + ",";
  }
  // Every existing row takes its tick from the new list; no sort follows.
  for (QuoteRow& r : rows_) r.watched = Unticked(r.warrant->code) ? 0 : 1;
}

// ---- Sort state ---------------------------------------------------------------------------------

void HqListModel::SetSort(int column, bool descending) {
  // An out-of-range column is ignored and the previous sort stays.
  if (column < 0 || column >= kColumnCount) return;
  sortColumn_ = column;
  descending_ = descending;
}

bool HqListModel::ClickColumn(int column) {
  if (column < 0 || column >= kColumnCount) return false;
  if (column == sortColumn_)
    descending_ = !descending_;
  else
    SetSort(column, true);
  // Following the first row applies only to kColPrice and later, not to the tick, code and name
  // columns.
  return RefreshRows(options.followFirstRow && column >= kColPrice);
}

std::string HqListModel::SortText() const {
  if (sortColumn_ < 0) return std::string();
  // Descending has no prefix: a title alone means descending, "-" and the title ascending.
  return std::string(descending_ ? "" : "-") + kColumns[sortColumn_].title;
}

void HqListModel::SetSortText(const std::string& text) {
  std::string title = Trim(text);
  // An empty text is not ascending and names no column, so it sorts descending by code.
  const bool ascending = !title.empty() && title[0] == '-';
  if (ascending) title.erase(0, 1);
  int column = kColCode;
  for (int i = 0; i < kColumnCount; ++i)
    if (title == kColumns[i].title) column = i;
  SetSort(column, !ascending);
}

// ---- Column visibility --------------------------------------------------------------------------

std::string HqListModel::VisibilityText() const {
  std::string s;
  for (int i = 0; i < kColumnCount; ++i) {
    s += kColumns[i].title;
    s += shown_[static_cast<std::size_t>(i)] ? "1 " : "0 ";
  }
  return s;
}

void HqListModel::SetVisibilityText(const std::string& text) {
  for (int i = 0; i < kColumnCount; ++i) {
    const std::string title = kColumns[i].title;
    const std::size_t at = FindTitle(text, title);
    // next is only read after at is checked against npos.
    const std::size_t next = at + title.size();
    // A title missing from the text, or at its very end, leaves the column shown.
    shown_[static_cast<std::size_t>(i)] = !(at != std::string::npos && next < text.size() && text[next] == '0');
  }
}

void HqListModel::SetColumnShown(int column, bool shown) {
  // Out-of-range columns are ignored.
  if (column >= 0 && column < kColumnCount) shown_[static_cast<std::size_t>(column)] = shown;
}

int HqListModel::ColumnWidth(int column) const {
  if (column < 0 || column >= kColumnCount) return 0;
  return shown_[static_cast<std::size_t>(column)] ? kColumns[column].width : 0;
}

// ---- Cells --------------------------------------------------------------------------------------

bool HqListModel::SelectedHasBuyPoint() const {
  const QuoteRow* row = SelectedRow();
  return row && BuyPointOf(*row).state != BuyPointState::kNone;
}

// Without a source or a warrant list the default BuyPoint is returned.
BuyPoint HqListModel::BuyPointOf(const QuoteRow& row) const {
  return buyPoints_ && row.list ? buyPoints_->BuyPointOf(*row.list) : BuyPoint{};
}

QuoteCell HqListModel::Cell(int row, int column) const {
  QuoteCell c;
  // Out-of-range requests get an empty, flat cell.
  if (row < 0 || row >= RowCount() || column < 0 || column >= kColumnCount) return c;
  const QuoteRow& r = rows_[static_cast<std::size_t>(row)];
  const CHqRecord* q = r.list ? r.list->CurrentRecord() : nullptr;
  const CHqRecord* prev = r.list ? PreviousRecord(*r.list) : nullptr;
  const std::string changeText = q ? PercentText(q->changeRatio, 2) : std::string();
  // The change text and colour are computed once and shared, so code, name and price take the
  // colour of the change.
  const Colour changeColour = q ? PercentColour(changeText) : kFlatColour;
  char buf[64];

  switch (column) {
    case kColWatch:
      c.checkBox = true;
      c.checked = r.watched != 0;
      break;
    case kColCode:
      c.text = std::string(DisplayCode(r.warrant->code));
      c.colour = changeColour;
      break;
    case kColName:
      c.text = r.warrant->name;
      c.colour = changeColour;
      break;
    case kColPrice:
      if (!q) break;
      // Always three decimals here, unlike PriceText in the header.
      std::snprintf(buf, sizeof buf, "%.3f", q->price);
      c.text = buf;
      c.colour = changeColour;
      // No arrow on the first record, where there is no previous one.
      if (prev) c.arrow = ArrowOf(q->price, prev->price, kMinValue);
      break;
    case kColChange:
      if (!q) break;
      c.text = changeText;
      c.colour = changeColour;
      MarkExtremes(c, *r.list, *q);
      break;
    case kColStockChange: {
      const CHqRecord* sq = r.stock ? r.stock->CurrentRecord() : nullptr;
      if (!sq) break;
      c.text = PercentText(sq->changeRatio, 2);
      c.colour = PercentColour(c.text);
      MarkExtremes(c, *r.stock, *sq);
      break;
    }
    case kColTurnoverRate:
      if (!q) break;
      // The rate is a fraction of a hundredth, so multiplying by 100 prints it as a whole percent.
      std::snprintf(buf, sizeof buf, "%.0f%%", TurnoverRate(*q, *r.warrant) * 100.0);
      c.text = buf;
      c.colour = kLightGrey;
      break;
    case kColTurnover:
      if (!q) break;
      // Scaled by 100 exactly as in the header line.
      c.text = YuanText(static_cast<double>(q->turnover) * 100.0);
      c.colour = kYellow;
      break;
    case kColSpeed:
      // Before five minutes of trading there is no speed: nothing is shown rather than the
      // marker value.
      if (!q || q->change5 < kNoChange5) break;
      c.text = PercentText(q->change5, 2);
      c.colour = PercentColour(c.text);
      // The arrow is left off when the previous record's speed was still below the marker; the
      // threshold is 0.0001.
      if (prev && prev->change5 >= kNoChange5) c.arrow = ArrowOf(q->change5, prev->change5, 0.0001);
      break;
    case kColVolumeSpeed:
      if (!q) break;
      // No decimals: 1.5 prints "+150%"; moves under 0.01 draw no arrow.
      c.text = PercentText(q->amountRateRatio, 0);
      c.colour = PercentColour(c.text);
      if (prev) c.arrow = ArrowOf(q->amountRateRatio, prev->amountRateRatio, 0.01);
      break;
    case kColPosition: {
      const BuyPoint bp = BuyPointOf(r);
      if (bp.state == BuyPointState::kNone) break;
      // The quantity divided by 100: 2500 prints "25手".
      std::snprintf(buf, sizeof buf, "%d手", static_cast<int>(bp.quantity / 100));
      c.leftText = buf;
      // Ordered shows grey, any other state yellow; the profit text needs a filled state and a
      // quote.
      c.leftColour = bp.state == BuyPointState::kOrdered ? kLightGrey : kYellow;
      if (bp.state == BuyPointState::kFilled && q) {
        c.text = PercentText(RatioMinusOne(q->price, bp.price), 2);
        c.colour = PercentColour(c.text);
      }
      break;
    }
    default:
      break;
  }
  return c;
}

// False for the last row and whenever ticked-first is off.
bool HqListModel::BorderBelow(int row) const {
  return options.tickedFirst && row >= 0 && row + 1 < RowCount() && rows_[static_cast<std::size_t>(row)].watched &&
         !rows_[static_cast<std::size_t>(row + 1)].watched;
}

std::optional<Colour> HqListModel::HeaderFill(int column) const {
  // The column < 0 test keeps an unset sort (-1) from colouring anything.
  if (column != sortColumn_ || column < 0) return std::nullopt;
  return descending_ ? kHeaderDescending : kHeaderAscending;
}

// ---- Moving through the list --------------------------------------------------------------------

int RowAfterKey(RowKey key, int selected, int count) {
  // An empty list moves nothing.
  if (count <= 0) return -1;
  switch (key) {
    case RowKey::kHome:
      return 0;
    case RowKey::kEnd:
      return count - 1;
    case RowKey::kPageUp:
    case RowKey::kUp:
    case RowKey::kWheelUp:
      if (selected < 0) return 0;
      // Up from row 0 returns -1; with nothing selected, any up key selects row 0.
      return selected > 0 ? selected - 1 : -1;
    case RowKey::kPageDown:
    case RowKey::kDown:
    case RowKey::kWheelDown:
      break;
  }
  // The down keys land here: from row 4 of 5 they return -1, and with nothing selected they give
  // row 0.
  if (selected < 0) return 0;
  return selected + 1 < count ? selected + 1 : -1;
}

std::optional<RowKey> RowKeyOfWheel(int delta) {
  if (delta == 0) return std::nullopt;
  // A positive delta means up.
  return delta > 0 ? RowKey::kWheelUp : RowKey::kWheelDown;
}

}  // namespace kv
