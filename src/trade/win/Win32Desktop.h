// The desktop of the order replay on Windows: window enumeration from the top of the Z order, the
// foreground, and keys and clicks synthesised with SendInput.
#pragma once

#include <windows.h>

#include "trade/OrderReplay.h"

namespace kv {

// Implements TraderDesktop with Win32 calls. A WindowId holds the HWND's bits, so ids round-trip
// unchanged through Hwnd and Id, and a null window is id 0.
class Win32Desktop : public TraderDesktop {
 public:
  static HWND Hwnd(WindowId w) { return reinterpret_cast<HWND>(w); }
  static WindowId Id(HWND h) { return reinterpret_cast<WindowId>(h); }

  std::vector<WindowId> TopLevelWindows() override;
  std::string Title(WindowId w) override;
  std::string ClassName(WindowId w) override;
  WindowId Parent(WindowId w) override { return Id(GetParent(Hwnd(w))); }
  WindowId Owner(WindowId w) override { return Id(GetWindow(Hwnd(w), GW_OWNER)); }
  // Exists tests for id 0 before IsWindow, so the null id is never treated as a live window.
  bool Exists(WindowId w) override { return w != 0 && IsWindow(Hwnd(w)); }
  bool Visible(WindowId w) override { return IsWindowVisible(Hwnd(w)) != FALSE; }
  bool Minimised(WindowId w) override { return IsIconic(Hwnd(w)) != FALSE; }
  std::uint32_t ProcessOf(WindowId w) override;
  WindowId Foreground() override { return Id(GetForegroundWindow()); }
  WindowId WindowAtClientPoint(WindowId w, int x, int y) override;

  // ShowWindow acts on the window directly, while SendRestoreCommand asks the owning program with
  // WM_SYSCOMMAND and gives up on a hung window after the one-second timeout.
  void Restore(WindowId w) override { ShowWindow(Hwnd(w), SW_RESTORE); }
  void SendRestoreCommand(WindowId w) override;
  void RequestClose(WindowId w) override;
  void BringToFront(WindowId w) override { SetForegroundWindow(Hwnd(w)); }
  void KeyDown(int vk) override { Key(vk, false); }
  void KeyUp(int vk) override { Key(vk, true); }
  void ClickAt(WindowId w, int x, int y) override;
  // The global qualifier is needed: an unqualified Sleep here would name this member and call
  // itself.
  void Sleep(int ms) override { ::Sleep(static_cast<DWORD>(ms)); }

 private:
  // Each event carries both the virtual key and the scan code from MapVirtualKeyA, so a receiver
  // that reads either one sees the same key.
  static void Key(int vk, bool up);
};

}  // namespace kv
