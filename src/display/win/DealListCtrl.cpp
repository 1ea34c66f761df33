/*
 * A list view that paints its own BoardRow rows on black and turns left clicks into picks. SetRows
 * replaces the rows and asks for a repaint. WM_PAINT draws every row through Paint, into a memory
 * bitmap when one can be made. The first row starts below the list's header when that header is
 * visible. RowAt turns a y coordinate into a row index. A click on a row that BoardPickAt accepts
 * makes it the highlighted row and reports it through onPick. A right button press is reported
 * through onRightClick.
 */
#include "display/win/DealListCtrl.h"

#include <commctrl.h>

#include "display/win/QuoteDraw.h"

namespace kv {

CDealListCtrl::CDealListCtrl() : font_(gdi::MakeArialFont()) {}

void CDealListCtrl::SetRows(std::vector<BoardRow> rows) {
  rows_ = std::move(rows);
  // Before the control is attached there is no window to invalidate; the rows are kept and drawn
  // at the first WM_PAINT. FALSE skips the erase, which WM_ERASEBKGND suppresses anyway.
  if (Hwnd()) InvalidateRect(Hwnd(), nullptr, FALSE);
}

// Rows start under the header control only while it is shown; its height comes from its window
// rectangle.
int CDealListCtrl::RowsTop() const {
  HWND header = reinterpret_cast<HWND>(SendMessageA(Hwnd(), LVM_GETHEADER, 0, 0));
  if (!header || !IsWindowVisible(header)) return 0;
  RECT r;
  GetWindowRect(header, &r);
  return r.bottom - r.top;
}

int CDealListCtrl::RowAt(int y) const {
  const int top = RowsTop();
  if (y < top) return -1;
  // With a 20 px header, y = 55 gives (55 - 20) / 17 = 2, which is row 2 when at least three rows
  // exist. y = 19 gives -1.
  const int row = (y - top) / kRowHeight;
  return row < static_cast<int>(rows_.size()) ? row : -1;
}

LRESULT CDealListCtrl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    // Reporting the background as erased leaves the whole client to WM_PAINT, which fills it black
    // itself.
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      gdi::PaintDC paint(Hwnd());
      RECT client;
      GetClientRect(Hwnd(), &client);
      // Painted off the screen first: the board changes with every push.
      gdi::MemoryBitmap bitmap(paint.Get(), client.right, client.bottom);
      // If the bitmap cannot be created, the rows are painted straight onto the screen DC.
      if (bitmap) {
        Paint(bitmap.Dc(), client);
        bitmap.BlitTo(paint.Get(), 0, 0);
      } else {
        Paint(paint.Get(), client);
      }
      return 0;
    }
    case WM_LBUTTONDOWN: {
      // The cast to short keeps a y above the client negative, so RowAt returns -1 for it.
      const int row = RowAt(static_cast<short>(HIWORD(lParam)));
      const std::optional<BoardPick> pick = BoardPickAt(rows_, row);
      // A click that BoardPickAt does not turn into a pick leaves the selection and onPick
      // untouched.
      if (pick) {
        selected_ = row;
        InvalidateRect(Hwnd(), nullptr, FALSE);
        if (onPick) onPick(*pick);
      }
      return 0;
    }
    // Double clicks are swallowed so the list view's own handling never acts on them.
    case WM_LBUTTONDBLCLK:
      return 0;
    case WM_RBUTTONDOWN:
      if (onRightClick) onRightClick();
      return 0;
    default:
      return Default(msg, wParam, lParam);
  }
}

void CDealListCtrl::Paint(HDC dc, const RECT& client) {
  gdi::Brush black = gdi::MakeSolidBrush(RGB(0, 0, 0));
  FillRect(dc, &client, black.Get());
  gdi::SelectGuard font(dc, font_);
  SetBkMode(dc, TRANSPARENT);
  gdi::Pen separator = gdi::MakePen(PS_SOLID, 1, kBoardSeparator);
  gdi::Brush askBar = gdi::MakeSolidBrush(kBoardAskBar);
  gdi::Brush bidBar = gdi::MakeSolidBrush(kBoardBidBar);
  gdi::Brush selectedFill = gdi::MakeSolidBrush(kBoardSelectedFill);
  // Column left edges are running sums of kColumnWidths: {0, 34, 95, 132, 190}.
  int x[5] = {0};
  for (int i = 0; i < 4; ++i) x[i + 1] = x[i] + kColumnWidths[i];
  const int top = RowsTop();
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const BoardRow& row = rows_[i];
    const int y = top + static_cast<int>(i) * kRowHeight;
    // Rows only get lower, so the first row starting below the client ends the loop.
    if (y > client.bottom) break;
    // Only book rows (side not kNone) show the selection fill.
    if (static_cast<int>(i) == selected_ && row.side != BookSideOfRow::kNone) {
      RECT fill{0, y, client.right, y + kRowHeight};
      FillRect(dc, &fill, selectedFill.Get());
    }
    if (row.side != BookSideOfRow::kNone && row.bar > 0) {
      // The bar is a fraction of column 3's inner width. For example, bar 0.5 gives 0.5 * 56 = 28
      // px, starting at x = 133.
      const int width = static_cast<int>(row.bar * (kColumnWidths[3] - 2));
      RECT bar{x[3] + 1, y + 2, x[3] + 1 + width, y + kRowHeight - 2};
      FillRect(dc, &bar, (row.side == BookSideOfRow::kAsk ? askBar : bidBar).Get());
    }
    const UINT formats[4] = {DT_LEFT, DT_RIGHT, DT_RIGHT, DT_RIGHT};
    for (int c = 0; c < 4; ++c) {
      const BoardCell& cell = row.cells[c];
      if (cell.text.empty()) continue;
      RECT r{x[c] + 2, y, x[c + 1] - 2, y + kRowHeight};
      // The name in the first row and the update time run over the columns beside them.
      if (i < 2 && c < 2) r.right = c == 0 && i == 0 ? x[4] - 2 : x[c + 1] + (i == 1 ? 8 : 0);
      SetTextColor(dc, cell.colour);
      DrawTextA(dc, cell.text.c_str(), static_cast<int>(cell.text.size()), &r,
                (i == 0 ? DT_LEFT : formats[c]) | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    if (row.atLast) {
      // A small white arrow pointing left at the last price's level.
      POINT tip[3] = {{x[2] + 2, y + kRowHeight / 2}, {x[2] + 7, y + kRowHeight / 2 - 4}, {x[2] + 7, y + kRowHeight / 2 + 4}};
      gdi::Brush white = gdi::MakeSolidBrush(RGB(255, 255, 255));
      gdi::SelectGuard b(dc, white);
      // The null pen leaves the triangle without an outline.
      gdi::SelectGuard p(dc, GetStockObject(NULL_PEN));
      Polygon(dc, tip, 3);
    }
    if (row.separatorBelow) {
      gdi::SelectGuard pen(dc, separator);
      // The separator is the row's last pixel line, inside its 17 px.
      MoveToEx(dc, 0, y + kRowHeight - 1, nullptr);
      LineTo(dc, client.right, y + kRowHeight - 1);
    }
  }
}

}  // namespace kv
