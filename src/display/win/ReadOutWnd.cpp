/*
 * Creates and paints the read-out pop-up. Create registers the window class once per instance and
 * creates the window with this object as its create parameter. Proc binds the object to the window
 * at WM_NCCREATE and unbinds it at WM_NCDESTROY, so hwnd_ is null whenever no window exists. Show
 * and Hide do nothing until Create has succeeded. Show stores the texts, copies them into the
 * caption, places the window topmost without activating it and paints at once. OnPaint draws three
 * lines, each with a left and a right text.
 */
#include "display/win/ReadOutWnd.h"

namespace kv {

namespace {

constexpr char kClassName[] = "KvReadOutWnd";
// Line tops are 14 pixels apart, so 12-pixel lines leave a 2-pixel gap. The last line runs from 30
// to 42, inside kHeight 44.
constexpr int kLineTops[3] = {2, 16, 30};
constexpr int kLineHeight = 12;
constexpr int kInset = 3;

}  // namespace

CReadOutWnd::CReadOutWnd() : font_(gdi::MakeArialFont()), back_(gdi::MakeSolidBrush(kReadOutBack)) {}

CReadOutWnd::~CReadOutWnd() {
  if (hwnd_) DestroyWindow(hwnd_);
}

bool CReadOutWnd::Create(HWND owner, HINSTANCE instance) {
  // A second Create after a successful one changes nothing, not even the owner.
  if (hwnd_) return true;
  WNDCLASSEXA wc{};
  // The class is registered only when this instance does not have it yet, so every later window
  // reuses it.
  if (!GetClassInfoExA(instance, kClassName, &wc)) {
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &CReadOutWnd::Proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kClassName;
    if (!RegisterClassExA(&wc)) return false;
  }
  owner_ = owner;
  // Proc sets hwnd_ during this call, before it returns, so the region below can already use
  // hwnd_.
  if (!CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, kClassName, "", WS_POPUP, 0, 0, kWidth,
                       kHeight, owner, nullptr, instance, this))
    return false;
  // The window owns the region from here on.
  HRGN round = CreateRoundRectRgn(0, 0, kWidth + 1, kHeight + 1, 4, 4);
  // The region is deleted here only when SetWindowRgn refused it.
  if (round && !SetWindowRgn(hwnd_, round, FALSE)) DeleteObject(round);
  return true;
}

void CReadOutWnd::Show(const ReadOut& texts, int x, int y) {
  if (!hwnd_) return;
  texts_ = texts;
  // The caption is never shown (the window has none); it carries the texts for tools that read
  // windows, such as screen readers.
  std::string caption;
  // A line with "Bid" and "1.23" adds "Bid 1.23\n".
  for (const ReadOutLine& line : texts_) caption += line.left + " " + line.right + "\n";
  SetWindowTextA(hwnd_, caption.c_str());
  SetWindowPos(hwnd_, HWND_TOPMOST, x, y, kWidth, kHeight, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  InvalidateRect(hwnd_, nullptr, FALSE);
  // Painting now, rather than at the next idle WM_PAINT, shows the new texts together with the
  // move.
  UpdateWindow(hwnd_);
}

void CReadOutWnd::Hide() {
  if (Shown()) ShowWindow(hwnd_, SW_HIDE);
}

LRESULT CALLBACK CReadOutWnd::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* self = static_cast<CReadOutWnd*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<CReadOutWnd*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  // Messages sent before WM_NCCREATE find no object yet and get default handling.
  if (!self) return DefWindowProcA(hwnd, msg, wParam, lParam);
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
    self->hwnd_ = nullptr;
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
  // No exception is let out through the system's call; the message gets default handling instead.
  try {
    return self->OnMessage(msg, wParam, lParam);
  } catch (...) {
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

LRESULT CReadOutWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND:
      // OnPaint fills the whole client itself, so erasing would only add flicker.
      return 1;
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_LBUTTONDOWN:
      // The pop-up never activates, so a click on it is passed to the owner instead.
      if (owner_) SetForegroundWindow(owner_);
      return 0;
    default:
      return DefWindowProcA(hwnd_, msg, wParam, lParam);
  }
}

void CReadOutWnd::OnPaint() {
  gdi::PaintDC paint(hwnd_);
  HDC dc = paint.Get();
  RECT rc{0, 0, kWidth, kHeight};
  FillRect(dc, &rc, back_.Get());
  gdi::SelectGuard font(dc, font_);
  SetBkMode(dc, TRANSPARENT);
  for (int i = 0; i < 3; ++i) {
    const ReadOutLine& line = texts_[static_cast<std::size_t>(i)];
    // Both texts share one rectangle. Long texts overlap rather than wrap.
    RECT r{kInset, kLineTops[i], kWidth - kInset, kLineTops[i] + kLineHeight};
    SetTextColor(dc, line.leftColour);
    DrawTextA(dc, line.left.c_str(), static_cast<int>(line.left.size()), &r, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    SetTextColor(dc, line.rightColour);
    DrawTextA(dc, line.right.c_str(), static_cast<int>(line.right.size()), &r, DT_RIGHT | DT_SINGLELINE | DT_NOPREFIX);
  }
}

}  // namespace kv
