// A warrant's buy point as the quote list and the chart show it: what trading keeps of its open
// position.
#pragma once

#include <cstdint>

namespace kv {

enum class BuyPointState : std::uint8_t {
  kNone = 0,     // no buy point
  kOrdered = 1,  // a buy was entered, and no quote at or below its price has been seen yet
  kFilled = 2,   // the buy went through: the position is held
};

struct BuyPoint {
  BuyPointState state = BuyPointState::kNone;
  float price = 0;            // buy price, yuan
  std::int32_t quantity = 0;  // shares
  int second = 0;             // the trading second of the buy, where the chart marks it
};

}  // namespace kv
