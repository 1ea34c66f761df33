// The quote board beside the chart (the list view 1002): the rows of BoardRows painted on black
// over the whole list, four columns, a bar under each book level's volume. A click on a book row
// reports its side and price.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

#include "display/QuotePanels.h"
#include "ui/win/Gdi.h"
#include "ui/win/SubclassedControl.h"

namespace kv {

class CDealListCtrl : public CSubclassedControl {
 public:
  static constexpr int kRowHeight = 17;
  static constexpr int kColumnWidths[4] = {34, 61, 37, 58};

  CDealListCtrl();
  void SetRows(std::vector<BoardRow> rows);
  const std::vector<BoardRow>& Rows() const { return rows_; }
  // The row under a client point, -1 outside the rows.
  int RowAt(int y) const;

  std::function<void(const BoardPick& pick)> onPick;
  std::function<void()> onRightClick;

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  int RowsTop() const;
  void Paint(HDC dc, const RECT& client);

  std::vector<BoardRow> rows_;
  int selected_ = -1;
  gdi::Font font_;
};

}  // namespace kv
