// The list of the trade details window: an owner-drawn report list view with grid lines whose rows
// are DealRows. Buys are written in red and sells in green; a sell's profit and rate in red for a
// gain and green for a loss; the summary row in blue. The code column is a little wider than the
// others' measure so that six digits show whole in the list's font.
#pragma once

#include <windows.h>

#include <vector>

#include "trade/DealsReport.h"
#include "ui/win/SubclassedControl.h"

namespace kv {

class CDetailListCtrl : public CSubclassedControl {
 public:
  struct Column {
    const char* title;
    int width;
    int format;  // LVCFMT_LEFT, LVCFMT_CENTER or LVCFMT_RIGHT
  };
  static const Column kColumns[kDealColumns];

  // Sets up the columns; called once, after Attach.
  void SetUpColumns();
  void SetRows(std::vector<DealRow> rows);
  const std::vector<DealRow>& Rows() const { return rows_; }

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  void DrawItem(const DRAWITEMSTRUCT& item);

  std::vector<DealRow> rows_;
};

}  // namespace kv
