/*
 * A modal one-line prompt. The constructor stores the title, prompt and start text, OnInitDialog
 * shows them with the edit focused and all selected, and OnOK copies the edit into text_, which
 * Ask hands back only after IDOK.
 */
#include "trade/win/InputBox.h"

#include "dialogs/tradeset.h"

namespace kv {

CInputBox::CInputBox(HWND parent, HINSTANCE instance, std::string title, std::string prompt, std::string start)
    : CSkinDialog(IDD_INPUTBOX, parent), title_(std::move(title)), prompt_(std::move(prompt)), text_(std::move(start)) {
  SetInstance(instance);
}

bool CInputBox::Ask(std::string& answer) {
  if (DoModal() != IDOK) return false;
  answer = text_;
  return true;
}

BOOL CInputBox::OnInitDialog() {
  SetWindowTextA(Hwnd(), title_.c_str());
  SetItemText(IDC_INPUTBOX_PROMPT, prompt_);
  SetItemText(IDC_INPUTBOX_TEXT, text_);
  SetFocus(Item(IDC_INPUTBOX_TEXT));
  SendMessageA(Item(IDC_INPUTBOX_TEXT), EM_SETSEL, 0, -1);
  // FALSE because the focus was already set by hand.
  return FALSE;
}

void CInputBox::OnOK() {
  text_ = GetItemText(IDC_INPUTBOX_TEXT);
  EndDialog(IDOK);
}

}  // namespace kv
