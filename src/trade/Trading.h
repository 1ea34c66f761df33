// Entering an order and booking it, and the one trade request through which the one-key keys, the
// chart, the quote panel and the automatic decisions all trade.
#pragma once

#include <string>

#include "trade/OrderTypes.h"
#include "trade/TradeBook.h"

namespace kv {

class CHqSeries;

// Enters one order through the replay and books it when the outcome says so: the position
// changes, and an entered order (not a record-only one) appends its trade record to the day of
// the warrant. A quantity below 100 is typed as 100. The outcome is the replay's.
OrderOutcome EnterOrder(OrderEntry& entry, TradeBook& book, OrderRequest request);

// The bookkeeping alone, for an order the broker took (or a record-only order). The price as typed
// (TypedPrice) becomes the buy price; the record takes the newest quote's price and time and the
// order's condition.
void BookOrder(TradeBook& book, const OrderRequest& request);

// The window side of a trade request.
class TradeDesk {
 public:
  virtual ~TradeDesk() = default;
  // Shows the trade panel for the warrant and side; price 0 lets the panel choose, and so does
  // quantity 0.
  virtual void OpenPanel(const CHqSeries& warrant, OrderSide side, float price, int quantity) = 0;
  // An order was entered and booked: what shows positions and trades is redrawn.
  virtual void TradeBooked() = 0;
};

enum class RequestResult { kDone = 1, kNothing = 2 };

struct TradeRequest {
  const CHqSeries* warrant = nullptr;
  OrderSide side = OrderSide::kBuy;
  bool direct = false;  // enter at once (true) or open the trade panel (false)
  float price = 0;      // 0: the panel chooses
  int quantity = 0;     // shares; 0: the panel chooses, or for a sell the position's quantity
  bool automatic = true;  // direct orders are the client's own decisions
  std::string condition{};  // the trade record's condition; empty for the one-key condition
  bool strategy = true;   // a bought position is sold by the strategy
};

struct RequestOutcome {
  RequestResult result = RequestResult::kNothing;
  OrderOutcome order;  // of a direct request that reached the replay
};

// A sell without a quantity takes the position's; quantities are cut to whole lots of 100. Not
// direct: the panel opens (done). Direct: fewer than 100 shares do nothing; otherwise the order is
// entered with its price, the quantity as "%d" and its condition, done only when it was booked.
RequestOutcome RequestTrade(const TradeRequest& request, TradeBook& book, OrderEntry& entry, TradeDesk& desk);

// The order price as it is typed: three decimals, never below 0.001, so a price near the floor is
// never typed as zero or with a sign.
std::string OrderPriceText(float price);

}  // namespace kv
