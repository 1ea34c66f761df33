// A trading day of the warnings' engine and the automatic trading run one after the other, as the
// live session runs them, with the broker's program faked: a warning fires and buys, the buy is
// seen filled, and an exit signal sells the position by the strategy.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "trade/AutoTrader.h"
#include "trade/OrderGate.h"
#include "trade/Trading.h"
#include "unit/warn/WarnFixture.h"
#include "warn/WarnEngine.h"

namespace kv {
namespace {

// The broker's program: takes every order. duringManual runs in the middle of a user's order, as
// the message loop of its Yes/No question would run a push.
class FakeEntry : public OrderEntry {
 public:
  OrderOutcome Enter(const OrderRequest& request) override {
    asked.push_back((request.side == OrderSide::kBuy ? "buy " : "sell ") + OrderPriceText(request.price) + " " +
                    request.quantityText);
    if (request.warrant) codes.push_back((request.side == OrderSide::kBuy ? "buy " : "sell ") + request.warrant->code);
    if (++depth > 1) ++nested;
    if (!request.automatic && duringManual) {
      auto during = std::move(duringManual);
      during();
    }
    --depth;
    return {OrderResult::kDone, "", true};
  }
  std::vector<std::string> asked;
  std::vector<std::string> codes;
  std::function<void()> duringManual;
  int depth = 0;
  int nested = 0;  // orders started inside another
};

// The main window's part: the switches, the panel's strategy and the warning window's lines.
class Window : public AutoTradeHost, public TradeDesk {
 public:
  explicit Window(WarnLines& lines) : lines_(lines) {}
  bool AutoTradingOn() const override { return true; }
  bool StrategySellOn() const override { return true; }
  StrategySettings Strategy() const override {
    StrategySettings s;
    s.exitSignal = true;
    return s;
  }
  OrderEntry& Entry() override { return gate; }
  void AutoTradeNotice(const CHqSeries& warrant, const std::string& text, std::uint32_t colour) override {
    lines_.AddFor(warrant, text, colour);
  }
  void OpenPanel(const CHqSeries&, OrderSide, float, int) override {}
  void TradeBooked() override {
    ++written;
    if (onBooked) {
      auto booked = std::move(onBooked);
      booked();
    }
  }

  FakeEntry entry;
  OrderGate gate{entry};
  int written = 0;
  std::function<void()> onBooked;  // once, as a push handled while the files are written

 private:
  WarnLines& lines_;
};

// A trading day of both engines with the warrants and warnings a test adds, the clock 30 s on at
// every push.
class TradingDayRig : public ::testing::Test {
 protected:
  CHqSeries& AddWarrant(const char* code, const char* name) {
    if (!today_) {
      auto today = test::NewDay("2024-03-05");
      today_ = today.get();
      store_.days.push_back(std::move(today));
      store_.dayOnShow = today_;
      warnings_.SetClock([this] { return now_; });
      trading_.SetClock([this] { return now_; });
    }
    CHqSeries& w = test::AddWarrant(*today_, code, name);
    w.day = "2024-03-05";
    test::AddRecord(w, today_->date, 1800, 1.0f);
    return w;
  }
  void AddWarning(std::unique_ptr<WarnDef> d) { list_.Add(std::move(d)); }
  // A pushed quote of the warrant 30 s after its last, then both engines in their order, as the
  // live session runs them.
  void Push(CHqSeries& w, float price, float change, std::int8_t newSignal = 0) {
    now_ += 30000;
    CHqRecord& r = test::AddRecord(w, today_->date, w.LastRecord()->tradeSec + 30, price);
    r.changeRatio = change;
    if (newSignal != 0) w.signals.push_back({newSignal, static_cast<int>(w.records.size()) - 1, true});
    const std::vector<CHqSeries*> updated = {&w};
    warnings_.ProcessBatch(*today_, updated);
    trading_.ProcessBatch(*today_, updated);
  }

  std::vector<std::string> LineTexts() const {
    std::vector<std::string> texts;
    for (int i = lines_.Count() - 1; i >= 0; --i) texts.push_back(WarnLines::Parse(lines_.Line(i)).text);
    return texts;
  }

  MarketStore store_;
  CHqData* today_ = nullptr;
  WarnDefList list_;
  WarnLines lines_;
  TrayFlash tray_;
  AlarmQueue alarms_;
  TradeBook book_;
  Window window_{lines_};
  std::int64_t now_ = 1000000;
  WarnEngine warnings_{list_, store_, lines_, tray_, alarms_};
  AutoTrader trading_{warnings_, book_, window_, window_};
};

class AutoTradingDayTest : public TradingDayRig {
 protected:
  void SetUp() override {
    a_ = &AddWarrant("sh580001", "招行CWB1");
    auto up = test::UpBuys1000();
    up->buyThenStrategy = 1;  // the strategy sells what it bought
    AddWarning(std::move(up));
    list_.At(1).inUse = 1;  // the exit signal's warning
  }

  void Push(float price, float change, std::int8_t newSignal = 0) { TradingDayRig::Push(*a_, price, change, newSignal); }
  const Position& Pos() { return book_.PositionOf(a_->code); }

  CHqSeries* a_ = nullptr;
};

TEST_F(AutoTradingDayTest, WarningBuysThePendingBuyFillsAndAnExitSignalSells) {
  Push(1.10f, 0.06f);  // 10:00:30, up 6 %: the warning fires and buys
  EXPECT_EQ(window_.entry.asked, std::vector<std::string>{"buy 1.122 1000"});
  EXPECT_EQ(Pos().state, PositionState::kOrdered);
  EXPECT_EQ(LineTexts(), (std::vector<std::string>{"涨5", "自动买入1000股"}));

  Push(1.11f, 0.07f);  // fires again, finds the position and buys nothing; the buy is filled
  EXPECT_EQ(window_.entry.asked.size(), 1u);
  EXPECT_EQ(Pos().state, PositionState::kHeld);
  EXPECT_FLOAT_EQ(Pos().buyPrice, 1.11f);
  EXPECT_EQ(Pos().quantity, 1000);

  Push(1.125f, 0.04f, 2);  // the exit signal: its system warning fires, the strategy sells
  EXPECT_EQ(window_.entry.asked, (std::vector<std::string>{"buy 1.122 1000", "sell 1.102 1000"}));
  EXPECT_FALSE(Pos().Open());
  const std::vector<TradeRecord>& trades = book_.TradesOf("2024-03-05");
  ASSERT_EQ(trades.size(), 2u);
  EXPECT_EQ(trades[0].condition, "涨5");
  EXPECT_EQ(trades[1].condition, "出逃自动卖出");
  EXPECT_EQ(trades[1].profit, 15);  // (1.125 - 1.110) x 1000
  EXPECT_EQ(LineTexts(), (std::vector<std::string>{"涨5", "自动买入1000股", "涨5", "信号_出！", "自动卖出1000股"}));
  // The buy's try (before its order is typed), the buy, the buy's time, the fill and the sell, each
  // written at once.
  EXPECT_EQ(window_.written, 5);
}

// Two warrants and two warnings: 涨5 buys what rises, 跌5 sells what falls. A's buy waits for its
// fill; B is held.
class NestedPushTest : public TradingDayRig {
 protected:
  void SetUp() override {
    a_ = &AddWarrant("sh580001", "招行CWB1");
    b_ = &AddWarrant("sh580002", "钢钒GFC1");
    AddWarning(test::UpBuys1000());
    auto down = std::make_unique<WarnDef>();
    down->name = "跌5";
    down->changeMode = 0;
    down->changeThreshold = -0.05f;
    down->autoSell = 1;
    down->sellPercent = 100;
    AddWarning(std::move(down));

    book_.PositionOf(a_->code).Buy(1.05f, 1000, 1800, "2024-03-05", true);
    book_.PositionOf(b_->code).Buy(1.0f, 1000, 1800, "2024-03-05", false);
  }

  std::vector<std::string> Conditions() {
    std::vector<std::string> out;
    for (const TradeRecord& r : book_.TradesOf("2024-03-05")) out.push_back(r.code + " " + r.condition);
    return out;
  }

  CHqSeries* a_ = nullptr;
  CHqSeries* b_ = nullptr;
};

// A's buy is seen filled and written; a push handled meanwhile fires 跌5 for B only. B is sold
// under it after A's update is done; A, whose own warning 涨5 buys nothing while it holds, is not
// touched.
TEST_F(NestedPushTest, APushDuringTheBookingTradesOnlyWhatFiredForEachWarrant) {
  window_.onBooked = [this] { Push(*b_, 0.9f, -0.10f); };
  Push(*a_, 1.04f, 0.06f);
  EXPECT_EQ(book_.PositionOf(a_->code).state, PositionState::kHeld);
  EXPECT_EQ(window_.entry.codes, std::vector<std::string>{"sell sh580002"});
  EXPECT_EQ(Conditions(), std::vector<std::string>{"580002 跌5"});
  EXPECT_EQ(window_.entry.nested, 0);
  EXPECT_EQ(LineTexts(), (std::vector<std::string>{"涨5", "跌5", "自动卖出1000股"}));
}

// While the user's sell of B waits for its confirmation, a push fires 涨5 for A: its automatic buy
// does not start inside the user's order; it is dropped and the warning window says why.
TEST_F(NestedPushTest, APushDuringAUsersOrderStartsNoOtherOrder) {
  book_.PositionOf(a_->code).Clear();
  window_.entry.duringManual = [this] { Push(*a_, 1.06f, 0.06f); };
  TradeRequest sell;
  sell.warrant = b_;
  sell.side = OrderSide::kSell;
  sell.direct = true;
  sell.automatic = false;
  sell.price = 1.0f;
  const RequestOutcome out = RequestTrade(sell, book_, window_.Entry(), window_);
  EXPECT_EQ(out.result, RequestResult::kDone);
  EXPECT_EQ(window_.entry.codes, std::vector<std::string>{"sell sh580002"});
  EXPECT_EQ(window_.entry.nested, 0);
  EXPECT_FALSE(book_.PositionOf(a_->code).Open());
  EXPECT_FALSE(book_.PositionOf(b_->code).Open());
  EXPECT_EQ(Conditions(), std::vector<std::string>{"580002 " + std::string(kOneKeySellCondition)});
  EXPECT_EQ(LineTexts(), (std::vector<std::string>{"涨5", AutoFailText(OrderSide::kBuy, 1000, kOrderInProgressText)}));
  // The gate is open again: the next firing buys.
  Push(*a_, 1.07f, 0.07f);
  EXPECT_EQ(window_.entry.codes, (std::vector<std::string>{"sell sh580002", "buy sh580001"}));
}

}  // namespace
}  // namespace kv
