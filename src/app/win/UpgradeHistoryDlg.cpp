/*
 * Shows the hint lines joined into one text, together with two persisted check boxes. OK and
 * Cancel only hide the window; the check boxes are saved when it is destroyed. ShowAtStart reads
 * the boxes live, so it answers from their current state.
 */
#include "app/win/UpgradeHistoryDlg.h"

#include <string>

#include "app/Hints.h"
#include "app/win/DialogLook.h"
#include "dialogs/history.h"

namespace kv {

CUpgradeHistoryDlg::CUpgradeHistoryDlg(const CStrList& hints, HWND owner)
    : CSkinDialog(IDD_HISTORY, owner, kSettingsBackground), hints_(hints) {}

BOOL CUpgradeHistoryDlg::OnInitDialog() {
  SetDialogIcons(Hwnd());
  close_.Attach(Hwnd(), IDCANCEL);
  close_.LoadStandardBitmaps(Instance());
  // Registered before LoadForm so their saved states are restored.
  RegisterPersistedControl(IDC_HISTORY_EVERY_START, 0);
  RegisterPersistedControl(IDC_HISTORY_ON_NEWS, 1);
  LoadForm(false);
  std::string text;
  for (int i = 0; i < hints_.Count(); ++i) {
    // Lines are joined with CRLF and no trailing separator, since a multi-line edit control breaks
    // lines only at \r\n.
    if (i > 0) text += "\r\n";
    text += hints_.Get(i);
  }
  SetItemText(IDC_HISTORY_TEXT, text);
  return TRUE;
}

bool CUpgradeHistoryDlg::ShowAtStart(bool newHints) const {
  return ShowHistoryAtStart(GetCheck(IDC_HISTORY_EVERY_START) == BST_CHECKED,
                            GetCheck(IDC_HISTORY_ON_NEWS) == BST_CHECKED, newHints);
}

void CUpgradeHistoryDlg::CentreAndShow() {
  RECT r;
  GetWindowRect(Hwnd(), &r);
  const int w = r.right - r.left;
  const int h = r.bottom - r.top;
  // Centres the window on the primary screen; for example, a 600-pixel-wide window on a 1920-pixel
  // screen gets x 660.
  SetWindowPos(Hwnd(), nullptr, (GetSystemMetrics(SM_CXSCREEN) - w) / 2, (GetSystemMetrics(SM_CYSCREEN) - h) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER);
  KeepClearOfTopmost();
  ShowWindow(Hwnd(), SW_SHOW);
  SetForegroundWindow(Hwnd());
}

}  // namespace kv
