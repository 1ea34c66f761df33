// kvbroker: a stand-in for a broker's order-entry program, for the tests and the demo. It shows an
// order form (code, price, quantity, buy and sell) that reacts to keys the way the ready-made
// "普通下单" script expects, and it writes every key, character and click it receives, with the
// control that had the focus, to a log file, so a test reads what an order entry really typed.
//
//   kvbroker [--title TEXT] [--log FILE] [--minimised] [--popup] [--close-after N]
//            [--slow-focus MS] [--x X --y Y] [--extra-windows N]
//
//   --title        the main window's title (default 模拟网上交易)
//   --log          the log file (default kvbroker.log in the current folder), appended to
//   --minimised    starts minimised
//   --popup        starts with a confirmation pop-up left open; it ignores close requests and
//                  goes away on N (as "否")
//   --close-after  closes itself after N key presses
//   --slow-focus   after being activated, gives the code field the focus only after MS ms
//   --extra-windows  N more top-level windows with titles of their own (every third hidden), a
//                  crowded desktop for timing the search of the broker's window
//
// The form: F1 opens the buy page and F2 the sell page, both with empty fields and the focus in
// the code field; six digits of code move the focus to the price, Enter in the price to the
// quantity, Enter in the quantity asks for confirmation in a pop-up. Enter or Y in the pop-up
// places the order (logged as ORDER) and shows a result pop-up that Enter closes; N or Esc
// declines it.
//
// Log lines (GBK), one per event: "START pid=P title=T", "KEY vk=V focus=F", "CHAR c=C focus=F",
// "CLICK x=X y=Y focus=F", "POPUP open|closed by KEY", "ORDER side=S code=C price=P quantity=Q",
// "DECLINED", "RESTORED", "EXIT". F names the control: code, price, quantity, popup, result, form.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kIdCode = 101;
constexpr int kIdPrice = 102;
constexpr int kIdQuantity = 103;
constexpr int kIdPage = 104;
constexpr int kIdBuy = 105;
constexpr int kIdSell = 106;
constexpr UINT_PTR kFocusTimer = 1;

struct State {
  std::string title = "模拟网上交易";
  std::string logPath = "kvbroker.log";
  bool minimised = false;
  bool popupAtStart = false;
  int closeAfter = 0;
  int slowFocusMs = 0;
  int x = 40, y = 40;
  int extraWindows = 0;

  HWND main = nullptr;
  HWND code = nullptr, price = nullptr, quantity = nullptr, page = nullptr;
  HWND popup = nullptr;   // confirmation
  HWND result = nullptr;  // order placed
  bool buy = true;
  int keys = 0;
  bool wasIconic = false;
  HWND lastFocus = nullptr;  // the field that had the focus when the window was last deactivated
};

State g;

void Log(const std::string& line) {
  FILE* f = std::fopen(g.logPath.c_str(), "ab");
  if (!f) return;
  std::fprintf(f, "%s\r\n", line.c_str());
  std::fclose(f);
}

std::string TextOf(HWND h) {
  char buf[256] = {};
  GetWindowTextA(h, buf, sizeof buf);
  return buf;
}

std::string FocusName() {
  HWND f = GetFocus();
  if (!f) return "none";
  if (f == g.code) return "code";
  if (f == g.price) return "price";
  if (f == g.quantity) return "quantity";
  if (g.popup && (f == g.popup || IsChild(g.popup, f))) return "popup";
  if (g.result && (f == g.result || IsChild(g.result, f))) return "result";
  if (f == g.main || IsChild(g.main, f)) return "form";
  return "other";
}

void OpenPage(bool buy) {
  g.buy = buy;
  g.lastFocus = nullptr;
  SetWindowTextA(g.page, buy ? "买入股票" : "卖出股票");
  for (HWND e : {g.code, g.price, g.quantity}) SetWindowTextA(e, "");
  SetFocus(g.code);
}

HWND MakePopup(const char* cls, const std::string& text) {
  HWND p = CreateWindowExA(WS_EX_DLGMODALFRAME, cls, "提示", WS_POPUP | WS_CAPTION | WS_VISIBLE, g.x + 60, g.y + 80,
                           300, 120, g.main, nullptr, GetModuleHandleA(nullptr), nullptr);
  CreateWindowExA(0, "STATIC", text.c_str(), WS_CHILD | WS_VISIBLE, 10, 10, 270, 40, p, nullptr,
                  GetModuleHandleA(nullptr), nullptr);
  SetForegroundWindow(p);
  SetFocus(p);
  return p;
}

void OpenConfirmation() {
  if (g.popup) return;
  const std::string text = std::string("确认") + (g.buy ? "买入" : "卖出") + " " + TextOf(g.code) + " 价格 " +
                           TextOf(g.price) + " 数量 " + TextOf(g.quantity) + " ？\n是(Y)  否(N)";
  g.popup = MakePopup("KvBrokerConfirm", text);
  Log("POPUP open");
}

void CloseConfirmation(const char* by) {
  if (!g.popup) return;
  HWND p = g.popup;
  g.popup = nullptr;
  DestroyWindow(p);
  Log(std::string("POPUP closed by ") + by);
  SetForegroundWindow(g.main);
  SetFocus(g.code);
}

void PlaceOrder() {
  Log(std::string("ORDER side=") + (g.buy ? "buy" : "sell") + " code=" + TextOf(g.code) + " price=" +
      TextOf(g.price) + " quantity=" + TextOf(g.quantity));
  CloseConfirmation("confirm");
  g.result = MakePopup("KvBrokerResult", "委托已提交。");
}

// Every input message passes here before it is dispatched: logged with the control that has the
// focus, and the form's keys acted on. True when the message is used up.
bool PreTranslate(MSG& msg) {
  switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      const int vk = static_cast<int>(msg.wParam);
      Log("KEY vk=" + std::to_string(vk) + " focus=" + FocusName());
      ++g.keys;
      if (g.closeAfter > 0 && g.keys >= g.closeAfter) {
        Log("EXIT after keys=" + std::to_string(g.keys));
        DestroyWindow(g.main);
        return true;
      }
      if (g.result) {
        if (vk == VK_RETURN || vk == VK_ESCAPE) {
          HWND r = g.result;
          g.result = nullptr;
          DestroyWindow(r);
          SetForegroundWindow(g.main);
          SetFocus(g.code);
        }
        return true;
      }
      if (g.popup) {
        if (vk == VK_RETURN || vk == 'Y') PlaceOrder();
        if (vk == 'N' || vk == VK_ESCAPE) {
          Log("DECLINED");
          CloseConfirmation("N");
        }
        return true;
      }
      if (vk == VK_F1 || vk == VK_F2) {
        OpenPage(vk == VK_F1);
        return true;
      }
      // The keypad point types a point whatever the keyboard layout says.
      if (vk == VK_DECIMAL && (msg.hwnd == g.code || msg.hwnd == g.price || msg.hwnd == g.quantity)) {
        Log("CHAR c=. focus=" + FocusName());
        SendMessageA(msg.hwnd, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("."));
        return true;
      }
      if (vk == VK_RETURN) {
        if (msg.hwnd == g.price) SetFocus(g.quantity);
        else if (msg.hwnd == g.quantity) OpenConfirmation();
        else if (msg.hwnd == g.code) SetFocus(g.price);
        return true;
      }
      return false;
    }
    case WM_CHAR: {
      const char c = static_cast<char>(msg.wParam);
      Log(std::string("CHAR c=") + (c >= 32 && c < 127 ? std::string(1, c) : std::to_string(msg.wParam)) +
          " focus=" + FocusName());
      return c == '\r' || c == 27;
    }
    case WM_LBUTTONDOWN: {
      POINT p{static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam))};
      MapWindowPoints(msg.hwnd, g.main, &p, 1);
      Log("CLICK x=" + std::to_string(p.x) + " y=" + std::to_string(p.y) + " focus=" + FocusName());
      return false;
    }
    default:
      return false;
  }
}

LRESULT CALLBACK PopupProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // The confirmation, like many real ones, does not close on a close request: only on an answer.
  if (msg == WM_CLOSE) {
    Log("POPUP close request ignored");
    return 0;
  }
  return DefWindowProcA(h, msg, wp, lp);
}

LRESULT CALLBACK ResultProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CLOSE) {
    g.result = nullptr;
    DestroyWindow(h);
    return 0;
  }
  return DefWindowProcA(h, msg, wp, lp);
}

LRESULT CALLBACK MainProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COMMAND:
      if (LOWORD(wp) == kIdBuy || LOWORD(wp) == kIdSell) OpenPage(LOWORD(wp) == kIdBuy);
      return 0;
    // As a dialog does, the field that had the focus gets it back when the window is activated.
    case WM_ACTIVATE:
      if (LOWORD(wp) == WA_INACTIVE) {
        HWND f = GetFocus();
        if (f == g.code || f == g.price || f == g.quantity) g.lastFocus = f;
        break;
      }
      if (!g.popup && !g.result) {
        if (g.slowFocusMs > 0) {
          SetFocus(nullptr);
          SetTimer(h, kFocusTimer, static_cast<UINT>(g.slowFocusMs), nullptr);
        } else {
          SetFocus(g.lastFocus ? g.lastFocus : g.code);
        }
        return 0;
      }
      break;
    case WM_TIMER:
      if (wp == kFocusTimer) {
        KillTimer(h, kFocusTimer);
        SetFocus(g.lastFocus ? g.lastFocus : g.code);
      }
      return 0;
    case WM_SIZE:
      if (wp == SIZE_MINIMIZED) {
        g.wasIconic = true;
      } else if (g.wasIconic) {
        g.wasIconic = false;
        Log("RESTORED");
      }
      break;
    case WM_DESTROY:
      Log("EXIT");
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcA(h, msg, wp, lp);
}

void Register(const char* name, WNDPROC proc) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = name;
  RegisterClassA(&wc);
}

HWND Child(const char* cls, const char* text, DWORD style, int x, int y, int w, int h, int id) {
  return CreateWindowExA(std::strcmp(cls, "EDIT") == 0 ? WS_EX_CLIENTEDGE : 0, cls, text,
                         WS_CHILD | WS_VISIBLE | style, x, y, w, h, g.main,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    if (a == "--title" && more) g.title = argv[++i];
    else if (a == "--log" && more) g.logPath = argv[++i];
    else if (a == "--minimised") g.minimised = true;
    else if (a == "--popup") g.popupAtStart = true;
    else if (a == "--close-after" && more) g.closeAfter = std::atoi(argv[++i]);
    else if (a == "--slow-focus" && more) g.slowFocusMs = std::atoi(argv[++i]);
    else if (a == "--x" && more) g.x = std::atoi(argv[++i]);
    else if (a == "--y" && more) g.y = std::atoi(argv[++i]);
    else if (a == "--extra-windows" && more) g.extraWindows = std::atoi(argv[++i]);
    else {
      std::fprintf(stderr, "kvbroker: unknown argument %s\n", a.c_str());
      return 2;
    }
  }
  Register("KvBrokerMain", MainProc);
  Register("KvBrokerConfirm", PopupProc);
  Register("KvBrokerResult", ResultProc);
  g.main = CreateWindowExA(0, "KvBrokerMain", g.title.c_str(), WS_OVERLAPPEDWINDOW, g.x, g.y, 360, 230, nullptr,
                           nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!g.main) return 1;
  g.page = Child("STATIC", "买入股票", 0, 16, 10, 200, 18, kIdPage);
  Child("STATIC", "证券代码", 0, 16, 40, 70, 18, 0);
  g.code = Child("EDIT", "", ES_AUTOHSCROLL | WS_TABSTOP, 96, 38, 120, 22, kIdCode);
  Child("STATIC", "委托价格", 0, 16, 70, 70, 18, 0);
  g.price = Child("EDIT", "", ES_AUTOHSCROLL | WS_TABSTOP, 96, 68, 120, 22, kIdPrice);
  Child("STATIC", "委托数量", 0, 16, 100, 70, 18, 0);
  g.quantity = Child("EDIT", "", ES_AUTOHSCROLL | WS_TABSTOP, 96, 98, 120, 22, kIdQuantity);
  Child("BUTTON", "买入[F1]", BS_PUSHBUTTON, 230, 38, 100, 26, kIdBuy);
  Child("BUTTON", "卖出[F2]", BS_PUSHBUTTON, 230, 72, 100, 26, kIdSell);

  for (int i = 0; i < g.extraWindows; ++i) {
    const std::string title = (i % 2 ? "记事本 - 文档" : "行情窗口 ") + std::to_string(i);
    CreateWindowExA(0, "KvBrokerResult", title.c_str(), WS_OVERLAPPED | (i % 3 ? WS_VISIBLE : 0), 900 + i % 40,
                    600 + i % 30, 120, 60, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  }
  Log("START pid=" + std::to_string(GetCurrentProcessId()) + " title=" + g.title);
  ShowWindow(g.main, g.minimised ? SW_SHOWMINNOACTIVE : SW_SHOW);
  if (g.minimised) g.wasIconic = true;
  if (g.popupAtStart) {
    g.popup = MakePopup("KvBrokerConfirm", "上一笔委托尚未确认。\n是(Y)  否(N)");
    Log("POPUP open");
  }

  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (PreTranslate(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    // Six digits of code make the code complete: the price comes next.
    if (msg.message == WM_CHAR && msg.hwnd == g.code && GetWindowTextLengthA(g.code) >= 6) SetFocus(g.price);
  }
  return 0;
}
