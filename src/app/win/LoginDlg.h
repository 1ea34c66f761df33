// The login dialog (IDD_LOGIN) over its model LoginFlow: the remembered accounts, the automatic
// login countdown, the keep-alive on the timer LoginFlow::kTimerId, the login exchange and its
// answers.
#pragma once

#include <string>

#include "app/LoginFlow.h"
#include "ui/win/BitmapButtonEx.h"
#include "ui/win/Gdi.h"
#include "ui/win/SafeEdit.h"
#include "ui/win/SkinDialog.h"

namespace kv {

class CLoginDlg : public CSkinDialog {
 public:
  CLoginDlg(LoginFlow& flow, ClientSession& session, HWND parent);

 protected:
  BOOL OnInitDialog() override;
  bool OnCommand(int id, int code, HWND control) override;
  void OnTimer(UINT_PTR id) override;
  HBRUSH OnCtlColor(HDC dc, HWND control, UINT msg) override;
  void OnOK() override;
  void OnCancel() override;
  void OnLinkClicked(int id) override;

 private:
  void EnableInput(bool on);
  void StopCountdown();
  void NetworkSettings();
  void Close(INT_PTR result);
  void ShowAccounts();

  LoginFlow& flow_;
  ClientSession& session_;
  CBitmapButtonEx ok_;
  CBitmapButtonEx cancel_;
  CBitmapButtonEx netset_;
  CSafeEdit password_;
  gdi::Font bulletinFont_;
};

}  // namespace kv
