#include "trade/BrokerOrderEntry.h"

#include <cmath>
#include <fstream>
#include <utility>

#include "base/StrList.h"
#include "market/HqData.h"
#include "platform/Platform.h"
#include "trade/Trading.h"

namespace kv {

namespace {

bool AllDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Tabs and line breaks would split the audit line.
std::string OneField(std::string s) {
  for (char& c : s)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  return s;
}

const char* SideText(OrderSide side) { return side == OrderSide::kBuy ? "买入" : "卖出"; }

OrderFailure FailureOf(ReplayEnd end) {
  switch (end) {
    case ReplayEnd::kWindowGone:
      return OrderFailure::kWindowGone;
    case ReplayEnd::kNotInFront:
      return OrderFailure::kNotInFront;
    case ReplayEnd::kFocusLost:
      return OrderFailure::kFocusLost;
    case ReplayEnd::kClickElsewhere:
      return OrderFailure::kClickElsewhere;
    case ReplayEnd::kNothingToRun:
      return OrderFailure::kNothingToRun;
    case ReplayEnd::kCompleted:
    case ReplayEnd::kAtBoundary:
      break;
  }
  return OrderFailure::kNone;
}

// The text typed for a price: none for a price that is no number or not above zero, which is
// refused as a text with other keys is.
std::string PriceToType(float price) {
  if (!std::isfinite(price) || price <= 0.0f) return std::string();
  return OrderPriceText(price);
}

}  // namespace

bool IsPriceText(const std::string& text) {
  int points = 0, digits = 0;
  for (char c : text) {
    if (c == '.') {
      ++points;
    } else if (c >= '0' && c <= '9') {
      ++digits;
    } else {
      return false;
    }
  }
  return digits > 0 && points <= 1;
}

BrokerOrderEntry::BrokerOrderEntry(const TradeSettings& settings, TraderDesktop& desktop, std::string programFolder,
                                   OrderEntryHooks hooks)
    : settings_(settings), desktop_(desktop), programFolder_(std::move(programFolder)), hooks_(std::move(hooks)) {}

OrderOutcome BrokerOrderEntry::Enter(const OrderRequest& request) {
  last_ = ReplayReport{};
  OrderOutcome outcome;
  Audit audit;
  const std::string code = request.warrant ? SixDigitsOf(request.warrant->code) : std::string();
  std::string quantity = request.quantityText;
  const std::string price = PriceToType(request.price);

  if (AllDigits(quantity) && quantity.size() <= 9 && std::stol(quantity) < 100) quantity = "100";
  // Nothing is booked, not even a record-only order, while one-key trading has no broker program
  // set: a record the user could not have traded through the client is not one of its trades.
  if (Trim(settings_.title).empty()) {
    outcome.failure = OrderFailure::kNoSettings;
    outcome.message = settings_.title.empty() ? kFirstUseText : kNoTitleText;
    return Finish(request, code, quantity, audit, outcome, "");
  }
  // A trade the user made by hand is only recorded: nothing is typed, so no broker window is
  // needed.
  if (!request.enter) {
    outcome.result = OrderResult::kDone;
    outcome.book = true;
    return Finish(request, code, quantity, audit, outcome, "只记录，未输入");
  }
  // What is typed are digits and one decimal point: anything else would be keys with other
  // meanings in the broker's program.
  if (code.empty() || !IsPriceText(price) || !AllDigits(quantity) || quantity.size() > 9) {
    outcome.failure = OrderFailure::kInvalidOrder;
    outcome.message = "交易未能完成：代码、价格或数量无效。";
    return Finish(request, code, quantity, audit, outcome, "");
  }

  const TraderWindowFind found = FindTraderWindow(desktop_, settings_.title);
  if (found.result != 0) {
    // The not-found notice is for a missing program only: a conflict says what it is itself.
    if (found.result < 0 && hooks_.missingProgram) hooks_.missingProgram();
    outcome.result = found.result < 0 ? OrderResult::kNoWindow : OrderResult::kFailed;
    outcome.failure = found.result < 0 ? OrderFailure::kNoWindow : OrderFailure::kConflict;
    outcome.message = found.reason;
    return Finish(request, code, quantity, audit, outcome, "");
  }
  audit.windowTitle = desktop_.Title(found.window);
  audit.process = desktop_.ProcessOf(found.window);

  ReplayRequest replay;
  replay.steps = request.side == OrderSide::kBuy ? &settings_.buy : &settings_.sell;
  replay.window = found.window;
  replay.code = code;
  replay.price = price;
  replay.quantity = quantity;
  replay.runAfterBoundary = request.automatic || settings_.runAfter;
  if (request.automatic) {
    replay.notice = std::string("自动") + SideText(request.side) + quantity + "股" + code + "，请稍等...";
    replay.progress = hooks_.progress;
  }
  // The client's own windows that stay on top would take the clicks and hide the broker's form.
  if (hooks_.clientWindowsAside) hooks_.clientWindowsAside(true);
  last_ = RunSteps(desktop_, replay);
  if (hooks_.clientWindowsAside) hooks_.clientWindowsAside(false);

  switch (last_.end) {
    case ReplayEnd::kNothingToRun:
      outcome.failure = OrderFailure::kNothingToRun;
      outcome.message = kNotCompletedText;
      return Finish(request, code, quantity, audit, outcome, "");
    case ReplayEnd::kWindowGone:
    case ReplayEnd::kNotInFront:
    case ReplayEnd::kFocusLost:
    case ReplayEnd::kClickElsewhere:
      outcome.failure = FailureOf(last_.end);
      outcome.message = "交易未能完成：" + ReplayStopReason(last_);
      return Finish(request, code, quantity, audit, outcome, "");
    case ReplayEnd::kCompleted:
    case ReplayEnd::kAtBoundary:
      break;
  }
  if (settings_.returnToMain && hooks_.returnToMain) hooks_.returnToMain();
  outcome.result = OrderResult::kDone;
  if (last_.end == ReplayEnd::kCompleted) {
    outcome.book = true;
    return Finish(request, code, quantity, audit, outcome, "已完成");
  }
  const std::string question = std::string("委托已填入交易软件“") + audit.windowTitle + "”，须在交易软件中确认：\r\n" +
                               SideText(request.side) + " " + code + "  价格 " + price + "  数量 " +
                               quantity + "\r\n\r\n您是否已在交易软件中确认了这笔委托？\r\n" +
                               "选“是”记录这笔交易，选“否”不记录。";
  outcome.book = hooks_.confirmBooking && hooks_.confirmBooking(question);
  if (!outcome.book) {
    outcome.failure = OrderFailure::kNotConfirmed;
    outcome.message = "委托停在确认前，您未确认下单，本次交易未记录。";
  }
  return Finish(request, code, quantity, audit, outcome,
                outcome.book ? "停在确认前，用户确认已下单" : "停在确认前，用户未确认，未记录");
}

OrderOutcome BrokerOrderEntry::Finish(const OrderRequest& request, const std::string& code,
                                      const std::string& quantity, const Audit& audit, OrderOutcome outcome,
                                      const std::string& booking) {
  std::string line = hooks_.now ? hooks_.now() : std::string();
  line += "\t";
  line += SideText(request.side);
  line += request.automatic ? "(自动)" : "";
  line += "\t" + OneField(code) + "\t" + OneField(PriceToType(request.price)) + "\t" + OneField(quantity);
  line += "\t窗口“" + OneField(audit.windowTitle) + "”\t进程" + std::to_string(audit.process);
  line += "\t步骤" + std::to_string(last_.stepsRun) + "/" + std::to_string(last_.stepsTotal);
  line += "\t结果" + std::to_string(static_cast<int>(outcome.result));
  line += "\t" + std::string(outcome.book ? "记录" : "不记录");
  if (!booking.empty()) line += "：" + booking;
  line += "\t" + OneField(outcome.message);
  WriteAudit(line);
  return outcome;
}

// An append-only log: a line is added with one write and never rewritten, so a run cut short loses
// at most its own last line.
void BrokerOrderEntry::WriteAudit(const std::string& line) {
  std::string folder = programFolder_;
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  platform::CreateFolders(platform::NativePath(folder + "db"), nullptr);
  std::ofstream out(platform::NativePath(folder + kOrderLogPath), std::ios::binary | std::ios::app);
  out << line << "\r\n";
  out.flush();
}

}  // namespace kv
