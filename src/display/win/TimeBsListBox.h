// The deal list below the quote board (the list box 1299): the selected warrant's deals of the
// day, newest at the top, painted from TickRows.
#pragma once

#include <windows.h>

#include <vector>

#include "display/QuotePanels.h"
#include "ui/win/Gdi.h"
#include "ui/win/ListBoxEx.h"

namespace kv {

class CTimeBsListBox : public CListBoxEx {
 public:
  CTimeBsListBox();
  void SetRows(std::vector<TickRow> rows);
  const std::vector<TickRow>& Rows() const { return rows_; }

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void DrawItem(const DRAWITEMSTRUCT& item) override;

 private:
  std::vector<TickRow> rows_;
  std::vector<double> bars_;
  int barsFirst_ = -1;
  gdi::Font font_;
};

}  // namespace kv
