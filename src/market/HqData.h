// The market data store: the warrant catalogue and, per trading day, one day list of quote
// records per security. Only MergeRecord and UpdateComposite write quote data.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kv {

// Kinds of day list.
enum SeriesKind : int {
  kKindIndex = 0,      // market index
  kKindStock = 1,      // underlying stock
  kKindWarrant = 2,
  kKindSpecial = 3,    // warrant of the special list
  kKindComposite = 4,  // warrant composite index, computed by the client
};

// A warrant, of the special list or not: a day list of either kind keeps ticks, is warned on,
// traded and recorded.
constexpr bool IsWarrantKind(int kind) { return kind == kKindWarrant || kind == kKindSpecial; }

struct OrderLevel {
  float price = 0;
  std::uint32_t volume = 0;  // 24 bits on the wire
};

enum BookSide : int { kFirstSide = 0, kSecondSide = 1 };
// A record's book: the asks (offers, best first) are its first side, the bids its second.
constexpr BookSide kAskSide = kFirstSide;
constexpr BookSide kBidSide = kSecondSide;

constexpr std::uint32_t kMaxLevelVolume = 0xFFFFFF;

// The offset of a level from the record's price in thousandths, rounded half away from zero.
// False when it falls outside -128..127: such a level cannot be expressed.
bool LevelOffset(float recordPrice, float levelPrice, int& offset);
// A level word: high 8 bits the signed offset, low 24 bits the volume (capped to 24 bits).
std::uint32_t EncodeLevelWord(int offset, std::uint32_t volume);
OrderLevel DecodeLevel(float recordPrice, std::uint32_t word);

// The order-book levels of both sides of one record in one exact-size block. Each level is kept
// in the form the station sends it (a word of offset and volume, see EncodeLevelWord), so a level
// costs 4 bytes, a record without levels costs one null pointer, and a level's price is exactly
// the one the wire gives. Five days of 170 securities at 480 records stay well under 100 MB.
class OrderBook {
 public:
  OrderBook() = default;
  OrderBook(const OrderBook& o) { Assign(o.words_.get(), o.counts_[0], o.words_.get() + o.counts_[0], o.counts_[1]); }
  OrderBook& operator=(const OrderBook& o) {
    if (this != &o) Assign(o.words_.get(), o.counts_[0], o.words_.get() + o.counts_[0], o.counts_[1]);
    return *this;
  }
  OrderBook(OrderBook&&) noexcept = default;
  OrderBook& operator=(OrderBook&&) noexcept = default;

  int Count(int side) const { return counts_[side]; }
  std::uint32_t Word(int side, int i) const { return words_[static_cast<std::size_t>(side == kFirstSide ? i : counts_[0] + i)]; }
  // Counts above CHqRecord::kMaxLevels a side are cut to it.
  void Assign(const std::uint32_t* first, int nFirst, const std::uint32_t* second, int nSecond);
  void Clear();

 private:
  std::unique_ptr<std::uint32_t[]> words_;
  std::uint8_t counts_[2] = {0, 0};
};

// One quote. Inputs come from the station; derived values are computed when the record enters
// its day list (not yet available: 0, except change5 = -100000 and K, D, J = 50).
struct CHqRecord {
  double time = 0;               // date-time: date of its day, time of the quote
  std::int32_t volume = 0;       // cumulative lots of 100 shares
  float price = 0;
  std::uint32_t turnover = 0;    // cumulative, units of 100 yuan
  OrderBook book;                // levels relative to price: set the price first
  std::int16_t tradeSec = 0;     // trading-second index

  float changeRatio = 0;
  float avgPrice = 0;
  float avg10 = 0;
  float ma1Value = 0, ma2Value = 0, ma3Value = 0;
  float change5 = -100000.0f;
  std::uint32_t amountRate5 = 0, amountRate15 = 0, amountRate30 = 0;
  float amountRateRatio = 0;
  float emaShort = 0, emaLong = 0;
  float dif = 0, dea = 0, macd = 0;
  float macdRatio = 0;
  float kValue = 50.0f, dValue = 50.0f, jValue = 50.0f;
  float bollMid = 0, bollUpper = 0, bollLower = 0;

  // Cumulative turnover / cumulative volume, or the price while the volume is 0; 0 when either is
  // below 0.00001 (a negative volume from a faulty quote gives no average).
  float AveragePrice() const;

  int LevelCount(int side) const { return book.Count(side); }
  OrderLevel Level(int side, int i) const { return DecodeLevel(price, book.Word(side, i)); }
  std::vector<OrderLevel> Levels(int side) const;
  // Sets both sides from prices (the record's price must be set first). As on the wire, a level
  // more than 0.128 yuan from the price cannot be expressed and is left out (the deeper levels of
  // its side are further still), and at most kMaxLevels levels a side are kept.
  void SetLevels(const std::vector<OrderLevel>& first, const std::vector<OrderLevel>& second);

  static constexpr int kMaxLevels = 15;
};

struct TickEntry {
  std::int32_t tradeSec = 0;
  float price = 0;
  std::int32_t volume = 0;  // lots; negative for a falling tick
};

enum SignalCode : std::int8_t { kSignalChase = -1, kSignalEntry = -2, kSignalEscape = 1, kSignalExit = 2 };

struct SignalEntry {
  std::int8_t code = 0;
  int record = -1;   // index of the record it refers to
  bool isNew = false;  // found live (true) or while loading (false)
};

// One security on one trading day.
class CHqSeries {
 public:
  std::vector<std::unique_ptr<CHqRecord>> records;  // time order, one per 30-second slot
  std::string code;   // market prefix + six digits
  std::string name;   // GBK
  float openPrice = 0;
  float prevClose = 0;
  int kind = kKindWarrant;
  bool updated = false;
  std::string filePath;  // day folder + code + "_" + name, without extension
  float dayHigh = -100000.0f;
  float dayLow = 100000.0f;
  std::int32_t firstDepthSum = 0;
  std::int32_t secondDepthSum = 0;
  int currentPos = -1;
  int compositeCursor = 0;
  std::string day;  // date text of its table
  std::vector<SignalEntry> signals;
  std::int16_t warrantNumber = 255;
  std::vector<std::uint8_t> tradeMarks;
  std::vector<TickEntry> ticks;
  std::vector<std::unique_ptr<CHqRecord>> replaced;

  // Sets the code and, from it, the kind and the warrant number.
  void SetCode(const std::string& c);
  CHqRecord* LastRecord() const;
  CHqRecord* CurrentRecord() const;
  bool SetCurrentPos(int index);
  // Index of the last record not later than t (tolerance 1e-7 day); 0 when all are later;
  // -1 for an empty list.
  int PositionAtTime(double t) const;
};

// Kind and warrant number of a code.
int KindOfCode(const std::string& code);
std::int16_t WarrantNumberOfCode(const std::string& code);
bool IsShenzhenCode(const std::string& code);
// The six digits of a code without its market prefix ("sh580001" gives "580001"); empty when the
// code does not end in six digits. What is typed into the broker's program and names a warrant's
// section in a file: never anything but digits.
std::string SixDigitsOf(const std::string& code);

// One trading day.
class CHqData {
 public:
  double date = 0;       // time part 0
  std::string dateText;  // "%Y-%m-%d"
  std::vector<std::unique_ptr<CHqSeries>> series;  // table order
  CHqSeries* shanghaiIndex = nullptr;
  CHqSeries* shenzhenIndex = nullptr;
  std::unique_ptr<CHqSeries> composite;  // kKindComposite, created by UpdateComposite

  // Sets date and date text from "YYYY-MM-DD"; false (nothing changed) for anything else.
  bool SetDate(const std::string& text);
  CHqSeries* FindByCode(const std::string& code) const;
  CHqSeries* FindByWarrantNumber(std::int16_t number) const;
  // Appends; the day list takes this table's day, and a kKindIndex list becomes its market's index.
  CHqSeries* AddSeries(std::unique_ptr<CHqSeries> s);
  // Like AddSeries, but a day list of the same code already in the table is replaced in its place
  // (a table never holds two day lists of one code).
  CHqSeries* PutSeries(std::unique_ptr<CHqSeries> s);
  void AlignDay(CHqSeries* s, int position);
  void ClearUpdatedFlags();

 private:
  void Register(CHqSeries* s);
};

// A straight line the user drew on a warrant's chart. Each end is a trading second of a day (the
// day's date text) and a price, so the line keeps its place when the time axis moves.
struct ChartLine {
  std::string firstDay, secondDay;
  int firstSecond = 0, secondSecond = 0;
  float firstPrice = 0, secondPrice = 0;
  int movingPart = 0;  // 0 none, 1 body, 2 first end, 3 second end: only while it is being moved
};

// A static catalogue entry of one warrant. The client keeps the texts of the call or put side, the
// settlement and the exercise style, and the last trading day, as the station sends them, and
// decides nothing by them.
struct WarrantInfo {
  std::string code;
  std::string name;
  std::string callPut;  // "认购" (call) or "认沽" (put)
  std::string stockCode;
  std::string stockName;
  std::string settlement;     // "实物" (physical delivery) or "现金" (cash)
  std::string exerciseStyle;  // "欧式" (European) or "美式" (American)
  std::uint32_t issueQuantity = 0;  // units of 10000
  float exerciseRatio = 0;
  float strikePrice = 0;
  double issueDate = 0;
  double lastTradingDay = 0;  // not shown
  double exerciseStart = 0;
  double exerciseEnd = 0;
  std::vector<ChartLine> lines;  // drawn on its chart, in drawing order; kept in db\linelist.dat

  static constexpr int kWireSize = 120;
};

// Everything the client knows about the market.
struct MarketStore {
  std::vector<std::unique_ptr<CHqData>> days;  // newest first
  CHqData* dayOnShow = nullptr;
  CHqData* boundDay = nullptr;
  std::vector<WarrantInfo> catalogue;
  std::vector<std::string> codesToLoad;
  std::vector<std::string> daysToLoad;

  const WarrantInfo* FindWarrant(const std::string& code) const;
  // The loaded table of that date, searched from the oldest to the newest; none if absent.
  CHqData* FindDay(const std::string& dateText) const;
  // The loaded trading day before day: the table after it (the days are kept newest first); none
  // for the oldest table or a table the store does not hold.
  const CHqData* DayBefore(const CHqData* day) const;
  // Walks the catalogue and moves each warrant's day list, then its underlying's, to the next
  // place at the front (codes missing in the table are skipped); then the market indices move
  // to the very front in their table order, everything else keeping its order.
  void OrderTable(CHqData& day) const;
};

}  // namespace kv
