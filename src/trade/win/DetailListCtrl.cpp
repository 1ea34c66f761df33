/*
 * An owner-drawn report list for DealRows. SetUpColumns inserts the columns listed in kColumns.
 * SetRows keeps the rows and inserts items, so the control knows the count. The reflected
 * draw-item message sends each row to DrawItem, which paints the background, grid lines and cell
 * texts from rows_ rather than from the items. Each column's format in kColumns also sets the
 * alignment DrawItem gives its text.
 */
#include "trade/win/DetailListCtrl.h"

#include <commctrl.h>

#include <string>

#include "ui/win/Gdi.h"

namespace kv {

namespace {

constexpr COLORREF kBuyColour = RGB(200, 0, 0);
constexpr COLORREF kSellColour = RGB(0, 128, 0);
constexpr COLORREF kSummaryColour = RGB(0, 0, 160);
constexpr COLORREF kGridColour = RGB(192, 192, 192);
constexpr COLORREF kSelectedBackground = RGB(220, 220, 255);
// Indexes into kColumns, the profit amount and rate columns; they must follow the table's order.
constexpr int kProfitColumn = 8;
constexpr int kRateColumn = 9;

}  // namespace

const CDetailListCtrl::Column CDetailListCtrl::kColumns[kDealColumns] = {
    {"", 24, LVCFMT_LEFT},          {"交易时间", 60, LVCFMT_CENTER}, {"代码", 48, LVCFMT_CENTER},
    {"权证名称", 60, LVCFMT_CENTER}, {"操作", 36, LVCFMT_CENTER},     {"触发条件", 78, LVCFMT_CENTER},
    {"价格", 44, LVCFMT_RIGHT},      {"股数", 44, LVCFMT_RIGHT},      {"收益额", 48, LVCFMT_RIGHT},
    {"收益率", 48, LVCFMT_RIGHT},    {"持仓时间", 60, LVCFMT_CENTER},
};

void CDetailListCtrl::SetUpColumns() {
  HWND list = Hwnd();
  if (!list) return;
  // Full-row selection so a selected row paints across every column.
  ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  for (int c = 0; c < kDealColumns; ++c) {
    LVCOLUMNA lvc{};
    lvc.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    lvc.fmt = kColumns[c].format;
    lvc.cx = kColumns[c].width;
    // The API takes a non-const pointer, but insertion only reads the text.
    lvc.pszText = const_cast<char*>(kColumns[c].title);
    SendMessageA(list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&lvc));
  }
}

void CDetailListCtrl::SetRows(std::vector<DealRow> rows) {
  // Rows are kept even without a window, so Rows() and later drawing still see them.
  rows_ = std::move(rows);
  HWND list = Hwnd();
  if (!list) return;
  ListView_DeleteAllItems(list);
  // The texts live in rows_; the items only give the count and the accessible texts of column 0.
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    item.iItem = static_cast<int>(i);
    // A row without cells gets an empty first item.
    item.pszText = const_cast<char*>(rows_[i].cells.empty() ? "" : rows_[i].cells[0].c_str());
    SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    // Cells past kDealColumns are ignored; a short row leaves its later columns empty.
    for (int c = 1; c < kDealColumns && static_cast<std::size_t>(c) < rows_[i].cells.size(); ++c) {
      LVITEMA sub{};
      sub.iSubItem = c;
      sub.pszText = const_cast<char*>(rows_[i].cells[static_cast<std::size_t>(c)].c_str());
      SendMessageA(list, LVM_SETITEMTEXTA, i, reinterpret_cast<LPARAM>(&sub));
    }
  }
}

LRESULT CDetailListCtrl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // The parent reflects WM_DRAWITEM to the control as kReflectDrawItem; TRUE marks the item as
  // drawn.
  if (msg == kReflectDrawItem) {
    DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    return TRUE;
  }
  return CSubclassedControl::WindowProc(msg, wParam, lParam);
}

void CDetailListCtrl::DrawItem(const DRAWITEMSTRUCT& item) {
  // itemID -1 comes for an empty list's focus drawing; rows no longer in rows_ are skipped.
  if (item.itemID == static_cast<UINT>(-1) || item.itemID >= rows_.size()) return;
  const DealRow& row = rows_[item.itemID];
  HDC dc = item.hDC;
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  gdi::Brush fill = gdi::MakeSolidBrush(selected ? kSelectedBackground : RGB(255, 255, 255));
  FillRect(dc, &item.rcItem, fill.Get());
  gdi::Pen grid = gdi::MakePen(PS_SOLID, 1, kGridColour);
  // The grid pen stays selected for the whole row; the guard restores the old pen on return.
  gdi::SelectGuard pen(dc, grid);
  SetBkMode(dc, TRANSPARENT);

  COLORREF rowColour = RGB(0, 0, 0);
  if (row.kind == DealRowKind::kBuy) rowColour = kBuyColour;
  if (row.kind == DealRowKind::kSell) rowColour = kSellColour;
  if (row.kind == DealRowKind::kSummary) rowColour = kSummaryColour;
  int left = item.rcItem.left;
  for (int c = 0; c < kDealColumns; ++c) {
    // Widths are read at draw time, so columns the user resized still line up.
    const int width = ListView_GetColumnWidth(Hwnd(), c);
    RECT cell = {left, item.rcItem.top, left + width, item.rcItem.bottom};
    left += width;
    // Each cell's right grid line is drawn even when the cell has no text.
    MoveToEx(dc, cell.right - 1, cell.top, nullptr);
    LineTo(dc, cell.right - 1, cell.bottom);
    if (static_cast<std::size_t>(c) >= row.cells.size()) continue;
    const std::string& text = row.cells[static_cast<std::size_t>(c)];
    if (text.empty()) continue;
    COLORREF colour = rowColour;
    // Only a sell's profit and rate are coloured by sign: a loss such as -1.5% is green, a gain or
    // zero is red.
    if (row.kind == DealRowKind::kSell && (c == kProfitColumn || c == kRateColumn))
      colour = row.rateNegative ? kSellColour : kBuyColour;
    SetTextColor(dc, colour);
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
    if (kColumns[c].format == LVCFMT_RIGHT) format |= DT_RIGHT;
    else if (kColumns[c].format == LVCFMT_CENTER) format |= DT_CENTER;
    else format |= DT_LEFT;
    // Three pixels of padding on each side of the text.
    InflateRect(&cell, -3, 0);
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &cell, format);
  }
  // The bottom line ends at the last column's edge, not at the row rectangle's right.
  MoveToEx(dc, item.rcItem.left, item.rcItem.bottom - 1, nullptr);
  LineTo(dc, left, item.rcItem.bottom - 1);
}

}  // namespace kv
