/*
 * Runs the automatic trading steps for each batch of updated warrants once the warnings have
 * fired. Collect copies each warrant's firings, then Process trades on the signal firing, confirms
 * a pending fill, checks the strategy sell and trades on the user firing, in that order. Buy and
 * Sell space their retries with the book's AutoMemory maps (buyTried, sellFailed), and unsaved_
 * marks memory changes no booking has written yet, which Booked hands to the desk. A batch
 * arriving while another runs waits in waiting_ and runs after it.
 */
#include "trade/AutoTrader.h"

#include <algorithm>

#include "market/HqData.h"
#include "platform/Platform.h"

namespace kv {

namespace {

// Joins verb, count and unit: ("自动买入", 300) gives "自动买入300股".
std::string Shares(const char* verb, int shares) { return std::string(verb) + std::to_string(shares) + "股"; }

}  // namespace

std::string AutoBuyText(int shares) { return Shares("自动买入", shares); }
std::string AutoSellText(int shares) { return Shares("自动卖出", shares); }

std::string AutoFailText(OrderSide side, int shares, const std::string& reason) {
  // An empty broker reason is replaced by a fixed text, so the notice always says why.
  return Shares(side == OrderSide::kBuy ? "自动买入" : "自动卖出", shares) + "失败:" +
         (reason.empty() ? std::string("交易未能完成") : reason);
}

int AutoBuyQuantity(const AutoTradeOrders& orders, float price) {
  long long shares = std::max(0, orders.buyQuantity);
  // In yuan mode the amount is divided by the price, e.g. 5000 at 1.23 gives 4065 shares before
  // rounding; a price at or below 0.00001 gives 0.
  if (orders.buyInYuan) shares = price > 0.00001f ? static_cast<long long>(orders.buyQuantity / price) : 0;
  // Rounds down to whole lots and caps the result at 999900 shares.
  return static_cast<int>(std::min<long long>(shares / kLotShares * kLotShares, 999900));
}

int AutoSellQuantity(const AutoTradeOrders& orders, std::int32_t held) {
  const long long scaled = static_cast<long long>(static_cast<double>(held) * orders.sellPercent);
  // sellPercent is scaled so that held * sellPercent / 10000 counts lots: held 1000 and
  // sellPercent 50 give 5 lots. Any result below one lot becomes one lot.
  return static_cast<int>(std::max<long long>(scaled / 10000 * kLotShares, kLotShares));
}

// The default clock is the wall clock, so remembered times stay comparable across restarts.
AutoTrader::AutoTrader(const WarningFirings& firings, TradeBook& book, TradeDesk& desk, AutoTradeHost& host)
    : firings_(firings), book_(book), desk_(desk), host_(host), clock_(platform::EpochMs) {}

// The desk writes the whole book, so nothing in memory is left unsaved.
void AutoTrader::Booked() {
  unsaved_ = false;
  desk_.TradeBooked();
}

// Null, not updated and non-warrant series are skipped. A firing with a nonzero signalDirection
// fills the signal slot and any other the user slot; a later firing for the same warrant
// overwrites an earlier one.
std::vector<AutoTrader::Pending> AutoTrader::Collect(const std::vector<CHqSeries*>& warrants) const {
  const std::vector<WarningFiring>& fired = firings_.Firings();
  std::vector<Pending> batch;
  batch.reserve(warrants.size());
  for (CHqSeries* w : warrants) {
    if (!w || !w->updated || !IsWarrantKind(w->kind)) continue;
    Pending p;
    p.warrant = w;
    for (const WarningFiring& f : fired) {
      if (f.warrant != w) continue;
      (f.signalDirection != 0 ? p.signal : p.user) = f;
    }
    batch.push_back(std::move(p));
  }
  return batch;
}

bool AutoTrader::ProcessBatch(CHqData&, const std::vector<CHqSeries*>& warrants) {
  waiting_.push_back(Collect(warrants));
  // A call made while the loop runs only queues its batch; it always returns false.
  if (running_) return false;
  running_ = true;
  while (!waiting_.empty()) {
    // The batch is moved out before its warrants are processed, so a call made meanwhile can
    // append to waiting_ without touching it.
    const std::vector<Pending> batch = std::move(waiting_.front());
    waiting_.pop_front();
    for (const Pending& p : batch)
      Process(*p.warrant, p.signal ? &*p.signal : nullptr, p.user ? &*p.user : nullptr);
  }
  if (unsaved_) Booked();  // a new best rate or a failed order: kept like a booking
  running_ = false;
  return false;
}

// In the order of one update: the signal's trade, the fill, the strategy sell, the user
// warning's trade; each sees the position the step before left.
void AutoTrader::Process(CHqSeries& warrant, const WarningFiring* signal, const WarningFiring* user) {
  const CHqRecord* quote = warrant.LastRecord();
  if (!quote) return;
  const std::int64_t now = clock_();
  // A tradeSec of zero or less means no trading: only the quote is looked at.
  const bool trading = quote->tradeSec > 0;
  const bool sellSignal = signal && signal->signalDirection < 0;

  if (signal && trading && host_.AutoTradingOn()) TradeOn(warrant, *signal, now);

  if (trading) {
    // ConfirmFill returning true changed the position, so it is written at once.
    if (TradeBook::Holding* h = book_.FindHolding(warrant.code);
        h && h->position.ConfirmFill(quote->price, quote->tradeSec, warrant.day))
      Booked();
  }

  if (trading && host_.StrategySellOn()) {
    TradeBook::Holding* h = book_.FindHolding(warrant.code);
    if (h && h->position.state == PositionState::kHeld) {
      Position& p = h->position;
      const float rate = ProfitRate(quote->price, p.buyPrice);
      // StrategyCheck may raise bestRate; comparing with the copy tells whether the book now holds
      // something unwritten.
      const float best = p.bestRate;
      const int reason = StrategyCheck(p, rate, sellSignal, host_.Strategy());
      if (p.bestRate != best) unsaved_ = true;
      if (reason != kStrategyKeep) Sell(warrant, p.SellableQuantity(), StrategyCondition(reason), now);
    }
  }

  if (user && trading && host_.AutoTradingOn()) TradeOn(warrant, *user, now);
}

void AutoTrader::TradeOn(CHqSeries& warrant, const WarningFiring& firing, std::int64_t now) {
  if (firing.orders.buy) {
    Buy(warrant, firing, now);
    return;  // a warning that buys never sells in the same firing, even when it may not buy
  }
  if (!firing.orders.sell) return;
  const TradeBook::Holding* h = book_.FindHolding(warrant.code);
  // Only a fully held position is sold; a pending or closed one is left alone.
  if (!h || h->position.state != PositionState::kHeld) return;
  Sell(warrant, AutoSellQuantity(firing.orders, h->position.Held()), firing.name, now);
}

void AutoTrader::Buy(CHqSeries& warrant, const WarningFiring& firing, std::int64_t now) {
  const AutoTradeOrders& o = firing.orders;
  TradeBook::Holding* found = book_.FindHolding(warrant.code);
  const bool open = found && found->position.Open();
  // A clock set back counts from where it is now.
  if (found && found->lastAutoBuyMs > now) found->lastAutoBuyMs = now;
  const std::int64_t last = found ? found->lastAutoBuyMs : kNoAutoBuyYet;
  // With rebuySeconds set, a buy needs strictly more than that since the last automatic buy: 60 s,
  // last at 1000000 ms, now 1060000 is refused. Without it, a buy is allowed only while no
  // position is open.
  const bool allowed = o.rebuySeconds > 0 ? now - last > static_cast<std::int64_t>(o.rebuySeconds) * 1000 : !open;
  if (!allowed) return;

  const std::pair<std::string, std::string> key(firing.name, warrant.code);
  const std::int64_t spacing =
      o.rebuySeconds > 0 ? static_cast<std::int64_t>(o.rebuySeconds) * 1000 : kFireSpacingMs;
  auto& tried = book_.AutoMemory().buyTried;
  // Keyed by warning name and warrant code; a stored time in the future is clamped to now, as at
  // the last-buy check.
  if (const auto t = tried.find(key); t != tried.end()) {
    t->second = std::min(t->second, now);
    if (now - t->second < spacing) return;
  }

  const float price = warrant.LastRecord()->price;
  const int quantity = AutoBuyQuantity(o, price);
  // Too little money for a lot: nothing was tried, the next firing may try again.
  if (quantity < kLotShares) return;
  // The try is stored and written before the order is typed, so a failed or interrupted order
  // still blocks a retry within the spacing.
  tried[key] = now;
  Booked();
  const RequestOutcome out = Request(warrant, OrderSide::kBuy, MarketablePrice(OrderSide::kBuy, price), quantity,
                                     firing.name, o.buyThenStrategy);
  if (out.result != RequestResult::kDone) {
    host_.AutoTradeNotice(warrant, AutoFailText(OrderSide::kBuy, quantity, out.order.message), kAutoFailColour);
    return;
  }
  // HoldingOf is used because the booking may have just created the holding; Booked then writes
  // the new time.
  book_.HoldingOf(warrant.code).lastAutoBuyMs = now;
  host_.AutoTradeNotice(warrant, AutoBuyText(quantity), kAutoBuyColour);
  Booked();
}

bool AutoTrader::Sell(CHqSeries& warrant, int quantity, const std::string& condition, std::int64_t now) {
  auto& sellFailed = book_.AutoMemory().sellFailed;
  if (const auto failed = sellFailed.find(warrant.code); failed != sellFailed.end()) {
    // A failure time ahead of the clock is pulled back to now, so the pause cannot outlast
    // kFailedSellPauseMs.
    failed->second = std::min(failed->second, now);
    if (now - failed->second < kFailedSellPauseMs) return false;
  }
  const RequestOutcome out =
      Request(warrant, OrderSide::kSell, MarketablePrice(OrderSide::kSell, warrant.LastRecord()->price), quantity,
              condition, true);
  if (out.result != RequestResult::kDone) {
    // A quantity below a lot never reached the broker: nothing failed.
    if (quantity >= kLotShares) {
      // The failure time is in the book's memory and is written with the next booking or at the
      // end of the batch.
      sellFailed[warrant.code] = now;
      unsaved_ = true;
      host_.AutoTradeNotice(warrant, AutoFailText(OrderSide::kSell, quantity, out.order.message), kAutoFailColour);
    }
    return false;
  }
  // The booking has been written; what is left to write is a failed sell forgotten.
  if (sellFailed.erase(warrant.code) > 0) unsaved_ = true;
  host_.AutoTradeNotice(warrant, AutoSellText(quantity), kAutoSellColour);
  return true;
}

RequestOutcome AutoTrader::Request(CHqSeries& warrant, OrderSide side, float price, int quantity,
                                   const std::string& condition, bool strategy) {
  TradeRequest request;
  request.warrant = &warrant;
  request.side = side;
  // Direct and automatic mark the order as the engine's own, which RequestTrade books under
  // condition.
  request.direct = true;
  request.price = price;
  request.quantity = quantity;
  request.automatic = true;
  request.condition = condition;
  request.strategy = strategy;
  const RequestOutcome out = RequestTrade(request, book_, host_.Entry(), desk_);
  // A booking has been written with everything the book held then.
  if (out.result == RequestResult::kDone) unsaved_ = false;
  return out;
}

}  // namespace kv
