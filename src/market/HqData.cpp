/*
 * Packs and unpacks a record's order-book levels, derives a security's kind and number from its
 * code, and serves the lookups of the day tables and the store. A level becomes a signed offset in
 * thousandths from the record's price plus its volume in one word, kept in an OrderBook block and
 * decoded against that price again, so the price must be set before the levels. CHqData keeps its
 * index pointers in step with its table through Register.
 */
#include "market/HqData.h"

#include <algorithm>
#include <cmath>

#include "platform/DateTime.h"

namespace kv {

namespace {
constexpr double kTimeTolerance = 1e-7;  // days
constexpr double kMinDivisionValue = 0.00001;  // a ratio divides only values at least this large
}

bool LevelOffset(float recordPrice, float levelPrice, int& offset) {
  // Worked in double so the floats' error stays far below half a thousandth: price 1.000 and level
  // 1.050 give about 50.0, offset 50; a level 0.2 above gives 200 and is refused.
  const double scaled = (static_cast<double>(levelPrice) - static_cast<double>(recordPrice)) * 1000.0;
  if (!std::isfinite(scaled)) return false;
  const double rounded = std::round(scaled);  // half away from zero
  if (rounded < -128 || rounded > 127) return false;
  offset = static_cast<int>(rounded);
  return true;
}

std::uint32_t EncodeLevelWord(int offset, std::uint32_t volume) {
  if (volume > kMaxLevelVolume) volume = kMaxLevelVolume;
  // Going through int8 then uint8 gives the offset's two's-complement byte, -3 becoming 0xFD in
  // the top 8 bits; the volume is capped first so it cannot reach them.
  return (static_cast<std::uint32_t>(static_cast<std::uint8_t>(static_cast<std::int8_t>(offset))) << 24) | volume;
}

OrderLevel DecodeLevel(float recordPrice, std::uint32_t word) {
  OrderLevel l;
  // Sign-extends the top byte back, 0xFD giving -3, so a record priced 1.000 yields a level at
  // 0.997.
  const int offset = static_cast<std::int8_t>(static_cast<std::uint8_t>(word >> 24));
  l.price = static_cast<float>(static_cast<double>(recordPrice) + offset * 0.001);
  l.volume = word & kMaxLevelVolume;
  return l;
}

// The new block is filled before words_ is replaced, so a source pointing into this book's own
// block is still readable while copied; clamped counts fit the uint8 counters, and zero levels
// leave a null block.
void OrderBook::Assign(const std::uint32_t* first, int nFirst, const std::uint32_t* second, int nSecond) {
  nFirst = std::clamp(nFirst, 0, CHqRecord::kMaxLevels);
  nSecond = std::clamp(nSecond, 0, CHqRecord::kMaxLevels);
  std::unique_ptr<std::uint32_t[]> words;
  if (nFirst + nSecond > 0) {
    words = std::make_unique<std::uint32_t[]>(static_cast<std::size_t>(nFirst + nSecond));
    std::copy(first, first + nFirst, words.get());
    std::copy(second, second + nSecond, words.get() + nFirst);
  }
  words_ = std::move(words);
  counts_[0] = static_cast<std::uint8_t>(nFirst);
  counts_[1] = static_cast<std::uint8_t>(nSecond);
}

void OrderBook::Clear() {
  words_.reset();
  counts_[0] = counts_[1] = 0;
}

std::vector<OrderLevel> CHqRecord::Levels(int side) const {
  std::vector<OrderLevel> out;
  out.reserve(static_cast<std::size_t>(LevelCount(side)));
  for (int i = 0; i < LevelCount(side); ++i) out.push_back(Level(side, i));
  return out;
}

// A level whose offset does not fit is skipped and the loop tries the next one; once 15 are kept,
// the rest of that side is ignored.
void CHqRecord::SetLevels(const std::vector<OrderLevel>& first, const std::vector<OrderLevel>& second) {
  std::uint32_t words[2][kMaxLevels];
  int counts[2] = {0, 0};
  const std::vector<OrderLevel>* sides[2] = {&first, &second};
  for (int s = 0; s < 2; ++s) {
    for (const OrderLevel& l : *sides[s]) {
      if (counts[s] == kMaxLevels) break;
      int offset = 0;
      if (LevelOffset(price, l.price, offset)) words[s][counts[s]++] = EncodeLevelWord(offset, l.volume);
    }
  }
  book.Assign(words[0], counts[0], words[1], counts[1]);
}

// Turnover is in 100 yuan and volume in lots of 100 shares, so their ratio is already yuan per
// share: 5000 and 2000 give 2.5.
float CHqRecord::AveragePrice() const {
  if (volume == 0) return price;
  const double t = turnover;
  const double v = volume;
  return t >= kMinDivisionValue && v >= kMinDivisionValue ? static_cast<float>(t / v) : 0.0f;
}

// Only 'h' as second character marks Shanghai; any other code, even one shorter than two
// characters, counts as Shenzhen.
bool IsShenzhenCode(const std::string& code) { return code.size() < 2 || code[1] != 'h'; }

std::string SixDigitsOf(const std::string& code) {
  if (code.size() < 6) return std::string();
  const std::string digits = code.substr(code.size() - 6);
  for (char c : digits)
    if (c < '0' || c > '9') return std::string();
  return digits;
}

// "sh600000" and "sz000001" are stocks by their third and fourth characters; a code matching no
// rule, the empty one too, is a warrant.
int KindOfCode(const std::string& code) {
  if (code == "sh000001" || code == "sz399001") return kKindIndex;
  if (code.size() >= 4 && ((code[2] == '0' && code[3] == '0') || (code[2] == '6' && code[3] == '0')))
    return kKindStock;
  if (code == "sh580989" || code == "sz038003" || code == "sz038004") return kKindSpecial;
  return kKindWarrant;
}

std::int16_t WarrantNumberOfCode(const std::string& code) {
  const bool sz = IsShenzhenCode(code);
  const int kind = KindOfCode(code);
  // The decimal value from the fifth character on (the last four digits of a real code). A code
  // read from a file may be anything: stop at the first non-digit and never overflow.
  int digits = 0;
  for (std::size_t i = 4; i < code.size() && code[i] >= '0' && code[i] <= '9'; ++i)
    digits = (digits * 10 + (code[i] - '0')) % 1000000;
  int number = 0;
  // "sh580001" gives 30001 and "sz000002" gives 2. Only the low 16 bits are kept as int16, so
  // 39999 becomes -25537.
  switch (kind) {
    case kKindIndex: number = sz ? 0 : 10000; break;
    case kKindStock: number = digits + (sz ? 0 : 10000); break;
    default: number = digits + (sz ? 20000 : 30000); break;
  }
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(number & 0xFFFF));
}

// Kind and warrant number follow from the code here; assigning code directly leaves them stale.
void CHqSeries::SetCode(const std::string& c) {
  code = c;
  kind = KindOfCode(c);
  warrantNumber = WarrantNumberOfCode(c);
}

CHqRecord* CHqSeries::LastRecord() const { return records.empty() ? nullptr : records.back().get(); }

CHqRecord* CHqSeries::CurrentRecord() const {
  if (currentPos < 0 || currentPos >= static_cast<int>(records.size())) return nullptr;
  return records[static_cast<std::size_t>(currentPos)].get();
}

bool CHqSeries::SetCurrentPos(int index) {
  if (index < 0 || index >= static_cast<int>(records.size())) return false;
  currentPos = index;
  return true;
}

// Needs records sorted by time. Times 10:00, 10:00:30, 10:01 and t 10:00:45: the first later
// record is index 2, so 1 is returned; a t before every record gives -1, raised to 0.
int CHqSeries::PositionAtTime(double t) const {
  if (records.empty()) return -1;
  const double limit = t + kTimeTolerance;
  if (records.back()->time <= limit) return static_cast<int>(records.size()) - 1;
  // First record later than t; the one before it is the answer.
  const auto it = std::upper_bound(records.begin(), records.end(), limit,
                                   [](double v, const std::unique_ptr<CHqRecord>& r) { return v < r->time; });
  const int idx = static_cast<int>(it - records.begin()) - 1;
  return idx < 0 ? 0 : idx;
}

// Searched from the back, so of two lists of one code appended by AddSeries the later is found.
CHqSeries* CHqData::FindByCode(const std::string& code) const {
  for (auto it = series.rbegin(); it != series.rend(); ++it)
    if ((*it)->code == code) return it->get();
  return nullptr;
}

CHqSeries* CHqData::FindByWarrantNumber(std::int16_t number) const {
  for (auto it = series.rbegin(); it != series.rend(); ++it)
    if ((*it)->warrantNumber == number) return it->get();
  return nullptr;
}

bool CHqData::SetDate(const std::string& text) {
  double d = 0;
  if (!ParseDate(text, d)) return false;
  date = d;
  dateText = text;
  return true;
}

void CHqData::Register(CHqSeries* p) {
  p->day = dateText;
  if (p->kind == kKindIndex) (IsShenzhenCode(p->code) ? shenzhenIndex : shanghaiIndex) = p;
}

CHqSeries* CHqData::AddSeries(std::unique_ptr<CHqSeries> s) {
  CHqSeries* p = s.get();
  Register(p);
  series.push_back(std::move(s));
  return p;
}

// Only the first list of that code is replaced; index pointers to it are cleared before the
// assignment destroys it, and Register sets them again if the new list is an index.
CHqSeries* CHqData::PutSeries(std::unique_ptr<CHqSeries> s) {
  for (auto& slot : series) {
    if (slot->code == s->code) {
      CHqSeries* old = slot.get();
      if (shanghaiIndex == old) shanghaiIndex = nullptr;
      if (shenzhenIndex == old) shenzhenIndex = nullptr;
      slot = std::move(s);
      Register(slot.get());
      return slot.get();
    }
  }
  return AddSeries(std::move(s));
}

// Every other list, the composite too, moves to its last record not later than that time; empty
// lists keep their cursor, and an invalid position changes nothing.
void CHqData::AlignDay(CHqSeries* s, int position) {
  if (!s || !s->SetCurrentPos(position)) return;
  const double t = s->records[static_cast<std::size_t>(position)]->time;
  auto align = [&](CHqSeries* other) {
    if (other && other != s) {
      const int p = other->PositionAtTime(t);
      if (p >= 0) other->currentPos = p;
    }
  };
  for (auto& other : series) align(other.get());
  align(composite.get());
}

void CHqData::ClearUpdatedFlags() {
  for (auto& s : series) s->updated = false;
  if (composite) composite->updated = false;
}

const WarrantInfo* MarketStore::FindWarrant(const std::string& code) const {
  for (const auto& w : catalogue)
    if (w.code == code) return &w;
  return nullptr;
}

// next ends the prefix already ordered and each search starts there, so an underlying shared by
// warrants W1 and W2 stays after the first: W1, S, W2. Only the owning pointers move, so
// shanghaiIndex and the like stay valid.
void MarketStore::OrderTable(CHqData& day) const {
  auto& list = day.series;
  std::size_t next = 0;
  auto moveToFront = [&](const std::string& code) {
    for (std::size_t i = next; i < list.size(); ++i) {
      if (list[i]->code == code) {
        auto item = std::move(list[i]);
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(next), std::move(item));
        ++next;
        return;
      }
    }
  };
  for (const auto& w : catalogue) {
    moveToFront(w.code);
    moveToFront(w.stockCode);
  }
  // The market indices go first, in their table order, and everything behind them keeps the order
  // just built. (Swapping each index with the list at the front would throw the first warrants of
  // the catalogue to wherever the indices happened to be.)
  std::stable_partition(list.begin(), list.end(),
                        [](const std::unique_ptr<CHqSeries>& s) { return s->kind == kKindIndex; });
}

const CHqData* MarketStore::DayBefore(const CHqData* day) const {
  for (std::size_t i = 0; i + 1 < days.size(); ++i)
    if (days[i].get() == day) return days[i + 1].get();
  return nullptr;
}

CHqData* MarketStore::FindDay(const std::string& dateText) const {
  for (auto it = days.rbegin(); it != days.rend(); ++it)
    if ((*it)->dateText == dateText) return it->get();
  return nullptr;
}

}  // namespace kv
