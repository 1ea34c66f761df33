/*
 * Tests AutoTrader, which on each ProcessBatch reads the warnings fired for a warrant update,
 * decides whether to buy or sell, enters the order through the host's OrderEntry, books it in a
 * TradeBook and calls the TradeDesk at each booking. The fakes record what the engine asks for and
 * says, and let each test set the host's switches and the order entry's answer. The fixture's
 * injected clock drives the rebuy spacing and the failed-sell pause, separately from each quote's
 * tradeSec. The restart tests run ClientRun twice on one folder through TradeFiles, so the
 * remembered last buy, failed sells and best rate must come back from the files.
 */
#include "trade/AutoTrader.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "market/HqData.h"
#include "platform/Platform.h"
#include "support/TempDir.h"
#include "trade/TradeFiles.h"

namespace kv {
namespace {

// The engine reads Firings() during a batch; tests replace list before every ProcessBatch, so each
// update sees only the warnings given to it.
class FakeFirings : public WarningFirings {
 public:
  const std::vector<WarningFiring>& Firings() const override { return list; }
  std::vector<WarningFiring> list;
};

// Answers every order with a set outcome and keeps what it was asked.
class FakeEntry : public OrderEntry {
 public:
  // Every call is recorded before answering, so a test can count the tries, including those that
  // fail.
  OrderOutcome Enter(const OrderRequest& request) override {
    asked.push_back(request);
    return answer;
  }
  // The default answers kDone with no message; tests assign a failing outcome to see what a
  // refused order changes.
  OrderOutcome answer{OrderResult::kDone, "", true};
  std::vector<OrderRequest> asked;
};

struct Notice {
  std::string text;
  std::uint32_t colour;
};

// The switches are read by the engine on each batch; notices keep text and colour, and the tests
// expect 255 for a buy notice and 65280 for a sell notice.
class FakeHost : public AutoTradeHost {
 public:
  bool AutoTradingOn() const override { return autoTrading; }
  bool StrategySellOn() const override { return strategySell; }
  StrategySettings Strategy() const override { return strategy; }
  OrderEntry& Entry() override { return entry; }
  void AutoTradeNotice(const CHqSeries&, const std::string& text, std::uint32_t colour) override {
    notices.push_back({text, colour});
  }
  bool autoTrading = true;
  bool strategySell = false;
  StrategySettings strategy;
  FakeEntry entry;
  std::vector<Notice> notices;
};

// Keeps what the trade files would be written with at each booking: the conditions of the day.
class FakeDesk : public TradeDesk {
 public:
  // Holds a reference, so the book must outlive the desk; the fixture declares book before desk
  // for that reason.
  explicit FakeDesk(TradeBook& book) : book_(book) {}
  void OpenPanel(const CHqSeries&, OrderSide, float, int) override { ++panels; }
  // Each booking adds one entry: that day's conditions joined with ";". An empty string means the
  // call came while no trade of the day was booked yet.
  void TradeBooked() override {
    std::string conditions;
    for (const TradeRecord& r : book_.TradesOf("2009-03-05")) conditions += r.condition + ";";
    written.push_back(conditions);
  }
  std::vector<std::string> written;
  // Counts panel openings; the automatic path is expected to leave this at 0.
  int panels = 0;

 private:
  TradeBook& book_;
};

// A rebuySeconds of 0 means, per the tests below, buy only while the warrant has no position.
AutoTradeOrders BuyOrders(int quantity, int rebuySeconds = 0) {
  AutoTradeOrders o;
  o.buy = true;
  o.buyQuantity = quantity;
  o.rebuySeconds = rebuySeconds;
  return o;
}

// The percent applies to the filled shares only, not to pending ones.
AutoTradeOrders SellOrders(float percent) {
  AutoTradeOrders o;
  o.sell = true;
  o.sellPercent = percent;
  return o;
}

// Warrant 580001 on 2009-03-05; each update adds a quote. The clock starts at 1000 s.
class AutoTraderTest : public ::testing::Test {
 protected:
  // The clock reads the member now, so a test moves time just by adding to it.
  AutoTraderTest() {
    warrant.SetCode("sh580001");
    warrant.kind = kKindWarrant;
    warrant.name = "权证甲";
    warrant.day = "2009-03-05";
    warrant.updated = true;
    engine.SetClock([this] { return now; });
  }

  // One update of the warrant at a price and quote time, with what fired for it.
  void Update(float price, int tradeSec, std::vector<WarningFiring> fired = {}) {
    // Each call appends a record, so the newest quote is always the last one the engine sees.
    auto r = std::make_unique<CHqRecord>();
    r->price = price;
    r->tradeSec = static_cast<std::int16_t>(tradeSec);
    warrant.records.push_back(std::move(r));
    firings.list = std::move(fired);
    // User and Signal do not know the warrant, so it is set here on every firing.
    for (WarningFiring& f : firings.list) f.warrant = &warrant;
    engine.ProcessBatch(day, {&warrant});
  }
  // clockMs is stamped with the current now, so a firing carries the time it was made.
  WarningFiring User(const char* name, AutoTradeOrders orders) {
    WarningFiring f;
    f.name = name;
    f.orders = orders;
    f.clockMs = now;
    return f;
  }
  // Direction 1 is used for an entry signal and -1 for an exit signal in these tests.
  WarningFiring Signal(const char* name, int direction, AutoTradeOrders orders = {}) {
    WarningFiring f = User(name, orders);
    f.signalDirection = direction;
    return f;
  }
  Position& Pos() { return book.PositionOf(warrant.code); }
  const std::vector<TradeRecord>& Trades() { return book.TradesOf("2009-03-05"); }
  std::vector<OrderRequest>& Asked() { return host.entry.asked; }
  // The last argument false books the shares as filled, not pending.
  void Hold(std::int32_t shares, float price) { Pos().Buy(price, shares, 100, warrant.day, false); }

  CHqData day;
  CHqSeries warrant;
  FakeFirings firings;
  TradeBook book;
  FakeHost host;
  // Members are built in order: book and host come before desk and engine, which keep references
  // to them.
  FakeDesk desk{book};
  std::int64_t now = 1000000;
  AutoTrader engine{firings, book, desk, host};
};

// Buying in yuan divides by the price and cuts to lots of 100: 10000 / 0.873 = 11454.9, giving
// 11400.
TEST(AutoTradeQuantityTest, BuyAndSellQuantitiesComeInWholeLots) {
  AutoTradeOrders yuan = BuyOrders(10000);
  yuan.buyInYuan = true;
  EXPECT_EQ(AutoBuyQuantity(yuan, 0.873f), 11400);  // 11454.9 shares, cut to lots
  // A share quantity is also cut to lots: 1250 becomes 1200.
  EXPECT_EQ(AutoBuyQuantity(BuyOrders(1250), 0.873f), 1200);
  yuan.buyQuantity = 50;
  EXPECT_EQ(AutoBuyQuantity(yuan, 0.873f), 0);  // not a lot's worth
  // A zero price yields 0 shares rather than a division by zero.
  EXPECT_EQ(AutoBuyQuantity(yuan, 0.0f), 0);

  // 30 % of 1000 shares is 300, already a whole lot.
  EXPECT_EQ(AutoSellQuantity(SellOrders(30), 1000), 300);
  EXPECT_EQ(AutoSellQuantity(SellOrders(50), 100), 100);  // never below a lot
  EXPECT_EQ(AutoSellQuantity(SellOrders(100), 2300), 2300);
}

TEST_F(AutoTraderTest, ABuyOnAFiredWarningIsEnteredBookedAndNoted) {
  AutoTradeOrders orders = BuyOrders(10000);
  orders.buyInYuan = true;
  orders.buyThenStrategy = false;
  Update(0.873f, 2700, {User("放量", orders)});

  ASSERT_EQ(Asked().size(), 1u);
  EXPECT_EQ(Asked()[0].side, OrderSide::kBuy);
  EXPECT_TRUE(Asked()[0].automatic);
  EXPECT_EQ(OrderPriceText(Asked()[0].price), "0.890");  // two per cent above 0.873
  EXPECT_EQ(Asked()[0].quantityText, "11400");
  EXPECT_EQ(Pos().state, PositionState::kOrdered);
  EXPECT_EQ(Pos().pending, 11400);
  EXPECT_FALSE(Pos().strategy);  // AB_F1 0: the strategy leaves it alone
  // The buy time is taken from the engine's clock, the basis for the rebuy spacing.
  EXPECT_EQ(book.HoldingOf(warrant.code).lastAutoBuyMs, now);
  ASSERT_EQ(Trades().size(), 1u);
  EXPECT_EQ(Trades()[0].condition, "放量");
  ASSERT_EQ(host.notices.size(), 1u);
  EXPECT_EQ(host.notices[0].text, "自动买入11400股");
  EXPECT_EQ(host.notices[0].colour, 255u);
  // Written as tried before the order was typed, then as booked (with the warning's name as the
  // condition from the first), then with the buy's time kept for the spacing.
  EXPECT_EQ(desk.written, (std::vector<std::string>{"", "放量;", "放量;"}));
  // An automatic order must not open the manual order panel.
  EXPECT_EQ(desk.panels, 0);
}

TEST_F(AutoTraderTest, RebuySpacingAndPositionDecideWhetherAWarningBuys) {
  struct Case {
    const char* what;
    int rebuySeconds;
    PositionState before;
    std::optional<int> lastBuyAgoSeconds;
    bool buys;
  };
  // With a spacing, only the time since the last buy counts (25 s < 30 blocks, 31 s does not).
  // With spacing 0, any position, pending or held, blocks, and a recent buy does not once the
  // position is gone.
  const Case cases[] = {
      {"spacing 30: 25 s after the last buy", 30, PositionState::kHeld, 25, false},
      {"spacing 30: 31 s after the last buy", 30, PositionState::kHeld, 31, true},
      {"spacing 30: never bought", 30, PositionState::kNone, std::nullopt, true},
      {"spacing 0: pending position", 0, PositionState::kOrdered, std::nullopt, false},
      {"spacing 0: held position", 0, PositionState::kHeld, std::nullopt, false},
      {"spacing 0: sold out", 0, PositionState::kNone, 5, true},
  };
  // Each case gets its own book, host, desk and engine, so no memory leaks between cases; only the
  // warrant and firings are shared.
  for (const Case& c : cases) {
    TradeBook caseBook;
    FakeHost caseHost;
    FakeDesk caseDesk(caseBook);
    AutoTrader trader(firings, caseBook, caseDesk, caseHost);
    trader.SetClock([this] { return now; });
    TradeBook::Holding& h = caseBook.HoldingOf(warrant.code);
    // The pending flag decides whether the position starts ordered or held.
    if (c.before != PositionState::kNone) h.position.Buy(0.8f, 1000, 100, warrant.day, c.before == PositionState::kOrdered);
    // For 25 s ago this gives now - 25000 ms.
    if (c.lastBuyAgoSeconds) h.lastAutoBuyMs = now - *c.lastBuyAgoSeconds * 1000;
    auto r = std::make_unique<CHqRecord>();
    r->price = 0.9f;
    // tradeSec 3000 is past the open; a quote at tradeSec 0 trades nothing, as a later test shows.
    r->tradeSec = 3000;
    warrant.records.push_back(std::move(r));
    firings.list = {User("涨", BuyOrders(1000, c.rebuySeconds))};
    firings.list[0].warrant = &warrant;
    trader.ProcessBatch(day, {&warrant});
    EXPECT_EQ(caseHost.entry.asked.size(), c.buys ? 1u : 0u) << c.what;
  }
}

// The buy's gate covers the whole of a warning's orders, so a blocked buy also drops the sell in
// the same orders.
TEST_F(AutoTraderTest, AWarningThatMayNotBuyNeverSells) {
  Hold(1000, 0.8f);
  AutoTradeOrders both = BuyOrders(1000);
  both.sell = true;
  both.sellPercent = 100;
  Update(0.9f, 3000, {User("涨", both)});  // AB_MN 0 and a position: no buy, and no sell either
  EXPECT_TRUE(Asked().empty());
  EXPECT_EQ(Pos().quantity, 1000);
}

TEST_F(AutoTraderTest, ASellOnAFiredWarningSellsItsShareOfTheFilledShares) {
  Hold(1000, 0.8f);
  Pos().Buy(0.85f, 500, 200, warrant.day, true);  // 500 more ordered, not filled
  Update(0.9f, 3000, {User("跌", SellOrders(30))});
  ASSERT_EQ(Asked().size(), 1u);
  EXPECT_EQ(Asked()[0].side, OrderSide::kSell);
  EXPECT_EQ(Asked()[0].quantityText, "300");
  EXPECT_EQ(OrderPriceText(Asked()[0].price), "0.882");  // two per cent below 0.900
  // Held counts only filled shares: 1000 - 300 = 700; the 500 pending stay untouched.
  EXPECT_EQ(Pos().Held(), 700);
  EXPECT_EQ(Pos().pending, 500);
  EXPECT_EQ(Trades().back().condition, "跌");
  EXPECT_EQ(Trades().back().profit, 30);  // (0.900 - 0.800) x 300
  ASSERT_EQ(host.notices.size(), 1u);
  EXPECT_EQ(host.notices[0].text, "自动卖出300股");
  EXPECT_EQ(host.notices[0].colour, 65280u);

  // Nothing filled: a warning has nothing to sell.
  Pos().Clear();
  Pos().Buy(0.85f, 500, 200, warrant.day, true);
  // Only pending shares remain, so 30 % of zero filled shares gives nothing to sell.
  Update(0.95f, 3030, {User("跌", SellOrders(30))});
  // The count stays at the one order from before.
  EXPECT_EQ(Asked().size(), 1u);
}

// A quote at tradeSec 0 blocks warning orders, the strategy's stop loss and the fill of the
// pending buy, whose 0.9 limit is above the 0.8 quote.
TEST_F(AutoTraderTest, BeforeTheOpenWarningsTradeNothingAndNothingFills) {
  host.strategySell = true;
  host.strategy.stopLoss = true;
  Hold(1000, 1.0f);
  Pos().Buy(0.9f, 1000, -300, warrant.day, true);
  Update(0.8f, 0, {Signal("信号_出！", -1, SellOrders(100)), User("涨", BuyOrders(1000, 1))});
  EXPECT_TRUE(Asked().empty());
  EXPECT_EQ(Pos().pending, 1000);
  // Nothing was booked, so the desk was never called.
  EXPECT_TRUE(desk.written.empty());
}

// Automatic trading off stops both buys and sells from warnings, but the strategy still sells on
// its own switch.
TEST_F(AutoTraderTest, WithAutomaticTradingOffOnlyTheStrategySells) {
  host.autoTrading = false;
  host.strategySell = true;
  host.strategy.stopLoss = true;
  Hold(1000, 1.0f);
  Update(1.1f, 3000, {User("涨", BuyOrders(1000, 1))});
  EXPECT_TRUE(Asked().empty());
  Update(0.99f, 3030, {User("跌", SellOrders(50))});
  // The warning asked for 50 %, yet the single order sells all 1000 shares because the stop loss
  // acts on the -1 % price.
  ASSERT_EQ(Asked().size(), 1u);
  EXPECT_EQ(Asked()[0].quantityText, "1000");
  EXPECT_EQ(Trades().back().condition, "止损自动卖出");
}

// Prices are fed one per update, 30 s apart; only the last one may trigger a sell, and the earlier
// ones set the best rate.
TEST_F(AutoTraderTest, StrategySellsTheFilledSharesWithItsReason) {
  struct Case {
    const char* what;
    StrategySettings settings;
    std::vector<float> prices;  // bought at 1.000, the last one decides
    bool exitSignal;
    const char* condition;
  };
  StrategySettings stop, take, fall, exit;
  stop.stopLoss = true;
  take.takeProfit = true;
  fall.fallBack = true;
  exit.exitSignal = true;
  // From a 1.000 buy: 0.994 is -0.6 % and sells, while 0.995 is not below -0.5 %. 1.021 is +2.1 %.
  // After +2.0 %, 1.016 falls 0.4 points, past 0.3, but 1.018 falls only 0.2. A position never in
  // profit has no high to fall back from.
  const Case cases[] = {
      {"stop loss below -0.5 %", stop, {0.994f}, false, "止损自动卖出"},
      {"stop loss not at -0.5 % exactly", stop, {0.995f}, false, nullptr},
      {"take profit above 2 %", take, {1.021f}, false, "收益自动卖出"},
      {"fall back 0.3 % from +2 %", fall, {1.020f, 1.016f}, false, "回调自动卖出"},
      {"fall back keeps above the line", fall, {1.020f, 1.018f}, false, nullptr},
      {"never in profit, never a fall back", fall, {0.990f, 0.980f}, false, nullptr},
      {"exit signal", exit, {1.0f}, true, "出逃自动卖出"},
  };
  for (const Case& c : cases) {
    TradeBook caseBook;
    FakeHost caseHost;
    caseHost.strategySell = true;
    caseHost.autoTrading = false;
    caseHost.strategy = c.settings;
    FakeDesk caseDesk(caseBook);
    AutoTrader trader(firings, caseBook, caseDesk, caseHost);
    Position& p = caseBook.PositionOf(warrant.code);
    p.Buy(1.0f, 1000, 100, warrant.day, false);
    p.Buy(0.5f, 400, 100, warrant.day, true);  // pending at a limit no quote here reaches
    warrant.records.clear();
    int t = 3000;
    for (float price : c.prices) {
      auto r = std::make_unique<CHqRecord>();
      r->price = price;
      r->tradeSec = static_cast<std::int16_t>(t += 30);
      warrant.records.push_back(std::move(r));
      firings.list.clear();
      if (c.exitSignal) firings.list.push_back(Signal("信号_出！", -1));
      for (WarningFiring& f : firings.list) f.warrant = &warrant;
      trader.ProcessBatch(day, {&warrant});
    }
    if (!c.condition) {
      EXPECT_TRUE(caseHost.entry.asked.empty()) << c.what;
      continue;
    }
    ASSERT_EQ(caseHost.entry.asked.size(), 1u) << c.what;
    EXPECT_EQ(caseHost.entry.asked[0].quantityText, "1000") << c.what;  // the filled shares only
    // FindTrades gives a pointer that is null when the day has no trades.
    const std::vector<TradeRecord>* trades = caseBook.FindTrades("2009-03-05");
    ASSERT_TRUE(trades && !trades->empty()) << c.what;
    EXPECT_EQ(trades->back().condition, c.condition) << c.what;
    EXPECT_EQ(caseHost.notices.back().text, "自动卖出1000股") << c.what;
    // The sale leaves the 400 pending shares as they were.
    EXPECT_EQ(p.pending, 400) << c.what;
  }
}

TEST_F(AutoTraderTest, AFailedBuyChangesNothingSaysWhyAndIsNotRepeatedWithinTheSpacing) {
  // The message is appended to the failure notice after a colon.
  host.entry.answer = {OrderResult::kFailed, "交易未能完成", false};
  Update(0.9f, 3000, {User("涨", BuyOrders(1000, 60))});
  ASSERT_EQ(Asked().size(), 1u);
  EXPECT_FALSE(Pos().Open());
  EXPECT_TRUE(Trades().empty());
  EXPECT_EQ(desk.written, std::vector<std::string>{""});  // only that it was tried
  ASSERT_EQ(host.notices.size(), 1u);
  EXPECT_EQ(host.notices[0].text, "自动买入1000股失败:交易未能完成");
  // Failures use their own colour, distinct from buys and sells.
  EXPECT_EQ(host.notices[0].colour, kAutoFailColour);

  now += 30000;  // the warning fires again within its 60 s
  Update(0.9f, 3030, {User("涨", BuyOrders(1000, 60))});
  // A failed try still counts for the spacing, so the same warning does not retry within 60 s.
  EXPECT_EQ(Asked().size(), 1u);
  Update(0.9f, 3060, {User("量", BuyOrders(1000, 60))});  // another warning may try
  EXPECT_EQ(Asked().size(), 2u);
  // Now 61 s have passed since the first try, beyond the 60 s spacing.
  now += 31000;
  host.entry.answer = {OrderResult::kDone, "", true};
  Update(0.9f, 3090, {User("涨", BuyOrders(1000, 60))});
  EXPECT_EQ(Asked().size(), 3u);
  EXPECT_EQ(Pos().pending, 1000);

  // A warning that buys only without a position waits as long as it waits to fire again.
  Pos().Clear();
  // kNoWindow is handled as a failure like kFailed.
  host.entry.answer = {OrderResult::kNoWindow, "找不到交易软件", false};
  Update(0.9f, 3120, {User("空", BuyOrders(1000, 0))});
  // With spacing 0, a failed try waits kFireSpacingMs: 1 ms short gives no retry, and exactly that
  // span gives one.
  now += kFireSpacingMs - 1;
  Update(0.9f, 3150, {User("空", BuyOrders(1000, 0))});
  EXPECT_EQ(Asked().size(), 4u);
  now += 1;
  Update(0.9f, 3180, {User("空", BuyOrders(1000, 0))});
  EXPECT_EQ(Asked().size(), 5u);
}

TEST_F(AutoTraderTest, AFailedSellPausesAutomaticSellsOfTheWarrant) {
  host.strategySell = true;
  host.strategy.stopLoss = true;
  Hold(1000, 1.0f);
  host.entry.answer = {OrderResult::kFailed, "交易未能完成", false};
  // 0.98 is -2 % against a 1.0 buy, past the stop loss.
  Update(0.98f, 3000);
  ASSERT_EQ(Asked().size(), 1u);
  EXPECT_EQ(Pos().quantity, 1000);
  EXPECT_EQ(host.notices.back().text, "自动卖出1000股失败:交易未能完成");
  // The pause holds until exactly kFailedSellPauseMs has passed.
  now += kFailedSellPauseMs - 1;
  Update(0.97f, 3030);
  EXPECT_EQ(Asked().size(), 1u);
  now += 1;
  host.entry.answer = {OrderResult::kDone, "", true};
  Update(0.97f, 3060);
  EXPECT_EQ(Asked().size(), 2u);
  // All 1000 shares were sold, so the position is closed.
  EXPECT_FALSE(Pos().Open());
}

TEST_F(AutoTraderTest, ASignalsBuyFillsAtOnceAndTheUserWarningFindsAPosition) {
  // Both fire on one update: the signal buys first, the fill follows in the same update (the
  // order's limit is above the quote), and the user warning (AB_MN 0) then finds a position.
  Update(0.9f, 3000, {Signal("信号_进！", 1, BuyOrders(1000)), User("涨", BuyOrders(2000))});
  ASSERT_EQ(Asked().size(), 1u);
  EXPECT_EQ(Asked()[0].quantityText, "1000");
  EXPECT_EQ(Pos().state, PositionState::kHeld);
  EXPECT_FLOAT_EQ(Pos().buyPrice, 0.9f);
  // The try, the buy, the buy's time and then the fill were written.
  EXPECT_EQ(desk.written.size(), 4u);
}

// ---- A restart in the middle of the day ---------------------------------------------------------

// Writes the trade files at every booking, as the main window does.
class SavingDesk : public TradeDesk {
 public:
  // Saves at every booking, so whatever was booked before a kill is on disk; a failed save fails
  // the test with its error text.
  SavingDesk(TradeFiles& files, TradeBook& book) : files_(files), book_(book) {}
  void OpenPanel(const CHqSeries&, OrderSide, float, int) override {}
  void TradeBooked() override {
    std::string error;
    EXPECT_TRUE(files_.Save(book_, nullptr, &error)) << error;
  }

 private:
  TradeFiles& files_;
  TradeBook& book_;
};

// One run of the client: the warrant's day, the book read from the files, the engine. A kill is
// the end of a run without any further save; the next run reads the files again.
struct ClientRun {
  // The day table goes into the store before loading, since both loaders take the store along with
  // the book.
  explicit ClientRun(const std::string& folder) : files(folder) {
    auto table = std::make_unique<CHqData>();
    table->SetDate("2009-03-05");
    auto s = std::make_unique<CHqSeries>();
    s->SetCode("sh580001");
    s->kind = kKindWarrant;
    s->name = "权证甲";
    s->day = "2009-03-05";
    s->updated = true;
    warrant = table->AddSeries(std::move(s));
    store.days.push_back(std::move(table));
    store.dayOnShow = store.days.front().get();
    files.LoadPositions(store, book);
    files.LoadTrades(store, book);
    engine.SetClock([this] { return now; });
    host.strategy.fallBack = true;
    // A fall back of 5 points from the best rate triggers a strategy sell in these runs.
    host.strategy.fallBackPct = 5;
  }
  // Same as the fixture's Update, but on the warrant owned by this run's store.
  void Push(float price, int tradeSec, std::vector<WarningFiring> fired = {}) {
    auto r = std::make_unique<CHqRecord>();
    r->price = price;
    r->tradeSec = static_cast<std::int16_t>(tradeSec);
    warrant->records.push_back(std::move(r));
    firings.list = std::move(fired);
    for (WarningFiring& f : firings.list) f.warrant = warrant;
    engine.ProcessBatch(*store.dayOnShow, {warrant});
  }

  TradeFiles files;
  MarketStore store;
  CHqSeries* warrant = nullptr;
  TradeBook book;
  FakeFirings firings;
  FakeHost host;
  // files and book are declared earlier, so both exist when the desk binds to them.
  SavingDesk desk{files, book};
  std::int64_t now = 1236233700000;  // 2009-03-05 06:15 UTC, on the wall clock
  AutoTrader engine{firings, book, desk, host};
};

// Unlike the fixture's User, no clockMs is set.
WarningFiring Fired(const char* name, AutoTradeOrders orders) {
  WarningFiring f;
  f.name = name;
  f.orders = orders;
  return f;
}

TEST(AutoTraderRestartTest, ARestartDoesNotBuyAgainWhatWasJustTried) {
  struct Case {
    const char* what;
    AutoTradeOrders orders;
    OrderResult answer;
  };
  const Case cases[] = {
      {"bought, spacing 60 s", BuyOrders(1000, 60), OrderResult::kDone},
      {"the broker failed, spacing 60 s", BuyOrders(1000, 60), OrderResult::kFailed},
      {"the broker failed, buys only without a position", BuyOrders(1000, 0), OrderResult::kFailed},
  };
  // Each case uses a new folder; leaving the inner block ends the first run with nothing saved
  // beyond the desk's saves.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    std::int64_t killedAt = 0;
    {
      ClientRun first(dir.Path());
      // The third field is true only for kDone, as in FakeEntry's default.
      first.host.entry.answer = {c.answer, "", c.answer == OrderResult::kDone};
      first.Push(0.9f, 3000, {Fired("放量", c.orders)});
      ASSERT_EQ(first.host.entry.asked.size(), 1u);
      killedAt = first.now;
    }
    ClientRun second(dir.Path());
    // 5 s after the try, inside the 60 s spacing, the reloaded memory must block a second try.
    second.now = killedAt + 5000;
    second.Push(0.9f, 3000, {Fired("放量", c.orders)});
    EXPECT_TRUE(second.host.entry.asked.empty());
    // The spacing still ends where it did.
    second.now = killedAt + 61000;
    second.Push(0.9f, 3060, {Fired("放量", c.orders)});
    // With a spacing, the second run tries again once 61 s have passed. With spacing 0, a done buy
    // left a position in the files, so nothing is bought; a failed one left none, and one new try
    // is expected.
    EXPECT_EQ(second.host.entry.asked.size(), c.orders.rebuySeconds > 0 ? 1u : c.answer == OrderResult::kDone ? 0u : 1u);
  }
}

TEST(AutoTraderRestartTest, TheFallBackStopMeasuresFromTheHighSeenBeforeTheRestart) {
  test::TempDir dir;
  {
    ClientRun first(dir.Path());
    first.host.strategySell = true;
    // A filled position at 0.5; the quote at 0.6 makes (0.6 - 0.5) / 0.5 = 0.2.
    first.book.PositionOf("sh580001").Buy(0.5f, 1000, 100, "2009-03-05", false);
    first.Push(0.6f, 3000);  // a new best rate of 20 %
    EXPECT_FLOAT_EQ(first.book.PositionOf("sh580001").bestRate, 0.2f);
    EXPECT_TRUE(first.host.entry.asked.empty());
  }
  ClientRun second(dir.Path());
  second.host.strategySell = true;
  // The position and its best rate come back from the files written by the first run.
  ASSERT_NE(second.book.FindPosition("sh580001"), nullptr);
  // (0.56 - 0.5) / 0.5 = 0.12, 8 points under the 0.2 high, beyond fallBackPct 5.
  second.Push(0.56f, 3030);  // 12 %: 8 points below the high, beyond the 5 allowed
  ASSERT_EQ(second.host.entry.asked.size(), 1u);
  EXPECT_EQ(second.host.entry.asked[0].side, OrderSide::kSell);
  EXPECT_EQ(second.book.TradesOf("2009-03-05").back().condition, "回调自动卖出");
}

TEST(AutoTraderRestartTest, AFailedSellStaysPausedOverARestart) {
  test::TempDir dir;
  AutoTradeOrders sell = SellOrders(100);
  std::int64_t killedAt = 0;
  {
    ClientRun first(dir.Path());
    // strategySell is off here, so the only sell comes from the warning's 100 %.
    first.book.PositionOf("sh580001").Buy(0.5f, 1000, 100, "2009-03-05", false);
    first.host.entry.answer = {OrderResult::kFailed, "没有找到", false};
    first.Push(0.6f, 3000, {Fired("出", sell)});
    ASSERT_EQ(first.host.entry.asked.size(), 1u);
    killedAt = first.now;
  }
  ClientRun second(dir.Path());
  second.now = killedAt + 10000;
  second.Push(0.6f, 3010, {Fired("出", sell)});
  // 10 s after the failure, the pause read back from the files still blocks the sell.
  EXPECT_TRUE(second.host.entry.asked.empty());
  second.now = killedAt + kFailedSellPauseMs + 1;
  second.Push(0.6f, 3030, {Fired("出", sell)});
  // Past kFailedSellPauseMs the sell is tried again.
  EXPECT_EQ(second.host.entry.asked.size(), 1u);
}

// What is remembered must mean the same after a restart: the engine's own clock is the wall clock.
TEST(AutoTraderRestartTest, TheEngineRemembersOnTheWallClock) {
  test::TempDir dir;
  ClientRun run(dir.Path());
  // No SetClock here, so this engine uses its own clock; the stamp must fall between two
  // platform::EpochMs readings.
  AutoTrader own{run.firings, run.book, run.desk, run.host};
  const std::int64_t before = platform::EpochMs();
  run.firings.list = {Fired("放量", BuyOrders(1000, 60))};
  run.firings.list[0].warrant = run.warrant;
  auto r = std::make_unique<CHqRecord>();
  r->price = 0.9f;
  r->tradeSec = 3000;
  run.warrant->records.push_back(std::move(r));
  own.ProcessBatch(*run.store.dayOnShow, {run.warrant});
  ASSERT_EQ(run.host.entry.asked.size(), 1u);
  EXPECT_GE(run.book.HoldingOf("sh580001").lastAutoBuyMs, before);
  EXPECT_LE(run.book.HoldingOf("sh580001").lastAutoBuyMs, platform::EpochMs());
}

}  // namespace
}  // namespace kv
