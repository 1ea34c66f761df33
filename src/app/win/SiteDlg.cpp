/*
 * Station dialog that hands every selection and choice to StationFlow: the list control paints the
 * flow's rows, the timer ticks the flow, and OK asks the flow to connect. The last station's name
 * is kept in the persisted control IDC_SITE_LAST. It is loaded with the form before the flow
 * opens, and it is written and saved on each close. All three exits in this file go through Close,
 * which also stops the timer.
 */
#include "app/win/SiteDlg.h"

#include <commctrl.h>

#include "app/win/DialogLook.h"
#include "dialogs/startup.h"
#include "net/ServerFields.h"

namespace kv {

namespace {
constexpr int kPageHome = wire::Handshake::kHomePage;
constexpr int kPageBulletin = wire::Handshake::kBulletinPage;
}  // namespace

CSiteDlg::CSiteDlg(StationFlow& flow, ClientSession& session, HWND parent)
    : CSkinDialog(IDD_SITE, parent, kLoginBackground), flow_(flow), session_(session) {}

BOOL CSiteDlg::OnInitDialog() {
  OpenStartupDialog(Hwnd(), flow_.Caption(), ok_, cancel_);

  const Bulletin& bulletin = session_.version.bulletin;
  bulletinFont_ = ShowBulletin(Hwnd(), IDC_BULLETIN, bulletin);
  const auto& pages = session_.handshake.webPages;
  // Each link label is registered only when the handshake supplied that page, so an empty address
  // is never made clickable.
  if (!pages[kPageBulletin].empty()) RegisterLinkLabel(IDC_BULLETIN, BulletinColour(bulletin));
  if (!pages[kPageHome].empty()) RegisterLinkLabel(IDC_PICTURE, kLinkColour);

  RegisterPersistedControl(IDC_SITE_LAST, 0);
  // LoadForm must run before flow_.Open, which reads the remembered name back out of
  // IDC_SITE_LAST.
  LoadForm(false);
  flow_.Open(GetItemText(IDC_SITE_LAST));
  list_.Attach(Hwnd(), IDC_SITE_LIST);
  // Fill must come before Select, since the row to select has to exist.
  list_.Fill(flow_);
  list_.Select(flow_.Selected());
  SetTimer(Hwnd(), StationFlow::kTimerId, StationFlow::kTimerMs, nullptr);
  // Posted, not called, so the automatic choice runs only after OnInitDialog has returned and the
  // dialog is set up.
  if (flow_.ChooseAtOnce())
    PostMessageA(Hwnd(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(Item(IDOK)));
  SetFocus(Item(IDC_SITE_LIST));
  // FALSE because the focus has already been set explicitly.
  return FALSE;
}

HBRUSH CSiteDlg::OnCtlColor(HDC dc, HWND control, UINT msg) {
  HBRUSH brush = CSkinDialog::OnCtlColor(dc, control, msg);
  // While the pointer is over the bulletin link, the base handler's colour is left unchanged.
  if (control == Item(IDC_BULLETIN) && !IsLinkHovered(IDC_BULLETIN))
    SetTextColor(dc, BulletinColour(session_.version.bulletin));
  return brush;
}

bool CSiteDlg::OnNotify(const NMHDR& header, LRESULT& result) {
  if (header.idFrom != IDC_SITE_LIST) return false;
  if (header.code == LVN_ITEMCHANGED) {
    // Returns false so the change notification still reaches default handling.
    flow_.Select(list_.Selected());
    return false;
  }
  if (header.code == NM_DBLCLK) {
    const auto& activate = reinterpret_cast<const NMITEMACTIVATE&>(header);
    // A double-click on empty space gives iItem -1 and does nothing; the notification is consumed
    // either way.
    if (activate.iItem >= 0) {
      flow_.Select(activate.iItem);
      OnOK();
    }
    return true;
  }
  return false;
}

void CSiteDlg::OnTimer(UINT_PTR id) {
  if (id != StationFlow::kTimerId) return;
  if (flow_.OnTimer() == TimerAction::kQuit) Close(IDCANCEL);
}

void CSiteDlg::OnOK() {
  flow_.Select(list_.Selected());
  const StationFlow::Answer answer = flow_.Choose();
  if (answer.outcome == StationFlow::Outcome::kConnected) {
    Close(IDOK);
    return;
  }
  // On any other outcome the dialog stays open and shows the flow's text, so the user can pick
  // another station.
  WarningBox(Hwnd(), answer.text);
}

void CSiteDlg::OnLinkClicked(int id) {
  const auto& pages = session_.handshake.webPages;
  if (id == IDC_BULLETIN) OpenWebPage(pages[kPageBulletin]);
  if (id == IDC_PICTURE) OpenWebPage(pages[kPageHome]);
}

void CSiteDlg::Close(INT_PTR result) {
  KillTimer(Hwnd(), StationFlow::kTimerId);
  // The name written here is what LoadForm restores at the next opening.
  SetItemText(IDC_SITE_LAST, flow_.SelectedName());
  SaveForm(false);
  EndDialog(result);
}

}  // namespace kv
