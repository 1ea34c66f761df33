#include "trade/win/BrokerOrderEntryWin.h"

#include <cstdio>

#include "storage/MessageSink.h"

namespace kv {

std::string LocalTimeText() {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                t.wSecond);
  return buf;
}

CBrokerOrderEntryWin::CBrokerOrderEntryWin(HWND mainWindow, const TradeSettings& settings,
                                           const std::string& programFolder, ProgressSink* progress,
                                           std::function<bool(const std::string&)> confirm)
    : entry_(settings, desktop_, programFolder, Hooks(mainWindow, progress, std::move(confirm))) {}

OrderEntryHooks CBrokerOrderEntryWin::Hooks(HWND mainWindow, ProgressSink* progress,
                                            std::function<bool(const std::string&)> confirm) {
  OrderEntryHooks hooks;
  hooks.missingProgram = [mainWindow] {
    if (mainWindow) PostMessageA(mainWindow, kMsgMissingBroker, 0, 0);
  };
  if (confirm) {
    hooks.confirmBooking = std::move(confirm);
  } else {
    // No is the default button: an order is booked only on a deliberate Yes.
    hooks.confirmBooking = [mainWindow](const std::string& question) {
      return MessageBoxA(mainWindow, question.c_str(), kMessageCaption,
                         MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_SETFOREGROUND) == IDYES;
    };
  }
  if (progress) {
    hooks.progress = [progress](const std::string& text) {
      if (text.empty()) {
        progress->Hide();
        return;
      }
      progress->SetRange(2);
      progress->SetPos(1);
      progress->SetText(text);
    };
  }
  hooks.returnToMain = [mainWindow] {
    if (mainWindow) SetForegroundWindow(mainWindow);
  };
  hooks.now = LocalTimeText;
  return hooks;
}

std::unique_ptr<OrderEntry> MakeBrokerOrderEntry(HWND mainWindow, const TradeSettings& settings,
                                                 const std::string& programFolder, ProgressSink* progress) {
  return std::make_unique<CBrokerOrderEntryWin>(mainWindow, settings, programFolder, progress);
}

}  // namespace kv
