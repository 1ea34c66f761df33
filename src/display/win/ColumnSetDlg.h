// The column dialog of the quote list (resource 218): a check list of every column title, ticked
// when the column is shown. Apply writes the ticks into the model's column visibility; the quote
// list window then sets the widths and keeps the visibility text. The order of the columns is
// fixed, so the move buttons do nothing.
#pragma once

#include <windows.h>

#include "display/HqListModel.h"
#include "ui/win/BitmapButtonEx.h"
#include "ui/win/SkinDialog.h"

namespace kv {

class CColumnSetDlg : public CSkinDialog {
 public:
  static constexpr COLORREF kBackground = RGB(255, 220, 220);

  CColumnSetDlg(HqListModel& model, HWND parent);

 protected:
  BOOL OnInitDialog() override;
  bool OnCommand(int id, int code, HWND control) override;
  void OnOK() override;

 private:
  HqListModel& model_;
  CBitmapButtonEx buttons_[4];
};

}  // namespace kv
