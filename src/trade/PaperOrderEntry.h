// The order entry of a replay or a back-test: no key reaches the broker's program. Orders are
// filled against the replayed quotes by one rule (a buy at the first record whose price is at or
// below its limit, a sell at the first at or above it, both once continuous trading has begun,
// at the record's price; the record on show when the order is entered is the first it meets) and
// what is still open at the close lapses. Fills are booked into a book of their own, the paper
// book, and reach files of their own under db\paper\; the live positions and trade list are never
// touched.
//
// It stands where the broker's entry stands (OrderEntry), so the trade requests and the automatic
// trading run unchanged on the paper book. As an engine it is registered after the automatic
// trading: it fills open orders on the warrants each message updated, and brings a buy it filled
// at its entry to the filled part of its position at its fill price.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "feed/UpdateEngine.h"
#include "trade/OrderTypes.h"
#include "trade/TradeBook.h"

namespace kv {

inline constexpr char kPaperWaitingText[] = "模拟委托已挂出，成交后记录。";
inline constexpr char kPaperNoPositionText[] = "模拟账户没有该权证的持仓。";
inline constexpr char kPaperInvalidText[] = "模拟委托无效：代码、价格或数量无效。";
inline constexpr char kPaperNoQuoteText[] = "模拟委托无效：该权证还没有行情。";

struct PaperOrder {
  enum class State { kOpen, kFilled, kLapsed };

  OrderRequest request;       // as entered; its warrant is valid while its day is replayed
  std::string code;           // the warrant's code (market prefix and six digits)
  std::string name;
  std::string day;            // "%Y-%m-%d"
  OrderSide side = OrderSide::kBuy;
  bool automatic = false;
  std::int64_t limitMilli = 0;  // the typed price in thousandths
  std::int32_t quantity = 0;
  double placedTime = 0;        // record time on show at the entry (a date-time)
  State state = State::kOpen;
  float fillPrice = 0;
  std::int16_t fillSec = 0;
  double fillTime = 0;
  std::string condition;      // what the trade record of its fill says (the warning's name)
  std::int32_t profit = 0;    // of a filled sell of a held position, yuan
};

// Whether a quote fills an order with that side and limit (thousandths).
bool PaperFills(OrderSide side, std::int64_t limitMilli, float quotePrice, std::int16_t tradeSec);

class PaperOrderEntry : public OrderEntry, public UpdateEngine {
 public:
  // book: the paper book, the caller's, outliving the entry.
  explicit PaperOrderEntry(TradeBook& book) : book_(book) {}

  // Called whenever the entry booked a fill of its own (an order that waited): the paper files
  // are written then.
  void SetBooked(std::function<void()> booked) { booked_ = std::move(booked); }

  // Takes the order: filled on the record on show (booked by the caller: book is set), or left
  // open (book is not set; the entry books it when it fills). An order that cannot be typed, a
  // warrant without a quote and a sell of nothing held are refused.
  OrderOutcome Enter(const OrderRequest& request) override;

  // Fills open orders of the warrants this message updated, and completes the fills of the
  // orders entered during the message.
  bool ProcessBatch(CHqData& day, const std::vector<CHqSeries*>& warrants) override;

  // The close: every open order lapses; how many did.
  int LapseOpen();

  const std::vector<PaperOrder>& Orders() const { return orders_; }
  void ClearOrders() {
    orders_.clear();
    unsettled_.clear();
    open_ = 0;
  }

 private:
  // Books a fill that the caller did not book.
  void BookFill(PaperOrder& order);
  void Settle(PaperOrder& order, std::size_t tradeIndex);

  TradeBook& book_;
  std::function<void()> booked_;
  std::vector<PaperOrder> orders_;
  // Filled at entry, booked by the caller: the index of its trade record once the message is over.
  struct Unsettled {
    std::size_t order = 0;
    std::size_t tradeIndex = 0;
  };
  std::vector<Unsettled> unsettled_;
  int open_ = 0;  // orders waiting for a fill
};

// ---- The paper files ------------------------------------------------------------------------------

// db\paper\tradepts.dat and db\paper\tradelist.dat of the program folder, in the formats of the
// live files, written together as those are.
class PaperFiles {
 public:
  static constexpr const char* kFolder = "db\\paper\\";

  explicit PaperFiles(std::string programFolder);
  std::string Folder() const { return folder_; }
  // True when written; false keeps the old files and leaves the reason in *error.
  bool Save(const TradeBook& book, std::string* error) const;

 private:
  std::string folder_;  // the paper folder, with its separator
};

}  // namespace kv
