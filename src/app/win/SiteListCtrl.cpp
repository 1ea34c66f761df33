/*
 * Builds an owner-drawn list view from a StationFlow. Fill remembers the flow, clears old rows and
 * columns, and inserts three columns from StationFlow::kColumns plus one empty item per row. The
 * items never hold text: DrawItem asks flow_->CellText for every cell at paint time, so a repaint
 * shows current values without refilling. Drawing requests arrive as kReflectDrawItem, which
 * WindowProc routes to DrawItem.
 */
#include "app/win/SiteListCtrl.h"

#include <commctrl.h>

#include <string>

#include "ui/win/Gdi.h"

namespace kv {

void CSiteListCtrl::Fill(const StationFlow& flow) {
  // Kept by pointer, so the flow must outlive this control.
  flow_ = &flow;
  HWND list = Hwnd();
  if (!list) return;
  ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT);
  ListView_DeleteAllItems(list);
  // Deletes column 0 until none is left, so a repeated Fill does not stack columns.
  while (ListView_DeleteColumn(list, 0)) {
  }
  // Three columns, the same count that DrawItem walks.
  for (int c = 0; c < 3; ++c) {
    const StationFlow::Column& col = StationFlow::kColumns[c];
    LVCOLUMNA lvc{};
    lvc.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    lvc.fmt = col.align == StationFlow::Column::kLeft ? LVCFMT_LEFT : LVCFMT_CENTER;
    lvc.cx = col.width;
    lvc.pszText = const_cast<char*>(col.title);
    SendMessageA(list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&lvc));
  }
  for (std::size_t i = 0; i < flow.Rows().size(); ++i) {
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    item.iItem = static_cast<int>(i);
    // Empty text: the items exist only so that there are rows to draw.
    item.pszText = const_cast<char*>("");
    SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
  }
}

int CSiteListCtrl::Selected() const {
  // Starting the search at -1 finds the first selected row; the result is -1 when nothing is
  // selected or there is no window.
  return Hwnd() ? ListView_GetNextItem(Hwnd(), -1, LVNI_SELECTED) : -1;
}

void CSiteListCtrl::Select(int row) {
  // A negative row means no selection, and the list is left as it is.
  if (!Hwnd() || row < 0) return;
  ListView_SetItemState(Hwnd(), row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  ListView_EnsureVisible(Hwnd(), row, FALSE);
}

LRESULT CSiteListCtrl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kReflectDrawItem) {
    DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    return TRUE;
  }
  return CSubclassedControl::WindowProc(msg, wParam, lParam);
}

void CSiteListCtrl::DrawItem(const DRAWITEMSTRUCT& item) {
  // itemID -1 is a draw request with no row, for example focus on an empty list.
  if (!flow_ || item.itemID == static_cast<UINT>(-1)) return;
  const int row = static_cast<int>(item.itemID);
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  HDC dc = item.hDC;

  gdi::Brush fill = gdi::MakeSolidBrush(selected ? kSelectedBackground : RGB(255, 255, 255));
  FillRect(dc, &item.rcItem, fill.Get());
  if (selected) {
    gdi::Brush outline = gdi::MakeSolidBrush(kSelectedOutline);
    FrameRect(dc, &item.rcItem, outline.Get());
  }

  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  // The x position advances by each column's live width, so resized columns are followed; widths
  // 120, 60 and 60 from left 0 give the cells 0–120, 120–180 and 180–240.
  int left = item.rcItem.left;
  for (int c = 0; c < 3; ++c) {
    const int width = ListView_GetColumnWidth(Hwnd(), c);
    RECT cell = {left, item.rcItem.top, left + width, item.rcItem.bottom};
    left += width;
    const std::string text = flow_->CellText(row, c);
    // An empty cell draws nothing, which keeps the delay column blank until it is measured.
    if (text.empty()) continue;
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
    if (StationFlow::kColumns[c].align == StationFlow::Column::kLeft) {
      // Left-aligned text is moved 6 pixels in from the cell edge.
      cell.left += 6;
      format |= DT_LEFT;
    } else {
      format |= DT_CENTER;
    }
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &cell, format);
  }
}

}  // namespace kv
