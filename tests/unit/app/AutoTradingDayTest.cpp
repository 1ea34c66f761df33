// A trading day of the warnings' engine and the automatic trading run one after the other, as the
// live session runs them, with the broker's program faked: a warning fires and buys, the buy is
// seen filled, and an exit signal sells the position by the strategy.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "trade/AutoTrader.h"
#include "unit/warn/WarnFixture.h"
#include "warn/WarnEngine.h"

namespace kv {
namespace {

class FakeEntry : public OrderEntry {
 public:
  OrderOutcome Enter(const OrderRequest& request) override {
    asked.push_back((request.side == OrderSide::kBuy ? "buy " : "sell ") + request.priceText + " " +
                    request.quantityText);
    return {OrderResult::kDone, "", true};
  }
  std::vector<std::string> asked;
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
  OrderEntry& Entry() override { return entry; }
  void AutoTradeNotice(const CHqSeries& warrant, const std::string& text, std::uint32_t colour) override {
    lines_.AddFor(warrant, text, colour);
  }
  void OpenPanel(const CHqSeries&, OrderSide, float, int) override {}
  void TradeBooked() override { ++written; }

  FakeEntry entry;
  int written = 0;

 private:
  WarnLines& lines_;
};

class AutoTradingDayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto today = test::NewDay("2024-03-05");
    a_ = &test::AddWarrant(*today, "sh580001", "招行CWB1");
    a_->day = "2024-03-05";
    test::AddRecord(*a_, today->date, 1800, 1.0f);
    today_ = today.get();
    store_.days.push_back(std::move(today));
    store_.dayOnShow = today_;

    auto up = std::make_unique<WarnDef>();
    up->name = "涨5";
    up->changeMode = 1;
    up->changeThreshold = 0.05f;
    up->autoBuy = 1;
    up->buyQuantity = 1000;
    up->rebuySeconds = 0;
    up->buyThenStrategy = 1;  // the strategy sells what it bought
    list_.Add(std::move(up));
    list_.At(1).inUse = 1;  // the exit signal's warning

    warnings_.SetClock([this] { return now_; });
    trading_.SetClock([this] { return now_; });
  }

  // A pushed quote of the warrant 30 s after the last, then both engines in their order.
  void Push(float price, float change, std::int8_t newSignal = 0) {
    now_ += 30000;
    CHqRecord& r = test::AddRecord(*a_, today_->date, a_->LastRecord()->tradeSec + 30, price);
    r.changeRatio = change;
    if (newSignal != 0) a_->signals.push_back({newSignal, static_cast<int>(a_->records.size()) - 1, true});
    const std::vector<CHqSeries*> updated = {a_};
    warnings_.ProcessBatch(*today_, updated);
    trading_.ProcessBatch(*today_, updated);
  }

  std::vector<std::string> LineTexts() const {
    std::vector<std::string> texts;
    for (int i = lines_.Count() - 1; i >= 0; --i) texts.push_back(WarnLines::Parse(lines_.Line(i)).text);
    return texts;
  }
  const Position& Pos() { return book_.PositionOf(a_->code); }

  MarketStore store_;
  CHqData* today_ = nullptr;
  CHqSeries* a_ = nullptr;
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
  // The buy's try (before its order is typed), the buy, the fill and the sell, each written at once.
  EXPECT_EQ(window_.written, 4);
}

}  // namespace
}  // namespace kv
