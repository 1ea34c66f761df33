// The form rules' view of a real dialog: its controls through their messages, its window through
// the window manager.
#pragma once

#include <windows.h>

#include "ui/FormFile.h"

namespace kv {

class CFormHostWin : public FormHost {
 public:
  explicit CFormHostWin(HWND dialog) : dlg_(dialog) {}

  std::string ControlClass(int id) const override;
  std::uint32_t ControlStyle(int id) const override;
  std::string GetText(int id) const override;
  void SetText(int id, const std::string& text) override;
  int GetCheck(int id) const override;
  void SetCheck(int id, int state) override;
  int GetCurSel(int id) const override;
  void SetCurSel(int id, int index) override;
  std::vector<std::string> GetItems(int id) const override;
  void AddItem(int id, const std::string& text) override;
  int GetListViewSel(int id) const override;
  int GetListViewCount(int id) const override;
  void SetListViewSel(int id, int index) override;
  void GetHotKey(int id, int& modifiers, int& vk) const override;
  void SetHotKey(int id, int modifiers, int vk) override;
  Rect WindowPlace() const override;
  void MoveWindow(const Rect& place) override;
  bool IsResizable() const override;
  bool IsMinimised() const override;
  UiSize ScreenSize() const override;

 private:
  HWND Item(int id) const { return GetDlgItem(dlg_, id); }
  bool IsCombo(int id) const;
  HWND dlg_;
};

// The text of any window (A form), whatever its length.
std::string WindowText(HWND hwnd);

}  // namespace kv
