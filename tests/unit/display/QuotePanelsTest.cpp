// The rows of the quote board, the deal list and the warrant information list.
#include "display/QuotePanels.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/DateTime.h"

namespace kv {
namespace {

// A day number; each record's time is this day plus a fraction of a day, as Add does with seconds
// / 86400.
constexpr double kDay = 45355.0;  // 2024-03-05

// A warrant day list whose records carry the given ask and bid prices (volume 100 + 10 * level).
struct BookList {
  CHqSeries list;
  // Only what the panel functions read is set: the code, the previous close of 1.0 that colours
  // and percentages are measured from, and the records.
  BookList() {
    list.SetCode("sh580001");
    list.prevClose = 1.0f;
  }
  void Add(float price, std::vector<float> asks, std::vector<float> bids) {
    auto r = std::make_unique<CHqRecord>();
    // Records come 30 seconds apart from 0.4 of the day on; the third one, with two already held,
    // gets kDay + 0.4 + 60 / 86400.
    r->time = kDay + (0.4 + list.records.size() * 30 / 86400.0);
    r->price = price;
    r->volume = 1000;
    std::vector<OrderLevel> a, b;
    // Five asks get volumes 100, 110, 120, 130 and 140, whose mean of 120 the first test uses;
    // bids start at 200 instead.
    for (std::size_t i = 0; i < asks.size(); ++i) a.push_back({asks[i], static_cast<std::uint32_t>(100 + 10 * i)});
    for (std::size_t i = 0; i < bids.size(); ++i) b.push_back({bids[i], static_cast<std::uint32_t>(200 + 10 * i)});
    r->SetLevels(a, b);  // the asks are the first side, as the station sends them
    list.records.push_back(std::move(r));
    // The newest record is made current, so lookups that take the current record see the one just
    // added.
    list.currentPos = static_cast<int>(list.records.size()) - 1;
  }
};

// Each side steps by 0.001 away from the touch; the tests expect levels six to ten to keep that
// step, so ask ten is 1.010 and bid ten is 0.991.
const std::vector<float> kAsk5 = {1.001f, 1.002f, 1.003f, 1.004f, 1.005f};
const std::vector<float> kBid5 = {1.000f, 0.999f, 0.998f, 0.997f, 0.996f};

TEST(TenLevels, FiveKnownLevelsAreFilledToTen) {
  BookList b;
  b.Add(1.0f, kAsk5, kBid5);
  const TenLevels t = TenLevelsAt(b.list, 0);
  ASSERT_EQ(t.ask.size(), 10u);
  ASSERT_EQ(t.bid.size(), 10u);
  EXPECT_NEAR(t.ask[9].price, 1.010f, 1e-5);
  EXPECT_NEAR(t.bid[9].price, 0.991f, 1e-5);
  // Ask mean 120: level 6 from the previous level's price 1.006 * volume 140 * 10 -> k = 1408 % 15 - 7.
  EXPECT_EQ(t.ask[5].volume, static_cast<std::uint32_t>((1.0 + 0.1 * (1408 % 15 - 7)) * 120));
}

TEST(TenLevels, DeeperLevelsComeFromEarlierRecordsAndShortSidesStayShort) {
  BookList b;
  b.Add(1.0f, {1.001f, 1.002f, 1.003f, 1.004f, 1.005f, 1.006f, 1.007f}, {1.000f, 0.999f});
  b.Add(1.0f, kAsk5, {1.000f, 0.999f, 0.998f});
  // Record 1 has only five asks, so asks six and seven are taken from record 0, where index 5 got
  // volume 100 + 10 * 5 = 150. Its three bids get nothing added from record 0's two.
  const TenLevels t = TenLevelsAt(b.list, 1);
  ASSERT_EQ(t.ask.size(), 10u);
  EXPECT_NEAR(t.ask[5].price, 1.006f, 1e-5);
  EXPECT_EQ(t.ask[5].volume, 150u);  // the earlier record's own volume
  EXPECT_NEAR(t.ask[6].price, 1.007f, 1e-5);
  EXPECT_EQ(t.bid.size(), 3u);
}

TEST(QuoteBoard, ClicksOnEitherSideProposeThatLevelsPrice) {
  BookList b;
  b.Add(1.0f, kAsk5, kBid5);
  // Without a stock or warrant information only the book and the price rows can be checked.
  const std::vector<BoardRow> rows = BoardRows(&b.list, nullptr, nullptr);
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kBoardRows));
  struct Case {
    int row;
    BookSideOfRow side;
    float price;
    const char* label;
  } cases[] = {
      {17, BookSideOfRow::kAsk, 1.001f, "卖①"},
      {13, BookSideOfRow::kAsk, 1.005f, "⑤"},
      {8, BookSideOfRow::kAsk, 1.010f, "⑩"},
      {18, BookSideOfRow::kBid, 1.000f, "买①"},
      {27, BookSideOfRow::kBid, 0.991f, "⑩"},
  };
  // Ask level n sits on row 18 - n and bid level n on row 17 + n: ask 1 on 17, ask 10 on 8, bid 1
  // on 18 and bid 10 on 27.
  for (const Case& c : cases) {
    const std::optional<BoardPick> pick = BoardPickAt(rows, c.row);
    ASSERT_TRUE(pick) << c.row;
    EXPECT_EQ(pick->side, c.side) << c.row;
    EXPECT_NEAR(pick->price, c.price, 1e-5) << c.row;
    EXPECT_EQ(rows[static_cast<std::size_t>(c.row)].cells[0].text, c.label);
  }
  // Row 7, just above ask ten, rows 0 and 2 further up, row 28 past bid ten, and -1 all give no
  // pick.
  for (int row : {0, 2, 7, 28, -1}) EXPECT_FALSE(BoardPickAt(rows, row)) << row;
  // Bid one at 1.000 equals the last price and the previous close, so it is flat. Ask one at 1.001
  // is above the close and bid two at 0.999 below it.
  EXPECT_TRUE(rows[18].atLast);
  EXPECT_EQ(rows[18].cells[1].colour, kFlatColour);
  EXPECT_EQ(rows[17].cells[1].colour, kUpColour);
  EXPECT_EQ(rows[19].cells[1].colour, kDownColour);
}

TEST(QuoteBoard, TotalsPremiumAndLeverage) {
  BookList b;
  // One level a side is given, with ask volume 100 and bid volume 200 from Add.
  b.Add(1.1f, {1.101f}, {1.099f});
  b.list.firstDepthSum = 100;
  b.list.secondDepthSum = 300;
  CHqSeries stock;
  stock.SetCode("sh600001");
  auto s = std::make_unique<CHqRecord>();
  s->price = 8.0f;
  stock.records.push_back(std::move(s));
  stock.currentPos = 0;
  WarrantInfo info;
  info.exerciseRatio = 0.5f;
  info.strikePrice = 7.0f;
  const std::vector<BoardRow> rows = BoardRows(&b.list, &stock, &info);
  // 1.1 against the previous close of 1.0 gives +10.00%.
  EXPECT_EQ(rows[2].cells[1].text, "1.100");
  EXPECT_EQ(rows[2].cells[3].text, "+10.00%");
  EXPECT_EQ(rows[4].cells[1].text, "750");  // outer volume: 1000 * B / (A + B)
  EXPECT_EQ(rows[4].cells[3].text, "250");
  EXPECT_EQ(rows[6].cells[1].text, "15.00%");  // (7 + 1.1 / 0.5) / 8 - 1, without its "+"
  EXPECT_EQ(rows[6].cells[3].text, "14.55");   // 8 / 1.1 / 0.5
  EXPECT_EQ(rows[7].cells[1].text, "+33%");    // one level a side: (200 - 100) / 300
  EXPECT_EQ(rows[7].cells[3].text, "100");
  // Both are expected to give 0 when a zero is passed, not a division by it.
  EXPECT_EQ(Premium(kKindWarrant, 1.0, 0.0, 7.0, 8.0), 0.0);
  EXPECT_EQ(Leverage(0.0, 0.5, 8.0), 0.0);
}

TEST(TickList, RowsNewestFirstWithMinutesArrowsAndBars) {
  CHqSeries list;
  list.prevClose = 1.0f;
  list.dayHigh = 1.02f;
  list.dayLow = 0.98f;
  // Each tick is a trading second, a price and a signed volume; a negative volume is shown
  // unsigned with buy false, as rows[0] shows for -40.
  list.ticks = {{100, 1.00f, 5}, {110, 1.02f, -20}, {125, 1.02f, 10}, {140, 0.98f, -40}};
  const std::vector<TickRow> rows = TickRows(list, kDay);
  ASSERT_EQ(rows.size(), 4u);
  // Trading seconds 100 and 110 are 9:31:40 and 9:31:50, 125 and 140 are 9:32:05 and 9:32:20.
  EXPECT_EQ(rows[0].time, ":20");
  EXPECT_FALSE(rows[0].newMinute);
  EXPECT_EQ(rows[1].time, "09:32:05");  // the first deal of 9:32
  EXPECT_TRUE(rows[1].newMinute);
  EXPECT_EQ(rows[2].time, ":50");
  EXPECT_EQ(rows[3].time, "09:31:40");
  EXPECT_TRUE(rows[3].newMinute);  // the first deal of the day
  // Arrows compare each deal with the one before it: 0.98 after 1.02 is -1, 1.02 after 1.02 is 0,
  // and 1.02 after 1.00 is 1.
  EXPECT_EQ(rows[0].arrow, -1);
  EXPECT_EQ(rows[1].arrow, 0);
  EXPECT_EQ(rows[2].arrow, 1);
  // 0.98 is the day's low and 1.02 its high, which choose the fills.
  EXPECT_EQ(rows[0].priceFill, kDealLowFill);
  EXPECT_EQ(rows[1].priceFill, kDealHighFill);
  EXPECT_FALSE(rows[0].buy);
  EXPECT_EQ(rows[0].volume, "40");
  // Rows 1 and 2 hold volumes 10 and 20; each bar is scaled to the largest, giving 10 / 20 = 0.5
  // and 20 / 20 = 1.0.
  const std::vector<double> bars = TickBars(rows, 1, 2);
  ASSERT_EQ(bars.size(), 2u);
  EXPECT_DOUBLE_EQ(bars[0], 0.5);
  EXPECT_DOUBLE_EQ(bars[1], 1.0);
  list.ticks = {{100, 1.0f, 0}, {101, 1.0f, 0}};
  // With every volume zero each bar stays 0 and nothing is divided by zero.
  for (double bar : TickBars(TickRows(list, kDay), 0, 2)) EXPECT_EQ(bar, 0.0);
}

TEST(WarrantInfoRows, FieldsCutAndDatesChecked) {
  WarrantInfo w;
  w.code = "sh580001";
  w.name = "长名称长名称%s%n";  // 12 bytes of GBK-like text then format characters
  w.stockCode = "sz000001";
  w.stockName = "A\xB2\xE2\xCA\xD4\xB9\xC9\xB7\xDD\xB3";  // a lead byte at byte 10 has no trail inside the field
  w.strikePrice = 7.5f;
  w.exerciseRatio = 0.25f;
  w.issueQuantity = 12345;
  CivilTime t;
  t.year = 2023;
  t.month = 6;
  t.day = 1;
  w.issueDate = ToDays(t);
  w.exerciseStart = 0;
  w.exerciseEnd = -1e300;
  // Index 0 is numbered 1 in the first column.
  const std::vector<std::string> row = InfoRow(w, 0);
  ASSERT_EQ(row.size(), static_cast<std::size_t>(kInfoColumns));
  EXPECT_EQ(row[0], "1");
  EXPECT_EQ(row[1], "580001");
  EXPECT_LE(row[2].size(), 10u);
  EXPECT_EQ(row[3], "000001");
  EXPECT_EQ(row[4], "A\xB2\xE2\xCA\xD4\xB9\xC9\xB7\xDD");
  EXPECT_EQ(row[5], "7.50");
  EXPECT_EQ(row[6], "0.25");
  // The issue quantity of 12345 is shown multiplied by 10000.
  EXPECT_EQ(row[7], "123450000");
  EXPECT_EQ(row[8], "2023-06-01");
  // An exercise start of 0 and an end of -1e300 are both shown empty.
  EXPECT_EQ(row[9], "");
  EXPECT_EQ(row[10], "");
  // The cut counts bytes and keeps "%" as plain text.
  EXPECT_EQ(CutGbk("ab%sc", 3), "ab%");  // texts are shown, never used as formats
  // A single lead byte cannot be cut without its trail, so nothing is kept.
  EXPECT_EQ(CutGbk("\xB2\xE2", 1), "");
}

}  // namespace
}  // namespace kv
