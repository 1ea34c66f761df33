#include "app/win/MainDlg.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cstdlib>
#include <iterator>

#include "analysis/win/IndicatorParamDlg.h"
#include "app/Startup.h"
#include "app/UpdaterCommands.h"
#include "app/win/CaptionedBox.h"
#include "app/win/DialogLook.h"
#include "dialogs/main.h"
#include "net/ClientVersion.h"
#include "storage/MessageSink.h"
#include "app/MainRules.h"

namespace kv {

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kLabelGrey = RGB(224, 224, 224);
constexpr COLORREF kLabelOrange = RGB(255, 128, 0);
constexpr SIZE kMinTrackSize = {640, 440};

// Commands of the system menu.
enum : int {
  kCmdInstructions = 32779,
  kCmdLogInAgain = 32840,
  kCmdHotKeys = 32785,
  kCmdWarnSettings = 32822,
  kCmdTradeSettings = 32825,
  kCmdDrawLine = 32846,
  kCmdClearLines = 32847,
  kCmdQuotes = 32818,
  kCmdWarnings = 32843,
  kCmdDetails = 32844,
  kCmdIndicators = 32845,
  kCmdTrader = 32782,
  kCmdUpgradeHistory = 32778,
  kCmdOnlineHelp = 32779,
  kCmdHomePage = 32794,
  kCmdShortcuts = 32810,
  kCmdCustomerService = 32811,
  kCmdMail = 32795,
  kCmdAbout = 32775,
  kCmdExit = 32774,
  kCmdShowMain = 32783,
  kCmdRestoreMain = 32786,
  kCmdNothing = 32809,
};

// Items of the switches menu and the switch each toggles.
struct SwitchItem {
  int command;
  const char* text;
  int control;
};
constexpr SwitchItem kSwitchItems[] = {
    {110, "三日Ｋ线&A", IDC_MAIN_THREE_DAY}, {111, "Ｋ线模式&S", IDC_MAIN_CANDLES},
    {112, "彩色分时&F", IDC_MAIN_COLOURED},  {113, "叠加MAC&D", IDC_MAIN_MACD_OVERLAY},
    {0, nullptr, 0},
    {114, "量能窗口&Z", IDC_MAIN_PANE2},     {115, "指标窗口&X", IDC_MAIN_PANE3},
    {116, "大盘窗口&C", IDC_MAIN_PANE4},     {0, nullptr, 0},
    {117, "策略卖出&W", IDC_MAIN_STRATEGY_SELL}, {118, "自动交易&Q", IDC_MAIN_AUTO_TRADE},
};
// Strategy sell and automatic trading act through trading, which the client does not have yet.
bool SwitchAvailable(int command) { return command >= 110 && command <= 116; }

// The pages the help commands open (the handshake's list of web pages).
constexpr int kPageHome = 0;
constexpr int kPageHelp = 1;
constexpr int kPageService = 3;

// The owner-drawn buttons of the top row.
constexpr int kSkinnedButtons[] = {IDC_MAIN_SYSTEM_MENU, IDC_MAIN_SWITCH_MENU, IDC_MAIN_QUOTES,
                                   IDC_MAIN_WARNINGS,    IDC_MAIN_DETAILS,     IDC_MAIN_INDICATORS,
                                   IDC_MAIN_TRADER,      IDC_MAIN_PRESETS,     IDC_MAIN_DELETE_LINES};
// Controls of features still to come: shown, disabled.
constexpr int kNotYetControls[] = {IDC_MAIN_ZOOM_IN, IDC_MAIN_ZOOM_OUT,  IDC_MAIN_WARNINGS,
                                   IDC_MAIN_DETAILS, IDC_MAIN_TRADER,    IDC_MAIN_PRESETS,
                                   IDC_MAIN_DRAW_LINE, IDC_MAIN_DELETE_LINES};

struct ChoiceControl {
  int id;
  MainChoice choice;
};
constexpr ChoiceControl kChoices[] = {
    {IDC_MAIN_TREND, MainChoice::kTrend},         {IDC_MAIN_POSITION, MainChoice::kChartPosition},
    {IDC_MAIN_PERIOD, MainChoice::kPeriod},       {IDC_MAIN_INDICATOR, MainChoice::kIndicator},
    {IDC_MAIN_OVERLAY, MainChoice::kOverlay},     {IDC_MAIN_OVERLAY_INDEX, MainChoice::kOverlayIndex},
};

int ChoiceControlOf(MainChoice choice) {
  for (const ChoiceControl& c : kChoices)
    if (c.choice == choice) return c.id;
  return 0;
}

bool KeyDown(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

void AppendItem(HMENU menu, int command, const char* text, bool enabled = true, bool checked = false) {
  UINT flags = MF_STRING;
  if (!enabled) flags |= MF_GRAYED;
  if (checked) flags |= MF_CHECKED;
  AppendMenuA(menu, flags, static_cast<UINT_PTR>(command), text);
}

}  // namespace

CMainDlg::CMainDlg(ClientSession& session, ProgressSink& progress, HINSTANCE instance)
    : CSkinDialog(IDD_MAIN, nullptr, kBlack),
      session_(session),
      progress_(progress),
      list_(session.store),
      queue_([this] {
        if (HWND h = Hwnd()) PostMessageA(h, kMsgPushed, 0, 0);
      }),
      link_(queue_) {
  SetInstance(instance);
  SetFormFolder(session.paths.folder);
}

CMainDlg::~CMainDlg() {
  if (Hwnd()) DestroyWindow(Hwnd());
  link_.Close();
}

// ---- Opening ------------------------------------------------------------------------------------

BOOL CMainDlg::OnInitDialog() {
  CreateCompanions();
  SetDialogIcons(Hwnd());
  SetWindowTextA(Hwnd(), session_.mainTitle.c_str());
  SetUpControls();
  const bool showHistory = history_->Hwnd() && history_->ShowAtStart(session_.newHints);
  LoadSettings();

  DataPortTarget target;
  target.host = session_.chosenStation.host;
  target.port = session_.chosenStation.port;
  session_.settings.ApplyProxy(target);
  OpeningSession opening{session_.paths.folder, session_.account.displayName, session_.account.realNumber};
  opener_ = std::make_unique<StationNewDayOpener>(target, opening, progress_, *this);
  cycle_ = std::make_unique<UpdateCycle>(session_.store, list_, opener_.get());

  cycle_->FillDayList();
  FillDayListControl();
  list_.SetCurrentCode(GetItemText(IDC_MAIN_CODE));
  Apply(cycle_->SelectDay(0));
  FillDayListControl();

  if (!ConnectLink()) {
    // The window never shows; the application tells the user once it has gone.
    confirmExit_ = false;
    PostMessageA(Hwnd(), WM_CLOSE, 0, 0);
    return FALSE;
  }
  ShowWindow(Hwnd(), SW_SHOWMAXIMIZED);
  LayOut();
  if (showHistory) history_->CentreAndShow();
  quoteList_->ShowNoActivate();
  SetTimer(Hwnd(), kTimerId, kTimerMs, nullptr);
  return FALSE;
}

void CMainDlg::CreateCompanions() {
  // A top-level window of its own, like the main window; it slides to the screen edges with the
  // main window as partner.
  quoteList_ = std::make_unique<CHqListDlg>(list_, session_.store, *this, nullptr);
  quoteList_->SetInstance(Instance());
  quoteList_->SetFormFolder(session_.paths.folder);
  quoteList_->Create();

  history_ = std::make_unique<CUpgradeHistoryDlg>(session_.hints, Hwnd());
  history_->SetInstance(Instance());
  history_->SetFormFolder(session_.paths.folder);
  history_->Create();
}

void CMainDlg::SetUpControls() {
  for (std::size_t i = 0; i < std::size(kSkinnedButtons); ++i) {
    buttons_[i].Attach(Hwnd(), kSkinnedButtons[i]);
    buttons_[i].LoadStandardBitmaps(Instance());
  }
  for (const ChoiceControl& c : kChoices) {
    HWND box = Item(c.id);
    for (const std::string& text : ChoiceItems(c.choice))
      SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageA(box, CB_SETCURSEL, static_cast<WPARAM>(ChoiceDefault(c.choice)), 0);
  }
  for (int id : kNotYetControls) EnableWindow(Item(id), FALSE);

  // The quote panel: four columns; its rows come with the quote board.
  HWND panel = Item(IDC_MAIN_PANEL);
  SendMessageA(panel, LVM_SETBKCOLOR, 0, kBlack);
  SendMessageA(panel, LVM_SETTEXTBKCOLOR, 0, kBlack);
  const int formats[4] = {LVCFMT_CENTER, LVCFMT_RIGHT, LVCFMT_RIGHT, LVCFMT_RIGHT};
  for (int i = 0; i < 4; ++i) {
    LVCOLUMNA column{};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
    column.fmt = formats[i];
    column.cx = kPanelColumnWidths[i];
    column.pszText = const_cast<char*>("");
    SendMessageA(panel, LVM_INSERTCOLUMNA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
  }
  SendMessageA(Item(IDC_MAIN_TIME_SALES), LB_SETITEMHEIGHT, 0, kPanelRowHeight);
}

void CMainDlg::LoadSettings() {
  for (const MainSwitch& s : MainSwitches()) RegisterPersistedControl(s.id, s.defaultOn);
  for (const ChoiceControl& c : kChoices) RegisterPersistedControl(c.id, ChoiceDefault(c.choice));
  for (int id : {IDC_MAIN_CODE, IDC_MAIN_CHART_INT, IDC_MAIN_CHART_REAL1, IDC_MAIN_CHART_REAL2, IDC_MAIN_CHART_REAL3})
    RegisterPersistedControl(id, 0);
  LoadForm(false);
  settingsLoaded_ = true;

  if (std::atoi(GetItemText(IDC_MAIN_CHART_INT).c_str()) < 1) SetItemText(IDC_MAIN_CHART_INT, "2");
  for (int id : MarketLinesToTurnOn(GetCheck(IDC_MAIN_LINE_MARKET) != 0, GetCheck(IDC_MAIN_LINE_SHENZHEN) != 0,
                                    GetCheck(IDC_MAIN_LINE_WARRANT_INDEX) != 0, GetCheck(IDC_MAIN_LINE_STOCK) != 0))
    SetCheck(id, BST_CHECKED);
  SetCheck(IDC_MAIN_AUTO_TRADE, BST_UNCHECKED);  // automatic trading is off at every start
  UpdateStateLabels();
}

bool CMainDlg::ConnectLink() {
  session_.settings.ApplyProxy(link_);
  link_.SetLoginNumber(session_.loginNumber);
  link_.SetStationName(session_.chosenStation.name);
  link_.SetKeepAliveInterval(session_.handshake.pushKeepAliveSec);
  link_.SetSilenceLimit(session_.handshake.pushSilenceSec);
  std::string error;
  if (link_.Connect(session_.chosenStation.host, std::atoi(session_.pushPort.c_str()), kConnUdp, error) != 0) {
    session_.exit.message = error.empty() ? std::string(kUnknownErrorText) : error;
    return false;
  }
  if (!link_.StartThread(CHqClient::kSelectTimeoutMs)) {
    session_.exit.message = CNetSocket::kStartThreadFailedText;
    link_.Close();
    return false;
  }
  link_.SendNotice(1);
  connected_ = true;
  return true;
}

void CMainDlg::FillDayListControl() {
  HWND box = Item(IDC_MAIN_DAY_LIST);
  SendMessageA(box, LB_RESETCONTENT, 0, 0);
  for (const std::string& day : cycle_->Days())
    SendMessageA(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(day.c_str()));
  SendMessageA(box, LB_SETCURSEL, static_cast<WPARAM>(cycle_->SelectedDay()), 0);
}

// ---- Messages -----------------------------------------------------------------------------------

INT_PTR CMainDlg::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case kMsgPushed:
      OnPushed();
      return TRUE;
    case kMsgSilence:
      OnSilence();
      return TRUE;
    case kMsgMissingProgram:
      OnMissingProgram();
      return TRUE;
    case WM_CLOSE:
      OnClose();
      return TRUE;
    case WM_SIZE:
      LayOut();
      return FALSE;
    case WM_ACTIVATE:
      // The quote list stays in view above the main window. Wine on a display without a window
      // manager lets the main window cover it on the screen shortly after the main window is
      // activated, although its own order keeps the list on top; a real move to the top a moment
      // later puts the screen right. On Windows this changes nothing one can see.
      if (LOWORD(wParam) != WA_INACTIVE) SetTimer(Hwnd(), kRaiseTimerId, kRaiseDelayMs, nullptr);
      return FALSE;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      info->ptMinTrackSize = {kMinTrackSize.cx, kMinTrackSize.cy};
      return TRUE;
    }
    default:
      return CSkinDialog::HandleMessage(msg, wParam, lParam);
  }
}

bool CMainDlg::OnCommand(int id, int code, HWND control) {
  if (id == IDC_MAIN_DAY_LIST && code == LBN_SELCHANGE) {
    const int index = static_cast<int>(SendMessageA(Item(IDC_MAIN_DAY_LIST), LB_GETCURSEL, 0, 0));
    Apply(cycle_->SelectDay(index));
    return true;
  }
  // The other choices and the switches are the chart's settings; the chart reads them from
  // their controls once it exists.
  if (code == CBN_SELCHANGE) {
    if (id == IDC_MAIN_POSITION) LayOut();
    return true;
  }
  if (control && code != BN_CLICKED) return false;
  for (const SwitchItem& item : kSwitchItems) {
    if (item.command != 0 && item.command == id) {
      if (SwitchAvailable(id)) ToggleSwitch(item.control);
      return true;
    }
  }
  switch (id) {
    case IDC_MAIN_SYSTEM_MENU:
      ShowSystemMenu();
      return true;
    case IDC_MAIN_SWITCH_MENU:
      ShowSwitchMenu();
      return true;
    case IDC_MAIN_QUOTES:
    case kCmdQuotes:
      quoteList_->ShowAndRestore();
      return true;
    case IDC_MAIN_INDICATORS:
    case kCmdIndicators:
      RunIndicatorParams();
      return true;
    case kCmdInstructions:
      OpenPage(kPageHelp);
      return true;
    case kCmdHomePage:
      OpenPage(kPageHome);
      return true;
    case kCmdCustomerService:
      OpenPage(kPageService);
      return true;
    case kCmdMail:
      if (!session_.handshake.mailAddress.empty())
        ShellExecuteA(nullptr, "open", ("mailto:" + session_.handshake.mailAddress).c_str(), nullptr, nullptr,
                      SW_SHOWNORMAL);
      return true;
    case kCmdUpgradeHistory:
      if (history_ && history_->Hwnd()) history_->CentreAndShow();
      return true;
    case kCmdShortcuts:
      ShowShortcutKeys();
      return true;
    case kCmdAbout:
      ShowAbout();
      return true;
    case kCmdLogInAgain:
      LogInAgain();
      return true;
    case kCmdExit:
      OnClose();
      return true;
    case kCmdShowMain:
      ShowWindow(Hwnd(), SW_SHOW);
      return true;
    case kCmdRestoreMain:
      ShowWindow(Hwnd(), IsIconic(Hwnd()) ? SW_RESTORE : SW_SHOW);
      SetForegroundWindow(Hwnd());
      return true;
    case kCmdNothing:
      return true;
    default:
      return false;
  }
}

HBRUSH CMainDlg::OnCtlColor(HDC dc, HWND control, UINT msg) {
  HBRUSH brush = CSkinDialog::OnCtlColor(dc, control, msg);
  const int id = GetDlgCtrlID(control);
  switch (id) {
    case IDC_MAIN_STRATEGY_LABEL:
      SetTextColor(dc, GetCheck(IDC_MAIN_STRATEGY_SELL) ? kLabelOrange : kLabelGrey);
      break;
    case IDC_MAIN_AUTO_LABEL:
      SetTextColor(dc, GetCheck(IDC_MAIN_AUTO_TRADE) ? kLabelOrange : kLabelGrey);
      break;
    case IDC_MAIN_POSITION_LABEL:
    case IDC_MAIN_PERIOD_LABEL:
    case IDC_MAIN_INDICATOR_LABEL:
    case IDC_MAIN_OVERLAY_LABEL:
      SetTextColor(dc, kLabelGrey);
      break;
    default:
      break;
  }
  return brush;
}

// ---- Update cycle -------------------------------------------------------------------------------

void CMainDlg::OnPushed() {
  if (!cycle_) return;
  CycleRequests all;
  while (std::unique_ptr<HqPush> push = queue_.TryTake()) {
    all.Merge(cycle_->OnPush(std::move(push)));
    if (all.Has(WindowRequest::kQuit)) break;
  }
  Apply(all);
}

void CMainDlg::Apply(const CycleRequests& requests) {
  for (WindowRequest r : requests.list) {
    switch (r) {
      case WindowRequest::kDayListChanged:
        FillDayListControl();
        break;
      case WindowRequest::kSelectionChanged:
        OnQuoteSelectionChanged();
        break;
      case WindowRequest::kRedrawQuoteList:
        if (quoteList_) quoteList_->RedrawList();
        break;
      case WindowRequest::kRepaintQuoteHeaders:
        if (quoteList_) quoteList_->RepaintHeaders();
        break;
      case WindowRequest::kQuit:
        QuitWithMessage(requests.quitText);
        return;
      case WindowRequest::kLocateFirstWarning:  // the warning window comes with warnings
      case WindowRequest::kRedrawChart:         // the chart, the side panel, the trade panel and
      case WindowRequest::kRedrawSidePanel:     // the time-and-sales list come with their own
      case WindowRequest::kRefreshTradePrice:   // windows
      case WindowRequest::kRefreshTimeSales:
        break;
    }
  }
}

void CMainDlg::OnQuoteSelectionChanged() {
  SetItemText(IDC_MAIN_CODE, list_.CurrentCode());
  InvalidateRect(Hwnd(), nullptr, FALSE);
}

void CMainDlg::ClearLiveLists() {
  SendMessageA(Item(IDC_MAIN_TIME_SALES), LB_SETCOUNT, 0, 0);
}

// The wait of a new day's spread: the windows keep painting, nothing else runs in between.
void CMainDlg::Wait(int ms) {
  const DWORD end = GetTickCount() + static_cast<DWORD>(ms);
  for (;;) {
    const DWORD now = GetTickCount();
    if (static_cast<LONG>(end - now) <= 0) break;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) DispatchMessageA(&msg);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, end - now, QS_PAINT);
  }
}

// ---- Timer and the link's silence ---------------------------------------------------------------

void CMainDlg::OnTimer(UINT_PTR id) {
  if (id == kRaiseTimerId) {
    KillTimer(Hwnd(), kRaiseTimerId);
    RaiseQuoteList();
    return;
  }
  if (connected_ && watch_.TickFindsSilence(link_)) {
    PostMessageA(Hwnd(), kMsgSilence, 0, 0);
    return;
  }
  // The warning list's blink and the tray flash come with the warnings.
  if (raiseOnFirstTick_) {
    raiseOnFirstTick_ = false;
    RaiseQuoteList();
  }
}

void CMainDlg::OnSilence() {
  if (!watch_.OpenPrompt()) return;
  const int answer = CaptionedMessageBox(Hwnd(), DisconnectText(session_.chosenStation.name), kDisconnectCaption,
                                         kDisconnectButtons, MB_YESNOCANCEL | MB_ICONWARNING);
  int choice = LinkWatch::kIgnoreForNow;
  if (answer == IDYES) choice = LinkWatch::kLogInAgain;
  if (answer == IDNO) choice = LinkWatch::kOfflineMode;
  watch_.ClosePrompt(choice);
  if (choice == LinkWatch::kLogInAgain) LogInAgain();
}

void CMainDlg::OnMissingProgram() {
  if (missingProgramOpen_) return;
  missingProgramOpen_ = true;
  MessageBoxA(Hwnd(), kMissingProgramText, kMissingProgramCaption, MB_OK | MB_ICONERROR | MB_SYSTEMMODAL);
  missingProgramOpen_ = false;
}

// ---- The end ------------------------------------------------------------------------------------

void CMainDlg::LogInAgain() {
  session_.exit.command = RestartCommandLine(session_.paths);
  confirmExit_ = false;
  PostMessageA(Hwnd(), WM_CLOSE, 0, 0);
}

// The updater shows the text once the client has gone (the application starts it at the end).
void CMainDlg::QuitWithMessage(const std::string& text) {
  session_.exit.QuitWithMessage(session_.paths, text);
  confirmExit_ = false;
  PostMessageA(Hwnd(), WM_CLOSE, 0, 0);
}

void CMainDlg::OnClose() {
  if (confirmExit_ &&
      MessageBoxA(Hwnd(), kExitQuestion, kMessageCaption, MB_YESNO | MB_ICONQUESTION) == IDNO)
    return;
  DestroyWindow(Hwnd());
}

void CMainDlg::OnDestroy() {
  // The trading records and the warning lines are kept by their own features.
  if (connected_) {
    link_.SendNotice(0);
    link_.Close();
    connected_ = false;
  }
  KillTimer(Hwnd(), kTimerId);
  KillTimer(Hwnd(), kRaiseTimerId);
  list_.ClearRows();
  session_.store.dayOnShow = nullptr;
  session_.store.boundDay = nullptr;
  session_.store.days.clear();
  if (history_) {
    if (history_->Hwnd()) DestroyWindow(history_->Hwnd());
    history_.reset();
  }
  if (quoteList_) {
    if (quoteList_->Hwnd()) DestroyWindow(quoteList_->Hwnd());
    quoteList_.reset();
  }
  // The chart's own settings (1201, 1215, 1218, 1219) go back as they came until the chart exists.
  if (settingsLoaded_) SaveForm(false);
  PostQuitMessage(0);
}

// ---- Layout and chart settings ------------------------------------------------------------------

void CMainDlg::LayOut() {
  if (!Hwnd() || IsIconic(Hwnd())) return;
  RECT client;
  GetClientRect(Hwnd(), &client);
  int column = 4;  // the panel's borders
  for (int w : kPanelColumnWidths) column += w;
  const MainLayout layout = LayOutMainWindow(GetComboSel(IDC_MAIN_POSITION), {client.right, client.bottom}, column,
                                             kPanelRows * kPanelRowHeight);
  HWND panel = Item(IDC_MAIN_PANEL);
  HWND sales = Item(IDC_MAIN_TIME_SALES);
  if (!layout.sideShown) {
    ShowWindow(panel, SW_HIDE);
    ShowWindow(sales, SW_HIDE);
  } else {
    const UiRect& p = layout.panel;
    const UiRect& s = layout.timeSales;
    MoveWindow(panel, p.left, p.top, p.Width(), p.Height(), TRUE);
    MoveWindow(sales, s.left, s.top, s.Width(), s.Height(), TRUE);
    ShowWindow(panel, SW_SHOWNA);
    ShowWindow(sales, SW_SHOWNA);
  }
  InvalidateRect(Hwnd(), nullptr, TRUE);
}

void CMainDlg::UpdateStateLabels() {
  SetItemText(IDC_MAIN_STRATEGY_LABEL, GetCheck(IDC_MAIN_STRATEGY_SELL) ? kStrategySellOn : kStrategySellOff);
  SetItemText(IDC_MAIN_AUTO_LABEL, GetCheck(IDC_MAIN_AUTO_TRADE) ? kAutoTradeOn : kAutoTradeOff);
}

void CMainDlg::ToggleSwitch(int id) {
  SetCheck(id, GetCheck(id) ? BST_UNCHECKED : BST_CHECKED);
  UpdateStateLabels();
}

void CMainDlg::StepChoice(ChoiceKey k) {
  const int id = ChoiceControlOf(ChoiceOfKey(k));
  const int next = NextChoice(k, GetComboSel(id), GetComboCount(id));
  if (next < 0 || next == GetComboSel(id)) return;
  SetComboSel(id, next);
}

void CMainDlg::MoveRow(RowKey key) {
  const int row = RowAfterKey(key, list_.Selected(), list_.RowCount());
  if (row >= 0 && quoteList_) quoteList_->SelectRow(row);
}

void CMainDlg::OnQuoteListKey(UINT vk) {
  if (vk == VK_PRIOR) MoveRow(RowKey::kPageUp);
  if (vk == VK_NEXT) MoveRow(RowKey::kPageDown);
  // F1 and F2 (one-key buy and sell) come with trading.
}

void CMainDlg::RaiseQuoteList() {
  if (!quoteList_ || !quoteList_->Hwnd() || !IsWindowVisible(quoteList_->Hwnd())) return;
  SetWindowPos(quoteList_->Hwnd(), HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetWindowPos(quoteList_->Hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void CMainDlg::ToggleQuoteList() {
  if (quoteList_->ShownAndNotEdgeHidden())
    ShowWindow(quoteList_->Hwnd(), SW_HIDE);
  else
    quoteList_->ShowAndRestore();
}

// ---- Keys ---------------------------------------------------------------------------------------

HWND CMainDlg::DialogOf(HWND target) const {
  if (!target) return nullptr;
  if (Hwnd() && (target == Hwnd() || IsChild(Hwnd(), target))) return Hwnd();
  if (quoteList_ && quoteList_->Hwnd() && (target == quoteList_->Hwnd() || IsChild(quoteList_->Hwnd(), target)))
    return quoteList_->Hwnd();
  return nullptr;
}

bool CMainDlg::PreTranslate(const MSG& msg) {
  if (!Hwnd() || DialogOf(msg.hwnd) != Hwnd()) return false;
  if (msg.message == WM_MOUSEWHEEL) {
    const short delta = static_cast<short>(HIWORD(msg.wParam));
    if (delta != 0) MoveRow(delta > 0 ? RowKey::kWheelUp : RowKey::kWheelDown);
    return true;
  }
  if (msg.message != WM_KEYDOWN) return false;
  const bool ctrl = KeyDown(VK_CONTROL);
  const bool shift = KeyDown(VK_SHIFT);
  switch (msg.wParam) {
    case VK_RETURN:
    case VK_F5:
      // Intraday or candles: the chart's switch follows (the keyboard wizard takes Enter once it
      // exists).
      ToggleSwitch(IDC_MAIN_CANDLES);
      return true;
    case VK_ESCAPE:
      ToggleQuoteList();
      return true;
    case VK_F6:
      StepChoice(ChoiceKey::kF6);
      return true;
    case VK_F7:
      StepChoice(ChoiceKey::kF7);
      return true;
    case VK_F8:
      StepChoice(ChoiceKey::kF8);
      return true;
    case VK_F9:
      StepChoice(ChoiceKey::kF9);
      return true;
    case VK_F1:
    case VK_F2:
    case VK_F10:
    case VK_F11:
    case VK_F12:
    case VK_LEFT:
    case VK_RIGHT:
      return true;  // trading, the warrant information, warnings and the chart come later
    case VK_PRIOR:
      MoveRow(RowKey::kPageUp);
      return true;
    case VK_NEXT:
      MoveRow(RowKey::kPageDown);
      return true;
    case VK_HOME:
      MoveRow(RowKey::kHome);
      return true;
    case VK_END:
      MoveRow(RowKey::kEnd);
      return true;
    case VK_UP:
    case VK_DOWN: {
      const bool up = msg.wParam == VK_UP;
      if (ctrl)
        StepChoice(up ? ChoiceKey::kCtrlUp : ChoiceKey::kCtrlDown);
      else if (!shift)
        MoveRow(up ? RowKey::kUp : RowKey::kDown);
      return true;
    }
    default:
      return false;
  }
}

// ---- Menus and dialogs --------------------------------------------------------------------------

void CMainDlg::PopUpBelow(HMENU menu, int buttonId) {
  RECT r;
  GetWindowRect(Item(buttonId), &r);
  SetForegroundWindow(Hwnd());
  TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, r.left + 1, r.bottom - 2, 0, Hwnd(), nullptr);
  PostMessageA(Hwnd(), WM_NULL, 0, 0);
}

void CMainDlg::ShowSystemMenu() {
  const auto& pages = session_.handshake.webPages;
  HMENU menu = CreatePopupMenu();
  HMENU tools = CreatePopupMenu();
  HMENU windows = CreatePopupMenu();
  HMENU help = CreatePopupMenu();
  if (!menu || !tools || !windows || !help) {
    for (HMENU m : {menu, tools, windows, help})
      if (m) DestroyMenu(m);
    return;
  }
  AppendItem(menu, kCmdInstructions, "使用说明(&F)", !pages[kPageHelp].empty());
  AppendItem(menu, kCmdLogInAgain, "重新登陆(&L)");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendItem(menu, kCmdHotKeys, "热键设置(&S)", false);
  AppendItem(menu, kCmdWarnSettings, "预警设置F1&1", false);
  AppendItem(menu, kCmdTradeSettings, "交易设置F1&2", false);
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);

  AppendItem(tools, kCmdDrawLine, "画线&Z", false);
  AppendMenuA(tools, MF_SEPARATOR, 0, nullptr);
  AppendItem(tools, kCmdClearLines, "清除线&C", false);
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(tools), "工具(&T)");

  AppendItem(windows, kCmdQuotes, "行情&1");
  AppendItem(windows, kCmdWarnings, "预警&2", false);
  AppendItem(windows, kCmdDetails, "明细&3", false);
  AppendItem(windows, kCmdIndicators, "指标&6");
  AppendItem(windows, kCmdTrader, "操盘&8", false);
  AppendMenuA(windows, MF_SEPARATOR, 0, nullptr);
  AppendItem(windows, kCmdUpgradeHistory, "升级历史(&U)");
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(windows), "窗口(&W)");

  AppendItem(help, kCmdOnlineHelp, "在线帮助(&H)", !pages[kPageHelp].empty());
  AppendItem(help, kCmdHomePage, "岚翎主页(&P)", !pages[kPageHome].empty());
  AppendItem(help, kCmdShortcuts, "快捷键(&S)");
  AppendMenuA(help, MF_SEPARATOR, 0, nullptr);
  AppendItem(help, kCmdCustomerService, "客服中心(&K)", !pages[kPageService].empty());
  AppendItem(help, kCmdMail, "发邮件反馈(&M)", !session_.handshake.mailAddress.empty());
  AppendMenuA(help, MF_SEPARATOR, 0, nullptr);
  AppendItem(help, kCmdAbout, "关于(&A)...");
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(help), "帮助(&H)");

  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendItem(menu, kCmdExit, "退出(&X)");
  PopUpBelow(menu, IDC_MAIN_SYSTEM_MENU);
  DestroyMenu(menu);  // and its sub-menus with it
}

void CMainDlg::ShowSwitchMenu() {
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  for (const SwitchItem& item : kSwitchItems) {
    if (item.command == 0) {
      AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    AppendItem(menu, item.command, item.text, SwitchAvailable(item.command), GetCheck(item.control) != 0);
  }
  PopUpBelow(menu, IDC_MAIN_SWITCH_MENU);
  DestroyMenu(menu);
}

void CMainDlg::RunIndicatorParams() {
  RunIndicatorParamLoop(Hwnd(), Instance(), session_.store, progress_, [this] { InvalidateRect(Hwnd(), nullptr, FALSE); });
}

void CMainDlg::ShowShortcutKeys() {
  MessageBoxA(Hwnd(), ShortcutKeysText().c_str(), kMessageCaption, MB_OK | MB_ICONINFORMATION);
}

void CMainDlg::ShowAbout() {
  const std::string text = std::string("岚翎权证 ") + kClientVersionText + "\r\n\r\n权证行情、预警与一键交易";
  MessageBoxA(Hwnd(), text.c_str(), "关于岚翎权证", MB_OK | MB_ICONINFORMATION);
}

void CMainDlg::OpenPage(int page) {
  OpenWebPage(session_.handshake.webPages[static_cast<std::size_t>(page)]);
}

}  // namespace kv
