// The update window (resource 148): what the version check offers (its text, five lines and the
// number of files to download), with the bulletin. It ends with OK (update now: the client quits
// and the updater installs) or Cancel. The update can be accepted only after the server's delay,
// so a click meant for the window before does not start it; a required update says so and its
// Cancel quits.
#pragma once

#include "app/Session.h"
#include "ui/win/BitmapButtonEx.h"
#include "ui/win/Gdi.h"
#include "ui/win/SkinDialog.h"

namespace kv {

class CUpdateDlg : public CSkinDialog {
 public:
  CUpdateDlg(const UpdateOffer& offer, const Bulletin& bulletin, HWND parent);

 protected:
  BOOL OnInitDialog() override;
  HBRUSH OnCtlColor(HDC dc, HWND control, UINT msg) override;
  void OnTimer(UINT_PTR id) override;
  void OnOK() override;

 private:
  static constexpr UINT_PTR kDelayTimer = 1;

  const UpdateOffer& offer_;
  const Bulletin& bulletin_;
  gdi::Font bulletinFont_;
  CBitmapButtonEx ok_;
  CBitmapButtonEx cancel_;
  bool ready_ = false;
};

}  // namespace kv
