// An owner-drawn list box whose items hold no text: a derived list draws item i from its own data.
// The control needs an owner-draw style without LBS_HASSTRINGS; its dialog reflects WM_DRAWITEM
// and WM_MEASUREITEM to it.
#pragma once

#include <windows.h>

#include "ui/win/SubclassedControl.h"

namespace kv {

class CListBoxEx : public CSubclassedControl {
 public:
  // Deletes items from the end or appends empty ones until the list holds n.
  void SetItemCount(int n);
  int GetItemCount() const;

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // Draws one item; the base fills the item with the window or highlight colour.
  virtual void DrawItem(const DRAWITEMSTRUCT& item);
  // Height of an item of a variable-height list; the base keeps the system's answer.
  virtual void MeasureItem(MEASUREITEMSTRUCT& item) {}
};

}  // namespace kv
