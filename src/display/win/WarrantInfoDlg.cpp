/*
 * Fills the warrant information list once, at dialog start. The list gets a black background,
 * white text, a row height set through an image list, one column per kInfoColumnDefs entry and one
 * row per catalogue entry built by InfoRow. The row whose code equals code_ is selected. LayOut
 * stretches the list over the client area at start and on every WM_SIZE. catalogue_ is a
 * reference, so the catalogue must outlive the dialog.
 */
#include "display/win/WarrantInfoDlg.h"

#include <commctrl.h>

#include "dialogs/info.h"
#include "display/QuotePanels.h"
#include "display/win/QuoteDraw.h"

namespace kv {

namespace {

constexpr int kRowHeight = 19;

// Any alignment other than right or centre becomes left.
int FormatOf(int align) {
  if (align == HqListModel::kAlignRight) return LVCFMT_RIGHT;
  if (align == HqListModel::kAlignCentre) return LVCFMT_CENTER;
  return LVCFMT_LEFT;
}

}  // namespace

CWarrantInfoDlg::CWarrantInfoDlg(const std::vector<WarrantInfo>& catalogue, std::string code, HWND parent)
    : CSkinDialog(IDD_WARRANT_INFO, parent), catalogue_(catalogue), code_(std::move(code)), font_(gdi::MakeArialFont()) {}

BOOL CWarrantInfoDlg::OnInitDialog() {
  HWND list = Item(IDC_INFO_LIST);
  // font_ is a member, so the font outlives the list that uses it. FALSE skips a redraw before any
  // rows exist.
  SendMessageA(list, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), FALSE);
  SendMessageA(list, LVM_SETBKCOLOR, 0, RGB(0, 0, 0));
  SendMessageA(list, LVM_SETTEXTBKCOLOR, 0, RGB(0, 0, 0));
  SendMessageA(list, LVM_SETTEXTCOLOR, 0, RGB(255, 255, 255));
  SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  // A small image list sets the rows' height; the list destroys it with itself.
  if (HIMAGELIST rows = ImageList_Create(1, kRowHeight, ILC_COLOR, 1, 0))
    SendMessageA(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(rows));
  for (int i = 0; i < kInfoColumns; ++i) {
    const InfoColumn& c = kInfoColumnDefs[i];
    LVCOLUMNA column{};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
    // The first column of a list view is always left-aligned; the row number is short enough.
    column.fmt = FormatOf(c.align);
    column.cx = c.width;
    column.pszText = const_cast<char*>(c.title);
    // Columns are inserted in definition order, each at its own index.
    SendMessageA(list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
  }
  int selected = -1;
  for (std::size_t n = 0; n < catalogue_.size(); ++n) {
    // InfoRow must return at least kInfoColumns texts: entries 0 to kInfoColumns-1 are read.
    const std::vector<std::string> texts = InfoRow(catalogue_[n], static_cast<int>(n));
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    item.iItem = static_cast<int>(n);
    item.pszText = const_cast<char*>(texts[0].c_str());
    const int row = static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    // A row the list refused gets no sub-items and cannot be selected.
    if (row < 0) continue;
    for (int c = 1; c < kInfoColumns; ++c) {
      LVITEMA sub{};
      sub.iSubItem = c;
      sub.pszText = const_cast<char*>(texts[static_cast<std::size_t>(c)].c_str());
      SendMessageA(list, LVM_SETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&sub));
    }
    // When several entries share the code, the last one's row is selected.
    if (catalogue_[n].code == code_) selected = row;
  }
  if (selected >= 0) {
    LVITEMA state{};
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(&state));
    SendMessageA(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(selected), FALSE);
  }
  LayOut();
  SetFocus(list);
  // FALSE keeps the focus on the list set above, rather than the dialog's default control.
  return FALSE;
}

int CWarrantInfoDlg::SelectedRow() const {
  if (!Hwnd()) return -1;
  // Starting from -1 searches from the first row. The result is -1 when no row is selected.
  return static_cast<int>(SendMessageA(Item(IDC_INFO_LIST), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

INT_PTR CWarrantInfoDlg::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  const INT_PTR result = CSkinDialog::HandleMessage(msg, wParam, lParam);
  // The base class handles WM_SIZE first, then the list follows the new client size.
  if (msg == WM_SIZE) LayOut();
  return result;
}

void CWarrantInfoDlg::LayOut() {
  RECT client;
  GetClientRect(Hwnd(), &client);
  MoveWindow(Item(IDC_INFO_LIST), 0, 0, client.right, client.bottom, TRUE);
}

}  // namespace kv
