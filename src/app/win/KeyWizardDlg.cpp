/*
 * A popup with a text field and a list of entries. SetEntries keeps the entries and fills the list
 * box in the same order, so the selected list index also indexes entries_ for SelectedCode. The
 * owner places it with ShowAt, hides it with Hide and moves the selection with MoveSelection. A
 * double-click or OK reaches the owner through the onTake callback.
 */
#include "app/win/KeyWizardDlg.h"

#include "dialogs/wizard.h"

namespace kv {

CKeyWizardDlg::CKeyWizardDlg(HWND owner) : CSkinDialog(IDD_WIZARD, owner) {}

// Returning FALSE means the dialog sets no focus of its own when it opens.
BOOL CKeyWizardDlg::OnInitDialog() { return FALSE; }

std::string CKeyWizardDlg::Text() const { return GetItemText(IDC_WIZARD_TEXT); }

void CKeyWizardDlg::SetText(const std::string& text) { SetItemText(IDC_WIZARD_TEXT, text); }

void CKeyWizardDlg::SetEntries(std::vector<WizardEntry> entries) {
  entries_ = std::move(entries);
  HWND list = Item(IDC_WIZARD_LIST);
  // Redrawing is off while the list is refilled, then turned back on with a full invalidate, so
  // the list paints once.
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  for (const WizardEntry& e : entries_) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.text.c_str()));
  // The first entry is selected, or none (-1) when the list is empty.
  SendMessageA(list, LB_SETCURSEL, entries_.empty() ? static_cast<WPARAM>(-1) : 0, 0);
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
}

std::string CKeyWizardDlg::SelectedCode() const {
  const LRESULT i = SendDlgItemMessageA(Hwnd(), IDC_WIZARD_LIST, LB_GETCURSEL, 0, 0);
  // LB_ERR (-1), meaning nothing is selected, gives an empty code, as does an index past the
  // entries.
  if (i < 0 || static_cast<std::size_t>(i) >= entries_.size()) return std::string();
  return entries_[static_cast<std::size_t>(i)].code;
}

void CKeyWizardDlg::MoveSelection(int step) {
  if (entries_.empty()) return;
  const int count = static_cast<int>(entries_.size());
  const int current = static_cast<int>(SendDlgItemMessageA(Hwnd(), IDC_WIZARD_LIST, LB_GETCURSEL, 0, 0));
  // The new position is clamped to the ends. With 5 entries, selection 4 and a step of +1, it
  // stays at 4. With nothing selected, it goes to 0 whatever the step.
  int next = current < 0 ? 0 : current + step;
  if (next < 0) next = 0;
  if (next >= count) next = count - 1;
  SendDlgItemMessageA(Hwnd(), IDC_WIZARD_LIST, LB_SETCURSEL, static_cast<WPARAM>(next), 0);
}

bool CKeyWizardDlg::IsShown() const { return Hwnd() && IsWindowVisible(Hwnd()); }

void CKeyWizardDlg::ShowAt(HWND window) {
  if (!Hwnd()) return;
  RECT outer{};
  RECT me{};
  GetWindowRect(window, &outer);
  GetWindowRect(Hwnd(), &me);
  // Above every window, the always-on-top quote list included, while the user types into it.
  SetWindowPos(Hwnd(), HWND_TOPMOST, outer.right - (me.right - me.left), outer.bottom - (me.bottom - me.top), 0, 0,
               SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void CKeyWizardDlg::Hide() {
  if (Hwnd()) ShowWindow(Hwnd(), SW_HIDE);
}

bool CKeyWizardDlg::OnCommand(int id, int code, HWND control) {
  if (id == IDC_WIZARD_LIST && code == LBN_DBLCLK) {
    if (onTake) onTake();
    return true;
  }
  return CSkinDialog::OnCommand(id, code, control);
}

void CKeyWizardDlg::OnOK() {
  // OK takes the selection as a double-click does and leaves the popup open.
  if (onTake) onTake();
}

}  // namespace kv
