// The hot key dialog (185): the boss key, the quote window key and the warning window key, and
// whether the boss key takes the tray icon along. Created hidden with the main window and kept
// for its lifetime; it holds the three keys' global atoms and registrations for the main window,
// from the main window's start (registered from the form file) to its end, and anew on every
// apply. Run modally from the main window's system menu.
#pragma once

#include <array>
#include <memory>
#include <optional>

#include "app/HotKeys.h"
#include "ui/win/BitmapButtonEx.h"
#include "ui/win/SkinDialog.h"

namespace kv {

class CHotKeyDlg : public CSkinDialog {
 public:
  // owner: the main window, which the hot-key messages go to.
  explicit CHotKeyDlg(HWND owner);
  ~CHotKeyDlg() override;

  // Drops every registration and atom held; unless unregisterOnly, then registers each key that
  // is set in its control under its atom, in the order boss, quote window, warning window. A key
  // another program holds fails silently: its combination is stored all the same.
  void RegisterAll(bool unregisterOnly);
  // Reloads the saved keys (dropping edits never applied) and runs the dialog modally: "应  用"
  // saves them and registers them anew, "返  回" leaves everything as it was. Returns IDOK or
  // IDCANCEL.
  INT_PTR Open();

  // The key a hot-key message's parameter names.
  std::optional<HotKey> KeyOfMessage(LPARAM parameter) const;
  // The boss key hides the tray icon too.
  bool BossHidesTray() const;
  // The combination registered (or tried) for a key; 0 when its control holds none.
  int CombinationOf(HotKey key) const;
  // What a key's control holds now.
  HotKeySetting SettingOf(HotKey key) const;

 protected:
  BOOL OnInitDialog() override;
  // Both act only during Open: the dialog lives hidden the rest of the time.
  void OnOK() override;
  void OnCancel() override;
  HBRUSH OnCtlColor(HDC dc, HWND control, UINT msg) override;

 private:
  class KeyControl;

  // Loads the form and puts the default into every key that was never set.
  void LoadKeys();
  void SetSetting(HotKey key, const HotKeySetting& setting);

  HWND owner_;
  std::array<ATOM, kHotKeyCount> atoms_{};
  std::array<int, kHotKeyCount> combinations_{};
  std::array<std::unique_ptr<KeyControl>, kHotKeyCount> keys_;
  CBitmapButtonEx apply_;
  CBitmapButtonEx back_;
  bool running_ = false;
};

}  // namespace kv
