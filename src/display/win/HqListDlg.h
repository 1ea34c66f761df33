// The quote list window (resource 195): the three market headers in its top band with the options
// beside them, and the quote list below. Always on top, resizable, hiding at a screen edge when
// its option says so; its options, column visibility, sort and unticked codes live in its form
// file ini\195.frm together with its place.
#pragma once

#include <windows.h>

#include "display/HqListModel.h"
#include "display/win/HqListCtrl.h"
#include "ui/win/Gdi.h"
#include "ui/win/SkinDialog.h"

namespace kv {

class HqListHost {  // the main window as the quote list window sees it
 public:
  virtual ~HqListHost() = default;
  virtual HWND MainWindow() const = 0;
  // The model's selected warrant changed: code into 1202, redraws; the cause tells a pick of the user's.
  virtual void OnQuoteSelectionChanged(SelectionCause cause) = 0;
  virtual void OnQuoteListKey(UINT vk) = 0;     // PgUp, PgDn, F1, F2 forwarded
  virtual void OnQuoteBuy() = 0;                // menu 75 (main's button 1216)
  virtual void OnQuoteSell() = 0;               // menu 76 without a buy point (main's 1217)
  virtual void OnQuoteChartCommand(int command) = 0;  // CHqListCtrl::kChartSell, kChartCorrect, kChartClear
  // Option 1297 (warning window on its own) or 1326 (hide at a screen edge) changed.
  virtual void OnWarnWindowOptions() {}
};

class CHqListDlg : public CSkinDialog {
 public:
  static constexpr int kBandHeight = 48;  // the headers' band
  static constexpr int kListTop = 49;
  static constexpr int kMinWidth = 192;
  static constexpr int kMinHeight = 71;
  static constexpr UINT_PTR kEdgeTimerId = 12;
  static constexpr COLORREF kStripColour = RGB(192, 0, 0);

  CHqListDlg(HqListModel& model, const MarketStore& store, HqListHost& host, HWND owner);
  ~CHqListDlg() override;
  // (Create() from CSkinDialog makes it hidden; OnInitDialog loads the form and applies it.)

  void RefreshRows(bool selectFirst);  // model.RefreshRows + item count + repaint; host told when changed
  // model.SelectRow + item shown selected/visible; host told when changed, with the cause.
  void SelectRow(int index, SelectionCause cause);
  void RedrawList();
  void RepaintHeaders();               // top 48 px
  void ShowNoActivate();               // SW_SHOWNOACTIVATE
  void ShowAndRestore();               // shown and out of edge hiding (Esc in the main window)
  bool ShownAndNotEdgeHidden() const;

  // The warning window, which stands at the right edge below the headers while it is a child of
  // this window (option 1297 off); the list then ends where it begins.
  void SetWarnPane(HWND pane);
  void Layout();

  // Runs the column dialog (button 1322) and applies its choice.
  void ChooseColumns();
  CHqListCtrl& List() { return list_; }

 protected:
  BOOL OnInitDialog() override;
  INT_PTR HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  bool OnCommand(int id, int code, HWND control) override;
  bool OnNotify(const NMHDR& header, LRESULT& result) override;
  HBRUSH OnCtlColor(HDC dc, HWND control, UINT msg) override;
  // Enter does nothing; Escape and the close box hide the window.
  void OnOK() override {}
  void OnCancel() override;
  void OnDestroy() override;

 private:
  void ApplyOptions();
  void PaintHeaders(HDC dc);

  HqListModel& model_;
  const MarketStore& store_;
  HqListHost& host_;
  CHqListCtrl list_;
  gdi::Font headerFont_;
  HWND warnPane_ = nullptr;
};

}  // namespace kv
