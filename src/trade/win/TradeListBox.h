// One script of the trade settings dialog, shown step by step and edited through a pop-up menu: a
// click selects a step (a click below the rows adds an empty one) and opens the menu on it.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "trade/TradeScript.h"
#include "ui/win/ListBoxEx.h"

namespace kv {

class CTradeListBox : public CListBoxEx {
 public:
  static constexpr int kRowHeight = 15;

  // The script shown and edited; it outlives the list or is replaced before it goes.
  void SetScript(TradeScript* script);
  TradeScript* Script() const { return script_; }
  // Rows follow the script again after it changed elsewhere.
  void Refresh();
  // Asks for the coordinates of a click step: true with the answer, false on cancel.
  std::function<bool(const std::string& start, std::string& answer)> askCoordinates;

  // Runs a step-menu command on the selected row, as the menu does.
  void RunCommand(int command);
  // The click handling without the mouse: selects the row at a client point (adding an empty
  // step below the rows) and returns it, or -1.
  int SelectAt(POINT client);

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void DrawItem(const DRAWITEMSTRUCT& item) override;
  void OnAttached() override;

 private:
  void OnLeftButton(POINT client);
  int Selected() const;

  TradeScript* script_ = nullptr;
};

}  // namespace kv
