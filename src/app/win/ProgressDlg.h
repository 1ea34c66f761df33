// The progress window of start-up (resource 147): modeless and topmost, created once and kept
// until start-up ends; setting a text shows it and paints it at once (start-up blocks on the
// network between two texts, so nothing else would paint it).
#pragma once

#include <string>

#include "base/Progress.h"
#include "ui/win/SkinDialog.h"

namespace kv {

class CProgressDlg : public CSkinDialog, public ProgressSink {
 public:
  CProgressDlg();

  void SetRange(int n) override;
  void SetText(const std::string& text) override;
  void SetPos(int pos) override;
  void Hide() override;
  // The text with the given string-table number.
  void SetTextFromTable(int number, int pos);

 protected:
  BOOL OnInitDialog() override;
  HBRUSH OnCtlColor(HDC dc, HWND control, UINT msg) override;
  void OnOK() override {}
  void OnCancel() override {}  // no cancel button: start-up is not stopped from here

 private:
  void ShowNow();
};

}  // namespace kv
