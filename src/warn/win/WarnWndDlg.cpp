/*
 * Runs the warning window's life. OnInitDialog attaches the list, makes the window topmost, loads
 * its saved place and starts edge hiding switched off, and every resize stretches the list over
 * the client area. Dock turns the window into a borderless child of a host and keeps the floating
 * rectangle; Float restores the style, the topmost order and that rectangle. dockHost_ is the
 * shared state: OnDestroy saves the place, and OnCancel hides the window, only while dockHost_ is
 * null.
 */
#include "warn/win/WarnWndDlg.h"

#include "dialogs/warn.h"

namespace kv {

namespace {

// The styles Dock strips and Float puts back, with WS_CHILD swapped in and out in their place.
constexpr LONG kFloatingStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;

}  // namespace

CWarnWndDlg::CWarnWndDlg(const WarnLines& lines, WarnWndHost& host)
    : CSkinDialog(IDD_WARNWND, nullptr, RGB(0, 0, 0)), lines_(lines), host_(host), list_(lines) {}

CWarnWndDlg::~CWarnWndDlg() {
  // Destroyed here, so OnDestroy still runs as this class and saves the place.
  if (Hwnd()) DestroyWindow(Hwnd());
}

BOOL CWarnWndDlg::OnInitDialog() {
  list_.Attach(Hwnd(), IDC_WARNWND_LIST);
  SetWindowPos(Hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  LoadForm(true);
  RECT rc{};
  GetWindowRect(Hwnd(), &rc);
  if (rc.left == 0 && rc.top == 0) {
    // Never placed by the user: the middle of the screen.
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    // For example, a 200 by 100 window on a 1920 by 1080 screen goes to (860, 490).
    SetWindowPos(Hwnd(), nullptr, (GetSystemMetrics(SM_CXSCREEN) - w) / 2, (GetSystemMetrics(SM_CYSCREEN) - h) / 2, 0,
                 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // Edge hiding is set up against the main window but stays off until Float switches it on with
  // the quote list's option.
  StartEdgeHiding(host_.MainWindow(), kEdgeTimerId, kStripColour);
  EnableEdgeHiding(false);
  FillWithList();
  return FALSE;
}

void CWarnWndDlg::OnDestroy() {
  // A docked window has no place of its own: the file keeps the floating one.
  if (!Docked()) SaveForm(true);
}

INT_PTR CWarnWndDlg::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SIZE:
      FillWithList();
      // FALSE lets the message go on to default handling after the list has been stretched.
      return FALSE;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      info->ptMinTrackSize.x = kMinTrackWidth;
      info->ptMinTrackSize.y = kMinTrackHeight;
      // Neither a floating nor a docked window can be dragged smaller than 121 by 70.
      return TRUE;
    }
    default:
      return CSkinDialog::HandleMessage(msg, wParam, lParam);
  }
}

bool CWarnWndDlg::OnCommand(int id, int code, HWND control) {
  if (id == IDC_WARNWND_LIST) {
    // Locate turns the selected index into the line's target before the host hears of it; the
    // list's other notifications are swallowed here.
    if (code == LBN_SELCHANGE) host_.OnWarnLineChosen(lines_.Locate(list_.Selected()));
    return true;
  }
  return CSkinDialog::OnCommand(id, code, control);
}

void CWarnWndDlg::OnCancel() {
  // A docked window stays inside its host; only the focus goes back to the main window.
  if (!Docked()) ShowWindow(Hwnd(), SW_HIDE);
  if (HWND main = host_.MainWindow()) SetForegroundWindow(main);
}

void CWarnWndDlg::FillWithList() {
  // WM_SIZE can arrive before OnInitDialog attaches the list.
  if (!list_.Hwnd()) return;
  RECT rc{};
  GetClientRect(Hwnd(), &rc);
  MoveWindow(list_.Hwnd(), 0, 0, rc.right, rc.bottom, TRUE);
}

// ---- Lines --------------------------------------------------------------------------------------

void CWarnWndDlg::LinesAdded() { list_.Sync(true); }

void CWarnWndDlg::LinesReset() {
  // The count drops to zero before syncing because the lines were replaced, not added.
  list_.SetItemCount(0);
  list_.Sync(true);
}

void CWarnWndDlg::RedrawLines() { list_.Redraw(); }

WarnLines::Target CWarnWndDlg::SelectNewest() {
  // With no lines the target is value-initialised, that is, empty.
  if (lines_.Count() == 0) return {};
  // Index 0 is the newest line; the list also scrolls so that line sits at the top.
  list_.Select(0);
  SendMessageA(list_.Hwnd(), LB_SETTOPINDEX, 0, 0);
  return lines_.Locate(0);
}

// ---- Showing, docking and floating ----------------------------------------------------------------

void CWarnWndDlg::ShowNoActivate() {
  if (Hwnd() && !Docked()) ShowWindow(Hwnd(), SW_SHOWNOACTIVATE);
}

void CWarnWndDlg::ShowAndRestore() {
  if (!Hwnd() || Docked()) return;
  ShowWindow(Hwnd(), SW_SHOWNOACTIVATE);
  RestoreFromEdge(false);
}

void CWarnWndDlg::Dock(HWND host) {
  // Docking again into the same host does nothing, so floatPlace_ is not overwritten.
  if (!Hwnd() || !host || dockHost_ == host) return;
  // Only a floating window's rectangle is saved; moving from one host to another keeps the one
  // taken when it last floated.
  if (!Docked()) {
    EnableEdgeHiding(false);
    GetWindowRect(Hwnd(), &floatPlace_);
  }
  SetWindowPos(Hwnd(), HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  const LONG style = GetWindowLongA(Hwnd(), GWL_STYLE);
  SetWindowLongA(Hwnd(), GWL_STYLE, (style & ~kFloatingStyle) | WS_CHILD);
  SetParent(Hwnd(), host);
  dockHost_ = host;
  // SWP_FRAMECHANGED makes Windows apply the new style, so the caption and thick frame go.
  SetWindowPos(Hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  ShowWindow(Hwnd(), SW_SHOWNA);
}

void CWarnWndDlg::Float(bool edgeHiding) {
  if (!Hwnd()) return;
  if (Docked()) {
    // Read before reparenting: the window shows again only if its host was visible.
    const bool shown = IsWindowVisible(dockHost_) != FALSE;
    ShowWindow(Hwnd(), SW_HIDE);
    SetParent(Hwnd(), nullptr);
    const LONG style = GetWindowLongA(Hwnd(), GWL_STYLE);
    SetWindowLongA(Hwnd(), GWL_STYLE, (style & ~WS_CHILD) | kFloatingStyle);
    dockHost_ = nullptr;
    SetWindowPos(Hwnd(), HWND_TOPMOST, floatPlace_.left, floatPlace_.top, floatPlace_.right - floatPlace_.left,
                 floatPlace_.bottom - floatPlace_.top, SWP_NOACTIVATE | SWP_FRAMECHANGED);
    if (shown) ShowWindow(Hwnd(), SW_SHOWNOACTIVATE);
  }
  // Runs docked or not, so the option also reaches a window that was already floating.
  EnableEdgeHiding(edgeHiding);
}

}  // namespace kv
