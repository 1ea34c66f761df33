// The main window (dialog 102): the top row of menus, choice boxes, buttons and state labels, the
// side column, the place of the chart, the companion quote list window, and the life of the
// station push link: connected when the window opens, its pushes merged and the update cycle run
// on this thread when the receive thread posts 0x414, its silence watched by timer 6, the
// disconnection prompt, re-login, the exit question and the ordered end.
//
// The rules live in kvcore (UpdateCycle, HqListModel, LinkWatch, MainRules); this class draws and
// forwards. Windows of later features (chart, quote panel content, warnings, trading, hot keys,
// tray icon, keyboard wizard) have their places here and their commands disabled until they exist.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "app/Session.h"
#include "app/UpdateCycle.h"
#include "app/win/UpgradeHistoryDlg.h"
#include "display/HqListModel.h"
#include "display/win/HqListDlg.h"
#include "feed/OpeningData.h"
#include "base/Progress.h"
#include "feed/HqClient.h"
#include "app/MainRules.h"
#include "ui/win/BitmapButtonEx.h"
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

  // progress: the loading progress window (new trading day, recomputing the indicators).
  CMainDlg(ClientSession& session, ProgressSink& progress, HINSTANCE instance);
  ~CMainDlg() override;

  // Keys the main window takes before the dialog's own key handling (the application's message
  // loop calls this for every message). True when the message was used.
  bool PreTranslate(const MSG& msg);
  // The dialog whose keyboard navigation a message belongs to (this window or the quote list).
  HWND DialogOf(HWND target) const;

  // HqListHost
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
  bool ConnectLink();
  void FillDayListControl();

  void OnPushed();
  void Apply(const CycleRequests& requests);
  void OnSilence();
  void OnMissingProgram();
  void OnClose();
  void LogInAgain();
  void QuitWithMessage(const std::string& text);

  void LayOut();
  void StepChoice(ChoiceKey key);
  void MoveRow(RowKey key);
  void ToggleSwitch(int id);
  void ShowSystemMenu();
  void ShowSwitchMenu();
  void PopUpBelow(HMENU menu, int buttonId);
  void ToggleQuoteList();
  void RaiseQuoteList();
  void RunIndicatorParams();
  void ShowShortcutKeys();
  void ShowAbout();
  void OpenPage(int page);
  void UpdateStateLabels();

  ClientSession& session_;
  ProgressSink& progress_;

  HqListModel list_;
  PushQueue queue_;
  CHqClient link_;
  LinkWatch watch_;
  std::unique_ptr<StationNewDayOpener> opener_;
  std::unique_ptr<UpdateCycle> cycle_;
  std::unique_ptr<CHqListDlg> quoteList_;
  std::unique_ptr<CUpgradeHistoryDlg> history_;

  CBitmapButtonEx buttons_[10];
  bool confirmExit_ = true;
  bool connected_ = false;
  bool missingProgramOpen_ = false;
  bool settingsLoaded_ = false;
  bool raiseOnFirstTick_ = true;
};

}  // namespace kv
