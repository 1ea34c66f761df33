/*
 * Runs the login dialog over its LoginFlow model. On opening it fills the bulletin, the notice and
 * the link labels from the session, copies the persisted accounts and switches into the flow's
 * form, and starts a timer. On each tick the flow answers with a status change, a login or a quit.
 * OK hands the account and password to LoginFlow::Login and turns each outcome into a warning, a
 * refocus or a close. Every close goes through Close, which stops the timer and saves the form
 * before the dialog ends.
 */
#include "app/win/LoginDlg.h"

#include "app/win/DialogLook.h"
#include "app/win/NetSetDlg.h"
#include "dialogs/startup.h"
#include "net/ServerFields.h"

namespace kv {

namespace {
constexpr int kPageHome = wire::Handshake::kHomePage;
constexpr int kPageNotice = wire::Handshake::kNoticePage;
constexpr int kPageBulletin = wire::Handshake::kBulletinPage;

// A web page of the handshake, opened by the dialog's pictures and labels.
const std::string& Page(const ClientSession& session, int n) {
  return session.handshake.webPages[static_cast<std::size_t>(n)];
}
}  // namespace

CLoginDlg::CLoginDlg(LoginFlow& flow, ClientSession& session, HWND parent)
    : CSkinDialog(IDD_LOGIN, parent, kLoginBackground), flow_(flow), session_(session) {}

BOOL CLoginDlg::OnInitDialog() {
  OpenStartupDialog(Hwnd(), flow_.Caption(), ok_, cancel_);
  netset_.Attach(Hwnd(), IDC_LOGIN_NETSET);
  netset_.LoadStandardBitmaps();
  password_.Attach(Hwnd(), IDC_LOGIN_PASSWORD);
  SendDlgItemMessageA(Hwnd(), IDC_LOGIN_ACCOUNT, CB_LIMITTEXT, LoginFlow::kMaxAccount + 4, 0);
  SendDlgItemMessageA(Hwnd(), IDC_LOGIN_PASSWORD, EM_LIMITTEXT, LoginFlow::kMaxPassword + 4, 0);

  // The bulletin in its font, and the notice, before the labels are registered (a link keeps the
  // font it had then).
  const Bulletin& bulletin = session_.version.bulletin;
  bulletinFont_ = ShowBulletin(Hwnd(), IDC_BULLETIN, bulletin);
  SetItemText(IDC_LOGIN_NOTICE, session_.handshake.loginNotice);
  // A label becomes a link only when its page is non-empty. Without a home page the
  // forgotten-password label is hidden, and the picture stays a plain picture.
  if (!Page(session_, kPageNotice).empty()) RegisterLinkLabel(IDC_LOGIN_NOTICE, kNoticeColour);
  if (!Page(session_, kPageBulletin).empty()) RegisterLinkLabel(IDC_BULLETIN, BulletinColour(bulletin));
  if (!Page(session_, kPageHome).empty()) {
    RegisterLinkLabel(IDC_PICTURE, kLinkColour);
    RegisterLinkLabel(IDC_LOGIN_FORGOT, kLinkColour);
  } else {
    ShowWindow(Item(IDC_LOGIN_FORGOT), SW_HIDE);
  }

  // The kept values, into the model.
  RegisterPersistedControl(IDC_LOGIN_ACCOUNT, 0);
  RegisterPersistedControl(IDC_LOGIN_SKIP, -1);
  RegisterPersistedControl(IDC_LOGIN_AUTO, -1);
  RegisterPersistedControl(IDC_LOGIN_REMEMBERED, 0);
  // LoadForm fills the controls registered just above with their kept values. The form is then
  // built from those controls.
  LoadForm(false);
  LoginFlow::Form& form = flow_.form();
  form.accounts.clear();
  const int count = GetComboCount(IDC_LOGIN_ACCOUNT);
  // At most kMaxAccounts entries are copied. An entry of 256 or more characters is skipped, since
  // the buffer holds 255 characters plus the terminator; a 300-character entry, for example, never
  // reaches the form.
  for (int i = 0; i < count && i < LoginFlow::kMaxAccounts; ++i) {
    char text[256] = {};
    if (SendDlgItemMessageA(Hwnd(), IDC_LOGIN_ACCOUNT, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0) < static_cast<LRESULT>(sizeof text)) {
      SendDlgItemMessageA(Hwnd(), IDC_LOGIN_ACCOUNT, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      form.accounts.push_back(text);
    }
  }
  form.autoLogin = GetCheck(IDC_LOGIN_AUTO) == BST_CHECKED;
  form.skipStations = GetCheck(IDC_LOGIN_SKIP) == BST_CHECKED;
  form.rememberedPassword = GetItemText(IDC_LOGIN_REMEMBERED);

  // Open runs only after the form holds the kept values. During a countdown the password comes
  // from the flow and the inputs are locked; otherwise the auto-login box is cleared.
  flow_.Open();
  SetItemText(IDC_STATUS_LINK, "");
  if (flow_.CountingDown()) {
    SetItemText(IDC_LOGIN_PASSWORD, flow_.OpeningPassword());
    EnableInput(false);
  } else {
    SetCheck(IDC_LOGIN_AUTO, BST_UNCHECKED);
  }
  SetTimer(Hwnd(), LoginFlow::kTimerId, LoginFlow::kTimerMs, nullptr);

  // Returning FALSE tells the dialog manager that focus was set here. TRUE leaves the default
  // focus in place, which is used when the account is empty.
  if (flow_.CountingDown()) {
    SetFocus(Item(IDOK));
    return FALSE;
  }
  if (!GetItemText(IDC_LOGIN_ACCOUNT).empty()) {
    SetFocus(Item(IDC_LOGIN_PASSWORD));
    return FALSE;
  }
  return TRUE;
}

// While the countdown runs the account, the password, the forgotten-password link and the network
// settings stay as they are.
void CLoginDlg::EnableInput(bool on) {
  for (int id : {IDC_LOGIN_ACCOUNT, IDC_LOGIN_PASSWORD, IDC_LOGIN_FORGOT, IDC_LOGIN_NETSET})
    EnableWindow(Item(id), on ? TRUE : FALSE);
}

// Besides stopping the flow's countdown, this unlocks the inputs and clears the countdown's status
// text.
void CLoginDlg::StopCountdown() {
  flow_.StopCountdown();
  EnableInput(true);
  SetItemText(IDC_STATUS_LINK, "");
}

HBRUSH CLoginDlg::OnCtlColor(HDC dc, HWND control, UINT msg) {
  HBRUSH brush = CSkinDialog::OnCtlColor(dc, control, msg);
  // A hovered link keeps the colour the base class chose.
  if (IsLinkHovered(GetDlgCtrlID(control))) return brush;
  if (control == Item(IDC_LOGIN_NOTICE)) SetTextColor(dc, kNoticeColour);
  if (control == Item(IDC_BULLETIN)) SetTextColor(dc, BulletinColour(session_.version.bulletin));
  return brush;
}

bool CLoginDlg::OnCommand(int id, int code, HWND control) {
  if (id == IDC_LOGIN_AUTO && code == BN_CLICKED) {
    // Clicking the auto-login box during a countdown stops it. The click is always handled here.
    if (flow_.CountingDown()) StopCountdown();
    return true;
  }
  if (id == IDC_LOGIN_ACCOUNT && code == CBN_SELCHANGE) {
    // A password typed for the previous account is dropped when another account is chosen.
    SetItemText(IDC_LOGIN_PASSWORD, "");
    SetFocus(Item(IDC_LOGIN_PASSWORD));
    return true;
  }
  if (id == IDC_LOGIN_NETSET && code == BN_CLICKED) {
    NetworkSettings();
    return true;
  }
  return CSkinDialog::OnCommand(id, code, control);
}

void CLoginDlg::OnTimer(UINT_PTR id) {
  if (id != LoginFlow::kTimerId) return;
  switch (flow_.OnTimer()) {
    case TimerAction::kStatusChanged:
      SetItemText(IDC_STATUS_LINK, flow_.Status());
      break;
    case TimerAction::kLoginNow:
      // The login is posted as a click on OK, so OnOK runs through the normal command path after
      // this handler returns.
      PostMessageA(Hwnd(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(Item(IDOK)));
      break;
    case TimerAction::kQuit:
      Close(IDCANCEL);
      break;
    case TimerAction::kNone:
      break;
  }
}

void CLoginDlg::NetworkSettings() {
  ShowWindow(Hwnd(), SW_HIDE);
  // The settings dialog edits a copy, so the session's settings change only on IDOK. After
  // acceptance the login dialog closes with IDCANCEL instead of showing again.
  LoginSettings edited = session_.settings;
  const std::string& page = Page(session_, kPageHome);
  CNetSetDlg dlg(edited, NetworkDialogMode::kFromLogin, page, nullptr);
  if (dlg.DoModal() == IDOK) {
    session_.settings = edited;
    flow_.NetworkSettingsAccepted(&Messages());
    Close(IDCANCEL);
    return;
  }
  ShowWindow(Hwnd(), SW_SHOW);
  SetForegroundWindow(Hwnd());
}

void CLoginDlg::ShowAccounts() {
  const std::string current = GetItemText(IDC_LOGIN_ACCOUNT);
  // CB_RESETCONTENT also empties the edit field, so the typed account is read first and put back
  // afterwards.
  SendDlgItemMessageA(Hwnd(), IDC_LOGIN_ACCOUNT, CB_RESETCONTENT, 0, 0);
  for (const std::string& account : flow_.form().accounts)
    SendDlgItemMessageA(Hwnd(), IDC_LOGIN_ACCOUNT, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(account.c_str()));
  SetItemText(IDC_LOGIN_ACCOUNT, current);
}

void CLoginDlg::OnOK() {
  SetItemText(IDC_STATUS_LINK, "");
  // The password box is disabled only while a countdown runs, so an OK pressed then stops the
  // countdown first.
  if (!IsWindowEnabled(Item(IDC_LOGIN_PASSWORD))) StopCountdown();
  const std::string account = GetItemText(IDC_LOGIN_ACCOUNT);
  const std::string password = CSafeEdit::ReadText(Item(IDC_LOGIN_PASSWORD));
  LoginFlow::Form& form = flow_.form();
  form.autoLogin = GetCheck(IDC_LOGIN_AUTO) == BST_CHECKED;
  form.skipStations = GetCheck(IDC_LOGIN_SKIP) == BST_CHECKED;

  const LoginFlow::Answer answer = flow_.Login(account, password);
  switch (answer.outcome) {
    case LoginFlow::Outcome::kLoggedIn:
      ShowAccounts();
      // The remembered password goes into its persisted control, and Close saves it with the form.
      SetItemText(IDC_LOGIN_REMEMBERED, form.rememberedPassword);
      Close(IDOK);
      return;
    case LoginFlow::Outcome::kBadAccount:
      WarningBox(Hwnd(), answer.text);
      SetFocus(Item(IDC_LOGIN_ACCOUNT));
      return;
    case LoginFlow::Outcome::kBadPassword:
    case LoginFlow::Outcome::kRefusedPassword:
      WarningBox(Hwnd(), answer.text);
      SetItemText(IDC_LOGIN_PASSWORD, "");
      SetFocus(Item(IDC_LOGIN_PASSWORD));
      return;
    case LoginFlow::Outcome::kRefusedAccount:
      WarningBox(Hwnd(), answer.text);
      // The whole account text is selected, so typing replaces it.
      SendDlgItemMessageA(Hwnd(), IDC_LOGIN_ACCOUNT, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
      SetFocus(Item(IDC_LOGIN_ACCOUNT));
      return;
    case LoginFlow::Outcome::kRefused:
      WarningBox(Hwnd(), answer.text);
      return;
    case LoginFlow::Outcome::kEnd:
      Close(IDCANCEL);
      return;
    case LoginFlow::Outcome::kNothing:
      return;
  }
}

void CLoginDlg::OnCancel() {
  // The Escape key does not close the login dialog; the quit button and the window's close do.
  if (GetKeyState(VK_ESCAPE) < 0) return;
  Close(IDCANCEL);
}

void CLoginDlg::OnLinkClicked(int id) {
  switch (id) {
    case IDC_LOGIN_NOTICE:
      OpenWebPage(Page(session_, kPageNotice));
      break;
    case IDC_BULLETIN:
      OpenWebPage(Page(session_, kPageBulletin));
      break;
    case IDC_PICTURE:
    case IDC_LOGIN_FORGOT:  // password retrieval lives on the service's web site
      OpenWebPage(Page(session_, kPageHome));
      break;
    default:
      break;
  }
}

void CLoginDlg::Close(INT_PTR result) {
  // The timer is killed first so that no tick reaches a dialog that is ending. SaveForm then
  // writes every persisted control.
  KillTimer(Hwnd(), LoginFlow::kTimerId);
  SaveForm(false);
  EndDialog(result);
}

}  // namespace kv
