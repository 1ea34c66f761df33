// The warning and the trading side of the main window, with the window and the broker's program
// faked: what the one-key keys, the chart, the board and the buy point's commands ask for, what
// is said through the notice queue, the order in which the engines see a push, and the warning
// lines kept per trading day.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/MainTrading.h"
#include "app/MainWarnings.h"
#include "support/TempDir.h"
#include "unit/warn/WarnFixture.h"

namespace kv {
namespace {

constexpr char kToday[] = "2024-03-05";

// The broker's program: answers every order with outcome; during runs inside the first order, as
// the message loop of its question would run the user's next key.
class FakeEntry : public OrderEntry {
 public:
  OrderOutcome Enter(const OrderRequest& request) override {
    asked.push_back((request.side == OrderSide::kBuy ? "buy " : "sell ") + OrderPriceText(request.price) + " " +
                    request.quantityText);
    if (during) {
      auto now = std::move(during);
      now();
    }
    return outcome;
  }
  std::vector<std::string> asked;
  OrderOutcome outcome{OrderResult::kDone, "", true};
  std::function<void()> during;
};

// The window: the trade panel's state, and a log of what it was asked to do.
class FakeView : public TradingView {
 public:
  bool PanelShown() const override { return shown; }
  OrderSide PanelSide() const override { return side; }
  std::string PanelCode() const override { return code; }
  bool PanelPosts() const override { return posts; }
  void OpenPanel(const CHqSeries& warrant, OrderSide s, float price, int quantity) override {
    log.push_back(std::string(s == OrderSide::kBuy ? "open buy " : "open sell ") + warrant.code + " " +
                  std::to_string(static_cast<int>(price * 1000 + 0.5f)) + " " + std::to_string(quantity));
  }
  void ConfirmPanel() override { log.push_back("confirm"); }
  void ClosePanel() override { log.push_back("close"); }
  bool StrategySellOn() const override { return false; }
  StrategySettings Strategy() const override { return {}; }
  bool CorrectPosition(Position& position, const std::string& code) override {
    log.push_back("correct " + code);
    if (correctTo > 0) position.quantity = correctTo;
    return correctTo > 0;
  }
  void PositionsChanged() override { log.push_back("redraw"); }

  bool shown = false;
  OrderSide side = OrderSide::kBuy;
  std::string code;
  bool posts = false;
  int correctTo = 0;
  std::vector<std::string> log;
};

class MainSidesTest : public ::testing::Test {
 protected:
  MainSidesTest() {
    auto today = test::NewDay(kToday);
    today_ = today.get();
    store_.days.push_back(std::move(today));
    store_.dayOnShow = today_;
    a_ = &AddWarrant("sh580001", "招行CWB1", 1.0f);
    b_ = &AddWarrant("sh580002", "钢钒GFC1", 0.5f);
  }

  CHqSeries& AddWarrant(const char* code, const char* name, float price) {
    CHqSeries& w = test::AddWarrant(*today_, code, name);
    w.day = kToday;
    test::AddRecord(w, today_->date, 1800, price);
    return w;
  }

  std::vector<std::string> Notices() {
    std::vector<std::string> texts;
    notices_.ShowWhenFree(false, [&](const Notice& n) { texts.push_back(n.text); });
    return texts;
  }

  test::TempDir dir_;
  MarketStore store_;
  CHqData* today_ = nullptr;
  CHqSeries* a_ = nullptr;
  CHqSeries* b_ = nullptr;
  int wakes_ = 0;
  NoticeQueue notices_{[this] { ++wakes_; }};
  MainWarnings warnings_{store_, dir_.Path()};
  FakeView view_;
  FakeEntry entry_;
  MainTrading trading_{store_, dir_.Path(), warnings_, notices_, view_, entry_};
};

// ---- One key, the chart and the board -----------------------------------------------------------

TEST_F(MainSidesTest, OneKeyOpensConfirmsOrTurnsThePanel) {
  struct Case {
    const char* what;
    bool shown;
    OrderSide panelSide;
    const char* panelCode;
    const char* current;
    OrderSide key;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {"hidden: the panel opens for the current warrant", false, OrderSide::kBuy, "", "sh580001", OrderSide::kBuy,
       {"open buy sh580001 0 0"}},
      {"shown on that side: confirmed", true, OrderSide::kSell, "sh580002", "sh580001", OrderSide::kSell,
       {"confirm"}},
      {"shown on the other side: turned, on the warrant it shows", true, OrderSide::kBuy, "sh580002", "sh580001",
       OrderSide::kSell, {"open sell sh580002 0 0"}},
      {"no such warrant on the day on show", false, OrderSide::kBuy, "", "sh589999", OrderSide::kBuy, {}},
  };
  for (const Case& c : cases) {
    view_.log.clear();
    view_.shown = c.shown;
    view_.side = c.panelSide;
    view_.code = c.panelCode;
    trading_.OneKey(c.key, c.current);
    EXPECT_EQ(view_.log, c.log) << c.what;
  }
  EXPECT_TRUE(entry_.asked.empty());
  EXPECT_TRUE(Notices().empty());
}

// The key pressed while an order waits at its question (the box's message loop runs it): refused
// with a notice that waits, nothing opened; the order itself goes on.
TEST_F(MainSidesTest, OneKeyDuringAnOrderIsRefusedWithANotice) {
  trading_.Book().PositionOf(a_->code).Buy(1.0f, 1000, 1800, kToday, false);
  entry_.during = [&] {
    EXPECT_TRUE(trading_.OrderUnderWay());
    trading_.OneKey(OrderSide::kBuy, b_->code);
  };
  trading_.RunBuyPointCommand(BuyPointCommand::kSellNow, a_->code);
  EXPECT_FALSE(trading_.OrderUnderWay());
  EXPECT_EQ(entry_.asked.size(), 1u);
  EXPECT_EQ(view_.log, std::vector<std::string>{"redraw"});  // the sell's booking only
  EXPECT_EQ(Notices(), std::vector<std::string>{kOrderInProgressText});
}

TEST_F(MainSidesTest, AClickOnTheChartOrTheBoardProposesASide) {
  struct Case {
    const char* what;
    bool shown;
    bool posts;
    std::function<void()> click;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {"above the newest price: a buy", false, false, [&] { trading_.ChartClick(1.2f, a_->code); },
       {"open buy sh580001 0 0"}},
      {"below it: a sell", false, false, [&] { trading_.ChartClick(0.8f, a_->code); }, {"open sell sh580001 0 0"}},
      {"below it while the panel posts: a buy", false, true, [&] { trading_.ChartClick(0.8f, a_->code); },
       {"open buy sh580001 0 0"}},
      {"a shown panel closes", true, false, [&] { trading_.ChartClick(1.2f, a_->code); }, {"close"}},
      {"an ask level: a buy at its price", false, false,
       [&] { trading_.BoardClick({BookSideOfRow::kAsk, 1.01f}, a_->code); }, {"open buy sh580001 1010 0"}},
      {"a bid level: a sell at its price", false, false,
       [&] { trading_.BoardClick({BookSideOfRow::kBid, 0.99f}, a_->code); }, {"open sell sh580001 990 0"}},
      {"an ask level while the panel posts: a sell", false, true,
       [&] { trading_.BoardClick({BookSideOfRow::kAsk, 1.01f}, a_->code); }, {"open sell sh580001 1010 0"}},
  };
  for (const Case& c : cases) {
    view_.log.clear();
    view_.shown = c.shown;
    view_.posts = c.posts;
    c.click();
    EXPECT_EQ(view_.log, c.log) << c.what;
  }
}

// ---- The buy point's commands -------------------------------------------------------------------

TEST_F(MainSidesTest, SellNowSellsTheWholePositionTwoPerCentBelowTheNewestPrice) {
  trading_.Book().PositionOf(a_->code).Buy(1.0f, 1000, 1800, kToday, false);
  test::AddRecord(*a_, today_->date, 1810, 1.2f);
  trading_.RunBuyPointCommand(BuyPointCommand::kSellNow, a_->code);
  EXPECT_EQ(entry_.asked, std::vector<std::string>{"sell 1.176 1000"});
  EXPECT_FALSE(trading_.Book().PositionOf(a_->code).Open());
  EXPECT_EQ(view_.log, std::vector<std::string>{"redraw"});
  EXPECT_FALSE(test::ReadBytes(dir_.File("db\\tradelist.dat")).empty()) << "the booking is written at once";
}

// A sell that was not entered says why, as a user's order does; a conflict has said it already.
TEST_F(MainSidesTest, ASellNowThatFailsSaysWhyOnce) {
  struct Case {
    OrderFailure failure;
    std::size_t notices;
  };
  for (const Case& c : {Case{OrderFailure::kNoSettings, 1u}, Case{OrderFailure::kConflict, 1u},
                        Case{OrderFailure::kFocusLost, 1u}}) {
    trading_.Book().PositionOf(a_->code).Buy(1.0f, 1000, 1800, kToday, false);
    entry_.outcome = OrderOutcome{OrderResult::kFailed, "why", false, c.failure};
    trading_.RunBuyPointCommand(BuyPointCommand::kSellNow, a_->code);
    EXPECT_EQ(Notices().size(), c.notices) << static_cast<int>(c.failure);
    EXPECT_TRUE(trading_.Book().PositionOf(a_->code).Open());
    trading_.Book().PositionOf(a_->code).Clear();
  }
}

TEST_F(MainSidesTest, CorrectAndClearChangeThePositionAndWriteIt) {
  trading_.Book().PositionOf(a_->code).Buy(1.0f, 1000, 1800, kToday, false);
  trading_.RunBuyPointCommand(BuyPointCommand::kCorrect, a_->code);  // cancelled
  EXPECT_EQ(view_.log, std::vector<std::string>{"correct sh580001"});
  view_.log.clear();
  view_.correctTo = 2000;
  trading_.RunBuyPointCommand(BuyPointCommand::kCorrect, a_->code);
  EXPECT_EQ(view_.log, (std::vector<std::string>{"correct sh580001", "redraw"}));
  EXPECT_EQ(trading_.BuyPointOf(*a_).quantity, 2000);
  EXPECT_NE(test::ReadBytes(dir_.File(TradeFiles::kPositionsFile)).find("580001"), std::string::npos);

  view_.log.clear();
  trading_.RunBuyPointCommand(BuyPointCommand::kClear, a_->code);
  EXPECT_EQ(view_.log, std::vector<std::string>{"redraw"});
  EXPECT_EQ(trading_.BuyPointOf(*a_).state, BuyPointState::kNone);
  // No correction of a warrant without a position.
  view_.log.clear();
  trading_.RunBuyPointCommand(BuyPointCommand::kCorrect, b_->code);
  EXPECT_TRUE(view_.log.empty());
}

TEST_F(MainSidesTest, TheChartMarksOnlyAPositionOfItsDay) {
  Position& p = trading_.Book().PositionOf(a_->code);
  p.Buy(1.0f, 1000, 1800, kToday, true);
  ASSERT_TRUE(trading_.ChartBuyPointOf(a_->code, kToday).has_value());
  EXPECT_EQ(trading_.ChartBuyPointOf(a_->code, kToday)->state, BuyPointState::kOrdered) << "ordered";
  EXPECT_EQ(trading_.BuyPointOf(*a_).state, BuyPointState::kOrdered);
  EXPECT_FALSE(trading_.ChartBuyPointOf(a_->code, "2024-03-04").has_value());
  p.ConfirmFill(0.99f, 1810, kToday);
  EXPECT_EQ(trading_.ChartBuyPointOf(a_->code, kToday)->state, BuyPointState::kFilled) << "held";
  EXPECT_EQ(trading_.BuyPointOf(*a_).state, BuyPointState::kFilled);
  EXPECT_FALSE(trading_.ChartBuyPointOf(b_->code, kToday).has_value());
}

// ---- The engines' order -------------------------------------------------------------------------

// The automatic trading acts on the warnings that fired on the same push: run in the stated order,
// a warning's buy is typed on the push that fired it. In the other order the trader would only see
// the firings of the push before, and buy a push late.
TEST_F(MainSidesTest, TheWarningsSeeAPushBeforeTheAutomaticTradingActsOnIt) {
  warnings_.Defs().Add(test::UpBuys1000());
  trading_.SetAutoTrading(true);
  const std::vector<UpdateEngine*> order = MainEngineOrder(warnings_, trading_);
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(order[0], &warnings_.Engine());
  EXPECT_EQ(order[1], &trading_.Trader());

  CHqRecord& r = test::AddRecord(*a_, today_->date, 1830, 1.06f);
  r.changeRatio = 0.06f;
  const std::vector<CHqSeries*> updated = {a_};
  for (UpdateEngine* engine : order) engine->ProcessBatch(*today_, updated);
  EXPECT_EQ(entry_.asked, std::vector<std::string>{"buy 1.081 1000"});
  EXPECT_EQ(trading_.BuyPointOf(*a_).state, BuyPointState::kOrdered);
  std::vector<std::string> lines;
  for (int i = warnings_.Lines().Count() - 1; i >= 0; --i)
    lines.push_back(WarnLines::Parse(warnings_.Lines().Line(i)).text);
  EXPECT_EQ(lines, (std::vector<std::string>{"涨5", "自动买入1000股"}));
  EXPECT_TRUE(warnings_.TakeNewLines());
  EXPECT_FALSE(warnings_.TakeNewLines()) << "the window follows the new lines once";
}

// ---- The warning lines of a day -----------------------------------------------------------------

TEST_F(MainSidesTest, WarningLinesComeBackOnlyForTheirDay) {
  EXPECT_TRUE(warnings_.Load().refusedText.empty()) << "no settings file: no warning, nothing to say";
  EXPECT_EQ(warnings_.Day(), kToday);
  warnings_.Lines().AddFor(*a_, "涨5", 255);
  ASSERT_TRUE(warnings_.SaveLines());

  MainWarnings again(store_, dir_.Path());
  const MainWarnings::Loaded loaded = again.Load();
  EXPECT_TRUE(loaded.linesRestored);
  EXPECT_EQ(again.Lines().Count(), 1);
  EXPECT_FALSE(again.TakeNewLines()) << "restored lines are not new";

  // The next day's start: the lines of the day before stay in their file, not in the window.
  auto next = test::NewDay("2024-03-06");
  store_.days.insert(store_.days.begin(), std::move(next));
  MainWarnings nextDay(store_, dir_.Path());
  EXPECT_FALSE(nextDay.Load().linesRestored);
  EXPECT_EQ(nextDay.Lines().Count(), 0);

  again.NewDay();
  EXPECT_EQ(again.Lines().Count(), 0);
  EXPECT_EQ(again.Day(), "2024-03-06");
}

}  // namespace
}  // namespace kv
