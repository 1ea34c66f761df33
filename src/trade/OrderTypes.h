// One order for the broker's order program, and what became of it. The replay of the scripts
// (finding the broker window, typing into it) answers with an OrderOutcome; the bookkeeping of
// positions and trade records acts on that outcome and on nothing else, so an order that was not
// typed to its end is never booked.
#pragma once

#include <string>

namespace kv {

class CHqSeries;

enum class OrderSide { kSell = 0, kBuy = 1 };

struct OrderRequest {
  OrderSide side = OrderSide::kBuy;
  bool automatic = false;  // decided by the client (automatic trading), not typed by the user
  const CHqSeries* warrant = nullptr;  // its six-digit code is typed; its name and quotes are booked
  float price = 0;           // typed for input 1 with three decimals (OrderPriceText), booked as typed
  std::string quantityText;  // decimal digits, typed for input 2
  bool enter = true;         // false: only book (the trade panel's record-only button)
  // The trade record's condition: the automatic trading's warning or strategy; empty for the
  // one-key condition of the side.
  std::string condition{};
  bool strategy = true;  // a bought position is sold by the strategy (a warning's AB_F1 may say no)
};

// 0 done, 1 failed (reason in message), -1 no broker window matched (reason in message).
enum class OrderResult { kDone = 0, kFailed = 1, kNoWindow = -1 };

// Why an order was not entered or not booked: what the user is told, and whether the trade
// settings may be the cause, follow from it.
enum class OrderFailure {
  kNone,
  kNoSettings,      // no TITLE set, or blanks only
  kInvalidOrder,    // a code, price or quantity that cannot be typed
  kNoWindow,        // no broker window matched the TITLE
  kConflict,        // several windows matched and no "#n" chose one
  kNothingToRun,    // the script has no step
  kWindowGone,      // the broker window vanished during the replay
  kNotInFront,      // the broker could not be brought to the front: nothing was typed
  kFocusLost,       // another window took the foreground while the order was typed
  kClickElsewhere,  // a click point lies over another program's window
  kNotConfirmed,    // stopped for confirmation, and the user did not confirm it
  kBusy,            // another order was being typed or waited for its confirmation
};

struct OrderOutcome {
  OrderResult result = OrderResult::kFailed;
  std::string message;
  // True when the bookkeeping is to book this order: done, and when the script stopped at its
  // boundary for the user to confirm in the broker's program, confirmed by the user in the client.
  bool book = false;
  OrderFailure failure = OrderFailure::kNone;
};

// The replay of one order into the broker's program. Runs on the window thread and blocks it for
// the script's duration; always answers, never throws.
class OrderEntry {
 public:
  virtual ~OrderEntry() = default;
  virtual OrderOutcome Enter(const OrderRequest& request) = 0;
};

}  // namespace kv
