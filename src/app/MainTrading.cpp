#include "app/MainTrading.h"

#include "app/MainRules.h"
#include "trade/TradePanelRules.h"

namespace kv {

MainTrading::MainTrading(MarketStore& store, const std::string& folder, MainWarnings& warnings,
                         NoticeQueue& notices, TradingView& view, OrderEntry& entry)
    : store_(store),
      warnings_(warnings),
      notices_(notices),
      view_(view),
      files_(folder),
      gate_(entry,
            [this](const OrderRequest& request, const OrderOutcome& outcome) { OrderFinished(request, outcome); }),
      trader_(warnings.Engine(), book_, *this, *this) {}

const CHqSeries* MainTrading::FindWarrant(const std::string& code) const {
  const CHqData* day = store_.dayOnShow;
  return day && !code.empty() ? day->FindByCode(code) : nullptr;
}

// Whatever the order has to say waits in the queue until the cycle and the order are over: a box
// opened now would run a message loop inside the order (or inside the question it waits at).
void MainTrading::OrderFinished(const OrderRequest& request, const OrderOutcome& outcome) {
  SayOrderFailure(outcome, request.automatic);
}

void MainTrading::SayOrderFailure(const OrderOutcome& outcome, bool automatic) {
  const OrderNotice notice = NoticeOf(outcome, automatic);
  if (!notice.text.empty()) {
    if (notice.askSettings) {
      notices_.Add(Notice{Notice::Kind::kSettingsQuestion, notice.text + "\r\n\r\n" + kChangeSettingsQuestion});
    } else {
      notices_.Add(Notice{Notice::Kind::kMessage, notice.text});
    }
  }
  notices_.WakeIfWaiting();
}

// A shown panel keeps its warrant: turning it to the other side trades the warrant it shows.
void MainTrading::OneKey(OrderSide side, const std::string& current) {
  if (OrderUnderWay()) {
    notices_.Add(Notice{Notice::Kind::kMessage, kOrderInProgressText});
    return;
  }
  const bool shown = view_.PanelShown();
  const CHqSeries* warrant = FindWarrant(shown ? view_.PanelCode() : current);
  if (!warrant) return;
  if (shown && view_.PanelSide() == side) {
    view_.ConfirmPanel();
    return;
  }
  ProposeAt(warrant->code, 0.0f, side == OrderSide::kBuy);
}

void MainTrading::ProposeAt(const std::string& current, float price, bool buy) {
  const CHqSeries* warrant = FindWarrant(current);
  if (!warrant) return;
  TradeRequest request;
  request.warrant = warrant;
  request.side = buy ? OrderSide::kBuy : OrderSide::kSell;
  request.direct = false;
  request.automatic = false;
  request.price = price;
  RequestTrade(request, book_, Entry(), *this);
}

void MainTrading::RunBuyPointCommand(BuyPointCommand command, const std::string& current) {
  const CHqSeries* warrant = FindWarrant(current);
  if (!warrant) return;
  Position& position = book_.PositionOf(warrant->code);
  switch (command) {
    case BuyPointCommand::kSellNow: {
      const CHqRecord* quote = warrant->LastRecord();
      TradeRequest request;
      request.warrant = warrant;
      request.side = OrderSide::kSell;
      request.direct = true;
      request.price = quote ? MarketablePrice(OrderSide::kSell, quote->price) : 0.0f;
      const RequestOutcome out = RequestTrade(request, book_, Entry(), *this);
      // Typed as the client's own order, but the user asked for it: a sell that was not entered
      // says why as a user's order does (a conflict has said it already).
      if (out.result != RequestResult::kDone && out.order.failure != OrderFailure::kConflict)
        SayOrderFailure(out.order, false);
      return;
    }
    case BuyPointCommand::kCorrect:
      if (position.Open() && view_.CorrectPosition(position, warrant->code)) TradeBooked();
      return;
    case BuyPointCommand::kClear:
      position.Clear();
      TradeBooked();
      return;
  }
}

void MainTrading::ChartClick(float price, const std::string& current) {
  if (view_.PanelShown()) {
    view_.ClosePanel();
    return;
  }
  const CHqSeries* warrant = FindWarrant(current);
  const CHqRecord* last = warrant ? warrant->LastRecord() : nullptr;
  if (!last) return;
  ProposeAt(current, 0.0f, ChartClickBuys(price, last->price, view_.PanelPosts()));
}

void MainTrading::BoardClick(const BoardPick& pick, const std::string& current) {
  ProposeAt(current, pick.price, BoardPickBuys(pick.side, view_.PanelPosts()));
}

namespace {

// An open position as its buy point; a closed one has none.
BuyPoint PointOf(const Position* p) {
  if (!p || !p->Open()) return BuyPoint{};
  return BuyPoint{p->state == PositionState::kHeld ? BuyPointState::kFilled : BuyPointState::kOrdered, p->buyPrice,
                  p->quantity, p->buyTime};
}

}  // namespace

BuyPoint MainTrading::BuyPointOf(const CHqSeries& warrant) const { return PointOf(book_.FindPosition(warrant.code)); }

// The chart marks a buy on the day it was made only; the quote list shows the position on any day.
std::optional<BuyPoint> MainTrading::ChartBuyPointOf(const std::string& code, const std::string& day) const {
  const Position* p = book_.FindPosition(code);
  const BuyPoint point = PointOf(p);
  if (point.state == BuyPointState::kNone || (!p->buyDate.empty() && p->buyDate != day)) return std::nullopt;
  return point;
}

std::string MainTrading::LoadFiles() {
  CHqData* day = store_.dayOnShow;
  if (!day) return {};
  std::string refused;
  const LoadResult results[] = {files_.LoadTicks(*day), files_.LoadPositions(store_, book_),
                                files_.LoadTrades(store_, book_)};
  for (const LoadResult& r : results)
    if (r.status == FileStatus::kRefused || r.status == FileStatus::kPartial) refused += r.reason + "\n";
  return refused;
}

std::string MainTrading::SaveFiles(bool withTicks) {
  const CHqData* day = store_.dayOnShow;
  if (!day) return {};
  std::string error;
  return files_.Save(book_, withTicks ? day : nullptr, &error) ? std::string() : "交易记录保存失败：" + error;
}

void MainTrading::OpenPanel(const CHqSeries& warrant, OrderSide side, float price, int quantity) {
  view_.OpenPanel(warrant, side, price, quantity);
}

void MainTrading::TradeBooked() {
  // Said once the cycle or the order that booked is over: a box here would run the next push.
  if (const std::string failed = SaveFiles(false); !failed.empty())
    notices_.Add(Notice{Notice::Kind::kMessage, failed});
  view_.PositionsChanged();
}

void MainTrading::AutoTradeNotice(const CHqSeries& warrant, const std::string& text, std::uint32_t colour) {
  warnings_.Lines().AddFor(warrant, text, colour);
}

std::vector<UpdateEngine*> MainEngineOrder(MainWarnings& warnings, MainTrading& trading) {
  return {&warnings.Engine(), &trading.Trader()};
}

}  // namespace kv
