// The warning window (resource 196, "预警窗口"): the day's warning lines in a CWarnListBox that
// fills it. It floats above every window with its own saved place and edge hiding, or stands
// docked inside the quote list window at its right edge (as a child, without caption, place or
// edge hiding of its own). Choosing a line asks the host to bring the main window forward and
// select the line's warrant in the quote list.
#pragma once

#include <windows.h>

#include "ui/win/SkinDialog.h"
#include "warn/WarnLines.h"
#include "warn/win/WarnListBox.h"

namespace kv {

class WarnWndHost {  // the main window as the warning window sees it
 public:
  virtual ~WarnWndHost() = default;
  virtual HWND MainWindow() const = 0;
  // The user chose a line (a click or a key in the list).
  virtual void OnWarnLineChosen(const WarnLines::Target& target) = 0;
};

class CWarnWndDlg : public CSkinDialog {
 public:
  static constexpr UINT_PTR kEdgeTimerId = 19;
  static constexpr COLORREF kStripColour = RGB(192, 192, 0);
  static constexpr int kMinTrackWidth = 121;
  static constexpr int kMinTrackHeight = 70;

  CWarnWndDlg(const WarnLines& lines, WarnWndHost& host);
  ~CWarnWndDlg() override;
  // (Create() from CSkinDialog makes it hidden and floating.)

  // Lines were added at the top: the list follows and scrolls to them.
  void LinesAdded();
  // All lines were replaced (restored from the day's file, or cleared at a new day).
  void LinesReset();
  // The blink of the newest block moved on.
  void RedrawLines();
  // Selects the newest line without the list's notification; its target (empty without lines).
  WarnLines::Target SelectNewest();
  const CWarnListBox& List() const { return list_; }

  // Shows the floating window without activating it (a docked one shows with its host).
  void ShowNoActivate();
  // Shows the floating window and brings it out of edge hiding.
  void ShowAndRestore();

  // Docks into the quote list window (host) or floats again. edgeHiding: the quote list's option
  // to hide at a screen edge, which the floating window follows.
  void Dock(HWND host);
  void Float(bool edgeHiding);
  bool Docked() const { return dockHost_ != nullptr; }

 protected:
  BOOL OnInitDialog() override;
  INT_PTR HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  bool OnCommand(int id, int code, HWND control) override;
  void OnOK() override {}
  void OnCancel() override;
  void OnDestroy() override;

 private:
  void FillWithList();

  const WarnLines& lines_;
  WarnWndHost& host_;
  CWarnListBox list_;
  HWND dockHost_ = nullptr;
  RECT floatPlace_{};  // the floating window's place while docked
};

}  // namespace kv
