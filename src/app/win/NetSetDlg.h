// The network settings dialog (IDD_NETSET): the login server choice and the SOCKS5 proxy. Its
// mode names its two buttons (NetworkDialogMode). OK puts the input into the settings; the caller
// saves them. Cancel changes nothing.
#pragma once

#include <string>

#include "app/LoginSettings.h"
#include "ui/win/BitmapButtonEx.h"
#include "ui/win/SafeEdit.h"
#include "ui/win/SkinDialog.h"

namespace kv {

class CNetSetDlg : public CSkinDialog {
 public:
  // downloadPage: opened by the label at the top (http:// or https:// only).
  CNetSetDlg(LoginSettings& settings, NetworkDialogMode mode, std::string downloadPage, HWND parent);

 protected:
  BOOL OnInitDialog() override;
  bool OnCommand(int id, int code, HWND control) override;
  void OnOK() override;
  void OnLinkClicked(int id) override;

 private:
  void ApplyProxyRule();

  LoginSettings& settings_;
  NetworkDialogMode mode_;
  std::string downloadPage_;
  CBitmapButtonEx ok_;
  CBitmapButtonEx cancel_;
  CSafeEdit password_;
};

}  // namespace kv
