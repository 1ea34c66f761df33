// The warrant information window (权证资料): every catalogue entry's static data in a list, the
// row of the warrant it was opened for selected.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "market/HqData.h"
#include "ui/win/Gdi.h"
#include "ui/win/SkinDialog.h"

namespace kv {

class CWarrantInfoDlg : public CSkinDialog {
 public:
  CWarrantInfoDlg(const std::vector<WarrantInfo>& catalogue, std::string code, HWND parent);
  // The row selected (-1 none).
  int SelectedRow() const;

 protected:
  BOOL OnInitDialog() override;
  INT_PTR HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  void LayOut();

  const std::vector<WarrantInfo>& catalogue_;
  std::string code_;
  gdi::Font font_;
};

}  // namespace kv
