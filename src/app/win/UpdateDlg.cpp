/*
 * Fills the update dialog from an UpdateOffer and a Bulletin, both held by reference, so both must
 * outlive the dialog. OK takes effect only once ready_ is set. That happens at once when delayMs
 * is zero or less; otherwise the one-shot delay timer sets it and enables the button.
 */
#include "app/win/UpdateDlg.h"

#include "app/win/DialogLook.h"
#include "dialogs/startup.h"

namespace kv {

CUpdateDlg::CUpdateDlg(const UpdateOffer& offer, const Bulletin& bulletin, HWND parent)
    : CSkinDialog(IDD_UPDATE, parent, kLoginBackground), offer_(offer), bulletin_(bulletin) {}

BOOL CUpdateDlg::OnInitDialog() {
  SetDialogIcons(Hwnd());
  ok_.Attach(Hwnd(), IDOK);
  ok_.LoadStandardBitmaps();
  ok_.SetDefault(true);
  cancel_.Attach(Hwnd(), IDCANCEL);
  cancel_.LoadStandardBitmaps();

  SetItemText(IDC_UPDATE_TEXT, offer_.text);
  bulletinFont_ = ShowBulletin(Hwnd(), IDC_BULLETIN, bulletin_);
  // The text entries go to consecutive control ids starting at IDC_UPDATE_LINE0, one per entry of
  // texts.
  for (int i = 0; i < static_cast<int>(offer_.texts.size()); ++i)
    SetItemText(IDC_UPDATE_LINE0 + i, offer_.texts[static_cast<std::size_t>(i)]);
  // The file count is shown only when it is positive.
  if (offer_.number > 0) SetItemText(IDC_UPDATE_NUMBER, "需要下载文件: " + std::to_string(offer_.number) + " 个");
  if (offer_.required) {
    SetItemText(IDC_UPDATE_REQUIRED, "本次更新为必须更新，不更新将无法继续使用。");
    SetItemText(IDCANCEL, "退  出");
  }
  if (offer_.delayMs > 0) {
    EnableWindow(Item(IDOK), FALSE);
    // OK stays disabled until the timer fires.
    SetTimer(Hwnd(), kDelayTimer, static_cast<UINT>(offer_.delayMs), nullptr);
  } else {
    ready_ = true;
  }
  // FALSE because the focus has already been placed on Cancel.
  SetFocus(Item(IDCANCEL));
  return FALSE;
}

HBRUSH CUpdateDlg::OnCtlColor(HDC dc, HWND control, UINT msg) {
  HBRUSH brush = CSkinDialog::OnCtlColor(dc, control, msg);
  if (control == Item(IDC_BULLETIN)) SetTextColor(dc, BulletinColour(bulletin_));
  if (control == Item(IDC_UPDATE_REQUIRED)) SetTextColor(dc, RGB(192, 0, 0));
  if (control == Item(IDC_UPDATE_TEXT)) SetTextColor(dc, kProgressTextColour);
  return brush;
}

void CUpdateDlg::OnTimer(UINT_PTR id) {
  if (id != kDelayTimer) return;
  // Killed on its first tick, so the delay runs only once.
  KillTimer(Hwnd(), kDelayTimer);
  ready_ = true;
  EnableWindow(Item(IDOK), TRUE);
}

void CUpdateDlg::OnOK() {
  // Checked here as well as by disabling the button, so any way of reaching OnOK before the delay
  // ends is ignored.
  if (ready_) EndDialog(IDOK);
}

}  // namespace kv
