// The warning settings dialog (resource 201, "预警"): the list of warnings on the left
// (CWarnItemBox), the conditions and actions of the one shown in the middle, import and export
// of .wrn files, help on the right. It edits the process's WarnDefList in place and writes
// ini\warn.cfg when it closes. The rules of the form (what showing and applying move between a
// warning and the controls, defaults, exclusive pairs, enabled states) are WarnSetForm's; this
// class moves a WarnForm to and from the controls in one place each.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "storage/MessageSink.h"
#include "ui/win/BitmapButtonEx.h"
#include "ui/win/Gdi.h"
#include "ui/win/ListBoxEx.h"
#include "ui/win/SkinDialog.h"
#include "warn/Alarms.h"
#include "warn/WarnDef.h"
#include "warn/WarnSetForm.h"

namespace kv {

// The list of warnings: "#" before a system warning, the name in the warning's colour, struck
// out when switched off, "[买]" or "[卖]" at the right for an automatic trade.
class CWarnItemBox : public CListBoxEx {
 public:
  static constexpr int kItemHeight = 18;
  explicit CWarnItemBox(const WarnDefList& list) : list_(list) {}
  void Redraw() {
    if (Hwnd()) InvalidateRect(Hwnd(), nullptr, TRUE);
  }

 protected:
  void OnAttached() override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void DrawItem(const DRAWITEMSTRUCT& item) override;

 private:
  const WarnDefList& list_;
  gdi::Font font_;
  gdi::Font struckFont_;
};

// A file the user picks in a common file dialog.
struct WarnFileChoice {
  bool save = false;
  std::string title;
  std::string filter;      // "text|pattern|" pairs
  std::string extension;   // default extension
  std::string fileName;    // proposed name (save)
};

class CWarnSetDlg : public CSkinDialog {
 public:
  // settingsPath: ini\warn.cfg. ma1..ma3 name the average choices. player sounds the listen button.
  CWarnSetDlg(WarnDefList& list, std::string settingsPath, int ma1, int ma2, int ma3, AlarmPlayer& player,
              HWND parent);

  // The help link's page.
  std::function<void()> onHelp;
  // Where the dialog's messages go (message boxes unless set).
  void SetMessageSink(MessageSink* sink) { messages_ = sink; }

  int Current() const { return current_; }
  // True when the last close wrote ini\warn.cfg.
  bool Saved() const { return saved_; }

 protected:
  BOOL OnInitDialog() override;
  INT_PTR HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  bool OnCommand(int id, int code, HWND control) override;
  HBRUSH OnCtlColor(HDC dc, HWND control, UINT msg) override;
  void OnOK() override {}
  void OnCancel() override;
  void OnLinkClicked(int id) override;

  // The common dialogs; tests answer them.
  virtual std::optional<std::string> ChooseFile(const WarnFileChoice& choice);
  virtual std::optional<COLORREF> ChooseColour(COLORREF start);

 private:
  void FillChoices();
  WarnForm ReadForm() const;
  void WriteForm(const WarnForm& form);
  void ShowEnables(const WarnFormEnables& enables);

  void Apply(int position);
  void Show(int position);
  void Refresh();
  void SyncList(int select);

  void OnSelChange();
  void OnAdd();
  void OnDelete();
  void OnImport();
  void OnExport();
  void OnColour();
  void OnListen();
  void OnBrowse();
  void OnEnter();
  void Tell(const std::string& text);

  WarnDefList& list_;
  std::string settingsPath_;
  int ma_[3];
  AlarmPlayer& player_;
  MessageSink* messages_;

  CWarnItemBox items_;
  CBitmapButtonEx buttons_[7];
  gdi::Brush black_;
  int current_ = -1;
  COLORREF colour_ = WarnDef::kDefaultColour;
  WarnFormActive active_;
  COLORREF customColours_[16] = {};
  bool saved_ = false;
};

}  // namespace kv
