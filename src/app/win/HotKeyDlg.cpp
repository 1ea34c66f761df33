/*
 * The hot key dialog. OnInitDialog subclasses the three hot-key controls, puts them and the tray
 * check box under form persistence, and loads the saved keys. Open reloads them and runs modally.
 * OK saves the form and registers every set key again, under a global atom, for the owner window.
 * combinations_ records each key's combination, so KeyOfMessage can map a hot-key message's
 * parameter back to its key. The destructor drops every registration.
 */
#include "app/win/HotKeyDlg.h"

#include <commctrl.h>

#include <string>

#include "app/win/DialogLook.h"
#include "dialogs/hotkey.h"
#include "storage/RecFile.h"
#include "ui/FormFile.h"
#include "ui/win/FormHostWin.h"
#include "ui/win/SubclassedControl.h"

namespace kv {

namespace {

constexpr COLORREF kNoteColour = RGB(0, 0, 255);

// The hot-key controls, in the order of kHotKeys.
constexpr int kKeyControls[kHotKeyCount] = {IDC_HOTKEY_BOSS, IDC_HOTKEY_QUOTES, IDC_HOTKEY_WARNINGS};

// Values pass unconverted between the control, RegisterHotKey and the portable code, so their
// modifier bits must match.
static_assert(HOTKEYF_SHIFT == kCtlShift && HOTKEYF_CONTROL == kCtlCtrl && HOTKEYF_ALT == kCtlAlt &&
              HOTKEYF_EXT == kCtlExt);
static_assert(MOD_SHIFT == kSysShift && MOD_CONTROL == kSysCtrl && MOD_ALT == kSysAlt && MOD_WIN == kSysWin);

// A key not found in kHotKeys gives 0, the boss key's control.
std::size_t IndexOf(HotKey key) {
  for (std::size_t i = 0; i < kHotKeyCount; ++i)
    if (kHotKeys[i] == key) return i;
  return 0;
}

}  // namespace

// Backspace clears a hot-key control on Windows; the control of some systems takes it as a key
// of its own or ignores it, so the dialog clears the control itself.
class CHotKeyDlg::KeyControl : public CSubclassedControl {
 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    // Only a bare Backspace clears the control. With Ctrl, Alt or Shift held, it reaches the
    // control as a combination.
    if (msg == WM_KEYDOWN && wParam == VK_BACK && !(GetKeyState(VK_CONTROL) & 0x8000) &&
        !(GetKeyState(VK_MENU) & 0x8000) && !(GetKeyState(VK_SHIFT) & 0x8000)) {
      // A value of 0 leaves the control with no key and no modifiers.
      Default(HKM_SETHOTKEY, 0, 0);
      InvalidateRect(Hwnd(), nullptr, TRUE);
      return 0;
    }
    // The character and key-up of that Backspace are swallowed as well, so the control sees none
    // of it.
    if ((msg == WM_CHAR && wParam == VK_BACK) || (msg == WM_KEYUP && wParam == VK_BACK)) return 0;
    return CSubclassedControl::WindowProc(msg, wParam, lParam);
  }
};

CHotKeyDlg::CHotKeyDlg(HWND owner)
    : CSkinDialog(IDD_HOTKEY, owner, kSettingsBackground), owner_(owner) {}

CHotKeyDlg::~CHotKeyDlg() { RegisterAll(true); }

BOOL CHotKeyDlg::OnInitDialog() {
  SetDialogIcons(Hwnd());
  apply_.Attach(Hwnd(), IDOK);
  apply_.LoadStandardBitmaps(Instance());
  apply_.SetDefault(true);
  back_.Attach(Hwnd(), IDCANCEL);
  back_.LoadStandardBitmaps(Instance());
  for (std::size_t i = 0; i < kHotKeyCount; ++i) {
    keys_[i] = std::make_unique<KeyControl>();
    keys_[i]->Attach(Hwnd(), kKeyControls[i]);
    // kHotKeyNeverSet as the default lets LoadKeys tell a key never saved from one saved empty.
    RegisterPersistedControl(kKeyControls[i], kHotKeyNeverSet);
  }
  RegisterPersistedControl(IDC_HOTKEY_HIDE_TRAY, 0);
  LoadKeys();
  return TRUE;
}

void CHotKeyDlg::LoadKeys() {
  LoadForm(false);
  // The form sets what it holds; the values themselves tell a key never set from one cleared.
  RecFile file;
  // The file counts as read only when it opens and has the control section; otherwise every key
  // counts as never saved.
  const bool read = file.Open(FormPath()) == 1 && file.SelectSection(FormFile::kCtrlSection) == 1;
  const CFormHostWin host(Hwnd());
  for (std::size_t i = 0; i < kHotKeyCount; ++i) {
    std::optional<int> saved;
    const std::string key = FormKey(host.ControlClass(kKeyControls[i]), kKeyControls[i]);
    // saved stays empty when the key is missing from the file, and HotKeyFromForm then supplies
    // that key's default.
    if (read && file.FindKey(key) >= 0) saved = file.GetInt(key, kHotKeyNeverSet);
    SetSetting(kHotKeys[i], HotKeyFromForm(saved, kHotKeys[i]));
  }
}

HotKeySetting CHotKeyDlg::SettingOf(HotKey key) const {
  const LRESULT v = SendDlgItemMessageA(Hwnd(), kKeyControls[IndexOf(key)], HKM_GETHOTKEY, 0, 0);
  HotKeySetting s;
  // HKM_GETHOTKEY packs the virtual key into the low byte and the modifiers into the high byte of
  // the low word. SetSetting packs them the same way.
  s.vk = LOBYTE(LOWORD(v));
  s.modifiers = HIBYTE(LOWORD(v));
  return s;
}

void CHotKeyDlg::SetSetting(HotKey key, const HotKeySetting& setting) {
  const WORD value = MAKEWORD(static_cast<BYTE>(setting.vk), static_cast<BYTE>(setting.modifiers));
  SendDlgItemMessageA(Hwnd(), kKeyControls[IndexOf(key)], HKM_SETHOTKEY, value, 0);
}

void CHotKeyDlg::RegisterAll(bool unregisterOnly) {
  for (std::size_t i = 0; i < kHotKeyCount; ++i) {
    // An atom of 0 marks a slot that holds nothing to undo.
    if (!atoms_[i]) continue;
    UnregisterHotKey(owner_, atoms_[i]);
    GlobalDeleteAtom(atoms_[i]);
    atoms_[i] = 0;
    combinations_[i] = 0;
  }
  // This stop is reached from the destructor, and also when the dialog has no window, since
  // SettingOf reads the controls.
  if (unregisterOnly || !Hwnd()) return;
  for (std::size_t i = 0; i < kHotKeyCount; ++i) {
    atoms_[i] = GlobalAddAtomA(HotKeyAtomName(kHotKeys[i]));
    const HotKeySetting s = SettingOf(kHotKeys[i]);
    // An unset key still keeps its atom, with a combination of 0, so the next call deletes that
    // atom.
    if (!atoms_[i] || !s.IsSet()) continue;
    RegisterHotKey(owner_, atoms_[i], SystemModifiers(s.modifiers), static_cast<UINT>(s.vk));
    // The combination is stored whether or not RegisterHotKey succeeded.
    combinations_[i] = Combination(s);
  }
}

INT_PTR CHotKeyDlg::Open() {
  if (!Hwnd()) return IDCANCEL;
  LoadKeys();
  // The focus goes to the boss key once the dialog shows.
  PostMessageA(Hwnd(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(IDC_HOTKEY_BOSS)), TRUE);
  running_ = true;
  const INT_PTR result = RunModal();
  running_ = false;
  return result;
}

void CHotKeyDlg::OnOK() {
  // running_ is true only inside Open, so OK and Cancel do nothing while the dialog lives hidden.
  if (!running_) return;
  // The form is saved before the keys are registered again, so the file and the registrations
  // agree.
  SaveForm(false);
  RegisterAll(false);
  EndDialog(IDOK);
}

void CHotKeyDlg::OnCancel() {
  if (running_) EndDialog(IDCANCEL);
}

HBRUSH CHotKeyDlg::OnCtlColor(HDC dc, HWND control, UINT msg) {
  HBRUSH brush = CSkinDialog::OnCtlColor(dc, control, msg);
  // Only the note's text colour changes; the brush is still the skin dialog's.
  if (GetDlgCtrlID(control) == IDC_HOTKEY_NOTE) SetTextColor(dc, kNoteColour);
  return brush;
}

std::optional<HotKey> CHotKeyDlg::KeyOfMessage(LPARAM parameter) const {
  return HotKeyOfMessage(combinations_, static_cast<long>(parameter));
}

bool CHotKeyDlg::BossHidesTray() const { return GetCheck(IDC_HOTKEY_HIDE_TRAY) == BST_CHECKED; }

int CHotKeyDlg::CombinationOf(HotKey key) const { return combinations_[IndexOf(key)]; }

}  // namespace kv
