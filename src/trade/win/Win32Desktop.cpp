#include "trade/win/Win32Desktop.h"

namespace kv {

namespace {

// A window of another program that does not answer within this time is treated as having ignored
// the request: the window thread must not hang on a hung broker.
constexpr UINT kRequestTimeoutMs = 1000;
// More windows than any desktop has: a bound on the list.
constexpr int kMaxWindows = 100000;

}  // namespace

namespace {

BOOL CALLBACK CollectWindow(HWND h, LPARAM list) {
  auto* out = reinterpret_cast<std::vector<WindowId>*>(list);
  out->push_back(Win32Desktop::Id(h));
  return static_cast<int>(out->size()) < kMaxWindows;
}

}  // namespace

// EnumWindows walks from the top of the Z order down, as a GetTopWindow/GetWindow walk does, but
// takes the list in one piece: a list that changes under the walk neither loops nor skips.
std::vector<WindowId> Win32Desktop::TopLevelWindows() {
  std::vector<WindowId> out;
  EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&out));
  return out;
}

std::string Win32Desktop::Title(WindowId w) {
  char buf[128] = {};
  const int n = GetWindowTextA(Hwnd(w), buf, sizeof buf);
  return std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
}

std::string Win32Desktop::ClassName(WindowId w) {
  char buf[256] = {};
  const int n = GetClassNameA(Hwnd(w), buf, sizeof buf);
  return std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
}

std::uint32_t Win32Desktop::ProcessOf(WindowId w) {
  DWORD pid = 0;
  if (w == 0 || !GetWindowThreadProcessId(Hwnd(w), &pid)) return 0;
  return pid;
}

WindowId Win32Desktop::WindowAtClientPoint(WindowId w, int x, int y) {
  POINT p{x, y};
  if (!ClientToScreen(Hwnd(w), &p)) return 0;
  return Id(WindowFromPoint(p));
}

void Win32Desktop::SendRestoreCommand(WindowId w) {
  DWORD_PTR result = 0;
  SendMessageTimeoutA(Hwnd(w), WM_SYSCOMMAND, SC_RESTORE, 0, SMTO_ABORTIFHUNG, kRequestTimeoutMs, &result);
}

void Win32Desktop::RequestClose(WindowId w) {
  DWORD_PTR result = 0;
  SendMessageTimeoutA(Hwnd(w), WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, kRequestTimeoutMs, &result);
}

void Win32Desktop::Key(int vk, bool up) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = static_cast<WORD>(vk);
  in.ki.wScan = static_cast<WORD>(MapVirtualKeyA(static_cast<UINT>(vk), MAPVK_VK_TO_VSC));
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  SendInput(1, &in, sizeof in);
}

void Win32Desktop::ClickAt(WindowId w, int x, int y) {
  POINT target{x, y};
  if (!ClientToScreen(Hwnd(w), &target)) return;
  POINT was{};
  const bool haveWas = GetCursorPos(&was) != FALSE;
  SetCursorPos(target.x, target.y);
  // The point goes with the button events, so the click lands there whenever the system takes it.
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  const LONG ax = width > 1 ? MulDiv(target.x, 65535, width - 1) : 0;
  const LONG ay = height > 1 ? MulDiv(target.y, 65535, height - 1) : 0;
  INPUT in[2] = {};
  for (INPUT& i : in) {
    i.type = INPUT_MOUSE;
    i.mi.dx = ax;
    i.mi.dy = ay;
  }
  in[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTDOWN;
  in[1].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTUP;
  SendInput(2, in, sizeof in[0]);
  if (haveWas) SetCursorPos(was.x, was.y);
}

}  // namespace kv
