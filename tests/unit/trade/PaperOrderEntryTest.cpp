/*
 * Tests paper trading: PaperFills decides whether a limit order fills against a quote, and a
 * fixture drives EnterOrder through a PaperOrderEntry that books fills into a TradeBook for one
 * warrant on one day. Each Order call enters the request and then runs ProcessBatch at once, so a
 * marketable order is filled before the test looks. Push adds a quote and runs the same step,
 * which lets a waiting order fill on a later quote. The tests cover immediate fills, waiting
 * limits, lapsing at the close, refused requests, and PaperFiles writing only under db\paper in
 * formats the live readers take back.
 */
#include "trade/PaperOrderEntry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "support/TempDir.h"
#include "trade/TradeFiles.h"
#include "trade/Trading.h"
#include "unit/warn/WarnFixture.h"

namespace kv {
namespace {

// Limits are integers in thousandths of a yuan (1000 is 1.000) and quotes are floats. The cases
// show a buy filling when the quote is at or below the limit and a sell when it is at or above it.
// A tradeSec of 0 or a zero quote never fills.
TEST(PaperFills, BuyAtOrBelowSellAtOrAboveOnceTradingHasBegun) {
  struct Case {
    OrderSide side;
    std::int64_t limit;
    float quote;
    std::int16_t tradeSec;
    bool fills;
  };
  const Case cases[] = {
      {OrderSide::kBuy, 1000, 0.999f, 30, true},   // below
      {OrderSide::kBuy, 1000, 1.000f, 30, true},   // at
      {OrderSide::kBuy, 1000, 1.001f, 30, false},  // above
      {OrderSide::kSell, 1000, 1.001f, 30, true},  // above
      {OrderSide::kSell, 1000, 1.000f, 30, true},  // at
      {OrderSide::kSell, 1000, 0.999f, 30, false}, // below
      {OrderSide::kBuy, 1000, 0.900f, 0, false},   // before continuous trading
      {OrderSide::kSell, 1000, 1.100f, 0, false},
      {OrderSide::kBuy, 1000, 0.0f, 30, false},    // a quote without a price
      {OrderSide::kBuy, 530, 0.53f, 30, true},     // 0.53f is 0.52999...: at, in thousandths
      {OrderSide::kSell, 530, 0.53f, 30, true},
  };
  for (const Case& c : cases) {
    // The cases have no names, so the trace prints limit, quote and time to identify a failing
    // row.
    SCOPED_TRACE(std::to_string(c.limit) + " " + std::to_string(c.quote) + " " + std::to_string(c.tradeSec));
    EXPECT_EQ(PaperFills(c.side, c.limit, c.quote, c.tradeSec), c.fills);
  }
}

class PaperEntryTest : public ::testing::Test {
 protected:
  // A first quote of 1.000 at second 30 is on show before any order, so every marketable order in
  // these tests fills at 1.000.
  PaperEntryTest() : day_(test::NewDay("2024-03-05")), w_(test::AddWarrant(*day_, "sh580001", "甲CWB1")) {
    w_.day = "2024-03-05";
    Quote(30, 1.000f);
  }
  void Quote(int tradeSec, float price) { test::AddRecord(w_, day_->date, tradeSec, price); }
  // A new quote and the message's engine step.
  void Push(int tradeSec, float price) {
    Quote(tradeSec, price);
    paper_.ProcessBatch(*day_, {&w_});
  }
  // The price is parsed with atof but the quantity stays text, so EnterOrder's own check sees
  // inputs such as "1000x". The outcome is taken before ProcessBatch, so out.book reflects only
  // what entry itself booked.
  OrderOutcome Order(OrderSide side, const char* price, const char* quantity) {
    OrderRequest r;
    r.side = side;
    r.warrant = &w_;
    r.price = static_cast<float>(std::atof(price));
    r.quantityText = quantity;
    const OrderOutcome out = EnterOrder(paper_, book_, r);
    paper_.ProcessBatch(*day_, {&w_});
    return out;
  }
  const Position& Pos() { return book_.PositionOf(w_.code); }
  std::vector<TradeRecord>& Trades() { return book_.TradesOf("2024-03-05"); }

  // Members are built in declaration order: day_ must exist before w_ refers into it, and book_
  // before paper_, which is built on book_.
  std::unique_ptr<CHqData> day_;
  CHqSeries& w_;
  TradeBook book_;
  PaperOrderEntry paper_{book_};
};

// A buy limited at 1.020 against the quote of 1.000 fills at the quote's price, not at its limit.
TEST_F(PaperEntryTest, AMarketableBuyFillsOnTheQuoteOnShowAtItsPrice) {
  const OrderOutcome out = Order(OrderSide::kBuy, "1.020", "1000");
  EXPECT_EQ(out.result, OrderResult::kDone);
  EXPECT_TRUE(out.book);
  EXPECT_EQ(Pos().state, PositionState::kHeld);
  EXPECT_FLOAT_EQ(Pos().buyPrice, 1.0f);
  EXPECT_EQ(Pos().Held(), 1000);
  ASSERT_EQ(paper_.Orders().size(), 1u);
  EXPECT_EQ(paper_.Orders()[0].state, PaperOrder::State::kFilled);
  EXPECT_EQ(paper_.Orders()[0].condition, kOneKeyBuyCondition);
}

// SetBooked's callback counts bookings made later by ProcessBatch. 0.960 is above the 0.950 limit
// and does not fill; 0.950 does, and the trade takes that quote's time, 90.
TEST_F(PaperEntryTest, ALimitBelowTheMarketWaitsForAQuoteAtOrBelowItAndIsBookedThen) {
  int booked = 0;
  paper_.SetBooked([&] { ++booked; });
  const OrderOutcome out = Order(OrderSide::kBuy, "0.950", "1000");
  EXPECT_FALSE(out.book);
  EXPECT_EQ(out.message, kPaperWaitingText);
  EXPECT_FALSE(Pos().Open());
  Push(60, 0.960f);
  EXPECT_FALSE(Pos().Open());
  Push(90, 0.950f);  // at the limit
  EXPECT_EQ(booked, 1);
  EXPECT_EQ(Pos().state, PositionState::kHeld);
  EXPECT_FLOAT_EQ(Pos().buyPrice, 0.95f);
  ASSERT_EQ(Trades().size(), 1u);
  EXPECT_EQ(Trades()[0].time, 90);
  EXPECT_FLOAT_EQ(Trades()[0].price, 0.95f);
  EXPECT_EQ(paper_.LapseOpen(), 0);
}

// The buy fills at 1.000 and the sell at 1.050 waits. 1.040 does not fill it; 1.060 does, at
// 1.060: (1.060 − 1.000) × 1000 = 60 yuan, on both the trade record and the order.
TEST_F(PaperEntryTest, ASellWaitsForAQuoteAtOrAboveItsLimitWithTheProfitOfThatQuote) {
  Order(OrderSide::kBuy, "1.000", "1000");
  const OrderOutcome out = Order(OrderSide::kSell, "1.050", "1000");
  EXPECT_FALSE(out.book);
  Push(60, 1.040f);
  EXPECT_TRUE(Pos().Open());
  Push(90, 1.060f);  // above the limit: filled at the quote
  EXPECT_FALSE(Pos().Open());
  ASSERT_EQ(Trades().size(), 2u);
  EXPECT_EQ(Trades()[1].profit, 60);
  EXPECT_EQ(paper_.Orders()[1].profit, 60);
  EXPECT_FLOAT_EQ(paper_.Orders()[1].fillPrice, 1.06f);
}

// LapseOpen returns how many orders it lapsed, here the single waiting buy. After that, even
// 0.800, below its limit of 0.900, books nothing.
TEST_F(PaperEntryTest, WhatIsOpenAtTheCloseLapsesUnbooked) {
  Order(OrderSide::kBuy, "0.900", "1000");
  Push(60, 0.950f);
  EXPECT_EQ(paper_.LapseOpen(), 1);
  EXPECT_EQ(paper_.Orders()[0].state, PaperOrder::State::kLapsed);
  Push(90, 0.800f);  // after the close nothing fills it
  EXPECT_FALSE(Pos().Open());
  EXPECT_TRUE(Trades().empty());
}

// Three refusals: a sell with no position, a zero price, and a quantity with trailing text. Each
// returns kFailed with its message and leaves no order and no trade behind.
TEST_F(PaperEntryTest, RefusesWhatCannotBeAnOrder) {
  struct Case {
    OrderSide side;
    const char* price;
    const char* quantity;
    const char* message;
  };
  for (const Case& c : {Case{OrderSide::kSell, "1.000", "1000", kPaperNoPositionText},
                        Case{OrderSide::kBuy, "0", "1000", kPaperInvalidText},
                        Case{OrderSide::kBuy, "1.000", "1000x", kPaperInvalidText}}) {
    SCOPED_TRACE(c.message);
    const OrderOutcome out = Order(c.side, c.price, c.quantity);
    EXPECT_EQ(out.result, OrderResult::kFailed);
    EXPECT_FALSE(out.book);
    EXPECT_EQ(out.message, c.message);
  }
  EXPECT_TRUE(paper_.Orders().empty());
  EXPECT_TRUE(Trades().empty());
}

// PaperFiles saves into db\paper only: the live file paths stay absent, the positions file matches
// PositionsBytes, and ParseTradeList reads the paper trade list.
TEST(PaperFilesTest, WritesThePaperBookUnderDbPaperAndNothingElse) {
  test::TempDir dir;
  TradeBook book;
  TradeRecord r;
  r.code = "580001";
  r.name = "甲CWB1";
  r.price = 1.0f;
  r.quantity = 1000;
  r.condition = "涨5";
  book.TradesOf("2024-03-05").push_back(r);
  book.PositionOf("sh580001").Buy(1.0f, 1000, 30, "2024-03-05", false);
  std::string error;
  ASSERT_TRUE(PaperFiles(dir.Path()).Save(book, &error)) << error;

  EXPECT_FALSE(platform::FileExists(dir.File("db\\tradepts.dat")));
  EXPECT_FALSE(platform::FileExists(dir.File("db\\tradelist.dat")));
  EXPECT_EQ(test::ReadBytes(dir.File("db\\paper\\tradepts.dat")), PositionsBytes(book));
  // The live reader takes the paper trade list back.
  TradeBook back;
  const LoadResult read = ParseTradeList(test::ReadBytes(dir.File("db\\paper\\tradelist.dat")), {"2024-03-05"}, back);
  EXPECT_EQ(read.status, FileStatus::kLoaded);
  ASSERT_EQ(back.TradesOf("2024-03-05").size(), 1u);
  EXPECT_EQ(back.TradesOf("2024-03-05")[0].condition, "涨5");
}

}  // namespace
}  // namespace kv
