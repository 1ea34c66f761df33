// The position correction dialog (227, "修正持仓参数"): edits the recorded position of one warrant
// by hand, when what the client recorded differs from what the broker filled. Modal and topmost.
#pragma once

#include <windows.h>

#include <string>

#include "trade/Position.h"
#include "ui/win/BitmapButtonEx.h"
#include "ui/win/SkinDialog.h"

namespace kv {

class CPositionDlg : public CSkinDialog {
 public:
  // code: the warrant's code as shown (its six digits are shown). "修  正" applies the edits to
  // position (only while it is ordered or held) and ends with IDOK.
  CPositionDlg(Position& position, const std::string& code, HWND parent);

 protected:
  BOOL OnInitDialog() override;
  bool OnNotify(const NMHDR& header, LRESULT& result) override;
  void OnOK() override;

 private:
  Position& position_;
  std::string code_;
  CBitmapButtonEx ok_;
  CBitmapButtonEx cancel_;
};

}  // namespace kv
