/*
 * Tests the trade files. TradeListBytes and ParseTradeList handle the day-sectioned trade list;
 * PositionsBytes and ParsePositions handle the positions file, including the automatic-trading
 * memory kept before its first section. TicksBytes and ParseTicks handle binary ticks, TradeFiles
 * saves and loads them on disk, and DealRows and DealsCsv build the report. The trade writer takes
 * the previous file's bytes so it can keep sections it did not read. Parsers return a LoadResult
 * whose status is kLoaded, kPartial with a reason naming what was skipped, kMissing, kOtherDay or
 * kRefused. A property test checks after random steps that every write reads back to the same book
 * and rewrites to the same bytes.
 */
#include "trade/TradeFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "market/HqData.h"
#include "platform/Platform.h"
#include "support/TempDir.h"
#include "trade/DealsReport.h"
#include "unit/trade/BookingRig.h"

namespace kv {
namespace {

// Every test trade has the same code and name, so only time, operation, price, quantity, condition
// and the sell fields vary.
TradeRecord Trade(std::int16_t time, TradeOperation op, float price, int quantity, const char* condition,
                  int profit = 0, float rate = 0, int holding = 0) {
  TradeRecord r;
  r.time = time;
  r.code = "580001";
  r.name = "权证甲";
  r.operation = op;
  r.price = price;
  r.quantity = quantity;
  r.condition = condition;
  r.profit = profit;
  r.profitRate = rate;
  r.holdingSeconds = holding;
  return r;
}

void ExpectSameTrades(const std::vector<TradeRecord>& got, const std::vector<TradeRecord>& want) {
  test::ExpectSameTrades(got, want, false, true);
}

// Two loaded days, 2009-03-04 and 2009-03-05 (on show), each with warrants 580001 and 031001.
class TradeFilesTest : public ::testing::Test {
 protected:
  // 2009-03-05 is pushed first, so days.front() is the newest day and the day on show. sh600000 is
  // a stock, not a warrant, and the ticks writer leaves it out.
  TradeFilesTest() {
    for (const char* date : {"2009-03-05", "2009-03-04"}) {
      auto day = std::make_unique<CHqData>();
      day->SetDate(date);
      for (const char* code : {"sh580001", "sz031001", "sh600000"}) {
        auto s = std::make_unique<CHqSeries>();
        s->SetCode(code);
        day->AddSeries(std::move(s));
      }
      store.days.push_back(std::move(day));
    }
    store.dayOnShow = store.days.front().get();
  }
  // The result is dereferenced unchecked; callers pass only codes the constructor added.
  CHqSeries& Warrant(const char* code) { return *store.dayOnShow->FindByCode(code); }

  MarketStore store;
  TradeBook book;
};

// ---- Trades -------------------------------------------------------------------------------------

TEST_F(TradeFilesTest, TradesWriteAsTheirRecordLinesAndReadBack) {
  auto& trades = book.TradesOf("2009-03-05");
  trades.push_back(Trade(2700, TradeOperation::kBuy, 0.512f, 1000, "一键交易买入"));
  trades.push_back(Trade(3000, TradeOperation::kSell, 0.530f, 1000, "一键交易卖出", 18, 0.0351563f, 300));
  // The empty old file means nothing is kept. Each record is time, code, name, operation,
  // condition, price to three decimals, quantity, profit, rate as a percent to two decimals, and
  // holding seconds; 0.0351563 is written as 3.52.
  const std::string bytes = TradeListBytes(book, "");
  EXPECT_EQ(bytes,
            "[2009-03-05]\r\n"
            "2700 580001 权证甲 1 一键交易买入 0.512 1000 0 0.00 0\r\n"
            "3000 580001 权证甲 2 一键交易卖出 0.530 1000 18 3.52 300\r\n");

  TradeBook back;
  // The pre-existing "live" trade shows that the file's section replaces the day's list rather
  // than adding to it.
  back.TradesOf("2009-03-05").push_back(Trade(1, TradeOperation::kBuy, 1, 100, "live"));
  const LoadResult r = ParseTradeList(bytes, {"2009-03-04", "2009-03-05"}, back);
  EXPECT_EQ(r.status, FileStatus::kLoaded);
  // The file's day replaces the list; a day without a section keeps none.
  auto want = trades;
  // The rate reads back as 3.52% = 0.0352, not the 0.0351563 that was written.
  want[1].profitRate = 0.0352f;
  ExpectSameTrades(back.TradesOf("2009-03-05"), want);
  // No 2009-03-04 section exists, so no list is created for that day.
  EXPECT_EQ(back.FindTrades("2009-03-04"), nullptr);
}

// The blank inside the condition is written as a full-width space and the empty name as "-", so
// the record still splits into exactly ten fields.
TEST_F(TradeFilesTest, TextsWithBlanksOrNothingStillReadAsTenFields) {
  TradeRecord r = Trade(100, TradeOperation::kBuy, 0.5f, 100, "放量 突破");
  r.name = "";
  book.TradesOf("2009-03-05").push_back(r);
  TradeBook back;
  ASSERT_EQ(ParseTradeList(TradeListBytes(book, ""), {"2009-03-05"}, back).status, FileStatus::kLoaded);
  ASSERT_EQ(back.TradesOf("2009-03-05").size(), 1u);
  EXPECT_EQ(back.TradesOf("2009-03-05")[0].condition, "放量　突破");
  EXPECT_EQ(back.TradesOf("2009-03-05")[0].name, "-");
}

// Sections for days the book does not hold (02-27, 03-02) are kept in their order with their blank
// lines. The book's 03-05 section replaces the old one and goes after them, and the touched but
// empty 03-04 writes nothing.
TEST_F(TradeFilesTest, DaysNotLoadedAreKeptWhenTheLoadedOnesAreWritten) {
  const std::string old =
      "[2009-02-27]\r\n100 580001 甲 1 旧的 0.400 500 0 0.00 0\r\n\r\n"
      "[2009-03-05]\r\n200 580001 甲 1 被替换 0.500 100 0 0.00 0\r\n\r\n"
      "[2009-03-02]\r\n300 031001 乙 2 也旧 0.600 100 5 1.00 60";
  book.TradesOf("2009-03-05").push_back(Trade(2700, TradeOperation::kBuy, 0.512f, 1000, "一键交易买入"));
  book.TradesOf("2009-03-04");  // touched, without trades: no section
  EXPECT_EQ(TradeListBytes(book, old),
            "[2009-02-27]\r\n100 580001 甲 1 旧的 0.400 500 0 0.00 0\r\n\r\n"
            "[2009-03-02]\r\n300 031001 乙 2 也旧 0.600 100 5 1.00 60\r\n"
            "[2009-03-05]\r\n2700 580001 权证甲 1 一键交易买入 0.512 1000 0 0.00 0\r\n");
}

// Each bad record is the second of 2009-03-05. The result is kPartial with a reason naming that
// day and number, the records before and after it and the whole 03-04 day are still taken, and
// rewriting over the old bytes reads back fully.
TEST_F(TradeFilesTest, ABadRecordIsSkippedAndNamedAndTheOthersOfItsDayStay) {
  const struct {
    const char* what;
    const char* record;
  } cases[] = {
      {"nine fields", "2700 580001 甲 1 一键交易买入 0.512 1000 0 0.00"},
      {"eleven fields", "2700 580001 甲 1 一键 交易 0.512 1000 0 0.00 0"},
      {"operation 3", "2700 580001 甲 3 x 0.512 1000 0 0.00 0"},
      {"time not a number", "27x0 580001 甲 1 x 0.512 1000 0 0.00 0"},
      {"time beyond 16 bits", "40000 580001 甲 1 x 0.512 1000 0 0.00 0"},
      {"code not six digits", "2700 58000a 甲 1 x 0.512 1000 0 0.00 0"},
      {"negative price", "2700 580001 甲 1 x -0.5 1000 0 0.00 0"},
      {"price not finite", "2700 580001 甲 1 x nan 1000 0 0.00 0"},
      {"negative quantity", "2700 580001 甲 1 x 0.512 -100 0 0.00 0"},
      {"negative holding", "2700 580001 甲 2 x 0.512 100 0 0.00 -5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TradeBook target;
    // 03-04 holds one good record; 03-05 holds "before", the bad record, then "after".
    const std::string bytes = std::string("[2009-03-04]\r\n1 580001 甲 1 good 0.5 100 0 0.00 0\r\n\r\n[2009-03-05]\r\n") +
                              "2 580001 甲 1 before 0.5 100 0 0.00 0\r\n" + c.record +
                              "\r\n3 580001 甲 2 after 0.6 100 10 20.00 1\r\n";
    const LoadResult r = ParseTradeList(bytes, {"2009-03-04", "2009-03-05"}, target);
    EXPECT_EQ(r.status, FileStatus::kPartial);
    EXPECT_EQ(r.reason, "未读入：2009-03-05 的第2条成交记录有误");
    ASSERT_EQ(target.TradesOf("2009-03-04").size(), 1u);
    ASSERT_EQ(target.TradesOf("2009-03-05").size(), 2u);
    EXPECT_EQ(target.TradesOf("2009-03-05")[0].condition, "before");
    EXPECT_EQ(target.TradesOf("2009-03-05")[1].condition, "after");
    // The next booking writes the day with its old readable records.
    target.TradesOf("2009-03-05").push_back(Trade(4, TradeOperation::kBuy, 0.7f, 100, "new"));
    TradeBook again;
    EXPECT_EQ(ParseTradeList(TradeListBytes(target, bytes), {"2009-03-04", "2009-03-05"}, again).status,
              FileStatus::kLoaded);
    ExpectSameTrades(again.TradesOf("2009-03-05"), target.TradesOf("2009-03-05"));
    ExpectSameTrades(again.TradesOf("2009-03-04"), target.TradesOf("2009-03-04"));
  }
}

TEST_F(TradeFilesTest, ASectionThatCannotBeReadIsKeptAsItIs) {
  // None of the loaded day's records reads; a header the reader does not find and a second section
  // of a name are never read.
  const std::string unreadable = "[2009-03-05]\r\n2700 580001 甲 1 一键 交易 0.512 1000 0 0.00 0\r\n; note\r\nx";
  const std::string odd = "[2009-03-04]junk\r\n1 580001 甲 1 odd 0.5 100 0 0.00 0";
  const std::string second = "[2009-03-04]\r\n2 580001 甲 1 second 0.5 100 0 0.00 0";
  const std::string bytes = odd + "\r\n[2009-03-04]\r\n1 580001 甲 1 first 0.5 100 0 0.00 0\r\n\r\n" + second +
                            "\r\n" + unreadable + "\r\n";
  TradeBook target;
  const LoadResult r = ParseTradeList(bytes, {"2009-03-04", "2009-03-05"}, target);
  EXPECT_EQ(r.status, FileStatus::kPartial);
  // The reason lists the day's unreadable records by 1-based number, joined with "、".
  EXPECT_EQ(r.reason, "未读入：2009-03-05 的第1、2条成交记录有误");
  EXPECT_EQ(target.FindTrades("2009-03-05"), nullptr);
  ASSERT_EQ(target.TradesOf("2009-03-04").size(), 1u);

  // Both days get a new trade: the unreadable day's lines stay, the new trade after them; the
  // sections the reader never read stay as they were.
  target.TradesOf("2009-03-04").push_back(Trade(5, TradeOperation::kBuy, 0.7f, 100, "new4"));
  target.TradesOf("2009-03-05").push_back(Trade(6, TradeOperation::kBuy, 0.7f, 100, "new5"));
  // Passing the old bytes lets the writer keep the sections it never read.
  const std::string written = TradeListBytes(target, bytes);
  // 03-04 is rewritten from the book with new4 added. The odd header, the second 03-04 section and
  // the unreadable 03-05 lines stay as they were, with new5 written after them.
  EXPECT_EQ(written,
            "[2009-03-04]\r\n1 580001 甲 1 first 0.500 100 0 0.00 0\r\n5 580001 权证甲 1 new4 0.700 100 0 0.00 0\r\n\r\n" +
                odd + "\r\n" + second + "\r\n" + unreadable +
                "\r\n6 580001 权证甲 1 new5 0.700 100 0 0.00 0\r\n");
}

// Names are cut to at most 8 bytes at a whole character. "权证甲乙丙" (10 bytes) becomes "权证甲乙" (8),
// "abc权证甲" (9) becomes "abc权证" (7), a trailing lead byte is dropped, and an empty result becomes
// "-".
TEST_F(TradeFilesTest, NamesAndConditionsAlwaysReadBackAsTenFields) {
  const struct {
    const char* what;
    std::string name, condition;
    std::string wantName, wantCondition;
  } cases[] = {
      {"a lead byte before a blank", "\xB0\x20\x41", "\xB0\x20\x41", "\xA1\xA1\x41", "\xA1\xA1\x41"},
      {"a lead byte at the end", "\xB0", "ab\xB0", "-", "ab"},
      {"names cut at a whole character", "权证甲乙丙", "x", "权证甲乙", "x"},
      {"a character across the eighth byte", "abc权证甲", "x", "abc权证", "x"},
      {"0x80 and 0xFF are no characters", "a\x80\xFF" "b", "\x81\x7F", "ab", "-"},
      {"control bytes", "a\tb\r\nc", "\x01z", "a\xA1\xA1" "bc", "z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TradeBook one;
    TradeRecord r = Trade(100, TradeOperation::kBuy, 0.5f, 100, "");
    r.name = c.name;
    r.condition = c.condition;
    one.TradesOf("2009-03-05").push_back(r);
    TradeBook back;
    const std::string bytes = TradeListBytes(one, "");
    // Written as it reads back: a reader that cuts names at 8 bytes cuts no character in two.
    EXPECT_NE(bytes.find(" 580001 " + c.wantName + " 1 "), std::string::npos) << bytes;
    ASSERT_EQ(ParseTradeList(bytes, {"2009-03-05"}, back).status, FileStatus::kLoaded);
    ASSERT_EQ(back.TradesOf("2009-03-05").size(), 1u);
    EXPECT_EQ(back.TradesOf("2009-03-05")[0].name, c.wantName);
    EXPECT_EQ(back.TradesOf("2009-03-05")[0].condition, c.wantCondition);
  }
  // A file from elsewhere: a longer name is cut at a whole character as it is read.
  TradeBook back;
  // "abcdefg权" is 9 bytes; the 2-byte character would end past byte 8, so only "abcdefg" is kept.
  ParseTradeList("[2009-03-05]\r\n1 580001 abcdefg权 1 x 0.5 100 0 0.00 0", {"2009-03-05"}, back);
  EXPECT_EQ(back.TradesOf("2009-03-05").at(0).name, "abcdefg");
}

// ---- Positions ----------------------------------------------------------------------------------

TEST_F(TradeFilesTest, PositionsRoundTripWithTheirPendingShares) {
  // SS is the buy time, BP the price, BQ the filled shares, F1 the strategy flag and BD the buy
  // date; OQ and OP are the pending shares and their price. The section name drops the sh/sz
  // prefix, and ParsePositions finds it again through the store. A cleared position writes no
  // section.
  Position& held = book.PositionOf("sh580001");
  held.Buy(0.512f, 1000, 2700, "2009-03-04", false);
  held.strategy = false;
  book.PositionOf("sz031001").Buy(0.9f, 500, 100, "2009-03-05", true);  // ordered
  book.PositionOf("sh580002").Clear();                                  // none: not written
  const std::string bytes = PositionsBytes(book);
  EXPECT_EQ(bytes,
            "[580001]\r\nSS = 2700\r\nBP = 0.512\r\nBQ = 1000\r\nF1 = 0\r\nBD = 2009-03-04\r\n\r\n"
            "[031001]\r\nSS = 100\r\nBP = 0.9\r\nBQ = 0\r\nF1 = 1\r\nBD = 2009-03-05\r\nOQ = 500\r\nOP = 0.9\r\n");

  TradeBook back;
  ASSERT_EQ(ParsePositions(bytes, store, back).status, FileStatus::kLoaded);
  const Position* p = back.FindPosition("sh580001");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->state, PositionState::kHeld);
  EXPECT_FALSE(p->strategy);
  EXPECT_EQ(p->buyTime, 2700);
  EXPECT_EQ(p->buyDate, "2009-03-04");
  EXPECT_FLOAT_EQ(p->buyPrice, 0.512f);
  EXPECT_EQ(p->quantity, 1000);
  const Position* ordered = back.FindPosition("sz031001");
  ASSERT_NE(ordered, nullptr);
  EXPECT_EQ(ordered->state, PositionState::kOrdered);
  EXPECT_EQ(ordered->quantity, 500);
  EXPECT_EQ(ordered->pending, 500);
  EXPECT_FLOAT_EQ(ordered->pendingPrice, 0.9f);
  EXPECT_EQ(back.FindPosition("sh580002"), nullptr);

  // Filled and pending shares of one warrant come back apart.
  held.Buy(0.6f, 300, 2800, "2009-03-04", true);
  TradeBook again;
  ASSERT_EQ(ParsePositions(PositionsBytes(book), store, again).status, FileStatus::kLoaded);
  EXPECT_EQ(again.FindPosition("sh580001")->Held(), 1000);
  EXPECT_EQ(again.FindPosition("sh580001")->pending, 300);
}

TEST_F(TradeFilesTest, PositionsFindTheirWarrantAndOutliveTheDayOnShow) {
  // A file of an older client: no buy date, so the day on show is taken; the warrant is known only
  // in the older loaded day, and a code listed nowhere is kept for when its warrant is loaded.
  store.dayOnShow->series.erase(store.dayOnShow->series.begin() + 1);
  const std::string bytes = "[031001]\r\nSS = 10\r\nBP = 0.9\r\nBQ = 300\r\n[580009]\r\nSS = 1\r\nBP = 1\r\nBQ = 100";
  ASSERT_EQ(ParsePositions(bytes, store, book).status, FileStatus::kLoaded);
  const Position* p = book.FindPosition("sz031001");
  ASSERT_NE(p, nullptr);
  // The file has no BD, so the day on show's date is taken; with no F1 the strategy flag reads as
  // false.
  EXPECT_EQ(p->buyDate, "2009-03-05");
  EXPECT_FALSE(p->strategy);
  // 580009 matches no loaded series, so it is kept aside rather than held, yet it is still written
  // back below.
  EXPECT_EQ(book.Holdings().size(), 1u);
  // A new day on show keeps the position: it is kept by code, not in a day's table.
  auto next = std::make_unique<CHqData>();
  next->SetDate("2009-03-06");
  store.days.insert(store.days.begin(), std::move(next));
  store.dayOnShow = store.days.front().get();
  const std::string written = PositionsBytes(book);
  EXPECT_EQ(written,
            "[031001]\r\nSS = 10\r\nBP = 0.9\r\nBQ = 300\r\nF1 = 0\r\nBD = 2009-03-05\r\n\r\n"
            "[580009]\r\nSS = 1\r\nBP = 1\r\nBQ = 100\r\n");
  // A later start with 580009 loaded takes it back.
  auto s = std::make_unique<CHqSeries>();
  s->SetCode("sh580009");
  store.dayOnShow->AddSeries(std::move(s));
  TradeBook later;
  ASSERT_EQ(ParsePositions(written, store, later).status, FileStatus::kLoaded);
  ASSERT_NE(later.FindPosition("sh580009"), nullptr);
  EXPECT_EQ(later.FindPosition("sh580009")->quantity, 100);
  // Once its warrant is loaded the position is held, and nothing is left kept aside.
  EXPECT_TRUE(later.KeptPositions().empty());
}

// Each malformed section gives kPartial with its header in the reason. The good 580001 is still
// taken, and the bad section is written back verbatim, followed by CRLF.
TEST_F(TradeFilesTest, AMalformedPositionIsNamedAndKeptAndTheOthersAreTaken) {
  const struct {
    const char* what;
    const char* section;
  } cases[] = {
      {"no quantity", "[031001]\r\nSS = 1\r\nBP = 0.5"},
      {"price not a number", "[031001]\r\nSS = 1\r\nBP = abc\r\nBQ = 100"},
      {"zero price", "[031001]\r\nSS = 1\r\nBP = 0\r\nBQ = 100"},
      {"zero quantity", "[031001]\r\nSS = 1\r\nBP = 0.5\r\nBQ = 0"},
      {"pending shares without their price", "[031001]\r\nSS = 1\r\nBP = 0.5\r\nBQ = 0\r\nOQ = 100"},
      {"pending shares not a number", "[031001]\r\nSS = 1\r\nBP = 0.5\r\nBQ = 0\r\nOQ = x\r\nOP = 0.5"},
      {"time beyond 16 bits", "[031001]\r\nSS = 99999\r\nBP = 0.5\r\nBQ = 100"},
      {"strategy flag 2", "[031001]\r\nSS = 1\r\nBP = 0.5\r\nBQ = 100\r\nF1 = 2"},
      {"bad buy date", "[031001]\r\nSS = 1\r\nBP = 0.5\r\nBQ = 100\r\nBD = 2009-13-45"},
      {"section not a code", "[..\\x]\r\nSS = 1\r\nBP = 0.5\r\nBQ = 100"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TradeBook target;
    const std::string bytes = std::string("[580001]\r\nSS = 1\r\nBP = 0.5\r\nBQ = 100\r\n") + c.section;
    const LoadResult r = ParsePositions(bytes, store, target);
    EXPECT_EQ(r.status, FileStatus::kPartial);
    // The header is the section text up to its first CR, such as "[031001]".
    const std::string header = std::string(c.section).substr(0, std::string(c.section).find('\r'));
    EXPECT_NE(r.reason.find(header), std::string::npos) << r.reason;
    ASSERT_EQ(target.Holdings().size(), 1u);
    EXPECT_EQ(target.FindPosition("sh580001")->quantity, 100);
    // Written back as it came.
    EXPECT_NE(PositionsBytes(target).find(std::string(c.section) + "\r\n"), std::string::npos);
  }
}

// Correct brings any typed price into what the file holds (0.0005 becomes 0.001, 1e30 is capped),
// so every corrected position reads back equal.
TEST_F(TradeFilesTest, ACorrectedPositionAlwaysReadsBack) {
  for (const float typed : {0.0005f, 0.0001f, 0.0f, 0.5126f, 123456.0f, 1e30f}) {
    SCOPED_TRACE(typed);
    TradeBook one;
    Position& p = one.PositionOf("sh580001");
    p.Buy(0.5f, 1000, 100, "2009-03-05", false);
    ASSERT_TRUE(p.Correct(typed, 1000, true, true));
    one.PositionOf("sz031001").Buy(0.7f, 500, 100, "2009-03-05", false);
    TradeBook back;
    ASSERT_EQ(ParsePositions(PositionsBytes(one), store, back).status, FileStatus::kLoaded);
    test::ExpectSamePositions(back, one);
  }
}

// sz031001 keeps its last automatic buy time with no position. AT lines carry time, code and then
// the condition last, where its blanks are kept; HR holds the best rate.
TEST_F(TradeFilesTest, AutomaticTradingsMemoryAndTheBestRateComeBack) {
  Position& p = book.PositionOf("sh580001");
  p.Buy(0.5f, 1000, 100, "2009-03-05", false);
  p.bestRate = 0.0731234f;
  book.HoldingOf("sh580001").lastAutoBuyMs = 1236230000123;
  book.HoldingOf("sz031001").lastAutoBuyMs = 1236230000456;  // bought and sold: no position
  book.AutoMemory().buyTried[{"涨幅 上穿2%", "sz031001"}] = 1236230000400;
  book.AutoMemory().buyTried[{"放量", "sh580002"}] = 1236230000500;  // a warrant never bought
  book.AutoMemory().sellFailed["sh580001"] = 1236230000600;
  const std::string bytes = PositionsBytes(book);
  // Before the first section, where a reader of positions never looks; HR is one more key.
  EXPECT_EQ(bytes.substr(0, bytes.find('[')),
            "AB = 1236230000123 sh580001\r\nAB = 1236230000456 sz031001\r\n"
            "AT = 1236230000500 sh580002 放量\r\nAT = 1236230000400 sz031001 涨幅 上穿2%\r\n"
            "SF = 1236230000600 sh580001\r\n");
  EXPECT_NE(bytes.find("HR = 0.0731234\r\n"), std::string::npos);
  TradeBook back;
  ASSERT_EQ(ParsePositions(bytes, store, back).status, FileStatus::kLoaded);
  test::ExpectSamePositions(back, book);
  // The automatic-buy memory for sz031001 does not bring back an open position.
  EXPECT_FALSE(back.FindPosition("sz031001") && back.FindPosition("sz031001")->Open());
}

// Random bookings, corrections, fills, sells, new days and restarts: after every step what is
// written reads back to the same book, and what is read back writes and reads back exactly.
TEST(TradeFilesPropertyTest, EveryStepReadsBackToTheSameState) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    MarketStore store;
    int dayNumber = 2;
    // New days are inserted at the front and become the day on show, dated from 2009-03-02 upward.
    const auto addDay = [&] {
      char date[16];
      std::snprintf(date, sizeof date, "2009-03-%02d", dayNumber++);
      store.days.insert(store.days.begin(), test::RigDay(date, rng, rng() % 3 != 0));
      store.dayOnShow = store.days.front().get();
    };
    addDay();
    TradeBook book;
    std::string tradeFile, positionsFile;
    // Dates are listed oldest first, the reverse of the store's order.
    const auto days = [&] {
      std::vector<std::string> out;
      for (auto it = store.days.rbegin(); it != store.days.rend(); ++it) out.push_back((*it)->dateText);
      return out;
    };
    // Positions are read before trades, and both must load with nothing skipped.
    const auto load = [&](TradeBook& into) {
      const LoadResult p = ParsePositions(positionsFile, store, into);
      const LoadResult t = ParseTradeList(tradeFile, days(), into);
      EXPECT_EQ(p.status, FileStatus::kLoaded) << p.reason;
      EXPECT_EQ(t.status, FileStatus::kLoaded) << t.reason;
    };
    for (int step = 0; step < 60 && !::testing::Test::HasFailure(); ++step) {
      SCOPED_TRACE(step);
      const unsigned what = rng() % 10;
      std::vector<std::string> open;
      for (const auto& [code, h] : book.Holdings())
        if (h.position.Open()) open.push_back(code);
      if (what < 5 || open.empty()) {
        test::RandomBooking(book, *store.dayOnShow, rng);
      } else if (what == 5) {
        Position& p = book.PositionOf(open[rng() % open.size()]);
        // One correction in four scales the price by 0.0001 so that low prices are taken into the
        // file's range.
        p.Correct(test::RandomPrice(rng) * (rng() % 4 == 0 ? 0.0001f : 1.0f), 100 * (1 + static_cast<int>(rng() % 30)),
                  rng() % 2 == 0, rng() % 2 == 0);
      } else if (what == 6) {
        Position& p = book.PositionOf(open[rng() % open.size()]);
        p.ConfirmFill(test::RandomPrice(rng), static_cast<std::int16_t>(1 + rng() % 14400), store.dayOnShow->dateText);
        p.bestRate = static_cast<float>(std::uniform_real_distribution<double>(-0.5, 3.0)(rng));
      } else if (what == 7) {
        const std::string code = test::kRigCodes[rng() % 5];
        const std::int64_t ms = 1236230000000 + static_cast<std::int64_t>(rng() % 100000000);
        if (rng() % 3 == 0) book.HoldingOf(code).lastAutoBuyMs = ms;
        else if (rng() % 2 == 0) book.AutoMemory().sellFailed[code] = ms;
        else book.AutoMemory().buyTried[{"预警 " + std::to_string(rng() % 4) + "涨", code}] = ms;
      } else if (what == 8) {
        addDay();
      } else {
        // A restart: what the files hold is all there is; now and then the oldest day is not loaded.
        if (store.days.size() > 1 && rng() % 2 == 0) store.days.pop_back();
        book = TradeBook();
        load(book);
        continue;
      }
      positionsFile = PositionsBytes(book);
      // The trade file is written over its own previous bytes, as a save would do, so days that
      // are no longer loaded survive.
      tradeFile = TradeListBytes(book, tradeFile);
      TradeBook back;
      load(back);
      test::ExpectSamePositions(back, book);
      for (const std::string& day : days()) {
        const auto* want = book.FindTrades(day);
        const auto* got = back.FindTrades(day);
        // Days with no trades in the book write no section, so nothing is expected back for them.
        if (!want || want->empty()) continue;
        ASSERT_NE(got, nullptr) << day;
        test::ExpectSameTrades(*got, *want, false);
      }
      // What was read back writes and reads back to itself, to the byte.
      TradeBook again;
      const std::string positionsBack = PositionsBytes(back);
      const std::string tradesBack = TradeListBytes(back, tradeFile);
      ASSERT_EQ(ParsePositions(positionsBack, store, again).status, FileStatus::kLoaded);
      ASSERT_EQ(ParseTradeList(tradesBack, days(), again).status, FileStatus::kLoaded);
      test::ExpectSamePositions(again, back);
      for (const std::string& day : days())
        if (const auto* got = back.FindTrades(day)) test::ExpectSameTrades(again.TradesOf(day), *got, true);
      // The trade file rewritten from its own reading must be unchanged to the byte.
      EXPECT_EQ(TradeListBytes(again, tradesBack), tradesBack);
    }
  }
}

// ---- Ticks --------------------------------------------------------------------------------------

TEST_F(TradeFilesTest, TicksRoundTripAndGoBeforeTheLiveOnes) {
  Warrant("sh580001").ticks = {{10, 0.5f, 30}, {40, 0.51f, -20}};
  // The layout is a 16-byte NUL-padded date; then, for each warrant, a 16-byte code, a 4-byte
  // count and 12 bytes per tick. That gives 16 + 44 + 20 = 80 bytes here.
  const std::string bytes = TicksBytes(*store.dayOnShow);
  // Header, then both warrants (the stock is no warrant), the second with no ticks.
  ASSERT_EQ(bytes.size(), 16u + (16 + 4 + 2 * 12) + (16 + 4));
  EXPECT_EQ(bytes.substr(0, 16), std::string("2009-03-05") + std::string(6, '\0'));
  EXPECT_EQ(bytes.substr(16, 16), std::string("sh580001") + std::string(8, '\0'));

  // After a restart ticks arrived live from 40 on: the file's ones come first, the live 40 that the
  // file holds already goes.
  Warrant("sh580001").ticks = {{40, 0.51f, -20}, {70, 0.52f, 5}};
  ASSERT_EQ(ParseTicks(bytes, *store.dayOnShow).status, FileStatus::kLoaded);
  const auto& t = Warrant("sh580001").ticks;
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0].tradeSec, 10);
  EXPECT_FLOAT_EQ(t[0].price, 0.5f);
  EXPECT_EQ(t[0].volume, 30);
  EXPECT_EQ(t[1].volume, -20);
  EXPECT_EQ(t[2].tradeSec, 70);
}

TEST_F(TradeFilesTest, TicksOfAnotherDayAreIgnoredAndCutFilesRefused) {
  Warrant("sh580001").ticks = {{10, 0.5f, 30}};
  std::string bytes = TicksBytes(*store.dayOnShow);
  Warrant("sh580001").ticks.clear();

  std::string otherDay = bytes;
  // Byte 9 is the last digit of the date, so the header now reads 2009-03-04.
  otherDay[9] = '4';
  EXPECT_EQ(ParseTicks(otherDay, *store.dayOnShow).status, FileStatus::kOtherDay);
  // Cuts inside the date (5), inside the first code (20) and one byte short of the end are all
  // refused, and nothing is loaded.
  for (std::size_t cut : {std::size_t{5}, std::size_t{20}, bytes.size() - 1}) {
    SCOPED_TRACE(cut);
    EXPECT_EQ(ParseTicks(bytes.substr(0, cut), *store.dayOnShow).status, FileStatus::kRefused);
    EXPECT_TRUE(Warrant("sh580001").ticks.empty());
  }
  // A count far beyond the file is refused before anything is allocated.
  std::string huge = bytes;
  // Bytes 32–35 hold the first warrant's 4-byte count; byte 35 makes it far larger than the file.
  huge[32 + 3] = '\x7F';
  EXPECT_EQ(ParseTicks(huge, *store.dayOnShow).status, FileStatus::kRefused);
  EXPECT_TRUE(Warrant("sh580001").ticks.empty());
}

// ---- The files on disk --------------------------------------------------------------------------

TEST_F(TradeFilesTest, FilesSurviveARestartAndKeepDaysNotLoaded) {
  test::TempDir dir;
  test::WriteBytes(dir.File("db\\tradelist.dat"), "[2009-01-05]\r\n1 580001 甲 1 old 0.500 100 0 0.00 0");
  TradeFiles files(dir.Path());
  book.TradesOf("2009-03-05").push_back(Trade(2700, TradeOperation::kBuy, 0.512f, 1000, "一键交易买入"));
  book.PositionOf("sh580001").Buy(0.512f, 1000, 2700, "2009-03-05", false);
  std::string error;
  ASSERT_TRUE(files.Save(book, nullptr, &error)) << error;

  TradeBook back;
  EXPECT_EQ(files.LoadPositions(store, back).status, FileStatus::kLoaded);
  EXPECT_EQ(files.LoadTrades(store, back).status, FileStatus::kLoaded);
  ASSERT_NE(back.FindPosition("sh580001"), nullptr);
  EXPECT_EQ(back.FindPosition("sh580001")->quantity, 1000);
  ExpectSameTrades(back.TradesOf("2009-03-05"), book.TradesOf("2009-03-05"));
  EXPECT_EQ(test::ReadBytes(dir.File("db\\tradelist.dat")).rfind("[2009-01-05]\r\n1 580001 甲 1 old", 0), 0u);

  // No trade at all: the file is left as it is.
  TradeBook empty;
  test::WriteBytes(dir.File("db\\tradelist.dat"), "untouched");
  // Save still succeeds with no trades, but leaves the trade file untouched.
  EXPECT_TRUE(files.Save(empty, nullptr, &error));
  EXPECT_EQ(test::ReadBytes(dir.File("db\\tradelist.dat")), "untouched");
}

// Missing files change nothing. A positions file with a skipped entry is copied aside as
// tradepts.dat.bad, the reason names that copy, and the bad entry is not taken.
TEST_F(TradeFilesTest, AFileWithSomethingSkippedIsKeptAsideAndMissingFilesChangeNothing) {
  test::TempDir dir;
  TradeFiles files(dir.Path());
  EXPECT_EQ(files.LoadPositions(store, book).status, FileStatus::kMissing);
  EXPECT_EQ(files.LoadTrades(store, book).status, FileStatus::kMissing);
  EXPECT_EQ(files.LoadTicks(*store.dayOnShow).status, FileStatus::kMissing);

  const std::string bad = "[580001]\r\nSS = 1\r\nBP = x\r\nBQ = 100";
  test::WriteBytes(dir.File("db\\tradepts.dat"), bad);
  const LoadResult r = files.LoadPositions(store, book);
  EXPECT_EQ(r.status, FileStatus::kPartial);
  EXPECT_NE(r.reason.find("tradepts.dat.bad"), std::string::npos) << r.reason;
  EXPECT_EQ(test::ReadBytes(dir.File("db\\tradepts.dat.bad")), bad);
  EXPECT_TRUE(book.Holdings().empty());
}

// Makes a program folder whose path leaves room for the file names but not for the temporary file
// beside them, so every write fails while the old files stand, as on a full disk; root included.
std::string CrampedFolder(const test::TempDir& dir) {
#ifdef _WIN32
  const std::size_t limit = 259;  // the ANSI file functions' longest path
#else
  const std::size_t limit = 4095;  // PATH_MAX less its NUL
#endif
  const std::size_t longest = std::strlen("db\\tradelist.dat");
  std::string folder = dir.Path();
  const std::string sep = platform::NativePath("\\");
  // Segments of up to 200 'f' characters plus a separator are added until the folder plus the 16
  // characters of "db\tradelist.dat" reach exactly limit − 1. On Windows the folder grows to 259 −
  // 1 − 16 = 242 characters, so the file names fit but a longer temporary name beside them does
  // not.
  while (folder.size() + longest < limit - 1) {
    const std::size_t room = limit - 1 - longest - folder.size() - sep.size();
    folder += std::string(std::min<std::size_t>(room, 200), 'f') + sep;
    if (room <= 200) break;
  }
  platform::CreateFolders(folder + "db", nullptr);
  return folder;
}

// Save returns false with a message, and both old files keep their bytes.
TEST_F(TradeFilesTest, AFailedWriteLeavesTheOldFiles) {
  test::TempDir dir;
  const std::string folder = CrampedFolder(dir);
  TradeFiles files(folder);
  book.TradesOf("2009-03-05").push_back(Trade(2700, TradeOperation::kBuy, 0.512f, 1000, "一键交易买入"));
  book.PositionOf("sh580001").Buy(0.512f, 1000, 2700, "2009-03-05", false);
  const std::string oldTrades = "[2009-03-05]\r\n1 580001 甲 1 old 0.500 100 0 0.00 0";
  const std::string oldPositions = "[031001]\r\nSS = 1\r\nBP = 0.5\r\nBQ = 100";
  test::WriteBytes(files.PathOf(TradeFiles::kTradesFile), oldTrades);
  test::WriteBytes(files.PathOf(TradeFiles::kPositionsFile), oldPositions);
  std::string error;
  EXPECT_FALSE(files.Save(book, store.dayOnShow, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(test::ReadBytes(files.PathOf(TradeFiles::kTradesFile)), oldTrades);
  EXPECT_EQ(test::ReadBytes(files.PathOf(TradeFiles::kPositionsFile)), oldPositions);
}

// ---- The details and the export -----------------------------------------------------------------

TEST(DealsReportTest, RowsShowEachTradeThenTheSummary) {
  std::vector<TradeRecord> trades = {
      Trade(2700, TradeOperation::kBuy, 0.512f, 1000, "一键交易买入"),
      Trade(7300, TradeOperation::kSell, 0.530f, 600, "止损自动卖出", 10, 0.0352f, 4600),
      Trade(7400, TradeOperation::kSell, 0.500f, 400, "回调自动卖出", -4, -0.0234f, 100000),
  };
  // Three trades give three rows, a summary and two more; no trades give three rows, so three rows
  // follow the trades every time.
  const std::vector<DealRow> rows = DealRows(trades);
  ASSERT_EQ(rows.size(), 6u);
  // Times map trading seconds to the clock: 2700 is 10:15:00, and 7300 is 100 seconds past the
  // lunch break, 13:01:40. The summary adds the sold shares (600 + 400 = 1000), the profits (10 −
  // 4 = 6) and the holding time (4600 + 100000 = 104600 s, 29:03:20), letting hours pass 24.
  const std::vector<std::vector<std::string>> want = {
      {"1", "10:15:00", "580001", "权证甲", "买入", "一键交易买入", "0.512", "1000", "", "", ""},
      {"2", "13:01:40", "580001", "权证甲", "卖出", "止损自动卖出", "0.530", "600", "10元", "+3.52%", "01:16:40"},
      {"3", "13:03:20", "580001", "权证甲", "卖出", "回调自动卖出", "0.500", "400", "-4元", "-2.34%", "27:46:40"},
      {"—", "交易汇总", "—", "—", "—", "—", "—", "1000", "6元", "—", "29:03:20"},
  };
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(rows[i].cells, want[i]) << i;
  EXPECT_EQ(rows[0].kind, DealRowKind::kBuy);
  EXPECT_TRUE(rows[2].rateNegative);
  EXPECT_FALSE(rows[1].rateNegative);
  EXPECT_EQ(rows[4].kind, DealRowKind::kEmpty);
  EXPECT_EQ(DealRows({}).size(), 3u);
  EXPECT_EQ(ClockOfIndex(0), "09:30:00");
  EXPECT_EQ(ClockOfIndex(7200), "11:30:00");
  EXPECT_EQ(ClockOfIndex(14400), "15:00:00");
}

TEST(DealsReportTest, CsvIsGbkWithHeaderQuotedFieldsAndSummary) {
  TradeRecord odd = Trade(7300, TradeOperation::kSell, 0.530f, 1000, "突破,\"放量\"", 18, 0.0352f, 300);
  std::vector<TradeRecord> trades = {
      Trade(2700, TradeOperation::kBuy, 0.512f, 1000, "一键交易买入"),
      Trade(2800, TradeOperation::kBuy, 0.515f, 500, "一键交易买入"),
      odd,
  };
  // Fields holding a comma or quote are quoted, with inner quotes doubled. In the CSV, profit and
  // rate lose their 元 and %. The summary counts only the 1000 sold shares, not the 1500 bought,
  // and ends without CRLF.
  EXPECT_EQ(DealsCsv(trades),
            "序号,交易时间,代码,权证名称,操作,触发条件,价格(元),股数(股),收益额(元),收益率(%),持仓时间\r\n"
            "1,10:15:00,580001,权证甲,买入,一键交易买入,0.512,1000,,,\r\n"
            "2,10:16:40,580001,权证甲,买入,一键交易买入,0.515,500,,,\r\n"
            "3,13:01:40,580001,权证甲,卖出,\"突破,\"\"放量\"\"\",0.530,1000,18,3.52,00:05:00\r\n"
            "—,交易汇总,—,—,—,—,—,1000,18,—,00:05:00");
  // The texts are GBK: 序 is D0 F2.
  EXPECT_EQ(DealsCsv({}).substr(0, 2), "\xD0\xF2");
}

}  // namespace
}  // namespace kv
