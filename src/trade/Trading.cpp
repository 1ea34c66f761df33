/*
 * Turns trade requests into orders and bookkeeping. RequestTrade cuts the quantity to whole lots,
 * then either opens the trade panel or builds an OrderRequest for EnterOrder. EnterOrder raises a
 * short quantity to one lot, hands the order to the OrderEntry, and calls BookOrder only when the
 * outcome says to book. BookOrder changes the warrant's position and, for an entered order,
 * appends a TradeRecord to the warrant's day. A sell's profit comes from a copy of the position
 * taken before the change.
 */
#include "trade/Trading.h"

#include <algorithm>
#include <cstdio>

#include "base/Number.h"
#include "market/HqData.h"
#include "trade/TradePanelRules.h"

namespace kv {

void BookOrder(TradeBook& book, const OrderRequest& request) {
  const CHqSeries* warrant = request.warrant;
  if (!warrant) return;
  const CHqRecord* quote = warrant->LastRecord();
  // With no quote yet, both the price and the time are 0, and they flow into the position and the
  // record alike.
  const float quotePrice = quote ? quote->price : 0.0f;
  const std::int16_t quoteTime = quote ? quote->tradeSec : 0;
  const float typedPrice = TypedPrice(static_cast<double>(request.price));
  const std::int32_t n = DecimalPrefix(request.quantityText);

  Position& position = book.PositionOf(warrant->code);
  // Copied before Buy or Sell change it, so a sell's profit, rate and holding time use the buy it
  // closes.
  const Position old = position;
  if (request.side == OrderSide::kBuy) {
    position.Buy(typedPrice, n, quoteTime, warrant->day, request.enter);
    // The strategy flag is only cleared here, never set.
    if (!request.strategy) position.strategy = false;
  } else {
    position.Sell(n);
  }
  // A request that is not entered changes the position only and leaves no trade record.
  if (!request.enter) return;

  TradeRecord r;
  r.time = quoteTime;
  r.code = SixDigitsOf(warrant->code);
  r.name = warrant->name;
  r.operation = request.side == OrderSide::kBuy ? TradeOperation::kBuy : TradeOperation::kSell;
  r.price = quotePrice;
  r.quantity = n;
  r.condition = !request.condition.empty()             ? request.condition
                : request.side == OrderSide::kBuy ? kOneKeyBuyCondition
                                                  : kOneKeySellCondition;
  // Only filled shares made a profit, at their average price; shares sold beyond them were never
  // seen filled.
  if (request.side == OrderSide::kSell && old.state == PositionState::kHeld) {
    // Selling 500 shares of 300 held books the profit of 300 shares.
    r.profit = ProfitYuan(quotePrice, old.buyPrice, std::min(n, old.Held()));
    r.profitRate = ProfitRate(quotePrice, old.buyPrice);
    r.holdingSeconds = HoldingSeconds(old.buyDate, old.buyTime, warrant->day, quoteTime);
  }
  book.TradesOf(warrant->day).push_back(std::move(r));
}

OrderOutcome EnterOrder(OrderEntry& entry, TradeBook& book, OrderRequest request) {
  // Empty or non-numeric text parses to 0 and is also replaced by one lot.
  if (DecimalPrefix(request.quantityText) < kLotShares) request.quantityText = "100";
  OrderOutcome outcome = entry.Enter(request);
  // An outcome that does not book leaves the position and the records untouched.
  if (outcome.book) BookOrder(book, request);
  return outcome;
}

std::string OrderPriceText(float price) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", static_cast<double>(TypedPrice(static_cast<double>(price))));
  return text;
}

RequestOutcome RequestTrade(const TradeRequest& request, TradeBook& book, OrderEntry& entry, TradeDesk& desk) {
  RequestOutcome out;
  if (!request.warrant) return out;
  // A negative quantity counts as 0.
  int quantity = std::max(0, request.quantity);
  if (request.side == OrderSide::kSell && quantity == 0)
    quantity = MovedQuantity(request.side, book.FindPosition(request.warrant->code));
  // Whole lots only: 250 becomes 200 and 50 becomes 0.
  quantity = quantity / kLotShares * kLotShares;

  // The panel path is done even with quantity 0, which lets the panel choose.
  if (!request.direct) {
    desk.OpenPanel(*request.warrant, request.side, request.price, quantity);
    out.result = RequestResult::kDone;
    return out;
  }
  // A direct request under one lot returns kNothing with an empty order outcome.
  if (quantity < kLotShares) return out;
  OrderRequest order;
  order.side = request.side;
  order.automatic = request.automatic;
  order.warrant = request.warrant;
  order.price = request.price;
  order.quantityText = std::to_string(quantity);
  order.enter = true;
  order.condition = request.condition;
  order.strategy = request.strategy;
  out.order = EnterOrder(entry, book, order);
  // When the order was not booked, the result stays kNothing but the replay's outcome is still
  // returned.
  if (!out.order.book) return out;
  desk.TradeBooked();
  out.result = RequestResult::kDone;
  return out;
}

}  // namespace kv
