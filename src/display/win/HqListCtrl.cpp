/*
 * A CComboListCtrl that draws HqListModel's rows and routes input to the model and to HqListHost.
 * The model holds the rows, sort and selection. Each operation calls a model method, then
 * AfterModelChange copies the item count, sort indicator and selection into the list view,
 * repaints, and tells the host when the selection changed. syncing_ marks selection changes the
 * control makes itself, so the resulting LVN_ITEMCHANGED is not fed back into the model. Open
 * needs the window to be attached first. Keys, the wheel, clicks and context menu commands become
 * model calls or host calls.
 */
#include "display/win/HqListCtrl.h"

#include <commctrl.h>
#include <windowsx.h>

#include "display/win/HqListDlg.h"
#include "display/win/QuoteDraw.h"
#include "ui/win/PopupMenu.h"

namespace kv {

namespace {

// A brush is made for each call and released with the gdi::Brush.
void Fill(HDC dc, const RECT& rc, COLORREF colour) {
  gdi::Brush brush = gdi::MakeSolidBrush(colour);
  FillRect(dc, &rc, brush.Get());
}

void Frame(HDC dc, const RECT& rc, COLORREF colour) {
  gdi::Brush brush = gdi::MakeSolidBrush(colour);
  FrameRect(dc, &rc, brush.Get());
}

}  // namespace

// Only references are kept, so the model and the host must outlive the control.
CHqListCtrl::CHqListCtrl(HqListModel& model, HqListHost& host) : model_(model), host_(host) {}

void CHqListCtrl::Open() {
  // Without an attached window there is nothing to configure; Open does nothing.
  if (!Hwnd()) return;
  font_ = gdi::MakeArialFont();
  Setup(font_.Get(), kRowHeight);
  for (int c = 0; c < HqListModel::kColumnCount; ++c) {
    const HqListModel::ColumnInfo& info = HqListModel::ColumnAt(c);
    InsertColumn(c, info.title, model_.ColumnWidth(c), info.tag);
  }
  // The sort indicator starts from the model's sort column and direction.
  SetSortState(model_.SortColumn(), model_.Descending());
}

void CHqListCtrl::ApplyColumnWidths() {
  for (int c = 0; c < ColumnCount(); ++c) SetColumnWidth(c, model_.ColumnWidth(c));
  Redraw();
}

void CHqListCtrl::Refresh(bool selectFirst) {
  const bool changed = model_.RefreshRows(selectFirst);
  AfterModelChange(changed, selectFirst);
}

void CHqListCtrl::Select(int row, SelectionCause cause) {
  // Passing show = true scrolls the selected row into view.
  const bool changed = model_.SelectRow(row);
  AfterModelChange(changed, true, cause);
}

// The update cycle refreshes the model itself: the control catches up with its rows, sort and
// selection (the cycle tells the main window of a new selection on its own).
void CHqListCtrl::Redraw() { AfterModelChange(false, false); }

void CHqListCtrl::AfterModelChange(bool selectionChanged, bool show, SelectionCause cause) {
  if (!Hwnd()) return;
  SetSortState(model_.SortColumn(), model_.Descending());
  // Any change in the count counts as grown, including fewer rows.
  const bool grown = ItemCount() != model_.RowCount();
  if (grown) SetItemCount(model_.RowCount());
  SyncSelection(show);
  // Rows only move in place; when the count changed, the area below the rows changes too.
  InvalidateRect(Hwnd(), nullptr, grown ? TRUE : FALSE);
  // The host is told only after the control already shows the new state.
  if (selectionChanged) host_.OnQuoteSelectionChanged(cause);
}

void CHqListCtrl::SyncSelection(bool show) {
  // SetSelectedItem raises LVN_ITEMCHANGED; with syncing_ set, OnNotify ignores it instead of
  // calling model_.SelectRow again.
  syncing_ = true;
  const int want = model_.Selected();
  // When the control already shows the wanted row, it is only scrolled into view. want = -1
  // scrolls nothing.
  if (SelectedItem() != want)
    SetSelectedItem(want, show);
  else if (show && want >= 0)
    ListView_EnsureVisible(Hwnd(), want, FALSE);
  syncing_ = false;
}

bool CHqListCtrl::OnNotify(const NMHDR& nm, LRESULT& result) {
  // Notifications from other windows are left to the dialog.
  if (!Hwnd() || nm.hwndFrom != Hwnd()) return false;
  switch (nm.code) {
    case LVN_COLUMNCLICK:
      ClickColumn(reinterpret_cast<const NMLISTVIEW&>(nm).iSubItem);
      result = 0;
      return true;
    case LVN_ITEMCHANGED: {
      const auto& lv = reinterpret_cast<const NMLISTVIEW&>(nm);
      // Returning false lets the dialog's default handling go on.
      if (syncing_ || lv.iItem < 0 || !(lv.uChanged & LVIF_STATE)) return false;
      // Only a row becoming selected counts; the old row losing its selection arrives as its own
      // change and is ignored here.
      if ((lv.uNewState & LVIS_SELECTED) && !(lv.uOldState & LVIS_SELECTED) && model_.SelectRow(lv.iItem))
        host_.OnQuoteSelectionChanged(SelectionCause::kListPick);
      return false;
    }
    // Returning -1 tells the virtual list view that no item matches.
    case LVN_ODFINDITEMA:
    case LVN_ODFINDITEMW:
      result = -1;  // no search by typing: the main window's keyboard wizard finds warrants
      return true;
    default:
      return false;
  }
}

void CHqListCtrl::ClickColumn(int column) {
  const bool changed = model_.ClickColumn(column);
  // With followFirstRow, re-sorting by a column at or after kColPrice shows the selection and
  // reports it as kFirstRow; other clicks report kRefresh without scrolling.
  const bool first = model_.options.followFirstRow && column >= HqListModel::kColPrice;
  AfterModelChange(changed, first, first ? SelectionCause::kFirstRow : SelectionCause::kRefresh);
}

bool CHqListCtrl::SelectedHasBuyPoint() const { return model_.SelectedHasBuyPoint(); }

void CHqListCtrl::RunMenuCommand(int command) {
  // Without a selected row no command runs, including tick all and invert.
  if (!model_.SelectedRow()) return;
  // The buy point is read once, before the command runs.
  const bool buyPoint = SelectedHasBuyPoint();
  bool changed = false;
  bool ticks = false;
  switch (command) {
    case kMenuBuy:
      host_.OnQuoteBuy();
      break;
    case kMenuSell:
      if (buyPoint)
        host_.OnQuoteChartCommand(kChartSell);
      else
        host_.OnQuoteSell();
      break;
    case kMenuCorrect:
      // Correct and Clear do nothing when the selection has no buy point.
      if (buyPoint) host_.OnQuoteChartCommand(kChartCorrect);
      break;
    case kMenuClear:
      if (buyPoint) host_.OnQuoteChartCommand(kChartClear);
      break;
    case kMenuUntick:
      changed = model_.ToggleWatched(model_.Selected());
      ticks = true;
      break;
    case kMenuTickAll:
      changed = model_.WatchAll();
      ticks = true;
      break;
    case kMenuInvert:
      changed = model_.InvertWatched();
      ticks = true;
      break;
    default:
      // An unknown command returns without a refresh or any host call.
      return;
  }
  // The tick operations rebuild the unticked codes and refresh with ticked-first on by themselves.
  if (!ticks && model_.options.tickedFirst) changed = model_.RefreshRows(false) || changed;
  AfterModelChange(changed, false);
}

// ---- Input --------------------------------------------------------------------------------------

LRESULT CHqListCtrl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_GETDLGCODE: {
      // Enter and Escape belong to the list, not to the dialog's default buttons.
      LRESULT code = Default(msg, wParam, lParam);
      const MSG* m = reinterpret_cast<const MSG*>(lParam);
      // lParam can be null when no message is being asked about, so it is checked first.
      if (m && m->message == WM_KEYDOWN && (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE))
        code |= DLGC_WANTMESSAGE;
      return code;
    }
    case WM_KEYDOWN:
      switch (wParam) {
        case VK_RETURN:
        case VK_ESCAPE:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_F1:
        case VK_F2:
          // These keys are consumed here; all others go on to the base class.
          OnKey(static_cast<UINT>(wParam));
          return 0;
        default:
          break;
      }
      break;
    case WM_CHAR:
      if (wParam == '\r' || wParam == 0x1B) return 0;  // no beep for the swallowed keys
      break;
    case WM_MOUSEWHEEL:
      // The wheel moves the selection instead of scrolling the list.
      OnWheel(GET_WHEEL_DELTA_WPARAM(wParam));
      return 0;
    case WM_LBUTTONDOWN: {
      // The list view selects the row first; the click then acts on the selection.
      const LRESULT r = Default(msg, wParam, lParam);
      // The list view's result from Default is returned after the click has been handled.
      OnLeftClick({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return r;
    }
    case WM_CONTEXTMENU: {
      POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (pt.x == -1 && pt.y == -1) {  // from the keyboard: at the selected row
        RECT rc{};
        // When the selected row has no rectangle, the menu opens at the bottom left of the client,
        // 20 px in.
        if (!ItemRect(model_.Selected(), rc)) GetClientRect(Hwnd(), &rc);
        pt = {rc.left + 20, rc.bottom};
        ClientToScreen(Hwnd(), &pt);
      }
      ShowMenu(pt);
      return 0;
    }
    default:
      break;
  }
  return CComboListCtrl::WindowProc(msg, wParam, lParam);
}

void CHqListCtrl::OnKey(UINT vk) {
  switch (vk) {
    case VK_RETURN:
      // Enter is swallowed without any action.
      break;
    case VK_ESCAPE:
      // Hides the dialog that holds the list, then returns the focus to the main window.
      ShowWindow(GetParent(Hwnd()), SW_HIDE);
      if (HWND main = host_.MainWindow()) SetForegroundWindow(main);
      break;
    default:
      host_.OnQuoteListKey(vk);
      break;
  }
}

// The same rows as the wheel over the main window.
void CHqListCtrl::OnWheel(int delta) {
  // A delta that RowKeyOfWheel maps to no key does nothing.
  const std::optional<RowKey> key = RowKeyOfWheel(delta);
  if (!key) return;
  // A negative row from RowAfterKey means there is nothing to move to.
  const int row = RowAfterKey(*key, model_.Selected(), model_.RowCount());
  if (row >= 0) Select(row, SelectionCause::kListPick);
}

void CHqListCtrl::OnLeftClick(POINT pt) {
  if (!model_.SelectedRow()) return;
  // A click below the rows clears the control's selection; the current warrant stays.
  if (SelectedItem() < 0) SyncSelection(false);
  if (HWND main = host_.MainWindow()) SetForegroundWindow(main);
  LVHITTESTINFO hit{};
  hit.pt = pt;
  const int item = ListView_HitTest(Hwnd(), &hit);
  // Only the model's selected row can toggle its tick.
  if (item < 0 || item != model_.Selected()) return;
  RECT row{};
  if (!ItemRect(item, row)) return;
  const int x = pt.x - row.left;
  // x is measured from the row's left edge, so only the leftmost ColumnWidth(kColWatch) pixels
  // toggle the tick.
  if (x < 0 || x >= ColumnWidth(HqListModel::kColWatch)) return;
  const bool changed = model_.ToggleWatched(item);
  AfterModelChange(changed, false);
}

void CHqListCtrl::ShowMenu(POINT screen) {
  const QuoteRow* row = model_.SelectedRow();
  if (!row) return;
  PopupMenu menu;
  // If the menu cannot be created, nothing is shown.
  if (!menu) return;
  menu.Add(kMenuBuy, "买入(&B)");
  menu.Add(kMenuSell, "卖出(&S)");
  if (SelectedHasBuyPoint()) {
    menu.Add(kMenuCorrect, "修正(&M)");
    menu.Add(kMenuClear, "清除(&C)");
  }
  menu.AddSeparator();
  menu.Add(kMenuUntick, row->watched ? "取消(&W)" : "选中(&W)");
  menu.Add(kMenuTickAll, "全选(&A)");
  menu.Add(kMenuInvert, "反选(&R)");
  // TPM_RETURNCMD returns the chosen id instead of posting WM_COMMAND; 0 means the menu was
  // dismissed.
  const int command = menu.Track(Hwnd(), screen, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY);
  if (command != 0) RunMenuCommand(command);
}

// ---- Drawing ------------------------------------------------------------------------------------

void CHqListCtrl::DrawRow(HDC dc, int row, const RECT& rc, bool selected) {
  // The background is filled first, so rows beyond the model's count are left blank.
  Fill(dc, rc, GetLook().background);
  if (row < 0 || row >= model_.RowCount()) return;
  SetBkMode(dc, TRANSPARENT);
  const int h = rc.bottom - rc.top;
  int x = rc.left;
  for (int col = 0; col < ColumnCount(); ++col) {
    const int w = ColumnWidth(col);
    const RECT cell = {x, rc.top, x + w, rc.bottom};
    x += w;
    // Columns 8 px or narrower, including hidden ones at width 0, are skipped, but x still moves
    // past them.
    if (w <= 8) continue;
    const QuoteCell c = model_.Cell(row, col);
    // The 1 px left free at the right and bottom shows the background as a grid line.
    const RECT inner = {cell.left, cell.top, cell.right - 1, cell.bottom - 1};
    if (c.fill) Fill(dc, inner, *c.fill);
    if (c.frame) Frame(dc, inner, *c.frame);
    if (c.checkBox) {
      DrawCheckBox(dc, cell.left + (w - kCheckBoxSize) / 2, cell.top + (h - kCheckBoxSize) / 2, c.checked);
      // A check box cell draws nothing besides the box.
      continue;
    }
    if (c.arrow != Arrow::kNone) DrawArrow(dc, cell.left + 5, cell.top + (h - kArrowHeight) / 2, c.arrow);
    if (!c.leftText.empty()) {
      RECT t = cell;
      t.left += 1;
      SetTextColor(dc, c.leftColour);
      DrawTextA(dc, c.leftText.c_str(), static_cast<int>(c.leftText.size()), &t, CellFormat(kTagLeft));
    }
    if (!c.text.empty()) {
      // The watch column's text is centred whatever its column tag says.
      const int tag = col == HqListModel::kColWatch ? kTagCentre : ColumnTag(col);
      RECT t = cell;
      if (tag == kTagRight) t.right -= 1;
      SetTextColor(dc, c.colour);
      DrawTextA(dc, c.text.c_str(), static_cast<int>(c.text.size()), &t, CellFormat(tag));
    }
  }
  if (model_.BorderBelow(row)) Fill(dc, {rc.left, rc.bottom - 1, rc.right, rc.bottom}, kTickedBorder);
  // The selection outline is drawn last, over the cells and the border.
  if (selected) Frame(dc, rc, kSelectedOutline);
}

}  // namespace kv
