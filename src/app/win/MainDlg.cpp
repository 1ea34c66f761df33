#include "app/win/MainDlg.h"

#include <commctrl.h>
#include <shellapi.h>

#include <iterator>

#include "analysis/win/IndicatorParamDlg.h"
#include "app/Startup.h"
#include "app/UpdaterCommands.h"
#include "app/win/CaptionedBox.h"
#include "app/win/DialogLook.h"
#include "base/Number.h"
#include "dialogs/hqlist.h"
#include "net/ClientVersion.h"
#include "net/ServerFields.h"
#include "resource.h"
#include "storage/MessageSink.h"
#include "trade/win/BrokerOrderEntryWin.h"
#include "trade/win/DealsDlg.h"
#include "trade/win/PositionDlg.h"
#include "warn/win/WarnSetDlg.h"

namespace kv {

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kLabelGrey = RGB(224, 224, 224);
constexpr COLORREF kLabelOrange = RGB(255, 128, 0);
constexpr SIZE kMinTrackSize = {640, 440};

// The key map names keys by the codes the system hands over.
static_assert(kKeyReturn == VK_RETURN && kKeyEscape == VK_ESCAPE && kKeyPageUp == VK_PRIOR && kKeyPageDown == VK_NEXT &&
              kKeyEnd == VK_END && kKeyHome == VK_HOME && kKeyLeft == VK_LEFT && kKeyUp == VK_UP &&
              kKeyRight == VK_RIGHT && kKeyDown == VK_DOWN);
static_assert(kKeyF1 == VK_F1 && kKeyF2 == VK_F2 && kKeyF5 == VK_F5 && kKeyF6 == VK_F6 && kKeyF7 == VK_F7 &&
              kKeyF8 == VK_F8 && kKeyF9 == VK_F9 && kKeyF10 == VK_F10 && kKeyF11 == VK_F11 && kKeyF12 == VK_F12);

static_assert(kTrayMessage == WM_USER + 10);
static_assert(kMsgMissingBroker == CMainDlg::kMsgMissingProgram);

// The switches menu names its check boxes by number.
static_assert(IDC_MAIN_THREE_DAY == 1263 && IDC_MAIN_CANDLES == 1203 && IDC_MAIN_COLOURED == 1262 &&
              IDC_MAIN_MACD_OVERLAY == 1204 && IDC_MAIN_PANE2 == 1208 && IDC_MAIN_PANE3 == 1213 &&
              IDC_MAIN_PANE4 == 1214 && IDC_MAIN_STRATEGY_SELL == 1270 && IDC_MAIN_AUTO_TRADE == 1269);

// The pages the help commands open (the handshake's list of web pages).
constexpr int kPageHome = wire::Handshake::kHomePage;
constexpr int kPageHelp = wire::Handshake::kHelpPage;
constexpr int kPageService = wire::Handshake::kServicePage;

// Shown and disabled: this window has no trader window to open.
constexpr int kDisabledControls[] = {IDC_MAIN_TRADER};
static_assert(IDC_MAIN_CHART_INT == kChartZoomEdit && IDC_MAIN_CHART_REAL1 == kChartRatioEdits[0] &&
              IDC_MAIN_CHART_REAL2 == kChartRatioEdits[1] && IDC_MAIN_CHART_REAL3 == kChartRatioEdits[2]);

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

unsigned HeldModifiers() {
  unsigned held = kModNone;
  if (KeyDown(VK_CONTROL)) held |= kModCtrl;
  if (KeyDown(VK_SHIFT)) held |= kModShift;
  return held;
}

// Fills menu with items; false when the system gave no menu for a sub-menu or took no item.
bool Fill(PopupMenu& menu, const std::vector<MenuItem>& items) {
  for (const MenuItem& item : items) {
    bool added = false;
    if (!item.items.empty()) {
      PopupMenu sub;
      added = sub && Fill(sub, item.items) && menu.AddSub(std::move(sub), item.text.c_str());
    } else if (item.command == 0) {
      added = menu.AddSeparator();
    } else {
      added = menu.Add(item.command, item.text.c_str(), item.enabled, item.checked);
      if (added && item.isDefault) SetMenuDefaultItem(menu.Get(), static_cast<UINT>(item.command), FALSE);
    }
    if (!added) return false;
  }
  return true;
}

// The shell announces a new notification area (after it restarted) with this message.
UINT TaskbarCreatedMessage() {
  static const UINT message = RegisterWindowMessageA("TaskbarCreated");
  return message;
}

}  // namespace

CMainDlg::CMainDlg(ClientSession& session, ProgressSink& progress, HINSTANCE instance)
    : CSkinDialog(IDD_MAIN, nullptr, kBlack),
      session_(session),
      progress_(progress),
      list_(session.store),
      warnEngine_(warnDefs_, session.store, warnLines_, trayFlash_, alarms_),
      live_(LiveSession::ForStation(session, list_, progress, *this, [this] {
        if (HWND h = Hwnd()) PostMessageA(h, kMsgPushed, 0, 0);
      })),
      tradeFiles_(session.paths.folder) {
  list_.SetBuyPointSource(this);
  SetInstance(instance);
  SetFormFolder(session.paths.folder);
  warnEngine_.SetWatchFilter([this](const std::string& code) { return list_.Watched(code); });
  live_->AddEngine(warnEngine_);
  live_->AddEngine(autoTrader_);
}

// The live session goes after the window: its receive thread ends with it.
CMainDlg::~CMainDlg() {
  if (Hwnd()) DestroyWindow(Hwnd());
}

// ---- Opening ------------------------------------------------------------------------------------

BOOL CMainDlg::OnInitDialog() {
  CreateCompanions();
  SetDialogIcons(Hwnd());
  SetWindowTextA(Hwnd(), session_.mainTitle.c_str());
  SetUpControls();
  const bool showHistory = history_->Hwnd() && history_->ShowAtStart(session_.newHints);
  LoadSettings();
  LoadWarnings();
  hotKeys_->RegisterAll(false);

  live_->FillDayList();
  FillDayListControl();
  LoadTrayIcons();
  tray_.Create(Hwnd(), kMsgTray, kTrayTip, TrayPicture(TrayIcon::kNormal), kTrayIconId);
  list_.SetCurrentCode(GetItemText(IDC_MAIN_CODE));
  Apply(live_->SelectDay(0));
  LoadDrawnLines();
  LoadTradeFiles();

  const std::string error = live_->Open(PushSetupOf(session_));
  if (!error.empty()) {
    // The window never shows; the application tells the user once it has gone.
    session_.exit.message = error;
    confirmExit_ = false;
    PostMessageA(Hwnd(), WM_CLOSE, 0, 0);
    return FALSE;
  }
  ShowWindow(Hwnd(), SW_SHOWMAXIMIZED);
  LayOut();
  if (showHistory) history_->CentreAndShow();
  quoteList_->ShowNoActivate();
  warnWnd_->ShowNoActivate();
  sound_.Start();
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
  CreateWarningWindow();

  // A top-level window of its own as well, topmost, hidden until a trade request shows it.
  panel_ = std::make_unique<CTradePanelDlg>(*this, nullptr);
  panel_->SetInstance(Instance());
  panel_->SetFormFolder(session_.paths.folder);
  panel_->Create();

  history_ = std::make_unique<CUpgradeHistoryDlg>(session_.hints, Hwnd());
  history_->SetInstance(Instance());
  history_->SetFormFolder(session_.paths.folder);
  history_->Create();

  tradeSet_ = std::make_unique<CTradeSetDlg>(Hwnd(), Instance(), session_.paths.folder);
  tradeSet_->CreateAndLoad();
  // Every order replays the settings the trade settings dialog has installed.
  orderEntry_ = MakeBrokerOrderEntry(Hwnd(), tradeSet_->Installed(), session_.paths.folder, &progress_);
  orderGate_ = std::make_unique<OrderGate>(
      *orderEntry_, [this](const OrderRequest& request, const OrderOutcome& outcome) { OrderFinished(request, outcome); });

  hotKeys_ = std::make_unique<CHotKeyDlg>(Hwnd());
  hotKeys_->SetInstance(Instance());
  hotKeys_->SetFormFolder(session_.paths.folder);
  hotKeys_->Create();

  wizard_ = std::make_unique<CKeyWizardDlg>(Hwnd());
  wizard_->SetInstance(Instance());
  wizard_->Create();
  wizard_->onTake = [this] { TakeWizardSelection(); };

  chart_ = std::make_unique<CChartWnd>(session_.store, list_);
  chart_->Create(Hwnd(), IDC_MAIN_CHART, Instance());
  chart_->SetWarnings(&warnDefs_);
  ConnectChart();
  // A position bought on another day has no place on this day's time axis.
  chart_->buyPointOf = [this](const std::string& code, const std::string& day) -> std::optional<ChartBuyPoint> {
    const Position* p = trades_.FindPosition(code);
    if (!p || !p->Open() || (!p->buyDate.empty() && p->buyDate != day)) return std::nullopt;
    return ChartBuyPoint{p->state == PositionState::kOrdered ? 1 : 2, p->buyTime, p->buyPrice, p->quantity};
  };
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
  for (int id : kDisabledControls) EnableWindow(Item(id), FALSE);

  // The quote panel: its four columns, no rows.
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
  board_.Attach(Hwnd(), IDC_MAIN_PANEL);
  timeSales_.Attach(Hwnd(), IDC_MAIN_TIME_SALES);
}

void CMainDlg::LoadSettings() {
  for (const MainSwitch& s : MainSwitches()) RegisterPersistedControl(s.id, s.defaultOn);
  for (const ChoiceControl& c : kChoices) RegisterPersistedControl(c.id, ChoiceDefault(c.choice));
  for (int id : {IDC_MAIN_CODE, IDC_MAIN_CHART_INT, IDC_MAIN_CHART_REAL1, IDC_MAIN_CHART_REAL2, IDC_MAIN_CHART_REAL3})
    RegisterPersistedControl(id, 0);
  LoadForm(false);
  settingsLoaded_ = true;

  if (DecimalPrefix(GetItemText(IDC_MAIN_CHART_INT)) < 1) SetItemText(IDC_MAIN_CHART_INT, "2");
  for (int id : MarketLinesToTurnOn(GetCheck(IDC_MAIN_LINE_MARKET) != 0, GetCheck(IDC_MAIN_LINE_SHENZHEN) != 0,
                                    GetCheck(IDC_MAIN_LINE_WARRANT_INDEX) != 0, GetCheck(IDC_MAIN_LINE_STOCK) != 0))
    SetCheck(id, BST_CHECKED);
  SetCheck(IDC_MAIN_AUTO_TRADE, BST_UNCHECKED);  // automatic trading is off at every start
  UpdateStateLabels();
  LoadChartSettings();
  ApplyChartOptions();
}

void CMainDlg::FillDayListControl() {
  HWND box = Item(IDC_MAIN_DAY_LIST);
  SendMessageA(box, LB_RESETCONTENT, 0, 0);
  for (const std::string& day : live_->Days())
    SendMessageA(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(day.c_str()));
  SendMessageA(box, LB_SETCURSEL, static_cast<WPARAM>(live_->SelectedDay()), 0);
}

// ---- Messages -----------------------------------------------------------------------------------

INT_PTR CMainDlg::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case kMsgPushed:
      Apply(live_->Drain());
      notices_.WakeIfWaiting();
      return TRUE;
    case kMsgNotices:
      ShowNotices();
      return TRUE;
    case kMsgSilence:
      OnSilence();
      return TRUE;
    case kMsgMissingProgram:
      OnMissingProgram();
      return TRUE;
    case kMsgTray:
      OnTray(wParam, lParam);
      return TRUE;
    case CChartWnd::kMsgCurrentMoved:
      RefreshSidePanel();
      if (quoteList_) quoteList_->RedrawList();
      return TRUE;
    case WM_HOTKEY:
      OnHotKey(lParam);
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
      if (msg == TaskbarCreatedMessage()) {
        tray_.AddAgain();
        return TRUE;
      }
      return CSkinDialog::HandleMessage(msg, wParam, lParam);
  }
}

bool CMainDlg::OnCommand(int id, int code, HWND control) {
  if (id == IDC_MAIN_DAY_LIST && code == LBN_SELCHANGE) {
    const int index = static_cast<int>(SendMessageA(Item(IDC_MAIN_DAY_LIST), LB_GETCURSEL, 0, 0));
    Apply(live_->SelectDay(index));
    return true;
  }
  // The chart position moves the windows; every other choice goes to the chart.
  if (code == CBN_SELCHANGE) {
    if (id == IDC_MAIN_POSITION) {
      LayOut();
    } else {
      ApplyChartOptions();
      RedrawChart();
    }
    return true;
  }
  if (control && code != BN_CLICKED) return false;
  if (IsChartSwitch(id) && control) {
    ApplyChartOptions();
    RedrawChart();
    return true;
  }
  // The check box has ticked itself already; the switch decides, after the question.
  if (id == IDC_MAIN_AUTO_TRADE && control) {
    SetCheck(IDC_MAIN_AUTO_TRADE, autoTrading_ ? BST_CHECKED : BST_UNCHECKED);
    ToggleAutoTrading();
    return true;
  }
  if (id == IDC_MAIN_STRATEGY_SELL && control) {
    UpdateStateLabels();
    return true;
  }
  if ((id == IDC_MAIN_ZOOM_IN || id == IDC_MAIN_ZOOM_OUT) && chart_) {
    chart_->SetZoom(chart_->options.zoom + (id == IDC_MAIN_ZOOM_IN ? 1 : -1));
    RedrawChart();
    return true;
  }
  if (const int control = SwitchOfCommand(id)) {
    if (SwitchAvailable(id)) ToggleSwitch(control);
    return true;
  }
  switch (id) {
    case IDC_MAIN_SYSTEM_MENU:
      ShowSystemMenu();
      return true;
    case IDC_MAIN_DRAW_LINE:
    case kCmdDrawLine:
      if (chart_) chart_->BeginLine();
      return true;
    case IDC_MAIN_DELETE_LINES:
    case kCmdClearLines:
      if (chart_) chart_->DeleteAllLines();
      return true;
    case IDC_MAIN_SWITCH_MENU:
      ShowSwitchMenu();
      return true;
    case IDC_MAIN_QUOTES:
    case kCmdQuotes:
      quoteList_->ShowAndRestore();
      return true;
    case IDC_MAIN_WARNINGS:
    case kCmdWarnings:
      ShowWarningWindow();
      return true;
    case IDC_MAIN_PRESETS:
    case kCmdWarnSettings:
      RunWarnSettings();
      return true;
    case IDC_MAIN_BUY:
      OneKey(OrderSide::kBuy);
      return true;
    case IDC_MAIN_SELL:
      OneKey(OrderSide::kSell);
      return true;
    case IDC_MAIN_DETAILS:
    case kCmdDetails:
      ShowDeals();
      return true;
    case IDC_MAIN_INDICATORS:
    case kCmdIndicators:
      RunIndicatorParams();
      return true;
    case kCmdTradeSettings:
      ShowTradeSettings();
      return true;
    case kCmdHelpPage:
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
    case kCmdHotKeys:
      if (hotKeys_) hotKeys_->Open();
      return true;
    // The tray icon's click: the main window, and the warning window at its newest line.
    case kCmdShowMain:
      ShowMainWindow(false);
      ShowWarningWindow();
      return true;
    case kCmdRestoreMain:
      ShowMainWindow(true);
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

void CMainDlg::Apply(const CycleRequests& requests) {
  FollowWarningLines();
  for (WindowRequest r : requests.list) {
    switch (r) {
      case WindowRequest::kDayListChanged:
        FillDayListControl();
        break;
      case WindowRequest::kSelectionChanged:
        OnQuoteSelectionChanged(SelectionCause::kUpdate);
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
      case WindowRequest::kRefreshTradePrice:
        if (panel_) panel_->RefreshPrice();
        break;
      // Option 1296: the newest line is selected and its warrant located, without bringing this
      // window forward (the focus may be the broker's program's).
      case WindowRequest::kLocateFirstWarning:
        if (warnWnd_) LocateWarning(warnWnd_->SelectNewest(), SelectionCause::kNewestWarning);
        break;
      case WindowRequest::kRedrawChart:
        RedrawChart();
        break;
      case WindowRequest::kRedrawSidePanel:
        RefreshSidePanel();
        break;
      case WindowRequest::kRefreshTimeSales:
        RefreshTimeSales();
        break;
    }
  }
}

void CMainDlg::OnQuoteSelectionChanged(SelectionCause cause) {
  SetItemText(IDC_MAIN_CODE, list_.CurrentCode());
  if (chart_) chart_->CancelLine();
  RedrawChart();
  RefreshSidePanel();
  RefreshTimeSales();
  InvalidateRect(Hwnd(), nullptr, FALSE);
  if (panel_ && PanelMovesTo(cause, panel_->Shown(), panel_->Code(), list_.CurrentCode()))
    panel_->MoveTo(list_.CurrentCode());
}

// A new trading day: the lines of the day before go with its quotes.
void CMainDlg::ClearLiveLists() {
  SendMessageA(Item(IDC_MAIN_TIME_SALES), LB_SETCOUNT, 0, 0);
  warnLines_.Clear();
  linesShown_ = 0;
  if (warnWnd_) warnWnd_->LinesReset();
  if (!session_.store.days.empty()) warnDay_ = session_.store.days.front()->dateText;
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
  if (live_->TickFindsSilence()) {
    PostMessageA(Hwnd(), kMsgSilence, 0, 0);
    return;
  }
  TickWarnings();
  if (raiseOnFirstTick_) {
    raiseOnFirstTick_ = false;
    RaiseQuoteList();
  }
}

void CMainDlg::OnSilence() {
  if (!live_->OpenPrompt()) return;
  const int answer = CaptionedMessageBox(Hwnd(), DisconnectText(session_.chosenStation.name), kDisconnectCaption,
                                         kDisconnectButtons, MB_YESNOCANCEL | MB_ICONWARNING);
  LinkWatch::Choice choice = LinkWatch::kIgnoreForNow;
  if (answer == IDYES) choice = LinkWatch::kLogInAgain;
  if (answer == IDNO) choice = LinkWatch::kOfflineMode;
  live_->ClosePrompt(choice);
  if (choice == LinkWatch::kLogInAgain) LogInAgain();
}

void CMainDlg::OnMissingProgram() { notices_.Add(Notice{Notice::Kind::kMissingProgram, ""}); }

bool CMainDlg::OrderOrCycleUnderWay() const {
  return (orderGate_ && orderGate_->Busy()) || (live_ && live_->Draining());
}

void CMainDlg::ShowNotices() {
  notices_.ShowWhenFree(OrderOrCycleUnderWay(), [this](const Notice& notice) {
    switch (notice.kind) {
      case Notice::Kind::kClose:
        PostMessageA(Hwnd(), WM_CLOSE, 0, 0);
        break;
      case Notice::Kind::kMissingProgram:
        MessageBoxA(Hwnd(), kMissingProgramText, kMissingProgramCaption, MB_OK | MB_ICONERROR | MB_SYSTEMMODAL);
        break;
      case Notice::Kind::kMessage:
        MessageBoxA(Hwnd(), notice.text.c_str(), kMessageCaption, MB_OK | MB_ICONWARNING);
        break;
      case Notice::Kind::kSettingsQuestion:
        // No preselected, as the settings' own question: a change can stop one-key trading.
        if (MessageBoxA(Hwnd(), notice.text.c_str(), kMessageCaption, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) ==
                IDYES &&
            tradeSet_ && tradeSet_->Hwnd())
          tradeSet_->Show();
        break;
    }
  });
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
  if (OrderOrCycleUnderWay()) {
    notices_.Add(Notice{Notice::Kind::kClose, ""});
    return;
  }
  if (confirmExit_ &&
      MessageBoxA(Hwnd(), kExitQuestion, kMessageCaption, MB_YESNO | MB_ICONQUESTION) == IDNO)
    return;
  DestroyWindow(Hwnd());
}

void CMainDlg::OnDestroy() {
  SaveDrawnLines();
  SaveWarningLines();
  // Closing the session frees the day tables: the trade files are written from them first.
  // The window goes now: no queue would show it later.
  if (const std::string failed = SaveTradeFiles(true); !failed.empty())
    MessageBoxA(nullptr, failed.c_str(), kMessageCaption, MB_OK | MB_ICONERROR);
  // The chart goes first: it reads the store that closing frees.
  SaveChartSettings();
  chart_.reset();
  KillTimer(Hwnd(), kTimerId);
  sound_.Stop();
  live_->Close();
  KillTimer(Hwnd(), kRaiseTimerId);
  tray_.Remove();
  if (hotKeys_) hotKeys_->RegisterAll(true);
  wizard_.reset();
  hotKeys_.reset();
  if (history_) {
    if (history_->Hwnd()) DestroyWindow(history_->Hwnd());
    history_.reset();
  }
  // The warning window first: docked, it is a child of the quote list window.
  if (warnWnd_) {
    if (warnWnd_->Hwnd()) DestroyWindow(warnWnd_->Hwnd());
    warnWnd_.reset();
  }
  if (panel_) {
    if (panel_->Hwnd()) DestroyWindow(panel_->Hwnd());
    panel_.reset();
  }
  if (quoteList_) {
    if (quoteList_->Hwnd()) DestroyWindow(quoteList_->Hwnd());
    quoteList_.reset();
  }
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
  if (chart_ && chart_->Hwnd()) {
    const UiRect& c = layout.chart;
    MoveWindow(chart_->Hwnd(), c.left, c.top, c.Width(), c.Height(), TRUE);
  }
  InvalidateRect(Hwnd(), nullptr, TRUE);
}

void CMainDlg::UpdateStateLabels() {
  SetItemText(IDC_MAIN_STRATEGY_LABEL, GetCheck(IDC_MAIN_STRATEGY_SELL) ? kStrategySellOn : kStrategySellOff);
  SetItemText(IDC_MAIN_AUTO_LABEL, GetCheck(IDC_MAIN_AUTO_TRADE) ? kAutoTradeOn : kAutoTradeOff);
}

void CMainDlg::ToggleSwitch(int id) {
  if (id == IDC_MAIN_AUTO_TRADE) {
    ToggleAutoTrading();
    return;
  }
  SetCheck(id, GetCheck(id) ? BST_UNCHECKED : BST_CHECKED);
  UpdateStateLabels();
  if (IsChartSwitch(id)) {
    ApplyChartOptions();
    RedrawChart();
  }
}

void CMainDlg::ToggleAutoTrading() {
  if (autoTrading_) {
    autoTrading_ = false;
    SetCheck(IDC_MAIN_AUTO_TRADE, BST_UNCHECKED);
    UpdateStateLabels();
    MessageBoxA(Hwnd(), kAutoTradeCancelledText, kMessageCaption, MB_OK | MB_ICONINFORMATION);
    return;
  }
  const int answer = MessageBoxA(Hwnd(), kAutoTradeTermsText, kAutoTradeTermsCaption,
                                 MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION);
  autoTrading_ = answer == IDYES;
  SetCheck(IDC_MAIN_AUTO_TRADE, autoTrading_ ? BST_CHECKED : BST_UNCHECKED);
  UpdateStateLabels();
}

void CMainDlg::ApplyChartOptions() {
  const int trend = GetComboSel(IDC_MAIN_TREND);
  const bool zoom = ZoomEnabled(trend);
  EnableWindow(Item(IDC_MAIN_ZOOM_IN), zoom);
  EnableWindow(Item(IDC_MAIN_ZOOM_OUT), zoom);
  if (!chart_) return;
  ChartOptions& o = chart_->options;
  for (const ChartSwitchControl& c : ChartSwitchControls()) o.*c.field = GetCheck(c.id) != 0;
  ApplyChartChoices(o, {trend, GetItemText(IDC_MAIN_PERIOD), GetComboSel(IDC_MAIN_INDICATOR),
                        GetComboSel(IDC_MAIN_OVERLAY), GetComboSel(IDC_MAIN_OVERLAY_INDEX)});
}

void CMainDlg::LoadChartSettings() {
  if (!chart_) return;
  const std::string ratios[3] = {GetItemText(kChartRatioEdits[0]), GetItemText(kChartRatioEdits[1]),
                                 GetItemText(kChartRatioEdits[2])};
  ApplyChartSettings(chart_->options, GetItemText(kChartZoomEdit), ratios);
}

void CMainDlg::SaveChartSettings() {
  if (!chart_ || !settingsLoaded_) return;
  SetItemText(kChartZoomEdit, ChartZoomText(chart_->options));
  for (int i = 0; i < 3; ++i) SetItemText(kChartRatioEdits[i], ChartRatioText(ChartRatioOf(chart_->options, i)));
}

void CMainDlg::RedrawChart() {
  if (chart_) chart_->Redraw();
}

void CMainDlg::StepChoice(ChoiceKey k) {
  const int id = ChoiceControlOf(ChoiceOfKey(k));
  const int next = NextChoice(k, GetComboSel(id), GetComboCount(id));
  if (next < 0 || next == GetComboSel(id)) return;
  SetComboSel(id, next);
  ApplyChartOptions();
  RedrawChart();
}

void CMainDlg::MoveRow(RowKey key, SelectionCause cause) {
  const int row = RowAfterKey(key, list_.Selected(), list_.RowCount());
  if (row >= 0 && quoteList_) quoteList_->SelectRow(row, cause);
}

// The keys the quote list hands on (PgUp, PgDn, F1, F2) act as in this window.
void CMainDlg::OnQuoteListKey(UINT vk) { RunKey(MainKeyOf(static_cast<int>(vk), kModNone)); }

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
  if (warnWnd_ && warnWnd_->Hwnd() && (target == warnWnd_->Hwnd() || IsChild(warnWnd_->Hwnd(), target)))
    return warnWnd_->Hwnd();
  return nullptr;
}

void CMainDlg::AfterMessage() {
  TickToScreen& figure = live_->TickToScreenFigure();
  if (figure.Waiting() == 0) return;
  HWND list = quoteList_ ? GetDlgItem(quoteList_->Hwnd(), IDC_HQLIST_LIST) : nullptr;
  HWND chart = chart_ ? chart_->Hwnd() : nullptr;
  figure.Check(list && GetUpdateRect(list, nullptr, FALSE), chart && GetUpdateRect(chart, nullptr, FALSE),
               TickToScreen::Clock::now());
}

bool CMainDlg::PreTranslate(const MSG& msg) {
  if (panel_ && panel_->Owns(msg.hwnd)) return panel_->PreTranslate(msg);
  if (!Hwnd() || DialogOf(msg.hwnd) != Hwnd()) return false;
  if (msg.message == WM_MOUSEWHEEL) {
    if (const std::optional<RowKey> key = RowKeyOfWheel(GET_WHEEL_DELTA_WPARAM(msg.wParam)))
      MoveRow(*key, SelectionCause::kRowKey);
    return true;
  }
  if (msg.message == WM_CHAR) {
    const TypedKey typed = MainTypedKey(static_cast<int>(msg.wParam));
    switch (typed.action) {
      case TypedAction::kNone:
        return false;
      case TypedAction::kWizard:
        OnWizardChar(typed.ch);
        return true;
      case TypedAction::kZoomIn:
      case TypedAction::kZoomOut:
        if (chart_) {
          chart_->SetZoom(chart_->options.zoom + (typed.action == TypedAction::kZoomIn ? 1 : -1));
          RedrawChart();
        }
        return true;
    }
    return false;
  }
  // F10 comes as a system key (it would open the menu bar), though it is one of this window's keys.
  const bool f10 = msg.message == WM_SYSKEYDOWN && msg.wParam == VK_F10;
  if (msg.message != WM_KEYDOWN && !f10) return false;
  return RunKey(MainKeyOf(static_cast<int>(msg.wParam), HeldModifiers(), WizardShown()));
}

bool CMainDlg::RunKey(const KeyBinding& key) {
  switch (key.action) {
    case MainKeyAction::kNone:
      return false;
    case MainKeyAction::kToggleCandles:
      ToggleSwitch(IDC_MAIN_CANDLES);
      return true;
    case MainKeyAction::kToggleQuoteList:
      ToggleQuoteList();
      return true;
    case MainKeyAction::kStepChoice:
      StepChoice(key.choice);
      return true;
    case MainKeyAction::kMoveRow:
      MoveRow(key.row, SelectionCause::kRowKey);
      return true;
    case MainKeyAction::kWizardTake:
      TakeWizardSelection();
      return true;
    case MainKeyAction::kWizardHide:
      if (wizard_) wizard_->Hide();
      return true;
    case MainKeyAction::kWizardList:
      if (wizard_) wizard_->MoveSelection(key.row == RowKey::kUp ? -1 : 1);
      return true;
    case MainKeyAction::kWarnSettings:
      RunWarnSettings();
      return true;
    case MainKeyAction::kOneKeyBuy:
      OneKey(OrderSide::kBuy);
      return true;
    case MainKeyAction::kOneKeySell:
      OneKey(OrderSide::kSell);
      return true;
    case MainKeyAction::kWarrantInfo:
      ShowWarrantInfo();
      return true;
    case MainKeyAction::kChart:
      if (chart_) chart_->OnKey(static_cast<UINT>(key.key), (HeldModifiers() & kModCtrl) != 0);
      return true;
    case MainKeyAction::kTradeSettings:
      ShowTradeSettings();
      return true;
  }
  return false;
}

// ---- Menus and dialogs --------------------------------------------------------------------------

void CMainDlg::PopUpBelow(const PopupMenu& menu, int buttonId) {
  RECT r;
  GetWindowRect(Item(buttonId), &r);
  SetForegroundWindow(Hwnd());
  menu.Track(Hwnd(), {r.left + 1, r.bottom - 2}, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON);
  PostMessageA(Hwnd(), WM_NULL, 0, 0);
}

void CMainDlg::ShowSystemMenu() {
  const auto& pages = session_.handshake.webPages;
  MenuOffers offers;
  offers.helpPage = !pages[kPageHelp].empty();
  offers.homePage = !pages[kPageHome].empty();
  offers.servicePage = !pages[kPageService].empty();
  offers.mail = !session_.handshake.mailAddress.empty();
  PopupMenu menu;
  if (menu && Fill(menu, SystemMenu(offers))) PopUpBelow(menu, IDC_MAIN_SYSTEM_MENU);
}

void CMainDlg::ShowSwitchMenu() {
  PopupMenu menu;
  if (menu && Fill(menu, SwitchMenu([this](int control) { return GetCheck(control) != 0; })))
    PopUpBelow(menu, IDC_MAIN_SWITCH_MENU);
}

void CMainDlg::RunIndicatorParams() {
  RunIndicatorParamLoop(Hwnd(), Instance(), session_.store, progress_, [this] { RedrawChart(); });
}

// Asked first, No preselected: a change here can stop one-key trading from working.
void CMainDlg::ShowTradeSettings() {
  if (!tradeSet_ || !tradeSet_->Hwnd()) return;
  if (MessageBoxA(Hwnd(), kTradeSettingsQuestion, kRemindCaption, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
    return;
  tradeSet_->Show();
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

// ---- Warnings -----------------------------------------------------------------------------------

void CMainDlg::CreateWarningWindow() {
  warnWnd_ = std::make_unique<CWarnWndDlg>(warnLines_, *this);
  warnWnd_->SetInstance(Instance());
  warnWnd_->SetFormFolder(session_.paths.folder);
  warnWnd_->Create();
  OnWarnWindowOptions();
}

// The warnings of ini\warn.cfg, and the lines of the trading day on show when db\warnlist.dat
// belongs to it (restored lines do not blink).
void CMainDlg::LoadWarnings() {
  const WarnFileResult r = warnDefs_.Load(session_.paths.folder + "ini\\warn.cfg");
  if (!r.ok) MessageBoxA(Hwnd(), r.text.c_str(), kMessageCaption, MB_OK | MB_ICONWARNING);
  if (session_.store.days.empty()) return;
  warnDay_ = session_.store.days.front()->dateText;
  if (LoadWarnLines(WarnListPath(session_.paths.folder), warnDay_, warnLines_)) {
    linesShown_ = warnLines_.Count();
    if (warnWnd_) warnWnd_->LinesReset();
  }
}

void CMainDlg::SaveWarningLines() {
  if (warnDay_.empty()) return;
  if (!SaveWarnLines(WarnListPath(session_.paths.folder), warnDay_, warnLines_))
    MessageBoxA(Hwnd(), "预警记录无法保存！", kMessageCaption, MB_OK | MB_ICONWARNING);
}

// Lines the engine added since the window last looked.
void CMainDlg::FollowWarningLines() {
  if (warnLines_.Count() == linesShown_) return;
  linesShown_ = warnLines_.Count();
  if (warnWnd_) warnWnd_->LinesAdded();
}

void CMainDlg::LocateWarning(const WarnLines::Target& target, SelectionCause cause) {
  const int row = list_.RowOfWarning(target.code, target.name);
  if (row >= 0 && quoteList_) quoteList_->SelectRow(row, cause);
}

void CMainDlg::OnWarnLineChosen(const WarnLines::Target& target) {
  if (IsIconic(Hwnd())) ShowWindow(Hwnd(), SW_RESTORE);
  SetForegroundWindow(Hwnd());
  LocateWarning(target, SelectionCause::kWarningLine);
}

void CMainDlg::ShowWarningWindow() {
  if (!warnWnd_) return;
  if (warnWnd_->Docked()) {
    quoteList_->ShowAndRestore();
  } else {
    warnWnd_->ShowAndRestore();
  }
  LocateWarning(warnWnd_->SelectNewest(), SelectionCause::kNewestWarning);
}

void CMainDlg::OnWarnWindowOptions() {
  if (!warnWnd_ || !quoteList_) return;
  if (list_.options.separateWarnWindow) {
    warnWnd_->Float(list_.options.hideAtEdge);
  } else {
    warnWnd_->Dock(quoteList_->Hwnd());
  }
  quoteList_->SetWarnPane(warnWnd_->Hwnd());
}

void CMainDlg::RunWarnSettings() {
  const IndicatorParams& p = TheIndicatorParams();
  CWarnSetDlg dlg(warnDefs_, session_.paths.folder + "ini\\warn.cfg", p.ma1, p.ma2, p.ma3, player_, Hwnd());
  dlg.SetInstance(Instance());
  dlg.SetFormFolder(session_.paths.folder);
  dlg.onHelp = [this] { OpenPage(kPageHelp); };
  dlg.DoModal();
  InvalidateRect(Hwnd(), nullptr, FALSE);
  // A system warning's chart mark may have changed.
  RedrawChart();
}

// The blink of the newest lines and the tray's flash, on each tick of the 500 ms timer.
void CMainDlg::TickWarnings() {
  if (warnLines_.Tick() && warnWnd_) warnWnd_->RedrawLines();
  if (trayFlash_.Tick()) tray_.SetIcon(TrayPicture(trayFlash_.Shown()));
}

// The tray's pictures: normal, buy signal, sell signal, user warning. Shared icons of the module,
// which the system frees with it.
void CMainDlg::LoadTrayIcons() {
  const int ids[] = {IDI_TRAY, IDI_TRAY_BUY, IDI_TRAY_SELL, IDI_TRAY_WARN};
  static_assert(std::size(ids) == std::size(decltype(trayIcons_){}));
  for (std::size_t i = 0; i < std::size(ids); ++i)
    trayIcons_[i] = static_cast<HICON>(LoadImageA(Instance(), MAKEINTRESOURCEA(ids[i]), IMAGE_ICON,
                                                  GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                                                  LR_SHARED));
}

HICON CMainDlg::TrayPicture(TrayIcon icon) const {
  switch (icon) {
    case TrayIcon::kNormal: return trayIcons_[0];
    case TrayIcon::kBuySignal: return trayIcons_[1];
    case TrayIcon::kSellSignal: return trayIcons_[2];
    case TrayIcon::kUserWarning: return trayIcons_[3];
  }
  return trayIcons_[0];
}

// ---- Hot keys, tray icon and keyboard wizard ---------------------------------------------------

void CMainDlg::OnHotKey(LPARAM parameter) {
  const std::optional<HotKey> key = hotKeys_ ? hotKeys_->KeyOfMessage(parameter) : std::nullopt;
  if (!key) return;
  switch (*key) {
    case HotKey::kBoss:
      PressBossKey();
      break;
    case HotKey::kQuoteWindow:
      quoteList_->ShowAndRestore();
      break;
    case HotKey::kWarnWindow:
      ShowWarningWindow();
      break;
  }
}

void CMainDlg::OnTray(WPARAM id, LPARAM mouseMessage) {
  switch (TrayActionOf(static_cast<unsigned>(id), static_cast<unsigned>(mouseMessage))) {
    case TrayAction::kNone:
      break;
    case TrayAction::kMenu: {
      PopupMenu menu;
      if (menu && Fill(menu, TrayMenu())) tray_.PopUp(menu);
      break;
    }
    case TrayAction::kShowMain:
      PostMessageA(Hwnd(), WM_COMMAND, kCmdShowMain, 0);
      break;
  }
}

// The windows that stand on their own beside the main window; the boss key hides the ones on
// screen with it. The order never changes while the window lives.
std::vector<HWND> CMainDlg::BossCompanions() const {
  return {quoteList_ ? quoteList_->Hwnd() : nullptr, history_ ? history_->Hwnd() : nullptr,
          panel_ ? panel_->Hwnd() : nullptr, warnWnd_ ? warnWnd_->Hwnd() : nullptr};
}

void CMainDlg::PressBossKey() {
  const std::vector<HWND> companions = BossCompanions();
  std::vector<bool> visible;
  for (HWND h : companions) visible.push_back(h && IsWindowVisible(h));
  ApplyBossStep(boss_.Press(IsWindowVisible(Hwnd()) != FALSE, visible, hotKeys_->BossHidesTray()), companions);
}

void CMainDlg::ApplyBossStep(const BossKey::Step& step, const std::vector<HWND>& companions) {
  if (step.hideMain) {
    if (wizard_) wizard_->Hide();
    for (std::size_t i : step.companions) ShowWindow(companions[i], SW_HIDE);
    ShowWindow(Hwnd(), SW_HIDE);
    if (step.removeTray) tray_.RemoveForBoss();
    return;
  }
  if (step.restoreTray) tray_.RestoreAfterBoss();
  ShowWindow(Hwnd(), SW_SHOW);
  for (std::size_t i : step.companions)
    if (i < companions.size() && IsWindow(companions[i])) ShowWindow(companions[i], SW_SHOWNOACTIVATE);
  SetForegroundWindow(Hwnd());
  // The main window may have been active all along (the tray menu makes it so): the quote list
  // is put back on top as after an activation, and once more on the next tick of the timer for a
  // window manager that restacks late when the machine is busy.
  SetTimer(Hwnd(), kRaiseTimerId, kRaiseDelayMs, nullptr);
  raiseOnFirstTick_ = true;
}

// The tray icon and its menu bring the main window back, and with it what the boss key hid.
void CMainDlg::ShowMainWindow(bool restoreMinimised) {
  ApplyBossStep(boss_.Restore(), BossCompanions());
  if (restoreMinimised && IsIconic(Hwnd())) ShowWindow(Hwnd(), SW_RESTORE);
}

void CMainDlg::OnWizardChar(char ch) {
  if (!wizard_ || !wizard_->Hwnd()) return;
  std::vector<WizardCandidate> rows;
  rows.reserve(static_cast<std::size_t>(list_.RowCount()));
  for (int i = 0; i < list_.RowCount(); ++i) {
    const WarrantInfo* w = list_.Row(i).warrant;
    if (w) rows.push_back({w->code, w->name});
  }
  const WizardStep step = TypeIntoWizard(wizard_->Text(), wizard_->IsShown(), ch, rows);
  wizard_->SetText(step.text);
  if (step.refill) wizard_->SetEntries(step.entries);
  if (step.show) wizard_->ShowAt(Hwnd());
  if (step.hide) wizard_->Hide();
  if (step.take) LocateWarrant(*step.take);
  if (step.tip) MessageBoxA(Hwnd(), kWizardTip, kMessageCaption, MB_OK | MB_ICONINFORMATION);
}

void CMainDlg::TakeWizardSelection() {
  if (!wizard_) return;
  const std::string code = wizard_->SelectedCode();
  if (code.empty()) return;
  wizard_->Hide();
  LocateWarrant(code);
}

void CMainDlg::LocateWarrant(const std::string& code) {
  for (int i = 0; i < list_.RowCount(); ++i) {
    const WarrantInfo* w = list_.Row(i).warrant;
    if (w && w->code == code) {
      if (quoteList_) quoteList_->SelectRow(i, SelectionCause::kWizard);
      return;
    }
  }
}

// ---- Trading ------------------------------------------------------------------------------------

OrderEntry& CMainDlg::Entry() { return *orderGate_; }

// Whatever the order has to say waits in the queue until the cycle and the order are over: a box
// opened now would run a message loop inside the order (or inside the question it waits at).
void CMainDlg::OrderFinished(const OrderRequest& request, const OrderOutcome& outcome) {
  SayOrderFailure(outcome, request.automatic);
}

void CMainDlg::SayOrderFailure(const OrderOutcome& outcome, bool automatic) {
  const OrderNotice notice = NoticeOf(outcome, automatic);
  if (!notice.text.empty()) {
    if (notice.askSettings) {
      notices_.Add(Notice{Notice::Kind::kSettingsQuestion,
                          notice.text + "\r\n\r\n" + kChangeSettingsQuestion});
    } else {
      notices_.Add(Notice{Notice::Kind::kMessage, notice.text});
    }
  }
  notices_.WakeIfWaiting();
}

const CHqSeries* CMainDlg::FindWarrant(const std::string& code) const {
  const CHqData* day = session_.store.dayOnShow;
  return day && !code.empty() ? day->FindByCode(code) : nullptr;
}

// A shown panel keeps its warrant: turning it to the other side trades the warrant it shows.
void CMainDlg::OneKey(OrderSide side) {
  if (!panel_ || !panel_->Hwnd()) return;
  if (orderGate_ && orderGate_->Busy()) {
    notices_.Add(Notice{Notice::Kind::kMessage, kOrderInProgressText});
    return;
  }
  const bool shown = panel_->Shown();
  const CHqSeries* warrant = FindWarrant(shown ? panel_->Code() : list_.CurrentCode());
  if (!warrant) return;
  if (shown && panel_->Side() == side) {
    panel_->Confirm();
    return;
  }
  TradeRequest request;
  request.warrant = warrant;
  request.side = side;
  request.direct = false;
  request.automatic = false;
  RequestTrade(request, trades_, Entry(), *this);
}

void CMainDlg::OpenPanel(const CHqSeries& warrant, OrderSide side, float price, int quantity) {
  if (panel_ && panel_->Hwnd()) panel_->Open(side, warrant.code, price, quantity);
}

// Every booking is written at once, so a crash or a kill loses nothing booked; then what shows
// positions, the quote list's rows and the chart, is redrawn.
void CMainDlg::TradeBooked() {
  // Said once the cycle or the order that booked is over: a box here would run the next push.
  if (const std::string failed = SaveTradeFiles(false); !failed.empty())
    notices_.Add(Notice{Notice::Kind::kMessage, failed});
  if (quoteList_) quoteList_->RedrawList();
  RedrawChart();
}

bool CMainDlg::StrategySellOn() const { return Hwnd() && GetCheck(IDC_MAIN_STRATEGY_SELL) == BST_CHECKED; }

StrategySettings CMainDlg::Strategy() const { return panel_ ? panel_->Strategy() : StrategySettings{}; }

void CMainDlg::AutoTradeNotice(const CHqSeries& warrant, const std::string& text, std::uint32_t colour) {
  warnLines_.AddFor(warrant, text, colour);
}

BuyPoint CMainDlg::BuyPointOf(const CHqSeries& warrant) const {
  BuyPoint point;
  const Position* p = trades_.FindPosition(warrant.code);
  if (!p || !p->Open()) return point;
  point.state = p->state == PositionState::kHeld ? BuyPointState::kFilled : BuyPointState::kOrdered;
  point.price = p->buyPrice;
  point.quantity = p->quantity;
  return point;
}

void CMainDlg::LoadTradeFiles() {
  CHqData* day = session_.store.dayOnShow;
  if (!day) return;
  std::string refused;
  const LoadResult results[] = {tradeFiles_.LoadTicks(*day), tradeFiles_.LoadPositions(session_.store, trades_),
                                tradeFiles_.LoadTrades(session_.store, trades_)};
  for (const LoadResult& r : results)
    if (r.status == FileStatus::kRefused || r.status == FileStatus::kPartial) refused += r.reason + "\n";
  if (!refused.empty())
    MessageBoxA(Hwnd(), ("以下交易数据文件内容有误，未读入：\n" + refused).c_str(), kMessageCaption,
                MB_OK | MB_ICONWARNING);
  if (quoteList_) quoteList_->RedrawList();
}

// A failed write keeps the old file and says so; the next booking tries again.
std::string CMainDlg::SaveTradeFiles(bool withTicks) {
  const CHqData* day = session_.store.dayOnShow;
  if (!day) return {};
  std::string error;
  return tradeFiles_.Save(trades_, withTicks ? day : nullptr, &error) ? std::string()
                                                                      : "交易记录保存失败：" + error;
}

void CMainDlg::ShowDeals() {
  std::vector<std::string> days;
  for (const auto& day : session_.store.days) days.push_back(day->dateText);
  CDealsDlg dialog(trades_, std::move(days), Hwnd());
  dialog.SetInstance(Instance());
  dialog.DoModal();
}

// The panel's own Page Up / Page Down: the previous or next warrant of the quote list, which the
// panel moves to as to any warrant the user picks (OnQuoteSelectionChanged).
void CMainDlg::PanelStep(UINT vk) {
  MoveRow(vk == VK_PRIOR ? RowKey::kPageUp : RowKey::kPageDown, SelectionCause::kPanelStep);
}

void CMainDlg::PanelSettings() { PostMessageA(Hwnd(), WM_COMMAND, kCmdTradeSettings, 0); }

// The buy-point commands act on the current warrant's position: "立即卖出" sells all of it at once
// two per cent below the newest price, "修改参数" opens the correction, "清除买点" forgets it.
void CMainDlg::OnQuoteChartCommand(int command) {
  const CHqSeries* warrant = FindWarrant(list_.CurrentCode());
  if (!warrant) return;
  Position& position = trades_.PositionOf(warrant->code);
  switch (command) {
    case CHqListCtrl::kChartSell: {
      const CHqRecord* quote = warrant->LastRecord();
      TradeRequest request;
      request.warrant = warrant;
      request.side = OrderSide::kSell;
      request.direct = true;
      request.price = quote ? quote->price * 0.98f : 0.0f;
      const RequestOutcome out = RequestTrade(request, trades_, Entry(), *this);
      // Typed as the client's own order, but the user asked for it: a sell that was not entered
      // says why as a user's order does (a conflict has said it already).
      if (out.result != RequestResult::kDone && out.order.failure != OrderFailure::kConflict)
        SayOrderFailure(out.order, false);
      return;
    }
    case CHqListCtrl::kChartCorrect:
      if (position.Open()) {
        CPositionDlg dialog(position, warrant->code, Hwnd());
        dialog.SetInstance(Instance());
        if (dialog.DoModal() == IDOK) TradeBooked();
      }
      return;
    case CHqListCtrl::kChartClear:
      position.Clear();
      TradeBooked();
      return;
    default:
      return;
  }
}

}  // namespace kv
