// The trade details window (228, "岚翎权证成交明细"): the trades of one loaded day, chosen by its
// date, with a summary row, and their export to a comma-separated file. Modal and resizable; the
// list fills the window below the date and the export button.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "trade/TradeBook.h"
#include "trade/win/DetailListCtrl.h"
#include "ui/win/SkinDialog.h"

namespace kv {

class CDealsDlg : public CSkinDialog {
 public:
  // days: the date texts of the loaded days, newest first; the newest is shown first.
  CDealsDlg(const TradeBook& book, std::vector<std::string> days, HWND parent);

  // The export itself, without dialogs: the chosen day's trades to path. False when the file
  // could not be written; an existing file is then left as it was.
  bool ExportTo(const std::string& path) const;
  const std::vector<TradeRecord>& ShownTrades() const;

 protected:
  BOOL OnInitDialog() override;
  INT_PTR HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  bool OnCommand(int id, int code, HWND control) override;

 private:
  void ShowDay();
  void LayOut();
  void Export();

  const TradeBook& book_;
  std::vector<std::string> days_;
  CDetailListCtrl list_;
};

}  // namespace kv
