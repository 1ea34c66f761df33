/*
 * The dialog's list view holds one row per quote list column, in the model's column order, with a
 * check box for each. OnInitDialog fills the rows from HqListModel's column table and ticks them
 * from ColumnShown. OnOK writes each row's tick back to the column of the same index and then
 * closes with IDOK. The up and down buttons are swallowed in OnCommand, so the order of the rows
 * never changes.
 */
#include "display/win/ColumnSetDlg.h"

#include <commctrl.h>

#include "dialogs/hqlist.h"

namespace kv {

CColumnSetDlg::CColumnSetDlg(HqListModel& model, HWND parent)
    : CSkinDialog(IDD_COLUMNSET, parent, kBackground), model_(model) {}

BOOL CColumnSetDlg::OnInitDialog() {
  // The order of ids matches buttons_, so buttons_[0] is OK, the one made the default below.
  const int ids[] = {IDOK, IDCANCEL, IDC_COLUMNSET_UP, IDC_COLUMNSET_DOWN};
  for (int i = 0; i < 4; ++i) {
    buttons_[i].Attach(Hwnd(), ids[i]);
    buttons_[i].LoadStandardBitmaps(Instance());
  }
  buttons_[0].SetDefault(true);

  HWND list = Item(IDC_COLUMNSET_LIST);
  ListView_SetExtendedListViewStyle(list, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  RECT rc{};
  GetClientRect(list, &rc);
  LVCOLUMNA col{};
  col.mask = LVCF_WIDTH;
  // The single column is as wide as the list's client area less a vertical scroll bar, so the
  // titles still fit when that scroll bar appears.
  col.cx = rc.right - GetSystemMetrics(SM_CXVSCROLL);
  SendMessageA(list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&col));
  for (int c = 0; c < HqListModel::kColumnCount; ++c) {
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    item.iItem = c;
    item.pszText = const_cast<char*>(HqListModel::ColumnAt(c).title);
    SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    ListView_SetCheckState(list, c, model_.ColumnShown(c) ? TRUE : FALSE);
  }
  SetFocus(list);
  // FALSE keeps the focus just given to the list rather than letting the dialog choose a control.
  return FALSE;
}

bool CColumnSetDlg::OnCommand(int id, int code, HWND control) {
  // The order of the columns is fixed.
  if (id == IDC_COLUMNSET_UP || id == IDC_COLUMNSET_DOWN) return true;
  return CSkinDialog::OnCommand(id, code, control);
}

void CColumnSetDlg::OnOK() {
  HWND list = Item(IDC_COLUMNSET_LIST);
  // Row c stands for column c because OnInitDialog inserted the rows in column order.
  for (int c = 0; c < HqListModel::kColumnCount; ++c) model_.SetColumnShown(c, ListView_GetCheckState(list, c) != FALSE);
  EndDialog(IDOK);
}

}  // namespace kv
