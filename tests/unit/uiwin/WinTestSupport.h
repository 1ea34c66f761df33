// Helpers of the Win32 view tests: a message pump that waits for a condition, and a skinned
// dialog whose handlers the test fills in.
#pragma once

#include <windows.h>

#include <functional>

#include "ui/win/SkinDialog.h"

namespace kv::test {

// Runs the message loop until done() holds or timeoutMs passed; true when done() held.
inline bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 5000) {
  const DWORD start = GetTickCount();
  for (;;) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    if (done()) return true;
    const DWORD spent = GetTickCount() - start;
    if (spent >= timeoutMs) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, timeoutMs - spent, QS_ALLINPUT);
  }
}

class TestDialog : public CSkinDialog {
 public:
  using CSkinDialog::CSkinDialog;

  std::function<void(TestDialog&)> onInit;
  std::function<bool(int id)> onCommand;
  std::function<void()> onOK;
  int linkClicked = 0;

 protected:
  BOOL OnInitDialog() override {
    if (onInit) onInit(*this);
    return TRUE;
  }
  bool OnCommand(int id, int code, HWND control) override {
    if (onCommand && onCommand(id)) return true;
    return CSkinDialog::OnCommand(id, code, control);
  }
  void OnOK() override {
    if (onOK) onOK();
    CSkinDialog::OnOK();
  }
  void OnLinkClicked(int id) override { linkClicked = id; }
};

}  // namespace kv::test
