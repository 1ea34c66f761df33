// The main window (dialog 102): the top row of menus, choice boxes, buttons and state labels, the
// side column, the place of the chart and the companion quote list window. What is live (the
// station's push link, the update cycle, the silence watch, new trading days, the ordered end) is
// LiveSession's: this window hands it 0x414, the ticks of timer 6, 0x3545 and its own
// destruction, applies the redraw requests that come back and shows the prompts.
//
// The rules live in kvcore (LiveSession, MainWarnings, MainTrading, HqListModel, MainRules); this
// class draws and forwards. Its methods are spread over MainDlg.cpp (opening, messages, the update
// cycle's requests, the end), MainLayout.cpp (controls, settings, layout and switches),
// MainKeys.cpp (keys, hot keys, the boss key and the keyboard wizard), MainMenus.cpp (menus,
// dialogs and the tray), MainWarnView.cpp (the warning window) and MainChart.cpp (the chart, the
// board beside it and the trade panel).
#pragma once

#include <windows.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/HotKeys.h"
#include "app/LiveSession.h"
#include "app/MainRules.h"
#include "app/Session.h"
#include "app/win/HotKeyDlg.h"
#include "app/win/KeyWizardDlg.h"
#include "app/win/UpgradeHistoryDlg.h"
#include "base/Progress.h"
#include "dialogs/main.h"
#include "display/HqListModel.h"
#include "display/win/ChartWnd.h"
#include "display/win/DealListCtrl.h"
#include "display/win/TimeBsListBox.h"
#include "display/win/HqListDlg.h"
#include "trade/win/TradeSetDlg.h"
#include "feed/OpeningData.h"
#include "app/MainTrading.h"
#include "app/MainWarnings.h"
#include "app/NoticeQueue.h"
#include "net/ServerFields.h"
#include "trade/OrderTypes.h"
#include "trade/win/TradePanelDlg.h"
#include "ui/win/BitmapButtonEx.h"
#include "ui/win/PopupMenu.h"
#include "ui/win/SkinDialog.h"
#include "warn/win/WarnWndDlg.h"
#include "warn/win/WinAlarmPlayer.h"
#include "ui/win/SystemIcon.h"

namespace kv {

class CMainDlg : public CSkinDialog,
                 public HqListHost,
                 public NewDayHooks,
                 public TradePanelHost,
                 public WarnWndHost,
                 public TradingView {
 public:
  // Messages of the main window.
  static constexpr UINT kMsgPushed = WM_USER + 20;   // 0x414: pushes wait in the queue
  static constexpr UINT kMsgSilence = 0x3545;        // the link reported silence
  static constexpr UINT kMsgMissingProgram = 0x3546; // the broker's program was not found
  static constexpr UINT kMsgNotices = WM_USER + 21;   // what waits to be said may be shown
  static constexpr UINT kMsgTray = kTrayMessage;     // 0x40A: the tray icon's mouse events
  static constexpr UINT_PTR kTimerId = 6;
  static constexpr UINT_PTR kRaiseTimerId = 7;
  static constexpr UINT kRaiseDelayMs = 200;
  static constexpr UINT kTimerMs = 500;

  // The owner-drawn buttons of the top row.
  static constexpr int kSkinnedButtons[] = {IDC_MAIN_SYSTEM_MENU, IDC_MAIN_SWITCH_MENU, IDC_MAIN_QUOTES,
                                            IDC_MAIN_WARNINGS,    IDC_MAIN_DETAILS,     IDC_MAIN_INDICATORS,
                                            IDC_MAIN_TRADER,      IDC_MAIN_PRESETS,     IDC_MAIN_DELETE_LINES};

  // progress: the loading progress window (new trading day, recomputing the indicators).
  CMainDlg(ClientSession& session, ProgressSink& progress, HINSTANCE instance);
  ~CMainDlg() override;

  // Keys the main window takes before the dialog's own key handling (the application's message
  // loop calls this for every message). True when the message was used.
  bool PreTranslate(const MSG& msg);
  // The dialog whose keyboard navigation a message belongs to (this window or the quote list).
  HWND DialogOf(HWND target) const;
  // The application's message loop calls this after every message: the tick-to-screen measure
  // (when on) learns whether the quote list and the chart still wait to be painted.
  void AfterMessage();

  // HqListHost (and the MainWindow of TradePanelHost and WarnWndHost). The quote list's buy and sell are F1 and F2; its
  // buy-point commands sell at once, correct or clear the position of the current warrant.
  HWND MainWindow() const override { return Hwnd(); }
  void OnQuoteSelectionChanged(SelectionCause cause) override;
  void OnQuoteListKey(UINT vk) override;
  void OnQuoteBuy() override { OneKey(OrderSide::kBuy); }
  void OnQuoteSell() override { OneKey(OrderSide::kSell); }
  void OnQuoteChartCommand(int command) override;
  void OnWarnWindowOptions() override;
  void OnWarnLineChosen(const WarnLines::Target& target) override;

  // TradePanelHost: the trading side's book and gate.
  OrderEntry& Entry() override { return trading_->Entry(); }
  TradeBook& Book() override { return trading_->Book(); }
  const CHqSeries* FindWarrant(const std::string& code) const override { return trading_->FindWarrant(code); }
  void PanelStep(UINT vk) override;
  void PanelAsk(OrderSide side) override { OneKey(side); }
  void PanelTraded() override { trading_->TradeBooked(); }
  void PanelSettings() override;

  // TradingView: the trade panel, switch 1270, the correction dialog and the redraws.
  bool PanelShown() const override;
  OrderSide PanelSide() const override;
  std::string PanelCode() const override;
  bool PanelPosts() const override;
  void OpenPanel(const CHqSeries& warrant, OrderSide side, float price, int quantity) override;
  void ConfirmPanel() override;
  void ClosePanel() override;
  bool StrategySellOn() const override;
  StrategySettings Strategy() const override;
  bool CorrectPosition(Position& position, const std::string& code) override;
  void PositionsChanged() override;

  // NewDayHooks
  void ClearLiveLists() override;
  void Wait(int ms) override;

  // The warning window comes up with its newest line selected and that line's warrant located.
  void ShowWarningWindow();
  // The tray icon, whose picture the warning flash changes.
  CSystemIcon& Tray() { return tray_; }

 protected:
  INT_PTR HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  BOOL OnInitDialog() override;
  bool OnCommand(int id, int code, HWND control) override;
  void OnTimer(UINT_PTR id) override;
  HBRUSH OnCtlColor(HDC dc, HWND control, UINT msg) override;
  void OnOK() override {}
  void OnCancel() override {}
  void OnDestroy() override;

 private:
  static constexpr COLORREF kBackground = RGB(0, 0, 0);
  // The pages the help commands open (the handshake's list of web pages).
  static constexpr int kPageHome = wire::Handshake::kHomePage;
  static constexpr int kPageHelp = wire::Handshake::kHelpPage;
  static constexpr int kPageService = wire::Handshake::kServicePage;
  struct ChoiceControl {
    int id;
    MainChoice choice;
  };
  static constexpr ChoiceControl kChoices[] = {
      {IDC_MAIN_TREND, MainChoice::kTrend},         {IDC_MAIN_POSITION, MainChoice::kChartPosition},
      {IDC_MAIN_PERIOD, MainChoice::kPeriod},       {IDC_MAIN_INDICATOR, MainChoice::kIndicator},
      {IDC_MAIN_OVERLAY, MainChoice::kOverlay},     {IDC_MAIN_OVERLAY_INDEX, MainChoice::kOverlayIndex},
  };
  static int ChoiceControlOf(MainChoice choice);

  void CreateCompanions();
  void SetUpControls();
  void LoadSettings();
  void FillDayListControl();

  void Apply(const CycleRequests& requests);
  void OnSilence();
  void OnMissingProgram();
  void OnClose();
  void LogInAgain();
  void QuitWithMessage(const std::string& text);

  void LayOut();
  bool RunKey(const KeyBinding& key);
  void StepChoice(ChoiceKey key);
  void MoveRow(RowKey key, SelectionCause cause);
  void ToggleSwitch(int id);
  // Check box 1269 and its menu item: off at once with a notice, on only after the user agreed.
  void ToggleAutoTrading();
  void ShowSystemMenu();
  void ShowSwitchMenu();
  void PopUpBelow(const PopupMenu& menu, int buttonId);
  void ToggleQuoteList();
  void RaiseQuoteList();
  void RunIndicatorParams();
  void ShowTradeSettings();
  void ShowShortcutKeys();
  void ShowAbout();
  void OpenPage(int page);
  void UpdateStateLabels();
  // F1 / F2: confirms a shown panel of that side, else opens the panel for the current warrant.
  void OneKey(OrderSide side);
  // The trade files: read once the day on show is set; positions and trades written whenever
  // they change, everything when the window goes.
  void LoadTradeFiles();
  void LoadDrawnLines();
  void SaveDrawnLines();
  // The queue of what is to be said, shown once no update cycle and no order is under way.
  void ShowNotices();
  // An order is being typed or waits for its confirmation, or the update cycle runs.
  bool OrderOrCycleUnderWay() const;
  void ShowDeals();

  // Hot keys, tray icon and keyboard wizard.
  void OnHotKey(LPARAM parameter);
  void OnTray(WPARAM id, LPARAM mouseMessage);
  void PressBossKey();
  std::vector<HWND> BossCompanions() const;
  void ApplyBossStep(const BossKey::Step& step, const std::vector<HWND>& companions);
  void ShowMainWindow(bool restoreMinimised);
  bool WizardShown() const { return wizard_ && wizard_->IsShown(); }
  void OnWizardChar(char ch);
  void TakeWizardSelection();
  void LocateWarrant(const std::string& code);  // the keyboard wizard's choice

  // The chart: its options copied from the controls, its saved settings, a redraw.
  void ApplyChartOptions();
  void LoadChartSettings();
  void SaveChartSettings();
  void RedrawChart();
  // The chart's mouse and the board beside it (MainChart.cpp): legends that follow into the
  // switches, the buy point menu, trades proposed by a click, the board and the deal list of the
  // current record, the warrant information window.
  void ConnectChart();
  void RefreshSidePanel();
  void RefreshTimeSales();
  void ShowWarrantInfo();

  // Warnings.
  void CreateWarningWindow();
  void LoadWarnings();
  void SaveWarningLines();
  void FollowWarningLines();
  void LocateWarning(const WarnLines::Target& target, SelectionCause cause);
  void RunWarnSettings();
  void TickWarnings();
  void LoadTrayIcons();
  HICON TrayPicture(TrayIcon icon) const;

  ClientSession& session_;
  ProgressSink& progress_;

  HqListModel list_;
  // The warnings outlive the live session, whose update cycle runs their engine.
  MainWarnings warnings_;
  CWinAlarmPlayer player_;
  SoundThread sound_{warnings_.Alarms(), player_};
  NoticeQueue notices_{[this] {
    if (HWND h = Hwnd()) PostMessageA(h, kMsgNotices, 0, 0);
  }};
  std::unique_ptr<LiveSession> live_;
  std::unique_ptr<CHqListDlg> quoteList_;
  std::unique_ptr<CUpgradeHistoryDlg> history_;
  std::unique_ptr<CWarnWndDlg> warnWnd_;
  // Hidden while the main window lives: its installed settings are what every order replays, so it
  // goes after the order entry that reads them.
  std::unique_ptr<CTradeSetDlg> tradeSet_;
  std::unique_ptr<CHotKeyDlg> hotKeys_;
  std::unique_ptr<CKeyWizardDlg> wizard_;
  CSystemIcon tray_;
  HICON trayIcons_[4] = {};
  BossKey boss_;
  std::unique_ptr<CTradePanelDlg> panel_;

  // The replay of orders into the broker's program, made with the window (before any order can be
  // asked for), and the trading side whose gate every order passes.
  std::unique_ptr<OrderEntry> orderEntry_;
  std::unique_ptr<MainTrading> trading_;

  std::unique_ptr<CChartWnd> chart_;
  CDealListCtrl board_;
  CTimeBsListBox timeSales_;

  CBitmapButtonEx buttons_[std::size(kSkinnedButtons)];
  bool confirmExit_ = true;
  bool settingsLoaded_ = false;
  bool raiseOnFirstTick_ = true;
};

}  // namespace kv
