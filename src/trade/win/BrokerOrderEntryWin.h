// The order entry the client's windows use: the replay of the scripts into the broker's program on
// the real desktop, with the main window's not-found notice, the progress window of automatic
// orders and a Yes/No question before booking an order left for confirmation.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "base/Progress.h"
#include "trade/BrokerOrderEntry.h"
#include "trade/win/Win32Desktop.h"

namespace kv {

// The main window's message for the not-found notice.
inline constexpr UINT kMsgMissingBroker = 0x3546;

class CBrokerOrderEntryWin : public OrderEntry {
 public:
  // mainWindow: gets the notice, owns the question box and is raised by RETURN. settings: the
  // installed settings, which outlive this object. progress may be null. confirm, when given,
  // replaces the question box (a test host answers it from its command line).
  CBrokerOrderEntryWin(HWND mainWindow, const TradeSettings& settings, const std::string& programFolder,
                       ProgressSink* progress, std::function<bool(const std::string&)> confirm = {});

  OrderOutcome Enter(const OrderRequest& request) override { return entry_.Enter(request); }
  const ReplayReport& LastReplay() const { return entry_.LastReplay(); }

 private:
  OrderEntryHooks Hooks(HWND mainWindow, ProgressSink* progress, std::function<bool(const std::string&)> confirm);

  Win32Desktop desktop_;
  BrokerOrderEntry entry_;
};

std::unique_ptr<OrderEntry> MakeBrokerOrderEntry(HWND mainWindow, const TradeSettings& settings,
                                                 const std::string& programFolder, ProgressSink* progress);

// The hook that sets the calling thread's topmost windows behind the broker's while a script runs
// (true) and puts them on top again (false).
std::function<void(bool aside)> ClientWindowsAsideHook();

// "YYYY-MM-DD HH:MM:SS" of the local time.
std::string LocalTimeText();

}  // namespace kv
