/*
 * Unit tests for the trade panel rules. They check the price lists, the proposed price and
 * quantity, how a typed or handed-over price becomes an order, stepping and display text, and the
 * strategy sell checks. Every case runs against the fixed book from Book() or against bare
 * Position and StrategySettings values. Some calls write back into what they are given:
 * StrategyCheck updates the position's bestRate and CommitPercent updates its target, and the
 * tests check those values after the call.
 */
#include "trade/TradePanelRules.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

constexpr OrderSide kBuy = OrderSide::kBuy;
constexpr OrderSide kSell = OrderSide::kSell;

// Asks 0.871, 0.872, ... rising; bids 0.870, 0.869, ... falling; the last three levels of each
// side are empty.
PanelBook Book() {
  PanelBook b;
  for (int i = 0; i < 7; ++i) {
    // Level i is list entry i+1, so the "third ask" at list index 3 reads ask[2] = 0.873, and
    // entries 8 to 10 hit the empty levels.
    b.ask[static_cast<std::size_t>(i)] = 0.871f + 0.001f * static_cast<float>(i);
    b.bid[static_cast<std::size_t>(i)] = 0.870f - 0.001f * static_cast<float>(i);
  }
  return b;
}

TEST(TradePanelRulesTest, DefaultPriceListsShowTheOtherSideUnlessOwnSideIsTicked) {
  // The list has 11 entries: entry 0 is the steady choice and entries 1 to 10 name book levels.
  // With the own-side flag set, the levels switch to the order's own side, which is why a ticked
  // buy shows bids.
  const std::vector<std::string> buy = DefaultPriceItems(kBuy, false);
  ASSERT_EQ(buy.size(), 11u);
  EXPECT_EQ(buy[0], "稳买");
  EXPECT_EQ(buy[1], "卖一");
  EXPECT_EQ(buy[10], "卖十");
  EXPECT_EQ(DefaultPriceItems(kSell, false)[0], "稳卖");
  EXPECT_EQ(DefaultPriceItems(kSell, false)[3], "买三");
  EXPECT_EQ(DefaultPriceItems(kBuy, true)[3], "买三");
  EXPECT_EQ(DefaultPriceItems(kSell, true)[10], "卖十");
}

TEST(TradePanelRulesTest, ProposedPriceFromTheChosenLevel) {
  const PanelBook book = Book();
  struct Case {
    const char* what;
    OrderSide side;
    bool own;
    int k;
    float d;
    const char* text;
  };
  // Steady buy is newest × 1.02 (0.500 → 0.510) and steady sell is × 0.98 (0.500 → 0.490). An
  // empty level falls back to newest ± 0.010 (0.870 → 0.880 or 0.860). Index 11 is past the list
  // and keeps the newest price. Results are held at or above 0.001, even when the newest price is
  // 0.
  const Case cases[] = {
      {"steady buy", kBuy, false, 0, 0.500f, "0.510"},
      {"steady sell", kSell, false, 0, 0.500f, "0.490"},
      {"third ask", kBuy, false, 3, 0.870f, "0.873"},
      {"third bid", kSell, false, 3, 0.870f, "0.868"},
      {"own side: buy at the third bid", kBuy, true, 3, 0.870f, "0.868"},
      {"own side: sell at the third ask", kSell, true, 3, 0.870f, "0.873"},
      {"empty ask level", kBuy, false, 9, 0.870f, "0.880"},
      {"empty bid level", kSell, false, 10, 0.870f, "0.860"},
      {"index out of range", kBuy, false, 11, 0.870f, "0.870"},
      {"near the floor, empty bid", kSell, false, 9, 0.005f, "0.001"},
      {"no price at all", kSell, false, 0, 0.0f, "0.001"},
  };
  for (const Case& c : cases) EXPECT_EQ(PriceText(ProposedPrice(c.side, c.own, c.k, c.d, book)), c.text) << c.what;
  // The proposal is the three-decimal price that is shown and typed, and the quantity is computed
  // from it: 0.870 x 1.02 = 0.8874 is proposed as 0.887.
  EXPECT_EQ(ProposedPrice(kBuy, false, 0, 0.870f, book), 0.887f);
  // 0.870 × 0.98 = 0.8526, proposed as 0.853.
  EXPECT_EQ(ProposedPrice(kSell, false, 0, 0.870f, book), 0.853f);
}

TEST(TradePanelRulesTest, AnOrderGoesInAtTheBoxPriceOrBeyondTheNewestNeverAtACleared) {
  struct Case {
    const char* what;
    OrderSide side;
    const char* box;
    float d;
    const char* text;  // what is typed; "" for no order
  };
  // The box text is trimmed and cut to three decimals (0.8734 → 0.873). Text that is not a
  // positive number of at least 0.001 within range falls back to newest ± 0.010. Below 0.001 the
  // floor applies, and with no newest price there is no order at all.
  const Case cases[] = {
      {"the box's price", kBuy, "0.873", 0.870f, "0.873"},
      {"blanks around it", kSell, " 0.868\t", 0.870f, "0.868"},
      {"more decimals than typed", kBuy, "0.8734", 0.870f, "0.873"},
      {"the smallest price", kSell, "0.001", 0.870f, "0.001"},
      {"cleared, buying", kBuy, "", 0.870f, "0.880"},
      {"cleared, selling", kSell, "", 0.870f, "0.860"},
      {"blanks only", kSell, "   ", 0.500f, "0.490"},
      {"zero", kBuy, "0", 0.500f, "0.510"},
      {"zero with decimals", kSell, "0.000", 0.500f, "0.490"},
      {"below the smallest step", kSell, "0.0004", 0.500f, "0.490"},
      {"negative", kBuy, "-0.5", 0.870f, "0.880"},
      {"a sign is no price", kSell, "-", 0.870f, "0.860"},
      {"letters", kSell, "abc", 0.870f, "0.860"},
      {"a number with a tail", kBuy, "0.87x", 0.870f, "0.880"},
      {"a point only", kBuy, ".", 0.870f, "0.880"},
      {"beyond any price", kBuy, "1e9", 0.870f, "0.880"},
      {"cleared near the floor: the floor", kSell, "", 0.005f, "0.001"},
      {"cleared without a newest price: none", kBuy, "", 0.0f, ""},
      {"a price needs no newest price", kBuy, "0.873", 0.0f, "0.873"},
  };
  for (const Case& c : cases) {
    const float price = OrderPriceOf(c.side, c.box, c.d);
    // A result of zero or less means no order, so it is compared as the empty text.
    EXPECT_EQ(price > 0 ? PriceText(price) : std::string(), c.text) << c.what;
  }
}

TEST(TradePanelRulesTest, AHandedOverPriceSelectsTheLevelTheListShows) {
  const PanelBook book = Book();
  struct Case {
    const char* what;
    OrderSide side;
    bool own;
    float p;
    int index;
  };
  // A price between levels selects the first ask at or above it (0.8725 → entry 3, 0.873) or the
  // first bid at or below it. A price that matches no level, or a price of 0, selects entry 0.
  const Case cases[] = {
      {"click on the third ask", kBuy, false, 0.873f, 3},
      {"between two asks: the next above", kBuy, false, 0.8725f, 3},
      {"above every ask", kBuy, false, 0.950f, 0},
      {"click on the second bid", kSell, false, 0.869f, 2},
      {"below every bid", kSell, false, 0.700f, 0},
      {"no price handed over", kBuy, false, 0.0f, 0},
      // With own side ticked the buy list shows bids: a click on the third bid is the third entry.
      {"own side: buy at the third bid", kBuy, true, 0.868f, 3},
      {"own side: sell at the second ask", kSell, true, 0.872f, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchDefaultPrice(c.side, c.own, c.p, book), c.index) << c.what;

  // Empty levels never match, even a sell far below the book.
  PanelBook thin;
  // Only bid[0] is set, so the sell at 0.3 would otherwise match the zeroed level 2. Entry 0 shows
  // that empty levels are skipped.
  thin.bid[0] = 0.5f;
  EXPECT_EQ(MatchDefaultPrice(kSell, false, 0.3f, thin), 0);
}

TEST(TradePanelRulesTest, ProposedQuantityFromCapitalShareOrHandedOver) {
  struct Case {
    const char* what;
    OrderSide side;
    int handed;
    double capital;
    const char* share;
    float price;
    int quantity;
  };
  // Worked quantities, all in lots of 100: 50% of 10000 / 0.873 = 5727 → 5700. 100% gives 11454 →
  // 11400. Locked treats 2550 as shares → 2500. A handed-over quantity wins. Results stay between
  // 100 and 999900, so 1e9 / 0.01 caps and 50 × 10% / 0.873 rises to 100. A share above 100% also
  // yields 100.
  const Case cases[] = {
      {"half of 10000 at 0.873", kBuy, 0, 10000, "50%", 0.873f, 5700},
      {"locked: the capital edit is a share count", kBuy, 0, 2550, "锁仓", 0.873f, 2500},
      {"all of 10000 at 0.873", kBuy, 0, 10000, "100%", 0.873f, 11400},
      {"handed over wins", kBuy, 1200, 10000, "50%", 0.873f, 1200},
      {"sell without a quantity", kSell, 0, 10000, "50%", 0.873f, 100},
      {"sell with the position's", kSell, 3000, 10000, "50%", 0.873f, 3000},
      {"too little capital", kBuy, 0, 50, "10%", 0.873f, 100},
      {"no price", kBuy, 0, 10000, "50%", 0.0f, 100},
      {"too much", kBuy, 0, 1e9, "100%", 0.01f, 999900},
      {"share beyond 100", kBuy, 0, 10000, "150%", 0.5f, 100},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ProposedQuantity(c.side, c.handed, c.capital, ShareOfText(c.share), c.price), c.quantity) << c.what;
  // The label for the capital edit depends only on the parsed share, with the locked choice giving
  // a different label.
  EXPECT_STREQ(CapitalLabel(ShareOfText("50%")), "资金");

  // A panel moving to another warrant: a sell hands over that warrant's position in whole lots.
  Position held;
  held.state = PositionState::kHeld;
  held.quantity = 2550;
  // A sell takes the held quantity rounded down to whole lots (2550 → 2500), and a buy takes
  // nothing.
  EXPECT_EQ(MovedQuantity(kSell, &held), 2500);
  EXPECT_EQ(MovedQuantity(kBuy, &held), 0);
  held.pending = 1000;  // what is filled is sold
  // 2550 − 1000 pending = 1550, rounded down to 1500.
  EXPECT_EQ(MovedQuantity(kSell, &held), 1500);
  // A null position or one not held hands over 0.
  EXPECT_EQ(MovedQuantity(kSell, nullptr), 0);
  const Position none;
  EXPECT_EQ(MovedQuantity(kSell, &none), 0);
  EXPECT_STREQ(CapitalLabel(ShareOfText("锁仓")), "股数");
}

TEST(TradePanelRulesTest, StepsAndTexts) {
  // Quantity steps move by 100 and are clamped to 100 and 999900.
  EXPECT_EQ(StepQuantity(5700, +1), 5800);
  EXPECT_EQ(StepQuantity(100, -1), 100);
  EXPECT_EQ(StepQuantity(999900, +1), 999900);
  EXPECT_EQ(PriceText(StepPrice(0.873f, +1)), "0.874");
  EXPECT_EQ(PriceText(StepPrice(0.001f, -1)), "0.001");
  float p = 0.5f;
  // 250 steps of 0.001 from 0.500 must land exactly on 0.750, so repeated stepping may not build
  // up float error.
  for (int i = 0; i < 250; ++i) p = StepPrice(p, +1);
  EXPECT_EQ(PriceText(p), "0.750");
  // 0.873 × 5700 = 4976.1, shown as a whole amount.
  EXPECT_EQ(AmountText(0.873f, 5700), "4976元");
}

TEST(TradePanelRulesTest, StrategyRulesFireAtTheirEdges) {
  struct Case {
    const char* what;
    StrategySettings s;
    float best;
    float rate;
    bool signal;
    int reason;
  };
  StrategySettings stop;
  stop.stopLoss = true;  // 0.5 %
  StrategySettings tinyStop = stop;
  // A stop below the smallest allowed percentage is raised to 0.1%, so −0.09% keeps the position
  // and −0.11% sells it.
  tinyStop.stopLossPct = 0.05;  // acts as 0.1 %
  StrategySettings take;
  take.takeProfit = true;  // 2 %
  StrategySettings fall;
  fall.fallBack = true;  // 0.3 %
  StrategySettings exit;
  exit.exitSignal = true;
  StrategySettings none;
  // The cases sit on both sides of each edge. The 0.5% stop keeps at 0.995 and sells at 0.994. The
  // 0.3% fall back keeps a drop of 0.29 points from +2% and sells at 0.31. A rate of exactly 0 or
  // a loss never counts as a fall back.
  const Case cases[] = {
      {"stop: bought 1.000, at 0.995", stop, 0, 0.995f / 1.0f - 1, false, kStrategyKeep},
      {"stop: at 0.994", stop, 0, 0.994f / 1.0f - 1, false, kStrategyStopLoss},
      {"stop 0.05 %: -0.09 % keeps", tinyStop, 0, -0.0009f, false, kStrategyKeep},
      {"stop 0.05 %: -0.11 % sells", tinyStop, 0, -0.0011f, false, kStrategyStopLoss},
      {"take: +2 % keeps", take, 0, 0.0199f, false, kStrategyKeep},
      {"take: +2.01 % sells", take, 0, 0.0201f, false, kStrategyTakeProfit},
      {"fall back: best +2 %, at +1.71 %", fall, 0.02f, 0.0171f, false, kStrategyKeep},
      {"fall back: best +2 %, at +1.69 %", fall, 0.02f, 0.0169f, false, kStrategyFallBack},
      {"fall back: best +2 %, at +0.002 %", fall, 0.02f, 0.00002f, false, kStrategyFallBack},
      {"fall back: best +2 %, at 0", fall, 0.02f, 0.0f, false, kStrategyKeep},
      {"fall back: never in profit", fall, 0.0f, -0.05f, false, kStrategyKeep},
      {"exit signal", exit, 0, 0.01f, true, kStrategyExitSignal},
      {"exit rule without a signal", exit, 0, 0.01f, false, kStrategyKeep},
      {"nothing ticked", none, 0.05f, -0.5f, true, kStrategyKeep},
  };
  for (const Case& c : cases) {
    // bestRate is seeded per case, because fall back compares against the best rate seen so far.
    Position p;
    p.state = PositionState::kHeld;
    p.bestRate = c.best;
    EXPECT_EQ(StrategyCheck(p, c.rate, c.signal, c.s), c.reason) << c.what;
  }
}

TEST(TradePanelRulesTest, StrategyKeepsTheBestRateAndSparesPositionsWithoutTheFlag) {
  StrategySettings all;
  all.stopLoss = all.takeProfit = all.fallBack = all.exitSignal = true;
  Position p;
  p.state = PositionState::kHeld;
  // Rising to +1.5 %, then falling back: the best rate follows the rise only.
  EXPECT_EQ(StrategyCheck(p, 0.010f, false, all), kStrategyKeep);
  EXPECT_EQ(StrategyCheck(p, 0.015f, false, all), kStrategyKeep);
  EXPECT_EQ(StrategyCheck(p, 0.013f, false, all), kStrategyKeep);
  EXPECT_FLOAT_EQ(p.bestRate, 0.015f);
  EXPECT_EQ(StrategyCheck(p, 0.011f, false, all), kStrategyFallBack);

  Position spared;
  spared.state = PositionState::kHeld;
  spared.strategy = false;
  // With strategy false, neither a −50% loss nor an exit signal sells, and bestRate is left at 0.
  for (float r : {-0.5f, 0.5f}) EXPECT_EQ(StrategyCheck(spared, r, true, all), kStrategyKeep);
  EXPECT_EQ(spared.bestRate, 0.0f);
}

TEST(TradePanelRulesTest, HalfTypedPercentKeepsTheLastValue) {
  double value = 0.5;
  // Empty, half-typed or non-numeric text returns false and leaves the previous value untouched.
  EXPECT_FALSE(CommitPercent("", value));
  EXPECT_FALSE(CommitPercent("0.", value));
  EXPECT_FALSE(CommitPercent("abc", value));
  EXPECT_EQ(value, 0.5);
  EXPECT_TRUE(CommitPercent("0.7", value));
  EXPECT_EQ(value, 0.7);
  EXPECT_TRUE(CommitPercent("-1.0", value));  // the sign never counts
  EXPECT_EQ(value, 1.0);
}

TEST(TradePanelRulesTest, StrategyConditions) {
  // Each sell reason maps to its own condition text.
  EXPECT_STREQ(StrategyCondition(kStrategyStopLoss), "止损自动卖出");
  EXPECT_STREQ(StrategyCondition(kStrategyTakeProfit), "收益自动卖出");
  EXPECT_STREQ(StrategyCondition(kStrategyFallBack), "回调自动卖出");
  EXPECT_STREQ(StrategyCondition(kStrategyExitSignal), "出逃自动卖出");
}

}  // namespace
}  // namespace kv
