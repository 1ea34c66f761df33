// The main window (dialog 102): the top row of menus, choice boxes, buttons and state labels, the
// side column, the place of the chart and the companion quote list window. What is live (the
// station's push link, the update cycle, the silence watch, new trading days, the ordered end) is
// LiveSession's: this window hands it 0x414, the ticks of timer 6, 0x3545 and its own
// destruction, applies the redraw requests that come back and shows the prompts.
//
// The rules live in kvcore (LiveSession, HqListModel, MainRules); this class draws and forwards.
#pragma once

#include <windows.h>

#include <iterator>
#include <memory>
#include <string>

#include "app/LiveSession.h"
#include "app/MainRules.h"
#include "app/Session.h"
#include "app/win/UpgradeHistoryDlg.h"
#include "base/Progress.h"
#include "dialogs/main.h"
#include "display/HqListModel.h"
#include "display/win/HqListDlg.h"
#include "trade/win/TradeSetDlg.h"
#include "feed/OpeningData.h"
#include "ui/win/BitmapButtonEx.h"
#include "ui/win/PopupMenu.h"
#include "ui/win/SkinDialog.h"

namespace kv {

class CMainDlg : public CSkinDialog, public HqListHost, public NewDayHooks {
 public:
  // Messages of the main window.
  static constexpr UINT kMsgPushed = WM_USER + 20;   // 0x414: pushes wait in the queue
  static constexpr UINT kMsgSilence = 0x3545;        // the link reported silence
  static constexpr UINT kMsgMissingProgram = 0x3546; // the broker's program was not found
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

  // HqListHost. The quote list's buy, sell and chart commands do nothing here: this window enters
  // no orders and shows no chart.
  HWND MainWindow() const override { return Hwnd(); }
  void OnQuoteSelectionChanged() override;
  void OnQuoteListKey(UINT vk) override;
  void OnQuoteBuy() override {}
  void OnQuoteSell() override {}
  void OnQuoteChartCommand(int command) override {}

  // NewDayHooks
  void ClearLiveLists() override;
  void Wait(int ms) override;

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
  void MoveRow(RowKey key);
  void ToggleSwitch(int id);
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

  ClientSession& session_;
  ProgressSink& progress_;

  HqListModel list_;
  std::unique_ptr<LiveSession> live_;
  std::unique_ptr<CHqListDlg> quoteList_;
  std::unique_ptr<CUpgradeHistoryDlg> history_;
  // Hidden while the main window lives: its installed settings are what every order replays.
  std::unique_ptr<CTradeSetDlg> tradeSet_;

  CBitmapButtonEx buttons_[std::size(kSkinnedButtons)];
  bool confirmExit_ = true;
  bool missingProgramOpen_ = false;
  bool settingsLoaded_ = false;
  bool raiseOnFirstTick_ = true;
};

}  // namespace kv
