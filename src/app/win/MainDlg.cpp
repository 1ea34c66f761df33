#include "app/win/MainDlg.h"

#include <shellapi.h>

#include "app/Startup.h"
#include "app/UpdaterCommands.h"
#include "app/win/CaptionedBox.h"
#include "app/win/DialogLook.h"
#include "resource.h"
#include "storage/MessageSink.h"
#include "trade/win/BrokerOrderEntryWin.h"

namespace kv {

namespace {

constexpr SIZE kMinTrackSize = {640, 440};

static_assert(kTrayMessage == WM_USER + 10);
static_assert(kMsgMissingBroker == CMainDlg::kMsgMissingProgram);

// The shell announces a new notification area (after it restarted) with this message.
UINT TaskbarCreatedMessage() {
  static const UINT message = RegisterWindowMessageA("TaskbarCreated");
  return message;
}

}  // namespace

CMainDlg::CMainDlg(ClientSession& session, ProgressSink& progress, HINSTANCE instance)
    : CSkinDialog(IDD_MAIN, nullptr, kBackground),
      session_(session),
      progress_(progress),
      list_(session.store),
      warnings_(session.store, session.paths.folder),
      live_(LiveSession::ForStation(session, list_, progress, *this, [this] {
        if (HWND h = Hwnd()) PostMessageA(h, kMsgPushed, 0, 0);
      })) {
  SetInstance(instance);
  SetFormFolder(session.paths.folder);
  warnings_.Engine().SetWatchFilter([this](const std::string& code) { return list_.Watched(code); });
}

// The live session goes after the window: its receive thread ends with it.
CMainDlg::~CMainDlg() {
  if (Hwnd()) DestroyWindow(Hwnd());
}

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
  tradeSet_ = std::make_unique<CTradeSetDlg>(Hwnd(), Instance(), session_.paths.folder);
  tradeSet_->CreateAndLoad();
  // Every order replays the settings the trade settings dialog has installed. The trading side
  // comes before the windows that ask it for positions and warrants.
  orderEntry_ = MakeBrokerOrderEntry(Hwnd(), tradeSet_->Installed(), session_.paths.folder, &progress_);
  trading_ = std::make_unique<MainTrading>(session_.store, session_.paths.folder, warnings_, notices_, *this,
                                           *orderEntry_);
  list_.SetBuyPointSource(trading_.get());
  for (UpdateEngine* engine : MainEngineOrder(warnings_, *trading_)) live_->AddEngine(*engine);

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
  chart_->SetWarnings(&warnings_.Defs());
  ConnectChart();
  chart_->buyPointOf = [this](const std::string& code, const std::string& day) {
    return trading_->ChartBuyPointOf(code, day);
  };
}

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
    SetCheck(IDC_MAIN_AUTO_TRADE, trading_->AutoTradingOn() ? BST_CHECKED : BST_UNCHECKED);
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
  warnings_.NewDay();
  if (warnWnd_) warnWnd_->LinesReset();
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
  return (trading_ && trading_->OrderUnderWay()) || (live_ && live_->Draining());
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
  if (const std::string failed = trading_ ? trading_->SaveFiles(true) : std::string(); !failed.empty())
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

}  // namespace kv
