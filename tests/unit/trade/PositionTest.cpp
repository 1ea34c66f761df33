#include "trade/Position.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kv {
namespace {

constexpr PositionState kNone = PositionState::kNone;
constexpr PositionState kOrdered = PositionState::kOrdered;
constexpr PositionState kHeld = PositionState::kHeld;

// A position of one kind: an ordered one has all its shares pending at its price.
Position Make(PositionState state, std::int32_t quantity, float price = 0.5f, std::int16_t time = 100) {
  Position p;
  p.state = state;
  p.quantity = quantity;
  if (state == PositionState::kOrdered) {
    p.pending = quantity;
    p.pendingPrice = price;
  }
  p.buyPrice = price;
  p.buyTime = time;
  p.buyDate = "2009-03-05";
  p.bestRate = 0.05f;
  p.strategy = false;
  return p;
}

// Filled 500 at 0.500 with 300 more ordered at 0.520.
Position HeldAndPending() {
  Position p = Make(kHeld, 800, 0.5f);
  p.pending = 300;
  p.pendingPrice = 0.52f;
  return p;
}

TEST(PositionTest, BuysKeepFilledAndPendingSharesApart) {
  struct Case {
    const char* what;
    Position before;
    bool entered;
    PositionState state;
    std::int32_t quantity, pending;
    float buyPrice, pendingPrice;
    std::int16_t buyTime;  // a buy onto filled shares keeps the time of the first
  };
  const Case cases[] = {
      {"first buy entered waits for a fill", Position{}, true, kOrdered, 1000, 1000, 0.873f, 0.873f, 2700},
      {"first buy booked is filled", Position{}, false, kHeld, 1000, 0, 0.873f, 0.0f, 2700},
      // Nothing is filled yet: both orders wait, for the lower of their limits.
      {"further buy of a pending position", Make(kOrdered, 500), true, kOrdered, 1500, 1500, 0.5f, 0.5f, 2700},
      // The new shares wait; the filled 500 keep their price, and a sell of the position sells them.
      {"further buy of a held position", Make(kHeld, 500), true, kHeld, 1500, 1000, 0.5f, 0.873f, 100},
      {"booked buy onto a pending position", Make(kOrdered, 500), false, kHeld, 1500, 500, 0.873f, 0.5f, 2700},
      // 500 at 0.500 and 1000 at 0.873: 1123 yuan for 1500 shares.
      {"booked buy onto a held position averages", Make(kHeld, 500), false, kHeld, 1500, 0, 0.748667f, 0.0f, 100},
  };
  for (const Case& c : cases) {
    Position p = c.before;
    p.Buy(0.873f, 1000, 2700, "2009-03-06", c.entered);
    EXPECT_EQ(p.state, c.state) << c.what;
    EXPECT_EQ(p.quantity, c.quantity) << c.what;
    EXPECT_EQ(p.pending, c.pending) << c.what;
    EXPECT_NEAR(p.buyPrice, c.buyPrice, 1e-6) << c.what;
    EXPECT_FLOAT_EQ(p.pendingPrice, c.pendingPrice) << c.what;
    EXPECT_EQ(p.buyTime, c.buyTime) << c.what;
    // The strategy applies again; the best rate starts over.
    EXPECT_TRUE(p.strategy) << c.what;
    EXPECT_EQ(p.bestRate, 0.0f) << c.what;
  }
}

TEST(PositionTest, SellsReduceOrClear) {
  struct Case {
    const char* what;
    Position before;
    std::int32_t sold;
    PositionState state;
    std::int32_t quantity;
  };
  const Case cases[] = {
      {"partial sell of a pending position stays pending", Make(kOrdered, 1000), 500, kOrdered, 500},
      {"the filled shares go first", HeldAndPending(), 300, kHeld, 500},
      {"partial sell of a held position", Make(kHeld, 1000), 300, kHeld, 700},
      {"sell of the whole quantity clears", Make(kHeld, 1000), 1000, kNone, 0},
      {"sell of more than held clears", Make(kHeld, 1000), 5000, kNone, 0},
      {"sell without a position leaves none", Position{}, 1000, kNone, 0},
  };
  for (const Case& c : cases) {
    Position p = c.before;
    p.Sell(c.sold);
    EXPECT_EQ(p.state, c.state) << c.what;
    EXPECT_EQ(p.quantity, c.quantity) << c.what;
    if (c.state == kNone) {
      EXPECT_TRUE(p.strategy) << c.what;
      EXPECT_EQ(p.buyPrice, 0.0f) << c.what;
      EXPECT_EQ(p.buyTime, 0) << c.what;
      EXPECT_TRUE(p.buyDate.empty()) << c.what;
    } else {
      // A partial sell keeps price, time and flags.
      EXPECT_FLOAT_EQ(p.buyPrice, c.before.buyPrice) << c.what;
      EXPECT_EQ(p.strategy, c.before.strategy) << c.what;
      EXPECT_EQ(p.bestRate, c.before.bestRate) << c.what;
    }
  }
}

TEST(PositionTest, SellingAllFilledSharesLeavesThePendingOnesOrdered) {
  Position p = HeldAndPending();
  EXPECT_EQ(p.SellableQuantity(), 500);
  p.Sell(500);
  EXPECT_EQ(p.state, kOrdered);
  EXPECT_EQ(p.quantity, 300);
  EXPECT_EQ(p.pending, 300);
  EXPECT_FLOAT_EQ(p.buyPrice, 0.52f);
  EXPECT_EQ(p.SellableQuantity(), 300);

  Position q = HeldAndPending();
  q.Sell(600);  // beyond the filled shares: the rest comes off the pending ones
  EXPECT_EQ(q.quantity, 200);
  EXPECT_EQ(q.pending, 200);
}

TEST(PositionTest, PendingSharesFillIntoTheAverage) {
  Position p = HeldAndPending();
  EXPECT_FALSE(p.ConfirmFill(0.53f, 60, "2009-03-06"));  // above the pending limit
  ASSERT_TRUE(p.ConfirmFill(0.51f, 60, "2009-03-06"));
  EXPECT_EQ(p.state, kHeld);
  EXPECT_EQ(p.quantity, 800);
  EXPECT_EQ(p.pending, 0);
  // 500 at 0.500 and 300 at 0.510: 403 yuan for 800 shares.
  EXPECT_NEAR(p.buyPrice, 0.50375f, 1e-6);
  EXPECT_EQ(p.buyTime, 100);  // the first shares were bought then
  EXPECT_EQ(p.bestRate, 0.0f);
}

TEST(PositionTest, PendingBuyFillsOnlyOnAQuoteAtOrBelowItsPriceAfterTheOpen) {
  struct Case {
    const char* what;
    float quote;
    std::int16_t time;
    bool filled;
  };
  const Case cases[] = {
      {"below the buy price", 0.899f, 60, true},
      {"at the buy price", 0.900f, 60, true},
      {"within the tolerance above", 0.900009f, 60, true},
      {"above the buy price", 0.901f, 60, false},
      {"before 9:30", 0.850f, 0, false},
      {"during the call auction", 0.850f, -300, false},
  };
  for (const Case& c : cases) {
    Position p = Make(kOrdered, 1000, 0.900f, 10);
    EXPECT_EQ(p.ConfirmFill(c.quote, c.time, "2009-03-06"), c.filled) << c.what;
    EXPECT_EQ(p.state, c.filled ? kHeld : kOrdered) << c.what;
    EXPECT_FLOAT_EQ(p.buyPrice, c.filled ? c.quote : 0.900f) << c.what;
    EXPECT_EQ(p.buyTime, c.filled ? c.time : 10) << c.what;
  }
  // A quote without a price fills nothing: a position bought at 0 could not be kept.
  Position waiting = Make(kOrdered, 1000, 0.900f, 10);
  EXPECT_FALSE(waiting.ConfirmFill(0.0f, 60, "2009-03-06"));
  EXPECT_EQ(waiting.state, kOrdered);
  Position held = Make(kHeld, 1000, 0.900f);
  EXPECT_FALSE(held.ConfirmFill(0.800f, 60, "2009-03-06"));  // nothing pending
  EXPECT_FLOAT_EQ(held.buyPrice, 0.900f);
}

TEST(PositionTest, CorrectionAppliesToOpenPositionsAndStartsTheBestRateOver) {
  Position p = Make(kHeld, 1000, 0.5f);
  ASSERT_TRUE(p.Correct(0.0f, 50, true, false));
  EXPECT_EQ(p.state, kOrdered);
  EXPECT_EQ(p.pending, 100);
  EXPECT_FLOAT_EQ(p.buyPrice, 0.001f);
  EXPECT_EQ(p.quantity, 100);
  EXPECT_TRUE(p.strategy);
  EXPECT_EQ(p.bestRate, 0.0f);

  ASSERT_TRUE(p.Correct(0.612f, 2000, false, true));
  EXPECT_EQ(p.state, kHeld);
  EXPECT_FLOAT_EQ(p.buyPrice, 0.612f);
  EXPECT_EQ(p.quantity, 2000);
  EXPECT_EQ(p.pending, 0);
  EXPECT_FALSE(p.strategy);

  // Only prices the positions file takes back: three decimals from 0.001 up.
  const struct {
    float typed, taken;
  } prices[] = {{0.0005f, 0.001f}, {0.0004f, 0.001f}, {-1.0f, 0.001f}, {0.5126f, 0.513f}, {1e9f, 99999.999f}};
  for (const auto& c : prices) {
    ASSERT_TRUE(p.Correct(c.typed, 1000, true, true)) << c.typed;
    EXPECT_EQ(p.buyPrice, c.taken) << c.typed;
  }
  EXPECT_FALSE(p.Correct(std::nanf(""), 1000, true, true));
  EXPECT_EQ(p.buyPrice, 99999.999f);

  Position none;
  EXPECT_FALSE(none.Correct(0.6f, 1000, true, true));
  EXPECT_EQ(none.state, kNone);
  EXPECT_EQ(none.quantity, 0);
}

TEST(PositionTest, ProfitIsExactOnThousandths) {
  struct Case {
    float sell, buy;
    std::int32_t shares;
    std::int32_t profit;
    double rate;
  };
  const Case cases[] = {
      {0.530f, 0.512f, 1000, 18, 0.03515625},  // single precision gives 17 here
      {0.512f, 0.530f, 1000, -18, -0.0339623},
      {1.001f, 1.000f, 100, 0, 0.001},        // 0.1 yuan truncates to 0
      {0.999f, 1.000f, 1500, -1, -0.001},     // -1.5 truncates toward zero
      {0.873f, 0.0f, 1000, 873, 0.0},         // no buy price: no rate
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProfitYuan(c.sell, c.buy, c.shares), c.profit) << c.sell << " " << c.buy;
    EXPECT_NEAR(ProfitRate(c.sell, c.buy), c.rate, 1e-6) << c.sell << " " << c.buy;
  }
}

TEST(PositionTest, TheRateIsSellOverBuyLessOneWheneverBothAreAtLeastAHundredThousandth) {
  const struct {
    float sell, buy;
    double rate;
  } cases[] = {
      {0.530f, 0.512f, 0.03515625},  // three-decimal prices count as their exact decimals
      {0.5f, 0.0005f, 999.0},        // a buy price below a thousandth
      {0.0015f, 0.001f, 0.5},
      {0.00002f, 0.00001f, 1.0},
      {0.001f, 0.000009f, 0.0},      // below a hundred-thousandth: no rate
      {0.000009f, 0.001f, 0.0},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(ProfitRate(c.sell, c.buy), c.rate, std::abs(c.rate) * 1e-6 + 1e-9) << c.sell << " / " << c.buy;
  // Exact for three-decimal prices: the float of the exact decimal quotient.
  EXPECT_EQ(ProfitRate(0.530f, 0.512f), static_cast<float>(530.0 / 512.0 - 1.0));
}

TEST(PositionTest, HoldingTimeCountsTradingSecondsAcrossDays) {
  struct Case {
    const char* what;
    const char* buyDate;
    int buyTime;
    const char* sellDate;
    int sellTime;
    std::int32_t seconds;
  };
  const Case cases[] = {
      {"same day", "2009-03-05", 2700, "2009-03-05", 9000, 6300},
      // 14:30 is 12600, 10:00 is 1800: half an hour to the close and half an hour after the open.
      {"over night", "2009-03-05", 12600, "2009-03-06", 1800, 3600},
      {"over a weekend (Friday to Monday)", "2009-03-06", 12600, "2009-03-09", 1800, 3600},
      {"two weekdays between", "2009-03-02", 14400, "2009-03-05", 0, 2 * 14400},
      {"two weeks and a day", "2009-03-02", 0, "2009-03-17", 0, 14400 + 10 * 14400},
      {"sold before the open of the next day", "2009-03-05", 14000, "2009-03-06", -300, 400},
      {"sell time before buy time on one day", "2009-03-05", 9000, "2009-03-05", 2700, 0},
      {"buy date unknown", "", 2700, "2009-03-05", 9000, 6300},
      {"sell day before buy day", "2009-03-06", 100, "2009-03-05", 50, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HoldingSeconds(c.buyDate, c.buyTime, c.sellDate, c.sellTime), c.seconds) << c.what;
}

}  // namespace
}  // namespace kv
