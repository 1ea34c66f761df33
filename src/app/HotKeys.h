// The three global hot keys of the main window (the boss key, the quote window key and the warning
// window key): how a hot-key control's value becomes the system's registration and the hot-key
// message's parameter, their defaults, which saved values count as set, which key a hot-key
// message names, and which windows the boss key hides and brings back.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

namespace kv {

// Modifier bits of a hot-key control (its value's high byte).
enum HotKeyControlModifier : unsigned { kCtlShift = 1, kCtlCtrl = 2, kCtlAlt = 4, kCtlExt = 8 };
// Modifier flags of a system hot-key registration (the low word of the hot-key message's
// parameter).
enum SystemHotKeyModifier : unsigned { kSysAlt = 1, kSysCtrl = 2, kSysShift = 4, kSysWin = 8 };

// Shift, Ctrl and Alt from one form to the other; every other bit is dropped.
unsigned SystemModifiers(unsigned controlModifiers);
unsigned ControlModifiers(unsigned systemModifiers);

// What a hot-key control holds: its modifier bits and virtual key; no key means none.
struct HotKeySetting {
  unsigned modifiers = 0;  // HotKeyControlModifier bits
  int vk = 0;
  bool IsSet() const { return vk != 0; }
  bool operator==(const HotKeySetting& o) const { return modifiers == o.modifiers && vk == o.vk; }
};

// The registered combination: virtual key * 65536 + system modifier flags, the layout of the
// hot-key message's parameter; 0 when the setting holds no key.
int Combination(const HotKeySetting& setting);

// The value a form file keeps for a hot-key control: modifiers * 65536 + virtual key.
int HotKeyFormValue(const HotKeySetting& setting);

enum class HotKey { kBoss, kQuoteWindow, kWarnWindow };
inline constexpr std::size_t kHotKeyCount = 3;
// In the order of registration and of matching a message.
inline constexpr std::array<HotKey, kHotKeyCount> kHotKeys = {HotKey::kBoss, HotKey::kQuoteWindow, HotKey::kWarnWindow};

// The global atom each key is registered under.
const char* HotKeyAtomName(HotKey key);
// Ctrl+Alt+D, Ctrl+Alt+S, Ctrl+Alt+W.
HotKeySetting DefaultHotKey(HotKey key);

// The form value of a key that was never set: the default goes in its place.
inline constexpr int kHotKeyNeverSet = -1;
// The key a saved form value stands for. No value, or a negative one, was never set: the
// default. 0 is a key the user cleared, and stays cleared. Anything else is the saved key.
HotKeySetting HotKeyFromForm(std::optional<int> saved, HotKey key);

// The key a hot-key message names: its parameter compared with the stored combinations in the
// order of kHotKeys; a combination of 0 (none registered) never matches.
std::optional<HotKey> HotKeyOfMessage(const std::array<int, kHotKeyCount>& combinations, long parameter);

// The boss key hides the main window together with every companion window on screen (the quote
// list, warning and trade windows stay on top of everything otherwise) and brings back exactly
// the ones it hid. Companions are named by their index in the caller's list.
class BossKey {
 public:
  struct Step {
    bool hideMain = false;                  // false: show the main window
    std::vector<std::size_t> companions;    // to hide with it, or to show again
    bool removeTray = false;                // the tray icon goes too (the dialog's option)
    bool restoreTray = false;               // the tray icon comes back if the boss key took it
  };

  // The boss key pressed. companionVisible[i] tells whether companion i is on screen now.
  Step Press(bool mainVisible, const std::vector<bool>& companionVisible, bool hideTrayToo);
  // The main window brought back another way (the tray icon, its menu): the companions the boss
  // key hid, to be shown again; nothing when the boss key hid nothing.
  Step Restore();
  bool Hiding() const { return hiding_; }

 private:
  bool hiding_ = false;
  std::vector<std::size_t> hidden_;
};

}  // namespace kv
