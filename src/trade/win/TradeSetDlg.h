// The trade settings dialog (207): the broker window's title, the buy and sell scripts with their
// step editors, the two options, the ready-made sets and the .trd files.
//
// The dialog edits copies. Scripts, title and options are installed together when the dialog
// closes, so an automatic order while it is open uses the old settings whole, never a new script
// with the old broker's title. The installed settings are what every order replays.
#pragma once

#include <windows.h>

#include <string>

#include "trade/TradeScript.h"
#include "trade/win/TradeListBox.h"
#include "ui/win/BitmapButtonEx.h"
#include "ui/win/SkinDialog.h"
#include "ui/win/SubclassedControl.h"

namespace kv {

// A push button that the dialog manager never makes the default one, so Enter never presses it.
class CNoEnterButton : public CSubclassedControl {
 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

class CTradeSetDlg : public CSkinDialog {
 public:
  CTradeSetDlg(HWND parent, HINSTANCE instance, std::string programFolder);

  // Creates the dialog hidden and installs ini\trade.cfg (the user is told of refused steps).
  bool CreateAndLoad();
  // The settings every order uses.
  const TradeSettings& Installed() const { return installed_; }
  // Runs the dialog modally over its owner; on closing the edits are installed and written to
  // ini\trade.cfg.
  void Show();

  // What the dialog shows now (tests and the e2e host read it).
  const TradeSettings& Editing() const { return editing_; }

 protected:
  INT_PTR HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  BOOL OnInitDialog() override;
  bool OnCommand(int id, int code, HWND control) override;
  HBRUSH OnCtlColor(HDC dc, HWND control, UINT msg) override;
  void OnOK() override {}
  void OnCancel() override;

 private:
  void ShowEditing();
  void TakeControls();
  void Import();
  void Export();
  bool AskFile(bool save, std::string& path);
  void TellMessages(const std::vector<std::string>& messages);
  bool AskCoordinates(const std::string& start, std::string& answer);

  std::string programFolder_;
  TradeSettings installed_;
  TradeSettings editing_;
  CTradeListBox buyList_;
  CTradeListBox sellList_;
  CBitmapButtonEx buttons_[3];
  CNoEnterButton plainButtons_[16];
};

}  // namespace kv
