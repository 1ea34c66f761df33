#include "trade/TradeFiles.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>

#include "base/Number.h"
#include "market/HqData.h"
#include "market/SafeNames.h"
#include "platform/Platform.h"
#include "storage/RecFile.h"

namespace kv {

namespace {

constexpr char kLineBreak[] = "\r\n";
constexpr char kWideBlank[] = "\xA1\xA1";  // GBK full-width space
// Names and conditions are cut so that a record line stays within the line length the record
// file reads back whole.
constexpr std::size_t kMaxTextBytes = 160;
constexpr std::size_t kTickCodeBytes = 16;
constexpr std::size_t kTickHeaderBytes = 16;
constexpr std::size_t kTickEntryBytes = 12;

bool IsSixDigits(const std::string& text) {
  return text.size() == 6 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}


// A text as one record field: blanks become full-width ones, control bytes are dropped, the text is
// cut at a character boundary and an empty text is written as "-" so the field is not lost.
std::string FieldText(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t width = (c >= 0x81 && c <= 0xFE && i + 1 < text.size()) ? 2 : 1;
    std::string piece = text.substr(i, width);
    if (width == 1) {
      if (c == ' ' || c == '\t') piece = kWideBlank;
      else if (c < 0x20 || c == 0x7F || c >= 0x80) piece.clear();
    }
    if (out.size() + piece.size() > kMaxTextBytes) break;
    out += piece;
    i += width;
  }
  return out.empty() ? "-" : out;
}

std::string TradeLine(const TradeRecord& r) {
  char numbers[160];
  std::string line = std::to_string(r.time) + " " + FieldText(r.code) + " " + FieldText(r.name) + " " +
                     std::to_string(static_cast<int>(r.operation)) + " " + FieldText(r.condition);
  std::snprintf(numbers, sizeof numbers, " %.3f %d %d %.2f %d", static_cast<double>(r.price), r.quantity, r.profit,
                static_cast<double>(r.profitRate) * 100.0, r.holdingSeconds);
  return line + numbers;
}

// The lines of a record file grouped by section; the lines before the first header have the
// empty name. A line starting with '[' always starts a group, as it ends a section for the reader.
struct Section {
  std::string name;
  std::vector<std::string> lines;  // the header first, when there is one
};

std::vector<Section> SectionsOf(const RecFile& file) {
  std::vector<Section> out(1);
  for (int i = 0; i < file.Count(); ++i) {
    const std::string& line = file.Get(i);
    if (RecFile::IsSectionStart(line)) {
      Section s;
      const std::size_t close = line.find(']');
      s.name = close == std::string::npos ? line : line.substr(1, close - 1);
      out.push_back(std::move(s));
    }
    out.back().lines.push_back(line);
  }
  return out;
}

bool ParseTrade(const CStrList& f, TradeRecord& r) {
  int time = 0, operation = 0, quantity = 0, profit = 0, holding = 0;
  double price = 0, rate = 0;
  if (f.Count() != 10) return false;
  if (!ParseDecimal(f.Get(0), std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max(), time))
    return false;
  if (!IsSixDigits(f.Get(1))) return false;
  if (!ParseDecimal(f.Get(3), 1, 2, operation)) return false;
  if (!ParseReal(f.Get(5), 0.0, 100000.0, price)) return false;
  if (!ParseDecimal(f.Get(6), 0, std::numeric_limits<int>::max(), quantity)) return false;
  if (!ParseDecimal(f.Get(7), std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), profit)) return false;
  if (!ParseReal(f.Get(8), -1e7, 1e7, rate)) return false;
  if (!ParseDecimal(f.Get(9), 0, std::numeric_limits<int>::max(), holding)) return false;
  r.time = static_cast<std::int16_t>(time);
  r.code = f.Get(1);
  r.name = f.Get(2);
  r.operation = static_cast<TradeOperation>(operation);
  r.condition = f.Get(4);
  r.price = static_cast<float>(price);
  r.quantity = quantity;
  r.profit = profit;
  r.profitRate = static_cast<float>(rate * 0.01);
  r.holdingSeconds = holding;
  return true;
}

const CHqSeries* WarrantOfNumber(const CHqData& day, const std::string& digits) {
  for (const auto& s : day.series)
    if ((s->kind == kKindWarrant || s->kind == kKindSpecial) && SixDigitsOf(s->code) == digits) return s.get();
  return nullptr;
}

std::uint32_t ReadU32(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return v;
}

void PutU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void PutFixed(std::string& out, const std::string& text, std::size_t size) {
  std::string field = text.substr(0, size - 1);
  field.resize(size, '\0');
  out += field;
}

std::string FixedText(const std::string& bytes, std::size_t at, std::size_t size) {
  const std::string field = bytes.substr(at, size);
  return field.substr(0, field.find('\0'));
}

}  // namespace

// ---- Positions ----------------------------------------------------------------------------------

std::string PositionsBytes(const TradeBook& book) {
  RecFile file;
  for (const auto& [code, holding] : book.Holdings()) {
    const Position& p = holding.position;
    if (!p.Open() || !IsSixDigits(SixDigitsOf(code))) continue;
    file.SelectSection(SixDigitsOf(code), true);
    file.SetInt("SS", p.buyTime);
    file.SetDouble("BP", p.buyPrice);
    file.SetInt("BQ", p.Held());
    file.SetBool("F1", p.strategy);
    if (IsValidDateText(p.buyDate)) file.SetString("BD", p.buyDate);
    if (p.pending > 0) {
      file.SetInt("OQ", p.pending);
      file.SetDouble("OP", p.pendingPrice);
    }
  }
  return file.Serialize();
}

LoadResult ParsePositions(const std::string& bytes, const MarketStore& store, TradeBook& book) {
  LoadResult result;
  RecFile file;
  if (!file.Parse(bytes)) return {FileStatus::kRefused, "文件过大"};
  const std::string dayOnShow = store.dayOnShow ? store.dayOnShow->dateText : std::string();
  std::vector<std::pair<std::string, Position>> taken;
  for (const Section& section : SectionsOf(file)) {
    if (section.lines.empty() || !RecFile::IsSectionStart(section.lines.front())) continue;
    if (!IsSixDigits(section.name) || section.lines.front() != "[" + section.name + "]")
      return {FileStatus::kRefused, "不是权证代码的段: " + section.lines.front()};
    file.SelectSection(section.name);
    std::string ss, bp, bq, f1, oq, op;
    int time = 0, quantity = 0, strategy = 0, pending = 0;
    double price = 0, pendingPrice = 0;
    if (file.FindKey("SS", &ss) < 0 || file.FindKey("BP", &bp) < 0 || file.FindKey("BQ", &bq) < 0 ||
        !ParseDecimal(ss, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max(), time) ||
        !ParseReal(bp, 0.001, 100000.0, price) || !ParseDecimal(bq, 0, std::numeric_limits<int>::max(), quantity))
      return {FileStatus::kRefused, "持仓 " + section.name + " 的买入时间、价格或股数有误"};
    // Shares ordered and not yet seen filled, kept so that a restart does not forget the order.
    if (file.FindKey("OQ", &oq) >= 0 &&
        (!ParseDecimal(oq, 0, std::numeric_limits<int>::max() - quantity, pending) || file.FindKey("OP", &op) < 0 ||
         !ParseReal(op, 0.001, 100000.0, pendingPrice)))
      return {FileStatus::kRefused, "持仓 " + section.name + " 的委托股数或价格有误"};
    if (quantity + pending < 1) return {FileStatus::kRefused, "持仓 " + section.name + " 的买入时间、价格或股数有误"};
    if (file.FindKey("F1", &f1) >= 0 && !ParseDecimal(f1, 0, 1, strategy))
      return {FileStatus::kRefused, "持仓 " + section.name + " 的策略标志有误"};
    const std::string buyDate = file.GetString("BD", dayOnShow);
    if (!buyDate.empty() && !IsValidDateText(buyDate))
      return {FileStatus::kRefused, "持仓 " + section.name + " 的买入日期有误"};

    const CHqSeries* warrant = store.dayOnShow ? WarrantOfNumber(*store.dayOnShow, section.name) : nullptr;
    for (const auto& day : store.days)
      if (!warrant) warrant = WarrantOfNumber(*day, section.name);
    if (!warrant) continue;
    Position p;
    p.state = quantity > 0 ? PositionState::kHeld : PositionState::kOrdered;
    p.strategy = strategy != 0;
    p.buyTime = static_cast<std::int16_t>(time);
    p.buyDate = buyDate;
    p.buyPrice = static_cast<float>(price);
    p.quantity = quantity + pending;
    p.pending = pending;
    p.pendingPrice = pending > 0 ? static_cast<float>(pendingPrice) : 0.0f;
    taken.emplace_back(warrant->code, p);
  }
  for (auto& [code, p] : taken) book.PositionOf(code) = p;
  result.status = FileStatus::kLoaded;
  return result;
}

// ---- Trades -------------------------------------------------------------------------------------

std::string TradeListBytes(const TradeBook& book, const std::string& oldBytes) {
  std::map<std::string, std::vector<std::string>> sections;
  std::vector<std::string> head;
  RecFile old;
  if (!oldBytes.empty() && old.Parse(oldBytes)) {
    for (Section& s : SectionsOf(old)) {
      if (s.lines.empty()) continue;
      if (!RecFile::IsSectionStart(s.lines.front())) {
        head = std::move(s.lines);
        continue;
      }
      auto& kept = sections[s.name];
      // Two sections of one name: the reader only sees the first; keep both, the first first.
      kept.insert(kept.end(), s.lines.begin(), s.lines.end());
    }
  }
  for (const std::string& day : book.TradeDays()) {
    const std::vector<TradeRecord>* trades = book.FindTrades(day);
    if (!trades || trades->empty()) continue;
    std::vector<std::string> lines{"[" + day + "]"};
    for (const TradeRecord& r : *trades) lines.push_back(TradeLine(r));
    lines.emplace_back();
    sections[day] = std::move(lines);
  }
  std::vector<std::string> all = head;
  for (auto& [name, lines] : sections) all.insert(all.end(), lines.begin(), lines.end());
  while (!all.empty() && all.back().empty()) all.pop_back();
  std::string out;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (i) out += kLineBreak;
    out += all[i];
  }
  return out;
}

LoadResult ParseTradeList(const std::string& bytes, const std::vector<std::string>& days, TradeBook& book) {
  RecFile file;
  if (!file.Parse(bytes)) return {FileStatus::kRefused, "文件过大"};
  std::vector<std::pair<std::string, std::vector<TradeRecord>>> taken;
  for (const std::string& day : days) {
    if (!IsValidDateText(day) || !file.SelectSection(day)) continue;
    std::vector<TradeRecord> trades;
    CStrList fields;
    for (int i = 0; i < file.RecordCount(); ++i) {
      TradeRecord r;
      file.GetRecordFields(i, fields);
      if (!ParseTrade(fields, r))
        return {FileStatus::kRefused, day + " 的第" + std::to_string(i + 1) + "条成交记录有误"};
      trades.push_back(std::move(r));
    }
    taken.emplace_back(day, std::move(trades));
  }
  for (auto& [day, trades] : taken) book.TradesOf(day) = std::move(trades);
  return {FileStatus::kLoaded, {}};
}

// ---- Ticks --------------------------------------------------------------------------------------

std::string TicksBytes(const CHqData& day) {
  std::string out;
  PutFixed(out, day.dateText, kTickHeaderBytes);
  for (const auto& s : day.series) {
    if (s->kind != kKindWarrant && s->kind != kKindSpecial) continue;
    PutFixed(out, s->code, kTickCodeBytes);
    PutU32(out, static_cast<std::uint32_t>(s->ticks.size()));
    for (const TickEntry& t : s->ticks) {
      std::uint32_t price = 0;
      static_assert(sizeof price == sizeof t.price);
      std::memcpy(&price, &t.price, sizeof price);
      PutU32(out, static_cast<std::uint32_t>(t.tradeSec));
      PutU32(out, price);
      PutU32(out, static_cast<std::uint32_t>(t.volume));
    }
  }
  return out;
}

LoadResult ParseTicks(const std::string& bytes, CHqData& day) {
  if (bytes.size() < kTickHeaderBytes) return {FileStatus::kRefused, "文件头不完整"};
  if (FixedText(bytes, 0, kTickHeaderBytes) != day.dateText) return {FileStatus::kOtherDay, {}};
  std::vector<std::pair<CHqSeries*, std::vector<TickEntry>>> taken;
  std::size_t at = kTickHeaderBytes;
  while (at < bytes.size()) {
    if (bytes.size() - at < kTickCodeBytes + 4) return {FileStatus::kRefused, "文件被截断"};
    const std::string code = FixedText(bytes, at, kTickCodeBytes);
    const std::uint32_t count = ReadU32(bytes, at + kTickCodeBytes);
    at += kTickCodeBytes + 4;
    if (count > (bytes.size() - at) / kTickEntryBytes)
      return {FileStatus::kRefused, code + " 的分笔数超出文件"};
    std::vector<TickEntry> ticks(count);
    for (TickEntry& t : ticks) {
      const std::uint32_t price = ReadU32(bytes, at + 4);
      t.tradeSec = static_cast<std::int32_t>(ReadU32(bytes, at));
      std::memcpy(&t.price, &price, sizeof price);
      t.volume = static_cast<std::int32_t>(ReadU32(bytes, at + 8));
      if (!(t.price >= 0.0f && t.price < 100000.0f)) return {FileStatus::kRefused, code + " 的分笔价格有误"};
      at += kTickEntryBytes;
    }
    CHqSeries* s = code.empty() ? nullptr : day.FindByCode(code);
    if (s && (s->kind == kKindWarrant || s->kind == kKindSpecial)) taken.emplace_back(s, std::move(ticks));
  }
  for (auto& [s, ticks] : taken) {
    if (ticks.empty()) continue;
    // Live ticks that arrived since the start and are no later than the file's last one are in the
    // file already.
    const auto last = static_cast<std::int16_t>(ticks.back().tradeSec);
    auto live = s->ticks.begin();
    while (live != s->ticks.end() && static_cast<std::int16_t>(live->tradeSec) <= last) ++live;
    ticks.insert(ticks.end(), live, s->ticks.end());
    s->ticks = std::move(ticks);
  }
  return {FileStatus::kLoaded, {}};
}

// ---- Files --------------------------------------------------------------------------------------

TradeFiles::TradeFiles(std::string programFolder) : folder_(std::move(programFolder)) {
  if (!folder_.empty() && folder_.back() != '\\' && folder_.back() != '/') folder_ += '\\';
}

std::string TradeFiles::PathOf(const char* relative) const { return platform::NativePath(folder_ + relative); }

bool TradeFiles::Read(const char* relative, std::string& bytes, LoadResult& result) const {
  const std::string path = PathOf(relative);
  if (!platform::FileExists(path)) {
    result = {FileStatus::kMissing, {}};
    return false;
  }
  if (!platform::ReadWholeFile(path, bytes, kMaxFileBytes)) {
    result = {FileStatus::kRefused, "无法读入"};
    return false;
  }
  return true;
}

void TradeFiles::SetAside(const char* relative, const std::string& bytes, LoadResult& result) const {
  const std::string aside = std::string(relative) + kRefusedSuffix;
  result.reason = std::string(relative) + ": " + result.reason;
  if (platform::WriteFileAtomic(PathOf(aside.c_str()), bytes))
    result.reason += "；原文件已另存为 " + aside;
}

bool TradeFiles::Write(const char* relative, const std::string& bytes, std::string* error) const {
  const std::string path = PathOf(relative);
  std::string failed;
  if (!platform::CreateFolders(FolderOf(path), &failed)) {
    if (error) *error = "无法创建目录 " + failed + " !";
    return false;
  }
  if (!platform::WriteFileAtomic(path, bytes)) {
    if (error) *error = std::string("无法写入 ") + relative;
    return false;
  }
  return true;
}

LoadResult TradeFiles::LoadTicks(CHqData& dayOnShow) const {
  LoadResult result;
  std::string bytes;
  if (!Read(kTicksFile, bytes, result)) return result;
  result = ParseTicks(bytes, dayOnShow);
  if (result.status == FileStatus::kRefused) SetAside(kTicksFile, bytes, result);
  return result;
}

LoadResult TradeFiles::LoadPositions(const MarketStore& store, TradeBook& book) const {
  LoadResult result;
  std::string bytes;
  if (!Read(kPositionsFile, bytes, result)) return result;
  result = ParsePositions(bytes, store, book);
  if (result.status == FileStatus::kRefused) SetAside(kPositionsFile, bytes, result);
  return result;
}

LoadResult TradeFiles::LoadTrades(const MarketStore& store, TradeBook& book) const {
  LoadResult result;
  std::string bytes;
  if (!Read(kTradesFile, bytes, result)) return result;
  std::vector<std::string> days;
  for (auto it = store.days.rbegin(); it != store.days.rend(); ++it) days.push_back((*it)->dateText);
  result = ParseTradeList(bytes, days, book);
  if (result.status == FileStatus::kRefused) SetAside(kTradesFile, bytes, result);
  return result;
}

bool TradeFiles::SaveTicks(const CHqData& dayOnShow, std::string* error) const {
  return Write(kTicksFile, TicksBytes(dayOnShow), error);
}

bool TradeFiles::SavePositions(const TradeBook& book, std::string* error) const {
  return Write(kPositionsFile, PositionsBytes(book), error);
}

bool TradeFiles::SaveTrades(const TradeBook& book, std::string* error) const {
  bool any = false;
  for (const std::string& day : book.TradeDays())
    if (const auto* trades = book.FindTrades(day); trades && !trades->empty()) any = true;
  if (!any) return true;
  std::string old;
  const std::string path = PathOf(kTradesFile);
  if (platform::FileExists(path) && !platform::ReadWholeFile(path, old, kMaxFileBytes)) {
    // What cannot be read cannot be kept: writing now would drop its other days.
    if (error) *error = std::string("无法读入 ") + kTradesFile + "，成交记录未写入";
    return false;
  }
  return Write(kTradesFile, TradeListBytes(book, old), error);
}

}  // namespace kv
