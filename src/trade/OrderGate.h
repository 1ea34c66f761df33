// One order at a time. Typing an order into the broker's program, and waiting for the user to
// confirm one that stopped for confirmation, let the window run its messages (a question box, a
// push of quotes); an order started meanwhile would be typed into the broker's form between the
// first order and its confirmation. Every way of trading goes through one gate: while an order is
// under way another is refused at once with its reason, and the caller says so (a manual way in a
// box, an automatic decision in the warning window).
#pragma once

#include <functional>
#include <string>

#include "trade/OrderTypes.h"

namespace kv {

inline constexpr char kOrderInProgressText[] = "另一笔委托正在输入或等待确认，请先完成它，再下新的委托。";

class OrderGate : public OrderEntry {
 public:
  // What becomes of every order, the refused ones too; an order that passed is reported with the
  // gate open again, so what waited to be said may be said then.
  using Finished = std::function<void(const OrderRequest& request, const OrderOutcome& outcome)>;

  // entry outlives the gate.
  explicit OrderGate(OrderEntry& entry, Finished finished = {})
      : entry_(entry), finished_(std::move(finished)) {}

  // The order through the gate, or kFailed with kBusy and kOrderInProgressText while another one
  // is under way.
  OrderOutcome Enter(const OrderRequest& request) override;
  bool Busy() const { return busy_; }

 private:
  OrderEntry& entry_;
  Finished finished_;
  bool busy_ = false;
};

// What the user is told about an order that was not entered or not booked, beyond the reason the
// order's audit line keeps: one box at most. The not-found notice of a missing broker program is
// the order entry's own and is not repeated here.
struct OrderNotice {
  std::string text;          // the box's text; empty: no box
  bool askSettings = false;  // the box asks whether to change the trade settings (Yes/No)
};

// A manual order gets one box saying what happened, with the question about the trade settings
// only where they can be the cause (none set, a title that matches several windows, a script with
// no step, a click outside the broker's window). An automatic order says its failure in the
// warning window; only a conflict, which stops every automatic order until the user mends it,
// gets its box too.
OrderNotice NoticeOf(const OrderOutcome& outcome, bool automatic);

// The question that follows the reason in a box with askSettings.
inline constexpr char kChangeSettingsQuestion[] = "是否现在修改交易设置？";

}  // namespace kv
