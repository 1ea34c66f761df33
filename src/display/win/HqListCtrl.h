// The quote list control of the quote list window: draws the rows of HqListModel (black rows of
// 15 pixels in Arial 12, cells by the model's values) and turns clicks, keys, the wheel and its
// context menu into model operations and calls of the main window.
#pragma once

#include <windows.h>

#include "display/HqListModel.h"
#include "display/win/ComboListCtrl.h"
#include "ui/win/Gdi.h"

namespace kv {

class HqListHost;

class CHqListCtrl : public CComboListCtrl {
 public:
  static constexpr int kRowHeight = 15;
  // Commands of the context menu.
  enum MenuCommand : int {
    kMenuUntick = 71,  // "取消(&W)" / "选中(&W)": flips the selected row's tick
    kMenuTickAll = 72,
    kMenuInvert = 73,
    kMenuBuy = 75,
    kMenuSell = 76,
    kMenuCorrect = 77,
    kMenuClear = 78,
  };
  // Chart commands the menu hands to the main window.
  static constexpr int kChartSell = 91;
  static constexpr int kChartCorrect = 92;
  static constexpr int kChartClear = 93;

  CHqListCtrl(HqListModel& model, HqListHost& host);

  // Once attached: font, row height and the columns of the table at the model's widths.
  void Open();
  // Every column at the model's width (0 when hidden).
  void ApplyColumnWidths();

  // model.RefreshRows, then the item count, the selection and a repaint; the host hears of a
  // changed selection.
  void Refresh(bool selectFirst);
  // model.SelectRow with the item shown selected and scrolled into view; the host hears of a
  // change, with its cause.
  void Select(int row, SelectionCause cause);
  // Catches up with a model the update cycle has refreshed (rows, sort, selection) and repaints.
  void Redraw();

  // What the owner dialog hands on from the list's notifications; true when handled.
  bool OnNotify(const NMHDR& nm, LRESULT& result);
  // A click on a column title.
  void ClickColumn(int column);
  // A command of the context menu, as if chosen there (with a current selection).
  void RunMenuCommand(int command);
  // Whether the selected warrant has a buy point (ordered or filled): the menu offers 77 and 78
  // and 76 sells through the chart then.
  bool SelectedHasBuyPoint() const;

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void DrawRow(HDC dc, int item, const RECT& rc, bool selected) override;

 private:
  // After the model changed: count, selection (scrolled to with show), sort display, repaint, and
  // the host told when the selected warrant changed, and why.
  void AfterModelChange(bool selectionChanged, bool show, SelectionCause cause = SelectionCause::kRefresh);
  void SyncSelection(bool show);
  void OnLeftClick(POINT pt);
  void OnKey(UINT vk);
  void OnWheel(int delta);
  void ShowMenu(POINT screen);

  HqListModel& model_;
  HqListHost& host_;
  gdi::Font font_;
  bool syncing_ = false;  // the control's selection is being set from the model
};

}  // namespace kv
