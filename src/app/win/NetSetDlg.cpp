/*
 * Fills the network dialog from the LoginSettings it was given and writes every field back into
 * those same settings only on OK. While the dialog is open, the four proxy fields are enabled only
 * while the SOCKS5 radio button is checked. The mode changes only the captions of the two buttons,
 * and the status link opens the download page passed to the constructor.
 */
#include "app/win/NetSetDlg.h"

#include <utility>

#include "app/win/DialogLook.h"
#include "base/Number.h"
#include "dialogs/startup.h"

namespace kv {

namespace {
// Enabled and disabled together by ApplyProxyRule; their texts are kept either way.
const int kProxyFields[] = {IDC_NET_HOST, IDC_NET_PORT, IDC_NET_USER, IDC_NET_PASSWORD};
// Combo entries in the order that settings_.serverChoice indexes, with index 0 being the first
// entry.
const char* const kServers[] = {"默认服务器(推荐)", "电信服务器", "网通服务器"};
}  // namespace

CNetSetDlg::CNetSetDlg(LoginSettings& settings, NetworkDialogMode mode, std::string downloadPage, HWND parent)
    : CSkinDialog(IDD_NETSET, parent, kSettingsBackground),
      settings_(settings),
      mode_(mode),
      downloadPage_(std::move(downloadPage)) {}

BOOL CNetSetDlg::OnInitDialog() {
  SetDialogIcons(Hwnd());
  ok_.Attach(Hwnd(), IDOK);
  ok_.LoadStandardBitmaps();
  ok_.SetDefault(true);
  cancel_.Attach(Hwnd(), IDCANCEL);
  cancel_.LoadStandardBitmaps();
  password_.Attach(Hwnd(), IDC_NET_PASSWORD);
  if (mode_ == NetworkDialogMode::kFromLogin) {
    SetItemText(IDOK, "重新登陆");
    SetItemText(IDCANCEL, "返  回");
  }
  RegisterLinkLabel(IDC_STATUS_LINK, kLinkColour);

  for (const char* name : kServers)
    SendDlgItemMessageA(Hwnd(), IDC_NET_SERVER, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  // Must come after the CB_ADDSTRING loop, because the saved index refers to the entries just
  // added.
  SetComboSel(IDC_NET_SERVER, settings_.serverChoice);
  // Two states only: useProxy checks SOCKS5, otherwise no proxy, and CheckRadioButton clears the
  // other button in the range.
  CheckRadioButton(Hwnd(), IDC_NET_NOPROXY, IDC_NET_SOCKS5,
                   settings_.useProxy ? IDC_NET_SOCKS5 : IDC_NET_NOPROXY);
  SetItemText(IDC_NET_HOST, settings_.proxyHost);
  // A port of zero or below leaves the field empty instead of showing a number.
  if (settings_.proxyPort > 0) SetItemText(IDC_NET_PORT, std::to_string(settings_.proxyPort));
  SetItemText(IDC_NET_USER, settings_.proxyUser);
  SetItemText(IDC_NET_PASSWORD, settings_.proxyPassword);
  // Runs after the radio buttons are set, so the fields start enabled or disabled to match the
  // saved choice.
  ApplyProxyRule();
  return TRUE;
}

// The four proxy fields are open exactly when the SOCKS5 proxy is chosen; their texts stay.
void CNetSetDlg::ApplyProxyRule() {
  const BOOL on = GetCheck(IDC_NET_SOCKS5) == BST_CHECKED;
  for (int id : kProxyFields) EnableWindow(Item(id), on);
}

bool CNetSetDlg::OnCommand(int id, int code, HWND control) {
  // A click on either radio button re-applies the rule and is consumed here, not passed to the
  // base class.
  if (code == BN_CLICKED && (id == IDC_NET_NOPROXY || id == IDC_NET_SOCKS5)) {
    ApplyProxyRule();
    return true;
  }
  return CSkinDialog::OnCommand(id, code, control);
}

void CNetSetDlg::OnOK() {
  const int choice = GetComboSel(IDC_NET_SERVER);
  // No selection (-1) is stored as 0, the first server.
  settings_.serverChoice = choice < 0 ? 0 : choice;
  settings_.useProxy = GetCheck(IDC_NET_SOCKS5) == BST_CHECKED;
  // The proxy fields are stored even when no proxy is chosen, so choosing SOCKS5 again later finds
  // them filled.
  settings_.proxyHost = GetItemText(IDC_NET_HOST);
  settings_.proxyPort = DecimalPrefix(GetItemText(IDC_NET_PORT));
  settings_.proxyUser = GetItemText(IDC_NET_USER);
  settings_.proxyPassword = CSafeEdit::ReadText(Item(IDC_NET_PASSWORD));
  EndDialog(IDOK);
}

void CNetSetDlg::OnLinkClicked(int id) {
  if (id == IDC_STATUS_LINK) OpenWebPage(downloadPage_);
}

}  // namespace kv
