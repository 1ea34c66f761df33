/*
 * The control serves a list view in owner-data mode whose parent reflects draw and measure
 * requests back to it as kReflectDrawItem and kReflectMeasureItem. Setup sets the look and
 * attaches the subclassed header, which must happen before columns go in. InsertColumn keeps tags_
 * and titles_ index-aligned with the list view's columns. WindowProc draws rows through the
 * derived class's DrawRow, keeps zero-width columns from being dragged open, and turns title
 * double clicks into column clicks. Header::Paint draws the titles from titles_ and the sort state
 * stored by SetSortState.
 */
#include "display/win/ComboListCtrl.h"

#include <commctrl.h>

namespace kv {

namespace {

// A solid brush made for this one fill.
void Fill(HDC dc, const RECT& rc, COLORREF colour) {
  gdi::Brush brush = gdi::MakeSolidBrush(colour);
  FillRect(dc, &rc, brush.Get());
}

}  // namespace

CComboListCtrl::CComboListCtrl() : header_(*this) {}

CComboListCtrl::~CComboListCtrl() { header_.Detach(); }

void CComboListCtrl::Setup(HFONT font, int rowHeight, const Look& look) {
  font_ = font;
  rowHeight_ = rowHeight;
  look_ = look;
  HWND h = Hwnd();
  // Before the control is attached, only the stored values change and the list view is left as it
  // is.
  if (!h) return;
  ListView_SetExtendedListViewStyle(h, LVS_EX_FULLROWSELECT);
  ListView_SetBkColor(h, look_.background);
  ListView_SetTextBkColor(h, look_.background);
  // The list view hands its font on to its header.
  if (font_) SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  if (HWND hh = ListView_GetHeader(h)) header_.Attach(hh);
  // Owner-drawn rows take their height from WM_MEASUREITEM, which the list view asks again
  // whenever its size changes: a change of size and back makes it ask now.
  RECT rc{};
  GetWindowRect(h, &rc);
  const int w = rc.right - rc.left;
  const int ht = rc.bottom - rc.top;
  const UINT flags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
  // For example, a 200 by 100 list is made 200 by 101 and then 200 by 100 again, and each change
  // makes the list view ask for the row height.
  SetWindowPos(h, nullptr, 0, 0, w, ht + 1, flags);
  SetWindowPos(h, nullptr, 0, 0, w, ht, flags);
}

void CComboListCtrl::InsertColumn(int column, const std::string& title, int width, int tag) {
  // column may equal ColumnCount, which appends the column; anything beyond that is refused.
  if (!Hwnd() || column < 0 || column > ColumnCount()) return;
  LVCOLUMNA lvc{};
  lvc.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
  lvc.fmt = tag == kTagRight ? LVCFMT_RIGHT : (tag == kTagCentre ? LVCFMT_CENTER : LVCFMT_LEFT);
  lvc.cx = width;
  lvc.pszText = const_cast<char*>(title.c_str());
  const LRESULT at = SendMessageA(Hwnd(), LVM_INSERTCOLUMNA, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&lvc));
  // The vectors change only when the list view took the column, so they stay in step with its
  // columns.
  if (at < 0) return;
  tags_.insert(tags_.begin() + column, tag);
  titles_.insert(titles_.begin() + column, title);
}

int CComboListCtrl::ColumnTag(int column) const {
  // A column out of range reads as left-aligned.
  return column >= 0 && column < ColumnCount() ? tags_[static_cast<std::size_t>(column)] : kTagLeft;
}

int CComboListCtrl::ColumnWidth(int column) const {
  if (!Hwnd() || column < 0 || column >= ColumnCount()) return 0;
  return ListView_GetColumnWidth(Hwnd(), column);
}

void CComboListCtrl::SetColumnWidth(int column, int width) {
  if (!Hwnd() || column < 0 || column >= ColumnCount()) return;
  ListView_SetColumnWidth(Hwnd(), column, width);
}

void CComboListCtrl::SetSortState(int column, bool descending) {
  // An unchanged state causes no repaint.
  if (column == sortColumn_ && descending == descending_) return;
  sortColumn_ = column;
  descending_ = descending;
  if (header_.Hwnd()) InvalidateRect(header_.Hwnd(), nullptr, FALSE);
}

int CComboListCtrl::ItemCount() const { return Hwnd() ? ListView_GetItemCount(Hwnd()) : 0; }

void CComboListCtrl::SetItemCount(int count) {
  if (!Hwnd()) return;
  // The new count neither repaints every row nor scrolls the list.
  ListView_SetItemCountEx(Hwnd(), count, LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
}

int CComboListCtrl::SelectedItem() const {
  return Hwnd() ? ListView_GetNextItem(Hwnd(), -1, LVNI_SELECTED) : -1;
}

void CComboListCtrl::SetSelectedItem(int item, bool show) {
  HWND h = Hwnd();
  if (!h) return;
  if (item < 0 || item >= ItemCount()) {
    // Index -1 applies the state to every row, which clears the whole selection.
    ListView_SetItemState(h, -1, 0, LVIS_SELECTED);
    return;
  }
  ListView_SetItemState(h, item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  if (show) ListView_EnsureVisible(h, item, FALSE);
}

bool CComboListCtrl::ItemRect(int item, RECT& rc) const {
  if (!Hwnd() || item < 0 || item >= ItemCount()) return false;
  return ListView_GetItemRect(Hwnd(), item, &rc, LVIR_BOUNDS) != FALSE;
}

UINT CComboListCtrl::CellFormat(int tag) {
  const UINT base = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
  switch (tag) {
    case kTagRight: return base | DT_RIGHT;
    case kTagCentre: return base | DT_CENTER;
    default: return base | DT_LEFT;
  }
}

bool CComboListCtrl::BlocksHeaderChange(const NMHDR& nm) const {
  switch (nm.code) {
    case HDN_BEGINTRACKA:
    case HDN_BEGINTRACKW:
    case HDN_DIVIDERDBLCLICKA:
    case HDN_DIVIDERDBLCLICKW:
      // A hidden column stays hidden: only the column dialog shows it again.
      return ColumnWidth(reinterpret_cast<const NMHEADERA&>(nm).iItem) == 0;
    default:
      return false;
  }
}

LRESULT CComboListCtrl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case kReflectDrawItem:
      OnDrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case kReflectMeasureItem:
      // Every row gets the height given to Setup.
      reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = static_cast<UINT>(rowHeight_);
      return TRUE;
    case WM_NOTIFY: {
      const NMHDR& nm = *reinterpret_cast<const NMHDR*>(lParam);
      // A TRUE result cancels the header's change.
      if (header_.Hwnd() && nm.hwndFrom == header_.Hwnd() && BlocksHeaderChange(nm)) return TRUE;
      if (header_.Hwnd() && nm.hwndFrom == header_.Hwnd() &&
          (nm.code == HDN_ITEMDBLCLICKA || nm.code == HDN_ITEMDBLCLICKW)) {
        // The second of two quick clicks on a title is a click too: each one turns the sort.
        NMLISTVIEW click{};
        click.hdr.hwndFrom = Hwnd();
        click.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(Hwnd()));
        click.hdr.code = LVN_COLUMNCLICK;
        click.iItem = -1;
        click.iSubItem = reinterpret_cast<const NMHEADERA&>(nm).iItem;
        // The parent receives the double click as if the list view had reported a column click;
        // iItem -1 means that no row is involved.
        SendMessageA(GetParent(Hwnd()), WM_NOTIFY, click.hdr.idFrom, reinterpret_cast<LPARAM>(&click));
        return 0;
      }
      break;
    }
    default:
      break;
  }
  // Every other message goes to the list view's own procedure.
  return Default(msg, wParam, lParam);
}

void CComboListCtrl::OnDrawItem(const DRAWITEMSTRUCT& item) {
  // itemID -1 means there is no row to draw.
  if (item.itemID == static_cast<UINT>(-1)) return;
  const RECT& rc = item.rcItem;
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  const int item_ = static_cast<int>(item.itemID);
  gdi::MemoryBitmap pic(item.hDC, rc.right - rc.left, rc.bottom - rc.top);
  // When no memory bitmap can be made, the row is drawn straight onto the screen DC without
  // buffering.
  if (!pic) {
    gdi::SelectGuard font(item.hDC, font_);
    DrawRow(item.hDC, item_, rc, selected);
    return;
  }
  // The derived class draws in the row's own coordinates.
  SetViewportOrgEx(pic.Dc(), -rc.left, -rc.top, nullptr);
  {
    gdi::SelectGuard font(pic.Dc(), font_);
    DrawRow(pic.Dc(), item_, rc, selected);
  }
  // The origin is reset so that the copy to the screen starts at the bitmap's own (0, 0).
  SetViewportOrgEx(pic.Dc(), 0, 0, nullptr);
  pic.BlitTo(item.hDC, rc.left, rc.top);
}

// ---- Header -----------------------------------------------------------------------------------

LRESULT CComboListCtrl::Header::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND:
      // The background is not erased, because Paint covers the whole client area from an
      // off-screen picture.
      return TRUE;
    case WM_PAINT: {
      gdi::PaintDC dc(Hwnd());
      Paint(dc.Get());
      return 0;
    }
    default:
      return Default(msg, wParam, lParam);
  }
}

void CComboListCtrl::Header::Paint(HDC target) {
  RECT client{};
  GetClientRect(Hwnd(), &client);
  // A header with no area paints nothing.
  if (client.right <= 0 || client.bottom <= 0) return;
  gdi::MemoryBitmap pic(target, client.right, client.bottom);
  if (!pic) return;
  HDC dc = pic.Dc();
  const Look& look = owner_.look_;
  Fill(dc, client, look.headerBackground);
  gdi::SelectGuard font(dc, owner_.font_);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, look.headerText);
  const int n = Header_GetItemCount(Hwnd());
  for (int i = 0; i < n; ++i) {
    RECT r{};
    // Columns with zero width get no fill, title or divider.
    if (!Header_GetItemRect(Hwnd(), i, &r) || r.right <= r.left) continue;
    // With sortColumn_ at -1, no column matches and none is filled.
    if (i == owner_.sortColumn_) Fill(dc, r, owner_.descending_ ? look.descendingFill : look.ascendingFill);
    if (static_cast<std::size_t>(i) < owner_.titles_.size()) {
      const std::string& title = owner_.titles_[static_cast<std::size_t>(i)];
      RECT t = r;
      DrawTextA(dc, title.c_str(), static_cast<int>(title.size()), &t, CellFormat(kTagCentre));
    }
    // Each visible column gets a one-pixel divider at its right edge, and the header gets a line
    // along its bottom.
    Fill(dc, {r.right - 1, r.top, r.right, r.bottom}, look.headerLine);
  }
  Fill(dc, {client.left, client.bottom - 1, client.right, client.bottom}, look.headerLine);
  pic.BlitTo(target, 0, 0);
}

}  // namespace kv
