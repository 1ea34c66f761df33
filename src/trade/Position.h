// A warrant's holding as the client records it. The client never sees the broker's account, so
// this is the only knowledge of what the user holds: every buy and sell the client enters or books
// goes through the transitions below, and nothing else changes a position.
//
// Money is exact: prices are three-decimal numbers, so profits are computed on thousandths of a
// yuan as integers. Single-precision arithmetic on the prices themselves loses a yuan now and then
// (0.530 - 0.512 on 1000 shares gives 17.99...).
#pragma once

#include <cstdint>
#include <string>

namespace kv {

enum class PositionState : std::uint8_t {
  kNone = 0,
  kOrdered = 1,  // a buy was entered, no quote at or below its price has been seen yet
  kHeld = 2,
};

struct Position {
  PositionState state = PositionState::kNone;
  bool strategy = true;        // the trade panel's strategy sell applies to it
  std::int16_t buyTime = 0;    // trading-second index of the buy
  std::string buyDate;         // "%Y-%m-%d" of the buy, so a holding over night counts right
  float buyPrice = 0;
  float bestRate = 0;          // highest profit rate seen since the buy
  std::int32_t quantity = 0;   // shares

  bool Open() const { return state != PositionState::kNone; }
  // No position: state 0, strategy on, everything else 0.
  void Clear();

  // A buy of n shares at price p at quote time t of day. Entered through the broker, the first
  // buy waits for a fill (kOrdered) and a further buy adds to the holding (kHeld); a booked buy
  // (not entered) is held at once. The buy price is the new one, the best rate starts over.
  void Buy(float p, std::int32_t n, std::int16_t t, const std::string& day, bool entered);
  // A sell of n shares: less than held reduces the quantity and keeps everything else (a pending
  // position stays pending); the whole quantity or more clears it.
  void Sell(std::int32_t n);
  // A quote seen after the buy: an ordered position counts as filled once continuous trading has
  // begun (t > 0) and the quote is at or below its buy price; it then takes the quote's price and
  // time. True when it was filled now.
  bool ConfirmFill(float quotePrice, std::int16_t t, const std::string& day);
  // The hand correction: applies to an ordered or held position only (false otherwise). The price
  // is at least 0.001 and the quantity at least 100. The best rate starts over: the old one
  // belonged to the old buy price and would make the fall-back rule sell at once.
  bool Correct(float price, std::int32_t n, bool strategyOn, bool filled);
};

// Thousandths of a yuan of a three-decimal price, rounded to the nearest.
std::int64_t PriceMilli(float price);
// (sell - buy) x shares in whole yuan, truncated toward zero, computed on thousandths.
std::int32_t ProfitYuan(float sellPrice, float buyPrice, std::int32_t shares);
// sell / buy - 1 on thousandths; 0 unless both prices are at least 0.00001.
float ProfitRate(float sellPrice, float buyPrice);
// Trading seconds held from (buyDate, buyTime) to (sellDate, sellTime): the rest of the buy day
// to its close, 14400 for every weekday in between and the sell day up to the sell. Never
// negative. A date that is not a valid "%Y-%m-%d" counts as the sell day.
std::int32_t HoldingSeconds(const std::string& buyDate, int buyTime, const std::string& sellDate, int sellTime);

}  // namespace kv
