// The keyboard wizard (197): the text typed on the main window and the warrants it matches, shown
// without activation at the main window's bottom-right corner. The main window fills, shows, hides
// and reads it; it exists hidden for the main window's lifetime.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/KeyWizard.h"
#include "ui/win/SkinDialog.h"

namespace kv {

class CKeyWizardDlg : public CSkinDialog {
 public:
  explicit CKeyWizardDlg(HWND owner);

  // What the wizard's own Enter and a double click on an entry do: take the selected entry.
  std::function<void()> onTake;

  std::string Text() const;
  void SetText(const std::string& text);
  // The list becomes entries, the first one selected.
  void SetEntries(std::vector<WizardEntry> entries);
  const std::vector<WizardEntry>& Entries() const { return entries_; }
  // The code of the selected entry; empty when none is.
  std::string SelectedCode() const;
  // Moves the selection one entry up (negative) or down, staying within the list.
  void MoveSelection(int step);

  bool IsShown() const;
  // Its right and bottom edges on those of the window, shown without activation.
  void ShowAt(HWND window);
  void Hide();

 protected:
  BOOL OnInitDialog() override;
  bool OnCommand(int id, int code, HWND control) override;
  void OnOK() override;
  void OnCancel() override { Hide(); }

 private:
  std::vector<WizardEntry> entries_;
};

}  // namespace kv
