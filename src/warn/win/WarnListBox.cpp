/*
 * Paints the lines of a WarnLines into an owner-drawn list box that keeps only an item count and
 * no strings. Sync brings the count up to the lines and keeps the selection on the same line.
 * DrawItem parses each line into time, name and text cells drawn at fixed column offsets. The back
 * brush fills plain items and also the space below the last item, so that space matches the items.
 * The font and brushes made in OnAttached are members kept for the list's life.
 */
#include "warn/win/WarnListBox.h"

namespace kv {

namespace {

// Left edges of the three columns, in pixels from the item's left. Each cell ends where the next
// one begins, and the text cell runs to the item's right edge.
constexpr int kTimeX = 2;
constexpr int kNameX = 36;
constexpr int kTextX = 63;

void DrawCell(HDC dc, const std::string& text, int left, int right, const RECT& item, COLORREF colour) {
  // An empty field, or a column with no width, draws nothing and leaves the text colour unchanged.
  if (text.empty() || left >= right) return;
  RECT cell = {left, item.top, right, item.bottom};
  SetTextColor(dc, colour);
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &cell,
            DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS | DT_NOPREFIX);
}

}  // namespace

void CWarnListBox::OnAttached() {
  font_ = gdi::MakeArialFont();
  back_ = gdi::MakeSolidBrush(kWarnLineBack);
  fill_ = gdi::MakeSolidBrush(kNewestBlockFill);
  SendMessageA(Hwnd(), LB_SETITEMHEIGHT, 0, kWarnLineHeight);
  Sync(true);
}

void CWarnListBox::Sync(bool scrollToTop) {
  if (!Hwnd()) return;
  const int selected = Selected();
  const int before = GetItemCount();
  SetItemCount(lines_.Count());
  // A line added at the top moves the selected line down with it.
  const int added = lines_.Count() - before;
  if (selected >= 0 && added > 0) Select(selected + added);
  if (scrollToTop) SendMessageA(Hwnd(), LB_SETTOPINDEX, 0, 0);
  Redraw();
}

void CWarnListBox::Redraw() {
  if (Hwnd()) InvalidateRect(Hwnd(), nullptr, FALSE);
}

int CWarnListBox::Selected() const {
  if (!Hwnd()) return -1;
  const LRESULT i = SendMessageA(Hwnd(), LB_GETCURSEL, 0, 0);
  return i == LB_ERR ? -1 : static_cast<int>(i);
}

void CWarnListBox::Select(int index) {
  if (Hwnd()) SendMessageA(Hwnd(), LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

LRESULT CWarnListBox::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND: {
      // Items paint themselves; only the part below the last one is filled here.
      RECT rc;
      GetClientRect(Hwnd(), &rc);
      const int count = GetItemCount();
      const int top = static_cast<int>(SendMessageA(Hwnd(), LB_GETTOPINDEX, 0, 0));
      // The fill starts just below the last visible item. For example, 10 items, top index 4 and
      // 16-pixel lines start it at 96; a full list leaves nothing to fill.
      rc.top = (count - top) * kWarnLineHeight;
      if (rc.top < rc.bottom) FillRect(reinterpret_cast<HDC>(wParam), &rc, back_.Get());
      return TRUE;
    }
    default:
      return CListBoxEx::WindowProc(msg, wParam, lParam);
  }
}

void CWarnListBox::DrawItem(const DRAWITEMSTRUCT& item) {
  HDC dc = item.hDC;
  const RECT& rc = item.rcItem;
  const int i = static_cast<int>(item.itemID);
  // A call with no item (itemID -1) or an index past the lines gets only the background.
  if (item.itemID == static_cast<UINT>(-1) || i >= lines_.Count()) {
    FillRect(dc, &rc, back_.Get());
    return;
  }
  // The block ends within a few lines of the top: counting it per item costs little.
  const int block = lines_.NewestBlockSize();
  FillRect(dc, &rc, lines_.Filled(i, block) ? fill_.Get() : back_.Get());
  if (item.itemState & ODS_SELECTED) {
    gdi::Brush white = gdi::MakeSolidBrush(RGB(255, 255, 255));
    FrameRect(dc, &rc, white.Get());
  }
  const WarnLineFields f = WarnLines::Parse(lines_.Line(i));
  gdi::SelectGuard font(dc, font_);
  // The background mode and text colour are saved here and put back after the three cells are
  // drawn.
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColour = GetTextColor(dc);
  DrawCell(dc, f.time, rc.left + kTimeX, rc.left + kNameX, rc, kWarnTimeColour);
  DrawCell(dc, f.name, rc.left + kNameX, rc.left + kTextX, rc, kWarnNameColour);
  DrawCell(dc, f.text, rc.left + kTextX, rc.right, rc, f.colour);
  SetTextColor(dc, oldColour);
  SetBkMode(dc, oldMode);
}

}  // namespace kv
