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

// Warrants trade in whole lots of this many shares: an order, a position and every step of a
// quantity are multiples of it.
inline constexpr std::int32_t kLotShares = 100;

// The prices a position can hold: what the positions file takes back.
inline constexpr float kMinPositionPrice = 0.001f;
inline constexpr float kMaxPositionPrice = 99999.999f;

enum class PositionState : std::uint8_t {
  kNone = 0,
  kOrdered = 1,  // a buy was entered, no quote at or below its price has been seen yet
  kHeld = 2,
};

// Shares bought and shares only ordered are kept apart: the broker sells only what was filled, and
// a profit is only real on filled shares. quantity is all of them, pending the part whose buy
// has not been seen filled yet; buyPrice is the weighted average price of the filled part (of a
// position with no filled share, the price of its order).
struct Position {
  PositionState state = PositionState::kNone;
  bool strategy = true;        // the trade panel's strategy sell applies to it
  std::int16_t buyTime = 0;    // trading-second index of the buy
  std::string buyDate;         // "%Y-%m-%d" of the buy, so a holding over night counts right
  float buyPrice = 0;
  float bestRate = 0;          // highest profit rate seen since the buy
  std::int32_t quantity = 0;   // shares, filled and pending
  std::int32_t pending = 0;    // shares ordered and not yet seen filled
  float pendingPrice = 0;      // the limit a quote must reach for the pending shares to count as filled

  bool Open() const { return state != PositionState::kNone; }
  std::int32_t Held() const { return quantity - pending; }
  // What a sell of "the position" sells: the filled shares, or the pending ones when none is filled.
  std::int32_t SellableQuantity() const { return Held() > 0 ? Held() : quantity; }
  // No position: state 0, strategy on, everything else 0.
  void Clear();

  // A buy of n shares at price p at quote time t of day. Entered through the broker, the shares
  // wait for a fill (pending; kOrdered while nothing is filled); a booked buy (not entered) is
  // filled at once at p, averaged with what is filled already. The strategy applies again and
  // the best rate starts over.
  void Buy(float p, std::int32_t n, std::int16_t t, const std::string& day, bool entered);
  // A sell of n shares, filled shares first: less than the quantity reduces it and keeps the
  // prices (a pending position stays pending); the whole quantity or more clears it.
  void Sell(std::int32_t n);
  // A quote seen after a buy: the pending shares count as filled once continuous trading has
  // begun (t > 0) and the quote is at or below their limit; they are filled at the quote's price,
  // averaged into the filled part. A quote without a price (below kMinPositionPrice) fills
  // nothing. True when something was filled now.
  bool ConfirmFill(float quotePrice, std::int16_t t, const std::string& day);
  // The hand correction: applies to an ordered or held position only (false otherwise, and for a
  // price that is not a number). The price is taken to three decimals within kMinPositionPrice to
  // kMaxPositionPrice, so the positions file reads it back; the quantity is at least 100; the
  // whole quantity becomes filled or pending as chosen. The best rate starts over: the old one
  // belonged to the old buy price and would make the fall-back rule sell at once.
  bool Correct(float price, std::int32_t n, bool strategyOn, bool filled);
};

// Thousandths of a yuan of a three-decimal price, rounded to the nearest.
std::int64_t PriceMilli(float price);
// (sell - buy) x shares in whole yuan, truncated toward zero, computed on thousandths.
std::int32_t ProfitYuan(float sellPrice, float buyPrice, std::int32_t shares);
// sell / buy - 1, 0 unless both prices are at least 0.00001. A price that is a three-decimal
// number counts as that number exactly (0.530 / 0.512 - 1 is 0.03515625), any other as it is.
float ProfitRate(float sellPrice, float buyPrice);
// Trading seconds held from (buyDate, buyTime) to (sellDate, sellTime): the rest of the buy day
// to its close, 14400 for every weekday in between and the sell day up to the sell. Never
// negative. A date that is not a valid "%Y-%m-%d" counts as the sell day.
std::int32_t HoldingSeconds(const std::string& buyDate, int buyTime, const std::string& sellDate, int sellTime);

}  // namespace kv
