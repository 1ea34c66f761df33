#include "trade/OrderGate.h"

namespace kv {

OrderOutcome OrderGate::Enter(const OrderRequest& request) {
  if (busy_) {
    OrderOutcome refused;
    refused.result = OrderResult::kFailed;
    refused.failure = OrderFailure::kBusy;
    refused.message = kOrderInProgressText;
    if (finished_) finished_(request, refused);
    return refused;
  }
  busy_ = true;
  OrderOutcome outcome = entry_.Enter(request);
  busy_ = false;
  if (finished_) finished_(request, outcome);
  return outcome;
}

OrderNotice NoticeOf(const OrderOutcome& outcome, bool automatic) {
  OrderNotice notice;
  bool settingsMayBeTheCause = false;
  switch (outcome.failure) {
    case OrderFailure::kNone:
    case OrderFailure::kNotConfirmed:  // the user's own answer
    case OrderFailure::kNoWindow:      // the not-found notice says it
      return notice;
    case OrderFailure::kConflict:
      notice.text = outcome.message;
      notice.askSettings = !automatic;
      return notice;
    case OrderFailure::kNoSettings:
    case OrderFailure::kNothingToRun:
    case OrderFailure::kClickElsewhere:
      settingsMayBeTheCause = true;
      break;
    case OrderFailure::kInvalidOrder:
    case OrderFailure::kWindowGone:
    case OrderFailure::kNotInFront:
    case OrderFailure::kFocusLost:
    case OrderFailure::kBusy:
      break;
  }
  if (automatic) return notice;
  notice.text = outcome.message;
  notice.askSettings = settingsMayBeTheCause;
  return notice;
}

}  // namespace kv
