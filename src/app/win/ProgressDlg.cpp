/*
 * Progress window that serves as a ProgressSink: each setter returns at once while the window does
 * not exist yet. Each text change shows the window without activating it and repaints it
 * synchronously, and SetTextFromTable combines a string-table text with a bar position.
 */
#include "app/win/ProgressDlg.h"

#include <commctrl.h>

#include "app/win/DialogLook.h"
#include "dialogs/startup.h"

namespace kv {

CProgressDlg::CProgressDlg() : CSkinDialog(IDD_PROGRESS, nullptr, kSettingsBackground) {}

BOOL CProgressDlg::OnInitDialog() {
  SetDialogIcons(Hwnd());
  // The step of 1 is set here and again in SetRange.
  SendDlgItemMessageA(Hwnd(), IDC_PROGRESS_BAR, PBM_SETSTEP, 1, 0);
  return TRUE;
}

HBRUSH CProgressDlg::OnCtlColor(HDC dc, HWND control, UINT msg) {
  HBRUSH brush = CSkinDialog::OnCtlColor(dc, control, msg);
  if (control == Item(IDC_PROGRESS_TEXT)) SetTextColor(dc, kProgressTextColour);
  return brush;
}

void CProgressDlg::SetRange(int n) {
  if (!Hwnd()) return;
  // The bar spans 0..n; for example, SetRange(10) then SetPos(5) fills it halfway.
  SendDlgItemMessageA(Hwnd(), IDC_PROGRESS_BAR, PBM_SETRANGE32, 0, n);
  SendDlgItemMessageA(Hwnd(), IDC_PROGRESS_BAR, PBM_SETSTEP, 1, 0);
}

void CProgressDlg::SetText(const std::string& text) {
  if (!Hwnd()) return;
  SetItemText(IDC_PROGRESS_TEXT, text);
  ShowNow();
}

void CProgressDlg::SetPos(int pos) {
  if (!Hwnd()) return;
  SendDlgItemMessageA(Hwnd(), IDC_PROGRESS_BAR, PBM_SETPOS, static_cast<WPARAM>(pos), 0);
  // RDW_UPDATENOW paints the bar before the call returns, instead of waiting for a paint message.
  RedrawWindow(Item(IDC_PROGRESS_BAR), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void CProgressDlg::SetTextFromTable(int number, int pos) {
  char text[512] = {};
  // LoadStringA cuts a longer string to fit the 512-byte buffer and ends it with a NUL.
  LoadStringA(Instance(), static_cast<UINT>(number), text, sizeof text);
  SetText(text);
  SetPos(pos);
}

void CProgressDlg::Hide() {
  if (Hwnd()) ShowWindow(Hwnd(), SW_HIDE);
}

void CProgressDlg::ShowNow() {
  // SW_SHOWNOACTIVATE shows the window without taking focus from whatever window has it.
  if (!IsWindowVisible(Hwnd())) ShowWindow(Hwnd(), SW_SHOWNOACTIVATE);
  RedrawWindow(Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

}  // namespace kv
