/*
 * Paints the deal list as an owner-drawn list box that keeps only a row count. SetRows swaps in
 * the rows and resets the count. DrawItem paints each visible row from rows_. Volume bars are
 * scaled across the rows on screen, using TickBars, and cached in bars_ for the top index held in
 * barsFirst_. A new row set or a scroll sets barsFirst_ to -1, so the next paint scales the bars
 * again. Erasing and every row paint fill black.
 */
#include "display/win/TimeBsListBox.h"

#include "display/win/QuoteDraw.h"

namespace kv {

CTimeBsListBox::CTimeBsListBox() : font_(gdi::MakeArialFont()) {}

void CTimeBsListBox::SetRows(std::vector<TickRow> rows) {
  rows_ = std::move(rows);
  // -1 matches no top index, so the next DrawItem scales the bars again.
  barsFirst_ = -1;
  if (!Hwnd()) return;
  // The list holds no data of its own (LBS_NODATA): the count is all it keeps.
  const int top = static_cast<int>(SendMessageA(Hwnd(), LB_GETTOPINDEX, 0, 0));
  SendMessageA(Hwnd(), LB_SETCOUNT, rows_.size(), 0);
  if (top > 0 && top < static_cast<int>(rows_.size())) SendMessageA(Hwnd(), LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
  InvalidateRect(Hwnd(), nullptr, FALSE);
}

LRESULT CTimeBsListBox::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_VSCROLL || msg == WM_MOUSEWHEEL) {
    // The bars are scaled by the visible rows: a scroll changes them all.
    const LRESULT r = CListBoxEx::WindowProc(msg, wParam, lParam);
    // This runs after the base class has scrolled, so the next paint sees the new top index.
    barsFirst_ = -1;
    InvalidateRect(Hwnd(), nullptr, FALSE);
    return r;
  }
  if (msg == WM_ERASEBKGND) {
    RECT client;
    GetClientRect(Hwnd(), &client);
    gdi::Brush black = gdi::MakeSolidBrush(RGB(0, 0, 0));
    FillRect(reinterpret_cast<HDC>(wParam), &client, black.Get());
    return 1;
  }
  return CListBoxEx::WindowProc(msg, wParam, lParam);
}

void CTimeBsListBox::DrawItem(const DRAWITEMSTRUCT& item) {
  HDC dc = item.hDC;
  const RECT& rc = item.rcItem;
  gdi::Brush black = gdi::MakeSolidBrush(RGB(0, 0, 0));
  FillRect(dc, &rc, black.Get());
  const int index = static_cast<int>(item.itemID);
  // An index outside rows_ leaves the row black.
  if (index < 0 || index >= static_cast<int>(rows_.size())) return;
  const int top = static_cast<int>(SendMessageA(Hwnd(), LB_GETTOPINDEX, 0, 0));
  if (barsFirst_ != top) {
    RECT client;
    GetClientRect(Hwnd(), &client);
    // The height is at least 1, so the division is safe. With a client 200 high and rows of 16,
    // 200/16+1 = 13 rows are scaled, which covers a partly shown last row.
    const int height = rc.bottom - rc.top > 0 ? rc.bottom - rc.top : 1;
    bars_ = TickBars(rows_, top, client.bottom / height + 1);
    barsFirst_ = top;
  }
  const TickRow& row = rows_[static_cast<std::size_t>(index)];
  gdi::SelectGuard font(dc, font_);
  SetBkMode(dc, TRANSPARENT);
  const int y = rc.top;
  const int h = rc.bottom - rc.top;
  if (row.priceFill) {
    RECT fill{52, y, 90, rc.bottom};
    gdi::Brush b = gdi::MakeSolidBrush(*row.priceFill);
    FillRect(dc, &fill, b.Get());
  }
  // Bars are indexed from the top row. With top 40, row 43 takes bars_[3]. Rows above the top fail
  // the index >= top check.
  const std::size_t bar = static_cast<std::size_t>(index - top);
  if (index >= top && bar < bars_.size() && bars_[bar] > 0) {
    // A bar of 0.5 is 30 pixels wide, from x 100 to 130.
    RECT r{100, y + 2, 100 + static_cast<int>(bars_[bar] * 60), rc.bottom - 2};
    gdi::Brush b = gdi::MakeSolidBrush(row.buy ? kBoardBidBar : kBoardAskBar);
    FillRect(dc, &r, b.Get());
  }
  auto text = [&](const std::string& s, Colour colour, int left, int right, UINT align) {
    RECT r{left, y, right, rc.bottom};
    SetTextColor(dc, colour);
    DrawTextA(dc, s.c_str(), static_cast<int>(s.size()), &r, align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  };
  // The time starts at x 2 on a row that opens a new minute and at x 33 otherwise.
  text(row.time, kLightGrey, row.newMinute ? 2 : 33, 90, DT_LEFT);
  text(row.price, row.priceColour, 0, 90, DT_RIGHT);
  // The arrow is centred in the row: a row 16 high puts its top at y + (16-13)/2 = y + 1.
  if (row.arrow != 0) DrawArrow(dc, 93, y + (h - kArrowHeight) / 2, row.arrow > 0 ? Arrow::kUp : Arrow::kDown);
  text(row.volume, kFlatColour, 0, 160, DT_RIGHT);
  text(row.buy ? "买" : "卖", row.buy ? kDealBuy : kDealSell, 0, 174, DT_RIGHT);
  if (row.newMinute) {
    gdi::Pen dotted = gdi::MakePen(PS_DOT, 1, kDealMinuteLine);
    gdi::SelectGuard pen(dc, dotted);
    // A dotted line along the row's bottom edge closes each row that opens a new minute.
    MoveToEx(dc, rc.left, rc.bottom - 1, nullptr);
    LineTo(dc, rc.right, rc.bottom - 1);
  }
}

}  // namespace kv
