#include "trade/TradeFiles.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>

#include "base/Number.h"
#include "market/HqData.h"
#include "market/SafeNames.h"
#include "platform/DateTime.h"
#include "platform/Gbk.h"
#include "platform/Platform.h"
#include "storage/FileCommit.h"
#include "storage/RecFile.h"

namespace kv {

namespace {

constexpr char kLineBreak[] = "\r\n";
constexpr char kWideBlank[] = "\xA1\xA1";  // GBK full-width space
// Names and conditions are cut so that a record line stays within the line length the record
// file reads back whole.
constexpr std::size_t kMaxTextBytes = 160;
constexpr std::size_t kCodeBytes = 6;
constexpr std::size_t kNameBytes = 8;
constexpr std::size_t kTickCodeBytes = 16;
constexpr std::size_t kTickHeaderBytes = 16;
constexpr std::size_t kTickEntryBytes = 12;

bool IsSixDigits(const std::string& text) {
  return text.size() == 6 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}


// A text as one record field: blanks become full-width ones, control bytes and bytes that are no
// character (a GBK lead byte without its trail byte) are dropped, the text is cut at a character
// boundary within maxBytes and an empty text is written as "-" so the field is not lost. What comes
// out holds no space, so the record reads back with its ten fields.
std::string FieldText(const std::string& text, std::size_t maxBytes) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t width = IsGbkPairAt(text, i) ? 2 : 1;
    std::string piece = text.substr(i, width);
    if (width == 1) {
      if (c == ' ' || c == '\t') piece = kWideBlank;
      else if (c < 0x20 || c == 0x7F || c >= 0x80) piece.clear();
    }
    if (out.size() + piece.size() > maxBytes) break;
    out += piece;
    i += width;
  }
  return out.empty() ? "-" : out;
}

// At most maxBytes of a text, cut before a character that would not fit whole.
std::string CutAtCharacter(const std::string& text, std::size_t maxBytes) {
  std::size_t end = 0;
  while (end < text.size()) {
    const std::size_t width = IsGbkPairAt(text, end) ? 2 : 1;
    if (end + width > maxBytes) break;
    end += width;
  }
  return text.substr(0, end);
}

// The shortest "%g" form that reads back as the same float.
std::string FloatText(float value) {
  char text[32];
  for (int digits = 6; digits <= 9; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
    if (static_cast<float>(RealPrefix(text)) == value) break;
  }
  return text;
}

std::string TradeLine(const TradeRecord& r) {
  char numbers[160];
  std::string line = std::to_string(r.time) + " " + FieldText(r.code, kCodeBytes) + " " +
                     FieldText(r.name, kNameBytes) + " " + std::to_string(static_cast<int>(r.operation)) + " " +
                     FieldText(r.condition, kMaxTextBytes);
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

// Lines as the record file writes them: a break between two lines, none after the last.
std::string JoinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) out += kLineBreak;
    out += lines[i];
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
  if (!ParseReal(f.Get(8), -1e12, 1e12, rate)) return false;
  if (!ParseDecimal(f.Get(9), 0, std::numeric_limits<int>::max(), holding)) return false;
  r.time = static_cast<std::int16_t>(time);
  r.code = f.Get(1);
  r.name = CutAtCharacter(f.Get(2), kNameBytes);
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
    if (IsWarrantKind(s->kind) && SixDigitsOf(s->code) == digits) return s.get();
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

namespace {

// Keys of the lines before the first section: automatic trading's memory. A reader that knows
// only the positions' sections never looks there.
constexpr char kLastAutoBuyKey[] = "AB";   // = ms code
constexpr char kBuyTriedKey[] = "AT";      // = ms code warning
constexpr char kSellFailedKey[] = "SF";    // = ms code
// The least price the file takes: kMinPositionPrice as it is written ("0.001").
constexpr double kMinPriceText = 0.001;

// A warning's name that a memory line gives back as it is: the rest of the line, so blanks are
// fine inside it, but no control byte and no blank at its end (the reader cuts those).
bool IsStorableName(const std::string& name) {
  if (name.empty() || name.size() > kMaxTextBytes || name.back() == ' ') return false;
  return std::none_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

bool IsMarketCode(const std::string& code) {
  return code.size() == 8 && std::isalpha(static_cast<unsigned char>(code[0])) &&
         std::isalpha(static_cast<unsigned char>(code[1])) && IsSixDigits(code.substr(2));
}

std::string MemoryLine(const char* key, std::int64_t ms, const std::string& code, const std::string& rest = {}) {
  return std::string(key) + " = " + std::to_string(ms) + " " + code + (rest.empty() ? "" : " " + rest);
}

// One line of the memory into the book; false when it does not read.
bool TakeMemoryLine(const std::string& line, TradeBook& book) {
  const std::size_t eq = line.find(" = ");
  if (eq == std::string::npos) return false;
  const std::string key = line.substr(0, eq);
  const std::string value = line.substr(eq + 3);
  const std::size_t a = value.find(' ');
  if (a == std::string::npos) return false;
  const std::size_t b = value.find(' ', a + 1);
  long long ms = 0;
  if (!ParseDecimal(value.substr(0, a), std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max(), ms))
    return false;
  const std::string code = value.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
  if (!IsMarketCode(code)) return false;
  const std::string rest = b == std::string::npos ? std::string() : value.substr(b + 1);
  AutoTradeMemory& memory = book.AutoMemory();
  if (key == kLastAutoBuyKey && rest.empty()) {
    book.HoldingOf(code).lastAutoBuyMs = ms;
  } else if (key == kBuyTriedKey && !rest.empty()) {
    memory.buyTried[{rest, code}] = ms;
  } else if (key == kSellFailedKey && rest.empty()) {
    memory.sellFailed[code] = ms;
  } else {
    return false;
  }
  return true;
}

// The position of one section, or the reason it does not read.
std::string ReadPosition(RecFile& file, const std::string& name, const std::string& dayOnShow, Position& p) {
  file.SelectSection(name);
  std::string ss, bp, bq, f1, oq, op, hr;
  int time = 0, quantity = 0, strategy = 0, pending = 0;
  double price = 0, pendingPrice = 0, best = 0;
  if (file.FindKey("SS", &ss) < 0 || file.FindKey("BP", &bp) < 0 || file.FindKey("BQ", &bq) < 0 ||
      !ParseDecimal(ss, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max(), time) ||
      !ParseReal(bp, kMinPriceText, 100000.0, price) ||
      !ParseDecimal(bq, 0, std::numeric_limits<int>::max(), quantity))
    return "买入时间、价格或股数有误";
  // Shares ordered and not yet seen filled, kept so that a restart does not forget the order.
  if (file.FindKey("OQ", &oq) >= 0 &&
      (!ParseDecimal(oq, 0, std::numeric_limits<int>::max() - quantity, pending) || file.FindKey("OP", &op) < 0 ||
       !ParseReal(op, kMinPriceText, 100000.0, pendingPrice)))
    return "委托股数或价格有误";
  if (quantity + pending < 1) return "买入时间、价格或股数有误";
  if (file.FindKey("F1", &f1) >= 0 && !ParseDecimal(f1, 0, 1, strategy)) return "策略标志有误";
  const std::string buyDate = file.GetString("BD", dayOnShow);
  if (!buyDate.empty() && !IsValidDateText(buyDate)) return "买入日期有误";
  if (file.FindKey("HR", &hr) >= 0 && !ParseReal(hr, -1e12, 1e12, best)) return "最高收益率有误";
  p = Position{};
  p.state = quantity > 0 ? PositionState::kHeld : PositionState::kOrdered;
  p.strategy = strategy != 0;
  p.buyTime = static_cast<std::int16_t>(time);
  p.buyDate = buyDate;
  p.buyPrice = static_cast<float>(price);
  p.bestRate = static_cast<float>(best);
  p.quantity = quantity + pending;
  p.pending = pending;
  p.pendingPrice = pending > 0 ? static_cast<float>(pendingPrice) : 0.0f;
  return {};
}

}  // namespace

std::string PositionsBytes(const TradeBook& book) {
  RecFile file;
  file.SelectSection("");
  const AutoTradeMemory& memory = book.AutoMemory();
  for (const auto& [code, holding] : book.Holdings())
    if (holding.lastAutoBuyMs != kNoAutoBuyYet && IsMarketCode(code))
      file.SetRecord(-1, MemoryLine(kLastAutoBuyKey, holding.lastAutoBuyMs, code));
  // A name that a line would not give back as it is could not be found again: not written.
  for (const auto& [key, ms] : memory.buyTried)
    if (IsMarketCode(key.second) && IsStorableName(key.first))
      file.SetRecord(-1, MemoryLine(kBuyTriedKey, ms, key.second, key.first));
  for (const auto& [code, ms] : memory.sellFailed)
    if (IsMarketCode(code)) file.SetRecord(-1, MemoryLine(kSellFailedKey, ms, code));

  std::vector<std::string> written;
  for (const auto& [code, holding] : book.Holdings()) {
    const Position& p = holding.position;
    const std::string section = SixDigitsOf(code);
    if (!p.Open() || section.empty()) continue;
    file.SelectSection(section, true);
    written.push_back("[" + section + "]");
    file.SetInt("SS", p.buyTime);
    // Never a price the reader refuses: one unreadable section would set the position aside.
    file.SetString("BP", FloatText(std::clamp(p.buyPrice, kMinPositionPrice, kMaxPositionPrice)));
    file.SetInt("BQ", p.Held());
    file.SetBool("F1", p.strategy);
    if (IsValidDateText(p.buyDate)) file.SetString("BD", p.buyDate);
    if (p.pending > 0) {
      file.SetInt("OQ", p.pending);
      file.SetString("OP", FloatText(std::clamp(p.pendingPrice, kMinPositionPrice, kMaxPositionPrice)));
    }
    if (p.bestRate != 0) file.SetString("HR", FloatText(p.bestRate));
  }
  std::vector<std::string> lines;
  for (int i = 0; i < file.Count(); ++i) lines.push_back(file.Get(i));
  // Sections this run could not take go back as they came, unless a position of the same
  // warrant was written: that is newer.
  for (const auto& [header, section] : book.KeptPositions()) {
    if (std::find(written.begin(), written.end(), header) != written.end()) continue;
    lines.insert(lines.end(), section.begin(), section.end());
    lines.emplace_back();
  }
  return JoinLines(lines);
}

LoadResult ParsePositions(const std::string& bytes, const MarketStore& store, TradeBook& book) {
  RecFile file;
  if (!file.Parse(bytes)) return {FileStatus::kRefused, "文件过大"};
  const std::string dayOnShow = store.dayOnShow ? store.dayOnShow->dateText : std::string();
  std::vector<std::pair<std::string, Position>> taken;
  std::map<std::string, std::vector<std::string>> kept;
  TradeBook memory;
  std::string skipped;
  const auto skip = [&skipped](const std::string& what) { skipped += (skipped.empty() ? "" : "；") + what; };
  for (Section& section : SectionsOf(file)) {
    if (section.lines.empty()) continue;
    const std::string header = section.lines.front();
    if (!RecFile::IsSectionStart(header)) {
      for (std::size_t i = 0; i < section.lines.size(); ++i)
        if (RecFile::IsRecordLine(section.lines[i]) && !TakeMemoryLine(section.lines[i], memory))
          skip("第" + std::to_string(i + 1) + "行");
      continue;
    }
    // A section the reader would not find (another name, a second one of a name) is kept as it
    // is, and so is one whose warrant is in no loaded day: it comes back with its warrant.
    const bool code = IsSixDigits(section.name) && header == "[" + section.name + "]";
    const bool first = kept.count(header) == 0 &&
                       std::none_of(taken.begin(), taken.end(),
                                    [&](const auto& t) { return SixDigitsOf(t.first) == section.name; });
    Position p;
    const std::string wrong = !code ? "不是权证代码的段" : !first ? "重复的段" : ReadPosition(file, section.name, dayOnShow, p);
    const CHqSeries* warrant = nullptr;
    if (wrong.empty()) {
      if (store.dayOnShow) warrant = WarrantOfNumber(*store.dayOnShow, section.name);
      for (const auto& day : store.days)
        if (!warrant) warrant = WarrantOfNumber(*day, section.name);
    } else {
      skip("持仓 " + header + " " + wrong);
    }
    if (warrant) {
      taken.emplace_back(warrant->code, p);
    } else {
      while (section.lines.size() > 1 && section.lines.back().empty()) section.lines.pop_back();
      auto& lines = kept[header];
      lines.insert(lines.end(), section.lines.begin(), section.lines.end());
    }
  }
  for (auto& [code, p] : taken) book.PositionOf(code) = p;
  for (const auto& [code, holding] : memory.Holdings()) book.HoldingOf(code).lastAutoBuyMs = holding.lastAutoBuyMs;
  book.AutoMemory() = memory.AutoMemory();
  book.KeptPositions() = std::move(kept);
  if (skipped.empty()) return {FileStatus::kLoaded, {}};
  return {FileStatus::kPartial, "未读入：" + skipped};
}

// ---- Trades -------------------------------------------------------------------------------------

std::string TradeListBytes(const TradeBook& book, const std::string& oldBytes) {
  // Sections in name order; a name may hold several, each kept as it was.
  std::multimap<std::string, std::vector<std::string>> sections;
  std::vector<std::string> head;
  std::map<std::string, bool> replaced;
  const auto writes = [&book](const std::string& day) {
    const std::vector<TradeRecord>* trades = book.FindTrades(day);
    return trades && !trades->empty();
  };
  RecFile old;
  if (!oldBytes.empty() && old.Parse(oldBytes)) {
    for (Section& s : SectionsOf(old)) {
      if (s.lines.empty()) continue;
      if (!RecFile::IsSectionStart(s.lines.front())) {
        head = std::move(s.lines);
        continue;
      }
      // The section the reader took for a day is the first whose header is the day's: that one is
      // written anew; every other, read or not, is kept line for line.
      const bool read = s.lines.front() == "[" + s.name + "]" && !replaced[s.name];
      if (read && writes(s.name)) {
        replaced[s.name] = true;
        continue;
      }
      if (read) replaced[s.name] = true;
      sections.emplace(s.name, std::move(s.lines));
    }
  }
  for (const std::string& day : book.TradeDays()) {
    if (!writes(day)) continue;
    std::vector<std::string> lines{"[" + day + "]"};
    if (const auto k = book.KeptTradeLines().find(day); k != book.KeptTradeLines().end())
      lines.insert(lines.end(), k->second.begin(), k->second.end());
    for (const TradeRecord& r : *book.FindTrades(day)) lines.push_back(TradeLine(r));
    lines.emplace_back();  // a section ends with its empty line, as the record file writes it
    // Before the kept sections of the same name, where the reader looks first.
    sections.emplace_hint(sections.lower_bound(day), day, std::move(lines));
  }
  std::vector<std::string> all = head;
  for (auto& [name, lines] : sections) all.insert(all.end(), lines.begin(), lines.end());
  return JoinLines(all);
}

LoadResult ParseTradeList(const std::string& bytes, const std::vector<std::string>& days, TradeBook& book) {
  RecFile file;
  if (!file.Parse(bytes)) return {FileStatus::kRefused, "文件过大"};
  std::vector<std::pair<std::string, std::vector<TradeRecord>>> taken;
  std::map<std::string, std::vector<std::string>> unread;
  std::string skipped;
  for (const std::string& day : days) {
    if (!IsValidDateText(day) || !file.SelectSection(day)) continue;
    std::vector<TradeRecord> trades;
    std::string bad;
    CStrList fields;
    for (int i = 0; i < file.RecordCount(); ++i) {
      TradeRecord r;
      file.GetRecordFields(i, fields);
      if (ParseTrade(fields, r)) {
        trades.push_back(std::move(r));
      } else {
        bad += (bad.empty() ? "" : "、") + std::to_string(i + 1);
      }
    }
    if (!bad.empty()) skipped += day + " 的第" + bad + "条成交记录有误；";
    if (file.RecordCount() > 0 && trades.empty()) {
      // Nothing of the day reads: its lines are kept as they are, ahead of the day's new trades.
      for (const Section& s : SectionsOf(file)) {
        if (s.lines.empty() || s.lines.front() != "[" + day + "]") continue;
        std::vector<std::string> lines(s.lines.begin() + 1, s.lines.end());
        while (!lines.empty() && lines.back().empty()) lines.pop_back();
        unread[day] = std::move(lines);
        break;
      }
      continue;
    }
    taken.emplace_back(day, std::move(trades));
  }
  for (auto& [day, trades] : taken) book.TradesOf(day) = std::move(trades);
  for (auto& [day, lines] : unread) book.KeptTradeLines()[day] = std::move(lines);
  if (skipped.empty()) return {FileStatus::kLoaded, {}};
  skipped.resize(skipped.size() - std::string("；").size());
  return {FileStatus::kPartial, "未读入：" + skipped};
}

// ---- Ticks --------------------------------------------------------------------------------------

std::string TicksBytes(const CHqData& day) {
  std::string out;
  PutFixed(out, day.dateText, kTickHeaderBytes);
  for (const auto& s : day.series) {
    if (!IsWarrantKind(s->kind)) continue;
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
    if (s && IsWarrantKind(s->kind)) taken.emplace_back(s, std::move(ticks));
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

std::string TradeFiles::NameOf(const char* relative) {
  const std::string path = relative;
  return path.substr(path.rfind('\\') + 1);
}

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
  if (result.status != FileStatus::kLoaded) SetAside(kPositionsFile, bytes, result);
  return result;
}

LoadResult TradeFiles::LoadTrades(const MarketStore& store, TradeBook& book) {
  LoadResult result;
  std::string bytes;
  if (!Read(kTradesFile, bytes, result)) return result;
  std::vector<std::string> days;
  for (auto it = store.days.rbegin(); it != store.days.rend(); ++it) days.push_back((*it)->dateText);
  result = ParseTradeList(bytes, days, book);
  if (result.status != FileStatus::kLoaded) SetAside(kTradesFile, bytes, result);
  // What the file holds was written: only a trade booked from now on is named in the log.
  savedDay_.clear();
  savedTrades_ = 0;
  for (const std::string& day : book.TradeDays())
    if (const auto* trades = book.FindTrades(day); trades && !trades->empty()) {
      savedDay_ = day;
      savedTrades_ = trades->size();
    }
  return result;
}

bool TradeFiles::Save(const TradeBook& book, const CHqData* ticksOf, std::string* error) {
  const std::string db = PathOf("db\\");
  std::string failed;
  if (!platform::CreateFolders(db, &failed)) {
    if (error) *error = "无法创建目录 " + failed + " !";
    return false;
  }
  std::vector<FileWrite> files{{NameOf(kPositionsFile), PositionsBytes(book)}};
  std::string newestDay;
  for (const std::string& day : book.TradeDays())
    if (const auto* trades = book.FindTrades(day); trades && !trades->empty()) newestDay = day;
  if (!newestDay.empty()) {
    std::string old;
    const std::string path = PathOf(kTradesFile);
    if (platform::FileExists(path) && !platform::ReadWholeFile(path, old, kMaxFileBytes)) {
      // What cannot be read cannot be kept: writing now would drop its other days.
      if (error) *error = std::string("无法读入 ") + kTradesFile + "，成交记录未写入";
      return false;
    }
    files.push_back({NameOf(kTradesFile), TradeListBytes(book, old)});
  }
  if (ticksOf) files.push_back({NameOf(kTicksFile), TicksBytes(*ticksOf)});

  CommitLogLine log;
  const std::vector<TradeRecord>* newest = newestDay.empty() ? nullptr : book.FindTrades(newestDay);
  const bool more = newest && (newestDay != savedDay_ || newest->size() > savedTrades_);
  if (more) {
    const TradeRecord& r = newest->back();
    const CivilTime t = FromDays(platform::NowDays());
    char when[32];
    std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    log = {kOrderLog, std::string(when) + "\t已写入\t" + FieldText(r.code, kCodeBytes) + "\t" +
                          (r.operation == TradeOperation::kBuy ? "买入" : "卖出") + "\t" +
                          std::to_string(r.quantity) + "\t" + newestDay + " 第" + std::to_string(newest->size()) +
                          "笔成交与持仓已写入 tradelist.dat、tradepts.dat"};
  }
  if (!CommitFiles(db, kCommitMark, files, log, error)) return false;
  if (newest) {
    savedDay_ = newestDay;
    savedTrades_ = newest->size();
  }
  return true;
}

}  // namespace kv
