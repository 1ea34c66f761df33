// The station selection dialog (IDD_SITE) over its model StationFlow: the stations sorted by load,
// the last station chosen, the keep-alive on the timer StationFlow::kTimerId, the skip option and
// the connection to the chosen station.
#pragma once

#include "app/LoginFlow.h"
#include "app/win/SiteListCtrl.h"
#include "ui/win/BitmapButtonEx.h"
#include "ui/win/Gdi.h"
#include "ui/win/SkinDialog.h"

namespace kv {

class CSiteDlg : public CSkinDialog {
 public:
  CSiteDlg(StationFlow& flow, ClientSession& session, HWND parent);

 protected:
  BOOL OnInitDialog() override;
  bool OnNotify(const NMHDR& header, LRESULT& result) override;
  void OnTimer(UINT_PTR id) override;
  HBRUSH OnCtlColor(HDC dc, HWND control, UINT msg) override;
  void OnOK() override;
  void OnCancel() override { Close(IDCANCEL); }
  void OnLinkClicked(int id) override;

 private:
  void Close(INT_PTR result);

  StationFlow& flow_;
  ClientSession& session_;
  CSiteListCtrl list_;
  CBitmapButtonEx ok_;
  CBitmapButtonEx cancel_;
  gdi::Font bulletinFont_;
};

}  // namespace kv
