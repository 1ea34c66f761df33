// The order entry into the broker's program: checks the order, finds the broker window, replays
// the buy or sell script into it, decides what the bookkeeping may book, and leaves one audit line
// in db\orders.log for every order before it answers, so the user can always see what the client
// typed and where.
#pragma once

#include <functional>
#include <string>

#include "trade/OrderReplay.h"
#include "trade/OrderTypes.h"
#include "trade/TradeScript.h"

namespace kv {

// What the order entry needs from the windows around it. Every hook may be empty.
struct OrderEntryHooks {
  // No broker window matched: the main window's one-box notice.
  std::function<void()> missingProgram;
  // true: the client's own windows that stay on top step behind the broker's while the script
  // runs; false: they come back.
  std::function<void(bool aside)> clientWindowsAside;
  // A user's order stopped at the boundary for confirmation in the broker's program: true when
  // the user answers Yes to the question, and only then is the order booked.
  std::function<bool(const std::string& question)> confirmBooking;
  // The progress text of an automatic order; an empty text hides it.
  std::function<void(const std::string& text)> progress;
  // The RETURN option: the client's main window to the front after a completed order.
  std::function<void()> returnToMain;
  // The local date and time of the audit line, "YYYY-MM-DD HH:MM:SS".
  std::function<std::string()> now;
};

inline constexpr char kOrderLogPath[] = "db\\orders.log";
inline constexpr char kFirstUseText[] = "您可能第一次使用本闪电下单功能，请先进行一些简单设置。";
inline constexpr char kNotCompletedText[] = "交易未能完成，请确认交易参数是否设置正确！";

class BrokerOrderEntry : public OrderEntry {
 public:
  // settings are the installed ones (the settings dialog replaces them whole); both they and the
  // desktop outlive this object.
  BrokerOrderEntry(const TradeSettings& settings, TraderDesktop& desktop, std::string programFolder,
                   OrderEntryHooks hooks);

  OrderOutcome Enter(const OrderRequest& request) override;

  // The replay of the last order (steps, waits), for the figures of a test host.
  const ReplayReport& LastReplay() const { return last_; }

 private:
  struct Audit {
    std::string windowTitle;
    std::uint32_t process = 0;
  };
  OrderOutcome Finish(const OrderRequest& request, const std::string& code, const std::string& quantity,
                      const Audit& audit, OrderOutcome outcome, const std::string& booking);
  void WriteAudit(const std::string& line);

  const TradeSettings& settings_;
  TraderDesktop& desktop_;
  std::string programFolder_;
  OrderEntryHooks hooks_;
  ReplayReport last_;
};

// Digits with at most one decimal point, not empty.
bool IsPriceText(const std::string& text);

}  // namespace kv
