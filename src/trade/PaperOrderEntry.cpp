#include "trade/PaperOrderEntry.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/Number.h"
#include "market/HqData.h"
#include "platform/Platform.h"
#include "storage/FileCommit.h"
#include "trade/BrokerOrderEntry.h"
#include "trade/TradeFiles.h"
#include "trade/Trading.h"

namespace kv {

namespace {


bool AllDigits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool PaperFills(OrderSide side, std::int64_t limitMilli, float quotePrice, std::int16_t tradeSec) {
  // Before continuous trading nothing trades, and a quote without a price is no trade.
  const std::int64_t quote = PriceMilli(quotePrice);
  if (tradeSec <= 0 || quote <= 0) return false;
  return side == OrderSide::kBuy ? quote <= limitMilli : quote >= limitMilli;
}

OrderOutcome PaperOrderEntry::Enter(const OrderRequest& request) {
  OrderOutcome out;
  out.result = OrderResult::kFailed;
  const CHqSeries* warrant = request.warrant;
  const std::string& quantity = request.quantityText;
  if (!warrant || SixDigitsOf(warrant->code).empty() || !std::isfinite(request.price) ||
      PriceMilli(request.price) <= 0 || !AllDigits(quantity) ||
      quantity.size() > 9 || DecimalPrefix(quantity) < kLotShares) {
    out.failure = OrderFailure::kInvalidOrder;
    out.message = kPaperInvalidText;
    return out;
  }
  const CHqRecord* quote = warrant->LastRecord();
  if (!quote) {
    out.failure = OrderFailure::kInvalidOrder;
    out.message = kPaperNoQuoteText;
    return out;
  }
  // A trade the user made elsewhere is only recorded, in the paper book as in the live one.
  if (!request.enter) {
    out.result = OrderResult::kDone;
    out.book = true;
    return out;
  }
  if (request.side == OrderSide::kSell) {
    const Position* held = book_.FindPosition(warrant->code);
    if (!held || !held->Open()) {
      out.failure = OrderFailure::kInvalidOrder;
      out.message = kPaperNoPositionText;
      return out;
    }
  }

  PaperOrder order;
  order.request = request;
  order.code = warrant->code;
  order.name = warrant->name;
  order.day = warrant->day;
  order.side = request.side;
  order.automatic = request.automatic;
  order.limitMilli = PriceMilli(request.price);
  order.quantity = DecimalPrefix(quantity);
  order.placedTime = quote->time;
  out.result = OrderResult::kDone;
  if (PaperFills(order.side, order.limitMilli, quote->price, quote->tradeSec)) {
    order.state = PaperOrder::State::kFilled;
    order.fillPrice = quote->price;
    order.fillSec = quote->tradeSec;
    order.fillTime = quote->time;
    // The caller books it now, as the next record of the day's trade list.
    unsettled_.push_back({orders_.size(), book_.TradesOf(order.day).size()});
    out.book = true;
  } else {
    out.message = kPaperWaitingText;
    ++open_;
  }
  orders_.push_back(std::move(order));
  return out;
}

void PaperOrderEntry::Settle(PaperOrder& order, std::size_t tradeIndex) {
  const std::vector<TradeRecord>& trades = book_.TradesOf(order.day);
  if (tradeIndex < trades.size()) {
    order.condition = trades[tradeIndex].condition;
    order.profit = trades[tradeIndex].profit;
  }
  // The bookkeeping leaves an entered buy pending until a quote at or below its limit is seen:
  // the paper fill is that quote.
  if (order.side == OrderSide::kBuy)
    if (TradeBook::Holding* h = book_.FindHolding(order.code); h && h->position.pending > 0)
      h->position.ConfirmFill(order.fillPrice, order.fillSec, order.day);
}

void PaperOrderEntry::BookFill(PaperOrder& order) {
  const CHqRecord* quote = order.request.warrant->LastRecord();
  order.state = PaperOrder::State::kFilled;
  --open_;
  order.fillPrice = quote->price;
  order.fillSec = quote->tradeSec;
  order.fillTime = quote->time;
  BookOrder(book_, order.request);
  Settle(order, book_.TradesOf(order.day).size() - 1);
  if (booked_) booked_();
}

bool PaperOrderEntry::ProcessBatch(CHqData& day, const std::vector<CHqSeries*>& warrants) {
  for (const Unsettled& u : unsettled_) Settle(orders_[u.order], u.tradeIndex);
  unsettled_.clear();
  if (open_ == 0) return false;
  for (PaperOrder& order : orders_) {
    if (order.state != PaperOrder::State::kOpen || order.day != day.dateText) continue;
    // Compared as pointers only: an order's warrant is looked at while its day is replayed.
    if (std::find(warrants.begin(), warrants.end(), order.request.warrant) == warrants.end()) continue;
    const CHqRecord* quote = order.request.warrant->LastRecord();
    if (quote && quote->time > order.placedTime &&
        PaperFills(order.side, order.limitMilli, quote->price, quote->tradeSec))
      BookFill(order);
  }
  return false;
}

int PaperOrderEntry::LapseOpen() {
  for (const Unsettled& u : unsettled_) Settle(orders_[u.order], u.tradeIndex);
  unsettled_.clear();
  int lapsed = 0;
  for (PaperOrder& order : orders_) {
    if (order.state != PaperOrder::State::kOpen) continue;
    order.state = PaperOrder::State::kLapsed;
    ++lapsed;
  }
  open_ = 0;
  return lapsed;
}

// ---- PaperFiles -----------------------------------------------------------------------------------

PaperFiles::PaperFiles(std::string programFolder) : folder_(std::move(programFolder)) {
  if (!folder_.empty() && folder_.back() != '\\' && folder_.back() != '/') folder_ += '\\';
  folder_ += kFolder;
}

bool PaperFiles::Save(const TradeBook& book, std::string* error) const {
  const std::string folder = platform::NativePath(folder_);
  std::string failed;
  if (!platform::CreateFolders(folder, &failed)) {
    if (error) *error = "无法创建目录 " + failed + " !";
    return false;
  }
  const std::string trades = TradeFiles::NameOf(TradeFiles::kTradesFile);
  std::string old;
  const std::string oldPath = platform::NativePath(folder_ + trades);
  if (platform::FileExists(oldPath) && !platform::ReadWholeFile(oldPath, old, TradeFiles::kMaxFileBytes)) {
    // What cannot be read cannot be kept: writing now would drop its other days.
    if (error) *error = "无法读入 " + folder_ + trades + "，模拟成交记录未写入";
    return false;
  }
  const std::vector<FileWrite> files{{TradeFiles::NameOf(TradeFiles::kPositionsFile), PositionsBytes(book)},
                                     {trades, TradeListBytes(book, old)}};
  return CommitFiles(folder, TradeFiles::kCommitMark, files, CommitLogLine{}, error);
}

}  // namespace kv
