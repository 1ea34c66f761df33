// focus_thief: a window of another program that takes the focus while an order is being typed, for
// the order-entry tests. It logs every key, character and click it receives, so a test proves that
// none of the order's input landed here.
//
//   focus_thief --watch BROKER_LOG --after N [--stubborn] [--log FILE]
//
// Waits until the broker's log holds N "KEY" lines, then brings itself to the front and takes the
// focus once ("STOLE" in its log). With --stubborn it takes the focus back every time it loses it.
// Log lines: "READY", "STOLE", "KEY vk=V", "CHAR c=C", "CLICK".
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr UINT_PTR kWatchTimer = 1;
constexpr UINT kMsgSteal = WM_APP + 1;

std::string g_watch;
std::string g_log = "focus_thief.log";
int g_after = 1;
bool g_stubborn = false;
bool g_stolen = false;
HWND g_main = nullptr;
HWND g_edit = nullptr;

void Log(const std::string& line) {
  FILE* f = std::fopen(g_log.c_str(), "ab");
  if (!f) return;
  std::fprintf(f, "%s\r\n", line.c_str());
  std::fclose(f);
}

int KeyLines() {
  FILE* f = std::fopen(g_watch.c_str(), "rb");
  if (!f) return 0;
  int n = 0;
  char line[512];
  while (std::fgets(line, sizeof line, f))
    if (std::string(line).rfind("KEY ", 0) == 0) ++n;
  std::fclose(f);
  return n;
}

void Steal() {
  SetForegroundWindow(g_main);
  SetFocus(g_edit);
}

LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_TIMER:
      // The broker's log belongs to another process, which offers nothing to wait on.
      if (wp == kWatchTimer && KeyLines() >= g_after) {
        KillTimer(h, kWatchTimer);
        g_stolen = true;
        Steal();
        Log("STOLE");
      }
      return 0;
    case WM_ACTIVATEAPP:
      if (!wp && g_stolen && g_stubborn) PostMessageA(h, kMsgSteal, 0, 0);
      break;
    case kMsgSteal:
      Steal();
      Log("STOLE again");
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcA(h, msg, wp, lp);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    if (a == "--watch" && more) g_watch = argv[++i];
    else if (a == "--after" && more) g_after = std::atoi(argv[++i]);
    else if (a == "--stubborn") g_stubborn = true;
    else if (a == "--log" && more) g_log = argv[++i];
    else {
      std::fprintf(stderr, "focus_thief: unknown argument %s\n", a.c_str());
      return 2;
    }
  }
  WNDCLASSA wc{};
  wc.lpfnWndProc = Proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = "KvFocusThief";
  RegisterClassA(&wc);
  g_main = CreateWindowExA(0, "KvFocusThief", "记事本", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 500, 300, 300, 160, nullptr,
                           nullptr, wc.hInstance, nullptr);
  g_edit = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "", WS_CHILD | WS_VISIBLE, 10, 10, 260, 24, g_main, nullptr,
                           wc.hInstance, nullptr);
  SetTimer(g_main, kWatchTimer, 5, nullptr);
  Log("READY");
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN)
      Log("KEY vk=" + std::to_string(msg.wParam));
    else if (msg.message == WM_CHAR)
      Log("CHAR c=" + std::to_string(msg.wParam));
    else if (msg.message == WM_LBUTTONDOWN)
      Log("CLICK");
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}
