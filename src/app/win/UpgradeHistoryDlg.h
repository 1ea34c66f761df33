// The upgrade history window (165): the service's news, the hint lines kept in ini\hint.cfg, newest
// first, and the choice of when it shows itself: at every start (1104) or when the login brought
// news (1105). Created hidden with the main window and kept for its lifetime.
#pragma once

#include "base/StrList.h"
#include "ui/win/BitmapButtonEx.h"
#include "ui/win/SkinDialog.h"

namespace kv {

class CUpgradeHistoryDlg : public CSkinDialog {
 public:
  CUpgradeHistoryDlg(const CStrList& hints, HWND owner);

  // Whether it shows at the end of the main window's opening.
  bool ShowAtStart(bool newHints) const;
  // Centred on the screen and shown (the windows menu's command).
  void CentreAndShow();

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override { ShowWindow(Hwnd(), SW_HIDE); }
  void OnCancel() override { ShowWindow(Hwnd(), SW_HIDE); }
  void OnDestroy() override { SaveForm(false); }

 private:
  const CStrList& hints_;
  CBitmapButtonEx close_;
};

}  // namespace kv
