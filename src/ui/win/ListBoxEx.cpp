/*
 * Keeps a text-less list box's item count in step with a number held elsewhere and forwards the
 * reflected owner-draw messages to the overridable DrawItem and MeasureItem.
 */
#include "ui/win/ListBoxEx.h"

namespace kv {

int CListBoxEx::GetItemCount() const {
  if (!Hwnd()) return 0;
  const LRESULT n = SendMessageA(Hwnd(), LB_GETCOUNT, 0, 0);
  // No window or an LB_ERR answer both read as an empty list.
  return n == LB_ERR ? 0 : static_cast<int>(n);
}

void CListBoxEx::SetItemCount(int n) {
  if (!Hwnd()) return;
  if (n < 0) n = 0;
  int have = GetItemCount();
  if (have == n) return;
  // Redraw is off during the changes and one repaint follows; going from 10 to 3 deletes indexes 9
  // down to 3 from the end.
  SendMessageA(Hwnd(), WM_SETREDRAW, FALSE, 0);
  while (have > n) SendMessageA(Hwnd(), LB_DELETESTRING, static_cast<WPARAM>(--have), 0);
  // Without LBS_HASSTRINGS the "string" is only the item's data: empty items carry 0.
  while (have < n) {
    // A negative answer means the list refused the item, so the loop stops and the count can end
    // below n.
    if (SendMessageA(Hwnd(), LB_ADDSTRING, 0, 0) < 0) break;
    ++have;
  }
  SendMessageA(Hwnd(), WM_SETREDRAW, TRUE, 0);
  InvalidateRect(Hwnd(), nullptr, TRUE);
}

LRESULT CListBoxEx::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case kReflectDrawItem:
      DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case kReflectMeasureItem:
      MeasureItem(*reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
      return TRUE;
    default:
      return Default(msg, wParam, lParam);
  }
}

void CListBoxEx::DrawItem(const DRAWITEMSTRUCT& item) {
  // An itemID of -1 is sent when the list has no items, so there is nothing to paint.
  if (item.itemID == static_cast<UINT>(-1)) return;
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  FillRect(item.hDC, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
}

}  // namespace kv
