#include "trade/win/BrokerOrderEntryWin.h"

#include <cstdio>
#include <memory>
#include <vector>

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

namespace {

BOOL CALLBACK CollectTopmost(HWND h, LPARAM list) {
  if (IsWindowVisible(h) && (GetWindowLongPtrA(h, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0)
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(h);
  return TRUE;
}

// The client's own windows that stay on top (the quote list, the warning window, the trade panel,
// a read-out) would cover the broker's form and take its clicks: while a script runs they are
// ordinary windows, which the broker's window, brought forward, goes above; then they are on top
// again, without taking the focus.
void StepAside(std::vector<HWND>& moved, bool aside) {
  constexpr UINT kFlags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
  if (aside) {
    moved.clear();
    EnumThreadWindows(GetCurrentThreadId(), CollectTopmost, reinterpret_cast<LPARAM>(&moved));
    for (HWND h : moved) SetWindowPos(h, HWND_NOTOPMOST, 0, 0, 0, 0, kFlags);
    return;
  }
  for (HWND h : moved)
    if (IsWindow(h)) SetWindowPos(h, HWND_TOPMOST, 0, 0, 0, 0, kFlags);
  moved.clear();
}

}  // namespace

std::function<void(bool aside)> ClientWindowsAsideHook() {
  return [moved = std::make_shared<std::vector<HWND>>()](bool aside) { StepAside(*moved, aside); };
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
  hooks.clientWindowsAside = ClientWindowsAsideHook();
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
