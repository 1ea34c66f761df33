// The station list of the station selection dialog: an owner-drawn report list view whose rows are
// the model's stations. A selected row is drawn on RGB(220,220,255) with an outline, the others
// on white; the name is indented 6 pixels, the load is centred, the delay stays empty while it is
// not measured.
#pragma once

#include <windows.h>

#include "app/LoginFlow.h"
#include "ui/win/SubclassedControl.h"

namespace kv {

class CSiteListCtrl : public CSubclassedControl {
 public:
  static constexpr COLORREF kSelectedBackground = RGB(220, 220, 255);
  static constexpr COLORREF kSelectedOutline = RGB(0, 64, 128);

  // The columns of the model and one row per station.
  void Fill(const StationFlow& flow);
  // The selected row (-1 none).
  int Selected() const;
  void Select(int row);

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  void DrawItem(const DRAWITEMSTRUCT& item);

  const StationFlow* flow_ = nullptr;
};

}  // namespace kv
