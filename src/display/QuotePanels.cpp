/*
 * Turns a warrant's day series, its underlying's series and catalogue entries into plain row
 * values for the quote board, the deal list and the information list. BoardRows fills fixed labels
 * first, then adds prices, the volume split, premium, leverage and imbalance. It then takes the
 * book from TenLevelsAt, which caps each side at ten and lets Deepen borrow deeper levels from
 * earlier records before inventing the rest. TickRows walks the ticks newest first, and TickBars
 * scales a visible slice of those rows. InfoRow formats one catalogue entry through CutGbk and
 * InfoDate.
 */
#include "display/QuotePanels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <cctype>
#include <cstdint>

#include "display/ChartInteract.h"
#include "market/TradingClock.h"
#include "platform/DateTime.h"

namespace kv {

namespace {

// Rows per side on the board, and the most levels TenLevelsAt returns for one side.
constexpr int kBookDepth = 10;
// A side needs at least this many levels of its own before Deepen touches it.
constexpr int kKnownDepth = 5;
// How many earlier records Deepen searches, counting back from the one before pos.
constexpr int kLookBack = 60;

// Catalogue field sizes of the texts shown.
constexpr std::size_t kCodeField = 10, kNameField = 10;

// Colour of a price against a base such as the previous close, with 0.00001 as the tolerance. A
// base or price below it gives the flat colour. Example: 1.2345 against 1.2300 is up.
Colour ColourAgainst(double price, double base) {
  if (base < 0.00001 || price < 0.00001) return kFlatColour;
  if (price - base >= 0.00001) return kUpColour;
  if (base - price >= 0.00001) return kDownColour;
  return kFlatColour;
}

// Formats v into a 64-byte buffer; snprintf cuts anything longer.
std::string Fixed(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

// Deepens one side from earlier records and fills it to ten levels.
void Deepen(std::vector<OrderLevel>& side, int bookSide, const CHqSeries& list, int pos) {
  // The side arrives capped at ten and best first, so back() is its deepest level; every level
  // appended must lie beyond it, which keeps the side ordered.
  const int known = static_cast<int>(side.size());
  // This also keeps side.size() at five or more for the mean computed below.
  if (known < kKnownDepth) return;
  const bool ask = bookSide == kAskSide;
  // The walk stops at the start of the list, after 60 records, or once ten levels are held.
  for (int i = pos - 1; i >= 0 && i >= pos - kLookBack && static_cast<int>(side.size()) < kBookDepth; --i) {
    const CHqRecord& r = *list.records[static_cast<std::size_t>(i)];
    // A record with no levels on either side ends the search; older records past it are not looked
    // at.
    if (r.LevelCount(kFirstSide) == 0 && r.LevelCount(kSecondSide) == 0) break;
    for (int k = 0; k < r.LevelCount(bookSide) && static_cast<int>(side.size()) < kBookDepth; ++k) {
      const OrderLevel l = r.Level(bookSide, k);
      const float deepest = side.back().price;
      // Only levels beyond the deepest by more than 0.0001 are added, higher for asks and lower
      // for bids. Since back() moves with each push, repeats and levels inside the known range are
      // skipped.
      if (ask ? l.price > deepest + 0.0001f : l.price < deepest - 0.0001f) side.push_back(l);
    }
  }
  if (static_cast<int>(side.size()) >= kBookDepth) return;
  std::uint64_t sum = 0;
  for (const OrderLevel& l : side) sum += l.volume;
  const std::uint32_t mean = static_cast<std::uint32_t>(sum / side.size());
  while (static_cast<int>(side.size()) < kBookDepth) {
    const OrderLevel prev = side.back();
    OrderLevel l;
    l.price = prev.price + (ask ? 0.001f : -0.001f);
    if (l.price < 0.001f) break;  // a bid side runs out of prices at zero
    // k is a step in -7..7 taken from the new price and the previous volume, so the made-up volume
    // is 0.3 to 1.7 times the mean. Example: new price 0.5 and previous volume 100 give floor(500)
    // % 15 = 5, so k = -2 and the volume is 0.8 × mean.
    const long long k = static_cast<long long>(std::floor(static_cast<double>(l.price) * prev.volume * 10.0)) % 15 - 7;
    l.volume = static_cast<std::uint32_t>(std::floor((1.0 + 0.1 * static_cast<double>(k)) * mean));
    side.push_back(l);
  }
}

}  // namespace

TenLevels TenLevelsAt(const CHqSeries& list, int pos) {
  TenLevels t;
  // An out-of-range pos gives an empty book.
  if (pos < 0 || pos >= static_cast<int>(list.records.size())) return t;
  const CHqRecord& r = *list.records[static_cast<std::size_t>(pos)];
  t.ask = r.Levels(kAskSide);
  t.bid = r.Levels(kBidSide);
  // Trimming before deepening means Deepen never sees more than ten levels.
  if (t.ask.size() > kBookDepth) t.ask.resize(kBookDepth);
  if (t.bid.size() > kBookDepth) t.bid.resize(kBookDepth);
  Deepen(t.ask, kAskSide, list, pos);
  Deepen(t.bid, kBidSide, list, pos);
  return t;
}

// For kKindSpecial the stock price is set against p·r + k, giving s / (p·r + k) − 1; other kinds
// give (k + p/r) / s − 1. Example: k 5, p 1, r 0.5 and s 6 give 7/6 − 1 ≈ 0.167.
double Premium(int kind, double p, double r, double k, double s) {
  if (kind == kKindSpecial) {
    const double d = p * r + k;
    return d < 0.00001 ? 0.0 : s / d - 1.0;
  }
  if (r < 0.00001 || s < 0.00001) return 0.0;
  return (k + p / r) / s - 1.0;
}

// s / p / r; example s 6, p 1 and r 0.5 give 12.
double Leverage(double p, double r, double s) {
  if (p < 0.00001 || r < 0.00001) return 0.0;
  return s / p / r;
}

std::vector<BoardRow> BoardRows(const CHqSeries* warrant, const CHqSeries* stock, const WarrantInfo* info) {
  // Rows 0–7 hold label pairs in cells 0 and 2 with values in cells 1 and 3. Rows 8–17 run from
  // ask ten down to ask one, and rows 18–27 from bid one to bid ten, so the two best levels meet
  // at rows 17 and 18.
  std::vector<BoardRow> rows(kBoardRows);
  for (int i : {0, 1, 4, 7, 17, 27}) rows[static_cast<std::size_t>(i)].separatorBelow = true;
  static const char* const kAskLabels[kBookDepth] = {"⑩", "⑨", "⑧", "⑦", "⑥", "⑤", "④", "③", "②", "卖①"};
  static const char* const kBidLabels[kBookDepth] = {"买①", "②", "③", "④", "⑤", "⑥", "⑦", "⑧", "⑨", "⑩"};
  static const char* const kLabels[8][2] = {{"", ""},         {"更新", ""},     {"现价", "涨跌"}, {"最高", "最低"},
                                            {"外盘", "内盘"}, {"今开", "昨收"}, {"溢价", "杠杆"}, {"委比", "委差"}};
  for (int i = 0; i < kBoardRows; ++i) {
    BoardRow& row = rows[static_cast<std::size_t>(i)];
    row.cells[0].colour = row.cells[2].colour = kBoardLabel;
    if (i < 8) {
      row.cells[0].text = kLabels[i][0];
      row.cells[2].text = kLabels[i][1];
    } else if (i < kBoardBidFirstRow) {
      row.cells[0].text = kAskLabels[i - kBoardAskFirstRow];
      row.side = BookSideOfRow::kAsk;
    } else {
      row.cells[0].text = kBidLabels[i - kBoardBidFirstRow];
      row.side = BookSideOfRow::kBid;
    }
  }
  const CHqRecord* r = warrant ? warrant->CurrentRecord() : nullptr;
  // Without a warrant or a current record, only the labels are returned.
  if (!r) return rows;
  const double base = warrant->prevClose;
  rows[0].cells[0].text = warrant->name;
  rows[0].cells[0].colour = kYellow;
  rows[1].cells[1] = {ClockText(r->time), kFlatColour};
  rows[2].cells[1] = {Fixed("%.3f", r->price), ColourAgainst(r->price, base)};
  const std::string change = PercentText(base > 0.00001 ? r->price / base - 1.0 : 0.0, 2);
  rows[2].cells[3] = {change, PercentColour(change)};
  // A day high or low outside (0, 100000) is left blank.
  if (warrant->dayHigh > 0 && warrant->dayHigh < 100000.0f)
    rows[3].cells[1] = {Fixed("%.3f", warrant->dayHigh), ColourAgainst(warrant->dayHigh, base)};
  if (warrant->dayLow > 0 && warrant->dayLow < 100000.0f)
    rows[3].cells[3] = {Fixed("%.3f", warrant->dayLow), ColourAgainst(warrant->dayLow, base)};
  // Negative depth sums count as zero. The volume is split in their proportion: the second sum's
  // share goes to cell 1 and the first sum's share to cell 3. Example: volume 1000, first 300,
  // second 100 gives 250 and 750.
  const double a = std::max(0, warrant->firstDepthSum), b = std::max(0, warrant->secondDepthSum);
  const double volume = std::max(0, r->volume);
  rows[4].cells[1] = {YuanText(a + b > 0 ? volume * b / (a + b) : 0.0), kUpColour};
  rows[4].cells[3] = {YuanText(a + b > 0 ? volume * a / (a + b) : 0.0), kDownColour};
  rows[5].cells[1] = {Fixed("%.3f", warrant->openPrice), ColourAgainst(warrant->openPrice, base)};
  rows[5].cells[3] = {Fixed("%.3f", base), kFlatColour};
  const CHqRecord* s = stock ? stock->CurrentRecord() : nullptr;
  // Premium and leverage need both the catalogue entry and the stock's current record; otherwise
  // row 6 keeps only its labels.
  if (info && s) {
    std::string premium = PercentText(Premium(warrant->kind, r->price, info->exerciseRatio, info->strikePrice, s->price), 2);
    // The colour is taken before the '+' is stripped, so a positive premium keeps its up colour
    // without showing the sign.
    const Colour pc = PercentColour(premium);
    premium.erase(std::remove(premium.begin(), premium.end(), '+'), premium.end());
    rows[6].cells[1] = {premium, pc};
    rows[6].cells[3] = {Fixed("%.2f", Leverage(r->price, info->exerciseRatio, s->price)), kFlatColour};
  }

  // The book is that of the record at the warrant's current position, not necessarily its newest.
  const TenLevels book = TenLevelsAt(*warrant, warrant->currentPos);
  std::uint64_t askSum = 0, bidSum = 0;
  // largest spans both sides, so bar lengths are comparable across asks and bids.
  std::uint32_t largest = 0;
  for (const OrderLevel& l : book.ask) askSum += l.volume, largest = std::max(largest, l.volume);
  for (const OrderLevel& l : book.bid) bidSum += l.volume, largest = std::max(largest, l.volume);
  const double sa = static_cast<double>(askSum), sb = static_cast<double>(bidSum);
  // Imbalance is (bids − asks) / (bids + asks) with no decimals, and an empty book shows "+0%".
  // Example: bids 300 and asks 100 give 50% and a difference of 200.
  rows[7].cells[1] = {sa + sb > 0 ? PercentText((sb - sa) / (sb + sa), 0) : std::string("+0%"), kFlatColour};
  rows[7].cells[1].colour = PercentColour(rows[7].cells[1].text);
  const long long diff = static_cast<long long>(bidSum) - static_cast<long long>(askSum);
  rows[7].cells[3] = {std::to_string(diff), diff > 0 ? kUpColour : diff < 0 ? kDownColour : kFlatColour};

  // Book rows that get no level keep price 0, which BoardPickAt rejects.
  auto fill = [&](BoardRow& row, const OrderLevel& l) {
    row.price = l.price;
    row.cells[1] = {Fixed("%.3f", l.price), ColourAgainst(l.price, base)};
    row.cells[3] = {std::to_string(l.volume), kFlatColour};
    row.bar = largest > 0 ? static_cast<double>(l.volume) / largest : 0.0;
    row.atLast = std::fabs(l.price - r->price) < 0.00001;
  };
  // Ask k (0 the best) goes to row 17 − k, and bid k goes to row 18 + k.
  for (std::size_t k = 0; k < book.ask.size(); ++k) fill(rows[kBoardBidFirstRow - 1 - k], book.ask[k]);
  for (std::size_t k = 0; k < book.bid.size(); ++k) fill(rows[kBoardBidFirstRow + k], book.bid[k]);
  return rows;
}

std::optional<BoardPick> BoardPickAt(const std::vector<BoardRow>& rows, int row) {
  // Rows out of range, label rows and rows with no level (price 0) give nothing.
  if (row < 0 || row >= static_cast<int>(rows.size())) return std::nullopt;
  const BoardRow& r = rows[static_cast<std::size_t>(row)];
  if (r.side == BookSideOfRow::kNone || r.price < 0.0005f) return std::nullopt;
  return BoardPick{r.side, r.price};
}

// ---- Deal list ----------------------------------------------------------------------------------

std::vector<TickRow> TickRows(const CHqSeries& list, double date) {
  std::vector<TickRow> rows;
  rows.reserve(list.ticks.size());
  const double base = list.prevClose;
  // n counts down from the last tick, so row 0 is the newest deal and older is the deal just
  // before it in time.
  for (std::size_t n = list.ticks.size(); n-- > 0;) {
    const TickEntry& t = list.ticks[n];
    const TickEntry* older = n > 0 ? &list.ticks[n - 1] : nullptr;
    TickRow row;
    const std::string clock = ClockText(TradingClock::TimeOfIndex(date, t.tradeSec));
    // A row starts a new minute when it is the oldest deal, when the older deal's time is
    // negative, or when the HH:MM parts of the two clock texts differ. Other rows keep only the
    // text from the sixth character on.
    row.newMinute = !older || TradingClock::TimeOfIndex(date, older->tradeSec) < 0 ||
                    clock.substr(0, 5) != ClockText(TradingClock::TimeOfIndex(date, older->tradeSec)).substr(0, 5);
    row.time = row.newMinute ? clock : clock.substr(5);
    row.price = Fixed("%.3f", t.price);
    row.priceColour = ColourAgainst(t.price, base);
    // When the high and the low are equal, the high fill wins.
    if (list.dayHigh < 100000.0f && std::fabs(t.price - list.dayHigh) < 0.00001f) row.priceFill = kDealHighFill;
    else if (list.dayLow < 100000.0f && std::fabs(t.price - list.dayLow) < 0.00001f) row.priceFill = kDealLowFill;
    // The arrow compares with the older deal; prices within 0.00001 of each other give no arrow.
    if (older && std::fabs(t.price - older->price) > 0.00001f) row.arrow = t.price > older->price ? 1 : -1;
    // The sign of the volume carries the side: zero and above is a buy.
    row.buy = t.volume >= 0;
    // The absolute value of INT32_MIN does not fit an int32, so it is shown as INT32_MAX.
    row.absVolume = t.volume == INT32_MIN ? INT32_MAX : std::abs(t.volume);
    row.volume = std::to_string(row.absVolume);
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<double> TickBars(const std::vector<TickRow>& rows, int first, int count) {
  // The window is clamped to the rows. Example: first −2 with count 5 covers rows 0..2 and gives
  // three bars. A count of zero or a start past the end gives none.
  const int from = std::max(0, first);
  const int to = std::min(static_cast<int>(rows.size()), first + std::max(0, count));
  std::vector<double> bars(static_cast<std::size_t>(std::max(0, to - from)), 0.0);
  std::int32_t largest = 0;
  for (int i = from; i < to; ++i) largest = std::max(largest, rows[static_cast<std::size_t>(i)].absVolume);
  // A largest of 0 returns all zeros and avoids the division.
  if (largest == 0) return bars;
  for (int i = from; i < to; ++i)
    bars[static_cast<std::size_t>(i - from)] = static_cast<double>(rows[static_cast<std::size_t>(i)].absVolume) / largest;
  return bars;
}

// ---- Warrant information ------------------------------------------------------------------------

const InfoColumn kInfoColumnDefs[kInfoColumns] = {
    {"", 26, HqListModel::kAlignRight},         {"权证代码", 65, HqListModel::kAlignCentre},
    {"权证名称", 65, HqListModel::kAlignCentre}, {"正股代码", 65, HqListModel::kAlignCentre},
    {"正股名称", 65, HqListModel::kAlignCentre}, {"行权价", 52, HqListModel::kAlignRight},
    {"行权比", 52, HqListModel::kAlignRight},   {"发行量(份)", 78, HqListModel::kAlignRight},
    {"权证发行日", 80, HqListModel::kAlignCentre}, {"行权起始日", 80, HqListModel::kAlignCentre},
    {"行权截止日", 80, HqListModel::kAlignCentre},
};

std::string CutGbk(const std::string& text, std::size_t size) {
  // Bytes 0x81–0xFE start a two-byte character. The cut stops at a NUL, before a character that
  // would pass size, or at a lead byte with no trail. Example: "AB" then a two-byte character with
  // size 3 gives "AB".
  std::size_t n = 0;
  while (n < text.size()) {
    const auto c = static_cast<unsigned char>(text[n]);
    if (c == 0) break;
    const std::size_t len = c >= 0x81 && c <= 0xFE ? 2 : 1;
    if (n + len > size || n + len > text.size()) break;
    n += len;
  }
  return text.substr(0, n);
}

std::string InfoDate(double days) {
  CivilTime first;
  first.year = 1900;
  first.month = 1;
  first.day = 1;
  CivilTime last;
  last.year = 9999;
  last.month = 12;
  last.day = 31;
  // The range runs from 1900-01-01 up to the day after 9999-12-31, so fractions of the last day
  // still format. A non-finite value is blank.
  if (!std::isfinite(days) || days < ToDays(first) || days >= ToDays(last) + 1) return "";
  return FormatDate(days);
}

std::vector<std::string> InfoRow(const WarrantInfo& w, int index) {
  // The catalogue's codes carry the market prefix; the list shows the six digits.
  auto digits = [](const std::string& code) {
    // The code is cut to its field first; an eight-byte result starting with a letter loses its
    // first two characters, leaving six.
    const std::string cut = CutGbk(code, kCodeField);
    return cut.size() == 8 && std::isalpha(static_cast<unsigned char>(cut[0])) ? cut.substr(2) : cut;
  };
  // A non-finite strike or ratio shows as 0.00.
  const double strike = std::isfinite(w.strikePrice) ? w.strikePrice : 0.0;
  const double ratio = std::isfinite(w.exerciseRatio) ? w.exerciseRatio : 0.0;
  // The row number counts from 1. The issue quantity is widened to 64 bits before the
  // multiplication by 10000, so the product does not wrap at 32 bits.
  return {std::to_string(index + 1),
          digits(w.code),
          CutGbk(w.name, kNameField),
          digits(w.stockCode),
          CutGbk(w.stockName, kNameField),
          Fixed("%.2f", strike),
          Fixed("%.2f", ratio),
          std::to_string(static_cast<std::uint64_t>(w.issueQuantity) * 10000u),
          InfoDate(w.issueDate),
          InfoDate(w.exerciseStart),
          InfoDate(w.exerciseEnd)};
}

}  // namespace kv
