// kvdriver: drives the windows of another program for the end-to-end tests, as a person (or a
// screen reader) would from outside the process. One command per run; results on standard output,
// exit code 0 on success, 1 when the command failed, 2 on a usage error.
//
//   find CAPTION|* [CLASS|*] [TIMEOUT_MS]    waits for a visible top-level window; prints its handle
//   wait-gone HWND [TIMEOUT_MS]              waits until the window no longer exists
//   children HWND                            "id<TAB>class<TAB>handle<TAB>text" per direct child
//   tree [HWND]                              the window tree below HWND (default: the desktop)
//   get-text HWND ID                         the control's text as another program reads it
//   set-text HWND ID TEXT
//   select HWND ID INDEX                     picks a choice box's item as a user would (the
//                                            dialog hears CBN_SELCHANGE)
//   click HWND ID                            presses the button
//   get-check HWND ID                        0, 1 or 2
//   type HWND ID TEXT                        the characters as keyboard input to the control
//   key HWND ID VK                           one key press (virtual key, decimal or 0x hex)
//   send-keys TEXT                           the characters to the foreground window (SendInput)
//   focus HWND                               brings the window to the foreground
//   close HWND                               posts WM_CLOSE
//   command HWND ID                          posts the command ID, as a menu item of the window sends it
//   move HWND X Y
//   rect HWND                                "left top right bottom" on the screen
//   style HWND                               "style exstyle" in hex
//   top-window X Y                           the top-level window at a screen point
//   mouse X Y                                moves the cursor to a screen point
//   capture HWND|screen FILE.bmp             what the screen shows of the window, as a 24-bit BMP
//   print HWND FILE.bmp                      the window painted by itself (PrintWindow)
//   pixel HWND|screen X Y                    "r g b" of the screen at window (or screen) X, Y
//   sample HWND X Y COUNT MS                 "r g b" of that point COUNT times, MS apart (a blink)
//   repaint HWND COUNT                       redraws the window COUNT times, each to the end
//   visible HWND                             1 when the window is shown, else 0
//   list-items HWND ID                       the list box's items, one a line
//   hotkey-of HWND ID                        a hot-key control's value, "MODIFIERS VK" in hex
//   hotkey HWND ATOM MODS VK                 posts the hot-key message of the combination (system
//                                            modifier flags MODS, virtual key VK) registered
//                                            under the global atom ATOM, as the system does when
//                                            the keys are pressed; fails when there is no such atom
//   hotkey-taken MODS VK                     "taken" when a program holds the combination
//                                            system-wide, else "free"
//   tray HWND ID                             "present" when the notification area holds the icon
//                                            ID of the window, else "absent"
// HWND is a handle as printed by find ("0x1234") or a decimal number; ID 0 names the window itself.
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int Usage() {
  std::fprintf(stderr, "kvdriver: bad command line (see the head of kvdriver.cpp)\n");
  return 2;
}

HWND ParseHwnd(const char* text) {
  return reinterpret_cast<HWND>(static_cast<INT_PTR>(std::strtoull(text, nullptr, 0)));
}

long ParseLong(const char* text) { return std::strtol(text, nullptr, 0); }

std::string Hex(HWND h) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%llx",
                static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(h)));
  return buf;
}

std::string ClassOf(HWND h) {
  char buf[256];
  const int n = GetClassNameA(h, buf, sizeof buf);
  return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

// The text as another program reads it: WM_GETTEXT with a bounded wait.
bool ReadText(HWND h, std::string& out) {
  std::vector<char> buf(65536, '\0');
  DWORD_PTR n = 0;
  if (!SendMessageTimeoutA(h, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()),
                           SMTO_ABORTIFHUNG, 5000, &n)) {
    return false;
  }
  out.assign(buf.data(), std::strlen(buf.data()));
  return true;
}

HWND Target(HWND window, long id) { return id == 0 ? window : GetDlgItem(window, static_cast<int>(id)); }

struct FindState {
  const char* caption;
  const char* cls;
  HWND found;
};

BOOL CALLBACK FindProc(HWND h, LPARAM lParam) {
  auto* s = reinterpret_cast<FindState*>(lParam);
  if (!IsWindowVisible(h)) return TRUE;
  if (std::strcmp(s->cls, "*") != 0 && ClassOf(h) != s->cls) return TRUE;
  if (std::strcmp(s->caption, "*") != 0) {
    char text[512];
    GetWindowTextA(h, text, sizeof text);
    if (std::strcmp(text, s->caption) != 0) return TRUE;
  }
  s->found = h;
  return FALSE;
}

int Find(const char* caption, const char* cls, DWORD timeout) {
  const DWORD start = GetTickCount();
  for (;;) {
    FindState s{caption, cls, nullptr};
    EnumWindows(FindProc, reinterpret_cast<LPARAM>(&s));
    if (s.found) {
      std::printf("%s\n", Hex(s.found).c_str());
      return 0;
    }
    if (GetTickCount() - start >= timeout) break;
    Sleep(50);  // polling another process's windows: nothing to wait on
  }
  std::fprintf(stderr, "kvdriver: no window \"%s\" of class %s\n", caption, cls);
  return 1;
}

int WaitGone(HWND h, DWORD timeout) {
  const DWORD start = GetTickCount();
  while (IsWindow(h)) {
    if (GetTickCount() - start >= timeout) {
      std::fprintf(stderr, "kvdriver: window %s still exists\n", Hex(h).c_str());
      return 1;
    }
    Sleep(50);
  }
  return 0;
}

void DumpTree(HWND h, int depth) {
  for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    std::string text;
    ReadText(c, text);
    RECT rc{};
    GetWindowRect(c, &rc);
    std::printf("%*s%s id=%d class=%s visible=%d rect=%ld,%ld,%ld,%ld text=\"%s\"\n", depth * 2, "",
                Hex(c).c_str(), GetDlgCtrlID(c), ClassOf(c).c_str(), IsWindowVisible(c) ? 1 : 0,
                rc.left, rc.top, rc.right, rc.bottom, text.c_str());
    DumpTree(c, depth + 1);
  }
}

int Children(HWND h) {
  if (!IsWindow(h)) return 1;
  for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    std::string text;
    ReadText(c, text);
    std::printf("%d\t%s\t%s\t%s\n", GetDlgCtrlID(c), ClassOf(c).c_str(), Hex(c).c_str(), text.c_str());
  }
  return 0;
}

void SendChars(HWND target, const std::string& text) {
  for (unsigned char ch : text) {
    SendMessageA(target, WM_CHAR, ch, 1);
  }
}

int SendKeys(const std::string& text) {
  const int wn = MultiByteToWideChar(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring w(static_cast<std::size_t>(wn), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), &w[0], wn);
  std::vector<INPUT> inputs;
  for (wchar_t c : w) {
    INPUT down{};
    down.type = INPUT_KEYBOARD;
    down.ki.wScan = c;
    down.ki.dwFlags = KEYEVENTF_UNICODE;
    INPUT up = down;
    up.ki.dwFlags |= KEYEVENTF_KEYUP;
    inputs.push_back(down);
    inputs.push_back(up);
  }
  const UINT sent = SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
  return sent == inputs.size() ? 0 : 1;
}

bool ScreenRect(const char* which, RECT& rc) {
  if (std::strcmp(which, "screen") == 0) {
    rc = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return true;
  }
  HWND h = ParseHwnd(which);
  return IsWindow(h) && GetWindowRect(h, &rc);
}

// Pixels of an area as 24-bit bottom-up rows.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> bits;
  int Stride() const { return (width * 3 + 3) & ~3; }
};

bool FromDc(HDC source, int x, int y, int w, int h, Picture& pic) {
  HDC mem = CreateCompatibleDC(source);
  HBITMAP bmp = CreateCompatibleBitmap(source, w, h);
  HGDIOBJ old = SelectObject(mem, bmp);
  const bool copied = BitBlt(mem, 0, 0, w, h, source, x, y, SRCCOPY) != FALSE;
  SelectObject(mem, old);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  bi.bmiHeader.biCompression = BI_RGB;
  pic.width = w;
  pic.height = h;
  pic.bits.assign(static_cast<std::size_t>(pic.Stride()) * h, 0);
  const bool read = copied && GetDIBits(mem, bmp, 0, h, pic.bits.data(), &bi, DIB_RGB_COLORS) == h;
  DeleteObject(bmp);
  DeleteDC(mem);
  return read;
}

bool CaptureScreen(const RECT& rc, Picture& pic) {
  HDC screen = GetDC(nullptr);
  const bool ok = FromDc(screen, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, pic);
  ReleaseDC(nullptr, screen);
  return ok;
}

bool CapturePrint(HWND h, Picture& pic) {
  RECT rc;
  if (!GetWindowRect(h, &rc)) return false;
  const int w = rc.right - rc.left;
  const int hh = rc.bottom - rc.top;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, w, hh);
  HGDIOBJ old = SelectObject(mem, bmp);
  const bool printed = PrintWindow(h, mem, 0) != FALSE;
  const bool ok = printed && FromDc(mem, 0, 0, w, hh, pic);
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return ok;
}

bool WriteBmp(const Picture& pic, const char* path) {
  BITMAPFILEHEADER fh{};
  BITMAPINFOHEADER ih{};
  ih.biSize = sizeof ih;
  ih.biWidth = pic.width;
  ih.biHeight = pic.height;
  ih.biPlanes = 1;
  ih.biBitCount = 24;
  ih.biCompression = BI_RGB;
  ih.biSizeImage = static_cast<DWORD>(pic.bits.size());
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof fh + sizeof ih;
  fh.bfSize = fh.bfOffBits + ih.biSizeImage;
  std::FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  bool ok = std::fwrite(&fh, sizeof fh, 1, f) == 1 && std::fwrite(&ih, sizeof ih, 1, f) == 1 &&
            std::fwrite(pic.bits.data(), 1, pic.bits.size(), f) == pic.bits.size();
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

int Run(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string cmd = argv[1];
  auto arg = [&](int i) -> const char* { return i < argc ? argv[i] : nullptr; };
  auto need = [&](int n) { return argc >= n + 2; };

  if (cmd == "find" && need(1)) {
    return Find(argv[2], arg(3) ? argv[3] : "*", arg(4) ? static_cast<DWORD>(ParseLong(argv[4])) : 10000);
  }
  if (cmd == "wait-gone" && need(1)) {
    return WaitGone(ParseHwnd(argv[2]), arg(3) ? static_cast<DWORD>(ParseLong(argv[3])) : 10000);
  }
  if (cmd == "children" && need(1)) return Children(ParseHwnd(argv[2]));
  if (cmd == "tree") {
    HWND root = arg(2) ? ParseHwnd(argv[2]) : GetDesktopWindow();
    DumpTree(root, 0);
    return 0;
  }
  if (cmd == "send-keys" && need(1)) return SendKeys(argv[2]);
  if (cmd == "mouse" && need(2)) {
    return SetCursorPos(static_cast<int>(ParseLong(argv[2])), static_cast<int>(ParseLong(argv[3]))) ? 0 : 1;
  }
  if (cmd == "capture" && need(2)) {
    RECT rc;
    Picture pic;
    if (!ScreenRect(argv[2], rc) || !CaptureScreen(rc, pic)) return 1;
    return WriteBmp(pic, argv[3]) ? 0 : 1;
  }
  if (cmd == "pixel" && need(3)) {
    RECT rc;
    if (!ScreenRect(argv[2], rc)) return 1;
    const RECT px = {rc.left + static_cast<int>(ParseLong(argv[3])), rc.top + static_cast<int>(ParseLong(argv[4])), 0, 0};
    Picture pic;
    if (!CaptureScreen({px.left, px.top, px.left + 1, px.top + 1}, pic)) return 1;
    std::printf("%d %d %d\n", pic.bits[2], pic.bits[1], pic.bits[0]);
    return 0;
  }

  if (cmd == "sample" && need(5)) {
    const long count = ParseLong(argv[5]);
    const DWORD interval = static_cast<DWORD>(ParseLong(argv[6]));
    for (long i = 0; i < count; ++i) {
      RECT rc;
      Picture pic;
      if (!ScreenRect(argv[2], rc)) return 1;
      const LONG x = rc.left + ParseLong(argv[3]), y = rc.top + ParseLong(argv[4]);
      if (!CaptureScreen({x, y, x + 1, y + 1}, pic)) return 1;
      std::printf("%d %d %d\n", pic.bits[2], pic.bits[1], pic.bits[0]);
      std::fflush(stdout);
      if (i + 1 < count) Sleep(interval);
    }
    return 0;
  }
  if (cmd == "hotkey-taken" && need(2)) {
    constexpr int kProbeId = 0xB321;
    const UINT mods = static_cast<UINT>(ParseLong(argv[2]));
    const UINT vk = static_cast<UINT>(ParseLong(argv[3]));
    if (RegisterHotKey(nullptr, kProbeId, mods, vk)) {
      UnregisterHotKey(nullptr, kProbeId);
      std::printf("free\n");
    } else {
      std::printf("taken\n");
    }
    return 0;
  }
  if (cmd == "top-window" && need(2)) {
    const POINT pt{static_cast<LONG>(ParseLong(argv[2])), static_cast<LONG>(ParseLong(argv[3]))};
    HWND at = WindowFromPoint(pt);
    if (!at) return 1;
    std::printf("%s\n", Hex(GetAncestor(at, GA_ROOT)).c_str());
    return 0;
  }
  if (!need(1)) return Usage();
  HWND h = ParseHwnd(argv[2]);
  if (!IsWindow(h)) {
    std::fprintf(stderr, "kvdriver: %s is not a window\n", argv[2]);
    return 1;
  }
  if (cmd == "focus") return SetForegroundWindow(h) ? 0 : 1;
  if (cmd == "visible") {
    std::printf("%d\n", IsWindowVisible(h) ? 1 : 0);
    return 0;
  }
  if (cmd == "hotkey" && need(4)) {
    const ATOM atom = GlobalFindAtomA(argv[3]);
    if (!atom) {
      std::fprintf(stderr, "kvdriver: no global atom %s\n", argv[3]);
      return 1;
    }
    const LPARAM parameter = MAKELPARAM(ParseLong(argv[4]), ParseLong(argv[5]));
    return PostMessageA(h, WM_HOTKEY, atom, parameter) ? 0 : 1;
  }
  if (cmd == "tray" && need(2)) {
    // The shell changes only an icon it holds; a change of nothing tells which it is.
    NOTIFYICONDATAA data{};
    data.cbSize = NOTIFYICONDATAA_V1_SIZE;
    data.hWnd = h;
    data.uID = static_cast<UINT>(ParseLong(argv[3]));
    std::printf("%s\n", Shell_NotifyIconA(NIM_MODIFY, &data) ? "present" : "absent");
    return 0;
  }
  if (cmd == "close") return PostMessageA(h, WM_CLOSE, 0, 0) ? 0 : 1;
  if (cmd == "command" && need(2)) {
    const long id = ParseLong(argv[3]);
    if (id <= 0 || id > 0xFFFF) return Usage();
    return PostMessageA(h, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0), 0) ? 0 : 1;
  }
  if (cmd == "style") {
    if (!IsWindow(h)) return 1;
    std::printf("0x%lx 0x%lx\n", static_cast<unsigned long>(GetWindowLongA(h, GWL_STYLE)),
                static_cast<unsigned long>(GetWindowLongA(h, GWL_EXSTYLE)));
    return 0;
  }
  if (cmd == "rect") {
    RECT rc;
    if (!GetWindowRect(h, &rc)) return 1;
    std::printf("%ld %ld %ld %ld\n", rc.left, rc.top, rc.right, rc.bottom);
    return 0;
  }
  if (cmd == "move" && need(3)) {
    return SetWindowPos(h, nullptr, static_cast<int>(ParseLong(argv[3])), static_cast<int>(ParseLong(argv[4])), 0,
                        0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE)
               ? 0
               : 1;
  }
  if (cmd == "print" && need(2)) {
    Picture pic;
    return CapturePrint(h, pic) && WriteBmp(pic, argv[3]) ? 0 : 1;
  }
  if (cmd == "repaint" && need(2)) {
    const long n = ParseLong(argv[3]);
    for (long i = 0; i < n; ++i) {
      if (!RedrawWindow(h, nullptr, nullptr,
                        RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW)) {
        return 1;
      }
    }
    return 0;
  }

  if (!need(2)) return Usage();
  HWND target = Target(h, ParseLong(argv[3]));
  if (!target) {
    std::fprintf(stderr, "kvdriver: no control %s in %s\n", argv[3], argv[2]);
    return 1;
  }
  if (cmd == "get-text") {
    std::string text;
    if (!ReadText(target, text)) return 1;
    std::printf("%s\n", text.c_str());
    return 0;
  }
  if (cmd == "list-items") {
    // Read as wide texts, which the system carries between processes whole, then in the code page.
    const LRESULT count = SendMessageW(target, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      const LRESULT len = SendMessageW(target, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
      if (len < 0) return 1;
      std::vector<wchar_t> wide(static_cast<std::size_t>(len) + 1, L'\0');
      SendMessageW(target, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(wide.data()));
      const int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, nullptr, 0, nullptr, nullptr);
      std::vector<char> text(static_cast<std::size_t>(n > 0 ? n : 1), '\0');
      WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, text.data(), n, nullptr, nullptr);
      std::printf("%s\n", text.data());
    }
    return 0;
  }
  if (cmd == "hotkey-of") {
    const LRESULT v = SendMessageA(target, HKM_GETHOTKEY, 0, 0);
    std::printf("0x%x 0x%x\n", HIBYTE(LOWORD(v)), LOBYTE(LOWORD(v)));
    return 0;
  }
  if (cmd == "get-check") {
    std::printf("%d\n", static_cast<int>(SendMessageA(target, BM_GETCHECK, 0, 0)));
    return 0;
  }
  if (cmd == "click") {
    DWORD_PTR r = 0;
    return SendMessageTimeoutA(target, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 5000, &r) ? 0 : 1;
  }
  if (cmd == "set-text" && need(3)) {
    DWORD_PTR r = 0;
    return SendMessageTimeoutA(target, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(argv[4]), SMTO_ABORTIFHUNG, 5000,
                               &r) && r
               ? 0
               : 1;
  }
  if (cmd == "select" && need(3)) {
    const WPARAM index = static_cast<WPARAM>(ParseLong(argv[4]));
    if (SendMessageA(target, CB_SETCURSEL, index, 0) != static_cast<LRESULT>(index)) return 1;
    const int id = GetDlgCtrlID(target);
    SendMessageA(GetParent(target), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(target));
    return 0;
  }
  if (cmd == "type" && need(3)) {
    SendChars(target, argv[4]);
    return 0;
  }
  if (cmd == "key" && need(3)) {
    const WPARAM vk = static_cast<WPARAM>(ParseLong(argv[4]));
    const UINT scan = MapVirtualKeyA(static_cast<UINT>(vk), 0);
    SendMessageA(target, WM_KEYDOWN, vk, 1 | (static_cast<LPARAM>(scan) << 16));
    SendMessageA(target, WM_KEYUP, vk, 1 | (static_cast<LPARAM>(scan) << 16) | (3LL << 30));
    return 0;
  }
  return Usage();
}

}  // namespace

int main(int argc, char** argv) { return Run(argc, argv); }
