/*
 * Checks how orders reach the broker entry and how they are booked. EnterOrder passes an
 * OrderRequest to an OrderEntry and books the position and the day's trade records in a TradeBook
 * only as far as the returned OrderOutcome allows. RequestTrade either opens the panel through a
 * TradeDesk or enters at once, cutting quantities to lots of 100 and typing prices through
 * OrderPriceText. FakeEntry and FakeDesk keep what they are asked, so each test can check the
 * typed text, the booked state and the records of the day.
 */
#include "trade/Trading.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include <memory>
#include <vector>

#include "market/HqData.h"
#include "trade/BrokerOrderEntry.h"

namespace kv {
namespace {

// Answers every order with a set outcome and keeps what it was asked.
class FakeEntry : public OrderEntry {
 public:
  // The request is kept before answering, so asked can be read even when answer is a failure.
  OrderOutcome Enter(const OrderRequest& request) override {
    asked.push_back(request);
    return answer;
  }
  // kDone with an empty message and the last field true. The outcome cases below show that kDone
  // with that field false books nothing.
  static OrderOutcome Done() { return {OrderResult::kDone, "", true}; }
  OrderOutcome answer = Done();
  std::vector<OrderRequest> asked;
};

class FakeDesk : public TradeDesk {
 public:
  struct Opened {
    const CHqSeries* warrant;
    OrderSide side;
    float price;
    int quantity;
  };
  // The warrant is kept by address, so a test can check the panel was opened for the very series
  // passed in.
  void OpenPanel(const CHqSeries& warrant, OrderSide side, float price, int quantity) override {
    opened.push_back({&warrant, side, price, quantity});
  }
  void TradeBooked() override {
    ++booked;
    // onBooked runs inside TradeBooked, letting a test look at the book at the moment the desk is
    // told.
    if (onBooked) onBooked();
  }
  std::vector<Opened> opened;
  int booked = 0;
  std::function<void()> onBooked;  // what the files would be written from
};

// Warrant 580001 on 2009-03-05 with one quote: 0.512 at 10:15:00 (trading second 2700).
class TradingTest : public ::testing::Test {
 protected:
  TradingTest() {
    warrant.SetCode("sh580001");
    warrant.name = "权证甲";
    warrant.day = "2009-03-05";
    Quote(0.512f, 2700);
  }
  void Quote(float price, std::int16_t time) {
    auto r = std::make_unique<CHqRecord>();
    r->price = price;
    r->tradeSec = time;
    warrant.records.push_back(std::move(r));
  }
  // The price is parsed from text so each case reads as typed. With enter false the order is
  // record-only.
  OrderRequest Order(OrderSide side, const char* price, const char* quantity, bool enter = true) const {
    OrderRequest o;
    o.side = side;
    o.warrant = &warrant;
    o.price = static_cast<float>(std::strtod(price, nullptr));
    o.quantityText = quantity;
    o.enter = enter;
    return o;
  }
  const Position& Held() { return book.PositionOf(warrant.code); }
  const std::vector<TradeRecord>& Trades() { return book.TradesOf("2009-03-05"); }

  CHqSeries warrant;
  TradeBook book;
  FakeEntry entry;
  FakeDesk desk;
};

TEST_F(TradingTest, OneKeyBuyAndSellBookPositionAndRecords) {
  EnterOrder(entry, book, Order(OrderSide::kBuy, "0.520", "1000"));
  ASSERT_EQ(Trades().size(), 1u);
  const TradeRecord& buy = Trades()[0];
  EXPECT_EQ(buy.time, 2700);
  EXPECT_EQ(buy.code, "580001");
  EXPECT_EQ(buy.name, "权证甲");
  EXPECT_EQ(buy.operation, TradeOperation::kBuy);
  EXPECT_FLOAT_EQ(buy.price, 0.512f);  // the newest quote, not the typed price
  EXPECT_EQ(buy.quantity, 1000);
  EXPECT_EQ(buy.condition, "一键交易买入");
  EXPECT_EQ(buy.profit, 0);
  EXPECT_EQ(buy.profitRate, 0.0f);
  EXPECT_EQ(buy.holdingSeconds, 0);
  EXPECT_EQ(Held().state, PositionState::kOrdered);
  EXPECT_FLOAT_EQ(Held().buyPrice, 0.520f);  // the typed price

  // The quote reaches the order's price: filled at 0.512.
  book.PositionOf(warrant.code).ConfirmFill(0.512f, 2700, warrant.day);
  Quote(0.530f, 4500);
  // Typed at 0.519, but booked at the newest quote, 0.530.
  EnterOrder(entry, book, Order(OrderSide::kSell, "0.519", "1000"));
  ASSERT_EQ(Trades().size(), 2u);
  const TradeRecord& sell = Trades()[1];
  EXPECT_EQ(sell.operation, TradeOperation::kSell);
  EXPECT_EQ(sell.condition, "一键交易卖出");
  EXPECT_FLOAT_EQ(sell.price, 0.530f);
  // The profit is on the fill price: (0.530 - 0.512) x 1000 = 18. The rate is 0.018 / 0.512 =
  // 3.516 %, and the holding is 4500 - 2700 = 1800 seconds.
  EXPECT_EQ(sell.profit, 18);
  EXPECT_NEAR(sell.profitRate * 100, 3.52, 0.005);
  EXPECT_EQ(sell.holdingSeconds, 1800);
  // Selling the whole quantity leaves no position.
  EXPECT_EQ(Held().state, PositionState::kNone);
}

TEST_F(TradingTest, SellOfAPendingPositionRecordsNoProfit) {
  EnterOrder(entry, book, Order(OrderSide::kBuy, "0.500", "1000"));
  // Selling part of an unfilled order books a record with no profit and no holding time, and
  // leaves 1000 - 500 = 500 still ordered.
  EnterOrder(entry, book, Order(OrderSide::kSell, "0.600", "500"));
  ASSERT_EQ(Trades().size(), 2u);
  EXPECT_EQ(Trades()[1].profit, 0);
  EXPECT_EQ(Trades()[1].holdingSeconds, 0);
  EXPECT_EQ(Held().state, PositionState::kOrdered);
  EXPECT_EQ(Held().quantity, 500);
}

// A further buy waits apart: the sell of the position sells the 1000 filled shares the broker
// holds (not 2000) and books the profit on their own price, not on the new order's.
TEST_F(TradingTest, AFurtherBuyWaitsApartAndProfitIsOnTheFilledAverage) {
  EnterOrder(entry, book, Order(OrderSide::kBuy, "0.500", "1000", false));  // filled at 0.500
  EnterOrder(entry, book, Order(OrderSide::kBuy, "0.600", "1000"));         // pending at 0.600
  EXPECT_EQ(Held().state, PositionState::kHeld);
  EXPECT_EQ(Held().quantity, 2000);
  EXPECT_EQ(Held().pending, 1000);

  Quote(0.530f, 4500);
  // A direct sell with quantity 0 sells the position's quantity less the pending part: 2000 - 1000
  // = 1000.
  ASSERT_EQ(RequestTrade({&warrant, OrderSide::kSell, true, 0.52f, 0}, book, entry, desk).result,
            RequestResult::kDone);
  EXPECT_EQ(entry.asked.back().quantityText, "1000");
  EXPECT_EQ(Trades().back().profit, 30);  // (0.530 - 0.500) x 1000
  // What remains is the pending buy, so the position falls back to kOrdered with its 1000.
  EXPECT_EQ(Held().state, PositionState::kOrdered);
  EXPECT_EQ(Held().quantity, 1000);
}

TEST_F(TradingTest, HoldingOverNightIsNeverNegative) {
  warrant.day = "2009-03-05";
  warrant.records.clear();
  Quote(0.5f, 12600);  // 14:30
  EnterOrder(entry, book, Order(OrderSide::kBuy, "0.500", "1000", false));

  // The next day's day list of the same warrant.
  CHqSeries next;
  next.SetCode("sh580001");
  next.name = warrant.name;
  next.day = "2009-03-06";
  auto r = std::make_unique<CHqRecord>();
  r->price = 0.55f;
  r->tradeSec = 1800;  // 10:00
  next.records.push_back(std::move(r));
  OrderRequest sell = Order(OrderSide::kSell, "0.550", "1000");
  sell.warrant = &next;
  EnterOrder(entry, book, sell);
  // Records are kept per day string, so the sell appears under 2009-03-06 alone.
  const std::vector<TradeRecord>& trades = book.TradesOf("2009-03-06");
  ASSERT_EQ(trades.size(), 1u);
  // A buy at trading second 12600 and a sell at 1800 the next day give 3600, not the negative 1800
  // - 12600, because the holding spans both days.
  EXPECT_EQ(trades[0].holdingSeconds, 3600);
  // (0.55 - 0.50) x 1000 = 50.
  EXPECT_EQ(trades[0].profit, 50);
}

TEST_F(TradingTest, OnlyWhatTheOutcomeSaysIsBooked) {
  struct Case {
    const char* what;
    OrderOutcome answer;
    bool enter;
    PositionState state;
    std::size_t records;
  };
  // The booking follows the outcome's last field and enter, not the result alone: a kDone whose
  // last field is false books nothing, and a record-only order is held at once with no trade
  // record.
  const Case cases[] = {
      {"entered", FakeEntry::Done(), true, PositionState::kOrdered, 1},
      {"record only: held at once, no record", FakeEntry::Done(), false, PositionState::kHeld, 0},
      {"failed", {OrderResult::kFailed, "交易未能完成", false}, true, PositionState::kNone, 0},
      {"no broker window", {OrderResult::kNoWindow, "没有找到", false}, true, PositionState::kNone, 0},
      {"done but stopped for the user, who did not confirm", {OrderResult::kDone, "", false}, true,
       PositionState::kNone, 0},
  };
  for (const Case& c : cases) {
    // A fresh book per case keeps one case's booking out of the next. The entry is shared, and
    // only its answer changes.
    TradeBook fresh;
    entry.answer = c.answer;
    const OrderOutcome out = EnterOrder(entry, fresh, Order(OrderSide::kBuy, "0.512", "1000", c.enter));
    EXPECT_EQ(out.result, c.answer.result) << c.what;
    EXPECT_EQ(out.message, c.answer.message) << c.what;
    const Position* p = fresh.FindPosition(warrant.code);
    EXPECT_EQ(p ? p->state : PositionState::kNone, c.state) << c.what;
    const auto* list = fresh.FindTrades(warrant.day);
    EXPECT_EQ(list ? list->size() : 0u, c.records) << c.what;
  }
}

TEST_F(TradingTest, AQuantityBelowALotIsTypedAndBookedAsOneLot) {
  EnterOrder(entry, book, Order(OrderSide::kBuy, "0.512", "50"));
  ASSERT_EQ(entry.asked.size(), 1u);
  // EnterOrder raises 50 to one lot of 100, both in the typed text and in the position.
  // RequestTrade instead refuses 99 outright, as tested further down.
  EXPECT_EQ(entry.asked[0].quantityText, "100");
  EXPECT_EQ(Held().quantity, 100);
}

TEST_F(TradingTest, RequestNotDirectOpensThePanelWithLotsAndThePositionsQuantity) {
  Position& p = book.PositionOf(warrant.code);
  p.state = PositionState::kHeld;
  // A held 1250 makes the lot cut visible: it becomes 1200.
  p.quantity = 1250;
  struct Case {
    const char* what;
    OrderSide side;
    float price;
    int quantity;
    int opened;
  };
  const Case cases[] = {
      {"buy, panel chooses", OrderSide::kBuy, 0, 0, 0},
      {"buy with a quantity cut to lots", OrderSide::kBuy, 0.8f, 1250, 1200},
      {"sell takes the position's quantity", OrderSide::kSell, 0, 0, 1200},
      {"sell with its own quantity", OrderSide::kSell, 0, 300, 300},
  };
  for (const Case& c : cases) {
    desk.opened.clear();
    const RequestOutcome out = RequestTrade({&warrant, c.side, false, c.price, c.quantity}, book, entry, desk);
    EXPECT_EQ(out.result, RequestResult::kDone) << c.what;
    ASSERT_EQ(desk.opened.size(), 1u) << c.what;
    EXPECT_EQ(desk.opened[0].warrant, &warrant) << c.what;
    EXPECT_EQ(desk.opened[0].side, c.side) << c.what;
    EXPECT_EQ(desk.opened[0].price, c.price) << c.what;
    EXPECT_EQ(desk.opened[0].quantity, c.opened) << c.what;
  }
  // The not-direct path only opens the panel; the broker entry is never asked.
  EXPECT_TRUE(entry.asked.empty());
}

// The request carries what the booking writes: the price as typed becomes the buy price, and the
// condition and the strategy flag are the booking's from the first write on.
TEST_F(TradingTest, TheBookingTakesTheRequestsPriceConditionAndStrategy) {
  // The quote 0.9 differs from the request's 0.87349, so the buy price can only come from the
  // request.
  Quote(0.9f, 3000);
  struct Case {
    const char* what;
    const char* condition;
    bool strategy;
    const char* wantCondition;
  };
  const Case cases[] = {
      {"a one-key buy", "", true, "一键交易买入"},
      {"a warning's buy, kept from the strategy", "放量", false, "放量"},
  };
  for (const Case& c : cases) {
    TradeRequest request{&warrant, OrderSide::kBuy, true, 0.87349f, 1000};
    request.condition = c.condition;
    request.strategy = c.strategy;
    std::string conditionAtBooking;
    // The condition is read when TradeBooked runs, proving the record already carries it then.
    desk.onBooked = [&] { conditionAtBooking = Trades().back().condition; };
    ASSERT_EQ(RequestTrade(request, book, entry, desk).result, RequestResult::kDone) << c.what;
    EXPECT_EQ(conditionAtBooking, c.wantCondition) << c.what;
    // 0.87349 is stored as 0.873, the three-decimal price that is typed.
    EXPECT_FLOAT_EQ(Held().buyPrice, 0.873f) << c.what;
    EXPECT_EQ(Held().strategy, c.strategy) << c.what;
    // Clearing between cases lets the second buy start from no position.
    book.PositionOf(warrant.code).Clear();
  }
}

TEST_F(TradingTest, RequestDirectEntersAndReportsWhetherItWasBooked) {
  // Below one lot: nothing is entered.
  EXPECT_EQ(RequestTrade({&warrant, OrderSide::kBuy, true, 0.5f, 99}, book, entry, desk).result, RequestResult::kNothing);
  EXPECT_TRUE(entry.asked.empty());

  // A failure gives "nothing done" and books nothing.
  entry.answer = {OrderResult::kFailed, "交易未能完成", false};
  RequestOutcome out = RequestTrade({&warrant, OrderSide::kBuy, true, 0.5222f, 1234}, book, entry, desk);
  EXPECT_EQ(out.result, RequestResult::kNothing);
  EXPECT_EQ(out.order.message, "交易未能完成");
  ASSERT_EQ(entry.asked.size(), 1u);
  // 0.5222 is typed as 0.522 and 1234 is cut to 1200. The direct path sets both automatic and
  // enter.
  EXPECT_EQ(OrderPriceText(entry.asked[0].price), "0.522");
  EXPECT_EQ(entry.asked[0].quantityText, "1200");
  EXPECT_TRUE(entry.asked[0].automatic);
  EXPECT_TRUE(entry.asked[0].enter);
  // A failed order leaves no position at all, not even an empty one.
  EXPECT_FALSE(book.FindPosition(warrant.code));
  EXPECT_EQ(desk.booked, 0);

  entry.answer = FakeEntry::Done();
  out = RequestTrade({&warrant, OrderSide::kBuy, true, 0.5f, 1000}, book, entry, desk);
  EXPECT_EQ(out.result, RequestResult::kDone);
  EXPECT_EQ(desk.booked, 1);
  EXPECT_EQ(Held().quantity, 1000);

  // A direct sell without a quantity sells the whole position; the price is never typed below
  // 0.001 or with a sign.
  out = RequestTrade({&warrant, OrderSide::kSell, true, -0.004f, 0}, book, entry, desk);
  EXPECT_EQ(out.result, RequestResult::kDone);
  EXPECT_EQ(entry.asked.back().quantityText, "1000");
  // -0.004 is typed as the floor, 0.001.
  EXPECT_EQ(OrderPriceText(entry.asked.back().price), "0.001");
  EXPECT_EQ(Held().state, PositionState::kNone);

  // Nothing held: a sell without a quantity does nothing.
  EXPECT_EQ(RequestTrade({&warrant, OrderSide::kSell, true, 0.5f, 0}, book, entry, desk).result,
            RequestResult::kNothing);
}

// The price the client types never carries a sign: a price at or below zero (a cleared box, a
// falling quote times a factor) is typed as the floor.
TEST(OrderPriceText, NeverASign) {
  const struct {
    float price;
    const char* text;
  } cases[] = {{0.873f, "0.873"}, {1.5f, "1.500"}, {0.0004f, "0.001"}, {0.0f, "0.001"}, {-0.0f, "0.001"},
               {-1.25f, "0.001"}};
  for (const auto& c : cases) {
    EXPECT_EQ(OrderPriceText(c.price), c.text) << c.price;
    // Every produced text must also pass IsPriceText.
    EXPECT_TRUE(IsPriceText(OrderPriceText(c.price))) << c.price;
  }
}

}  // namespace
}  // namespace kv
