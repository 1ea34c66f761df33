/*
 * Converts hot-key settings between a hot-key control's modifier bits, the system registration's
 * flags and the form file's stored value, and gives each key its atom and its default. One table
 * of modifier pairs drives the conversion both ways. BossKey keeps the companion indices it hid in
 * hidden_ across presses until Restore hands them back, and hiding_ records whether it is hiding.
 */
#include "app/HotKeys.h"

#include <algorithm>

namespace kv {

namespace {

struct ModifierPair {
  unsigned control;
  unsigned system;
};
// Shift and Alt sit on swapped bits in the two forms, while Ctrl is 2 in both; kCtlExt and kSysWin
// have no pair, so they are dropped.
constexpr ModifierPair kModifierPairs[] = {{kCtlShift, kSysShift}, {kCtlCtrl, kSysCtrl}, {kCtlAlt, kSysAlt}};

}  // namespace

unsigned SystemModifiers(unsigned controlModifiers) {
  unsigned out = 0;
  for (const ModifierPair& p : kModifierPairs)
    if (controlModifiers & p.control) out |= p.system;
  return out;
}

unsigned ControlModifiers(unsigned systemModifiers) {
  unsigned out = 0;
  for (const ModifierPair& p : kModifierPairs)
    if (systemModifiers & p.system) out |= p.control;
  return out;
}

int Combination(const HotKeySetting& setting) {
  if (!setting.IsSet()) return 0;
  // For Ctrl+Alt+D, control bits 6 become system flags 3, and 'D' (68) gives 68 * 65536 + 3 =
  // 4456451.
  return (setting.vk & 0xFF) * 65536 + static_cast<int>(SystemModifiers(setting.modifiers));
}

int HotKeyFormValue(const HotKeySetting& setting) {
  return static_cast<int>(setting.modifiers & 0xFF) * 65536 + (setting.vk & 0xFF);
}

const char* HotKeyAtomName(HotKey key) {
  switch (key) {
    case HotKey::kBoss:
      return "kvhotboss";
    case HotKey::kQuoteWindow:
      return "kvhothqlist";
    case HotKey::kWarnWindow:
      break;
  }
  return "kvhotwarnlist";
}

HotKeySetting DefaultHotKey(HotKey key) {
  switch (key) {
    case HotKey::kBoss:
      return {kCtlCtrl | kCtlAlt, 'D'};
    case HotKey::kQuoteWindow:
      return {kCtlCtrl | kCtlAlt, 'S'};
    case HotKey::kWarnWindow:
      break;
  }
  return {kCtlCtrl | kCtlAlt, 'W'};
}

HotKeySetting HotKeyFromForm(std::optional<int> saved, HotKey key) {
  if (!saved || *saved < 0) return DefaultHotKey(key);
  HotKeySetting s;
  // This reverses HotKeyFormValue: 6 * 65536 + 68 reads back as modifiers 6 and key 68.
  s.modifiers = static_cast<unsigned>(*saved >> 16) & 0xFF;
  s.vk = *saved & 0xFF;
  // A value with modifiers and no key is as cleared as 0.
  if (!s.IsSet()) s.modifiers = 0;
  return s;
}

std::optional<HotKey> HotKeyOfMessage(const std::array<int, kHotKeyCount>& combinations, long parameter) {
  for (std::size_t i = 0; i < kHotKeyCount; ++i)
    if (combinations[i] != 0 && combinations[i] == parameter) return kHotKeys[i];
  return std::nullopt;
}

BossKey::Step BossKey::Press(bool mainVisible, const std::vector<bool>& companionVisible, bool hideTrayToo) {
  // A press while the main window is hidden brings everything back, as Restore does.
  if (!mainVisible) return Restore();
  Step step;
  step.hideMain = true;
  step.removeTray = hideTrayToo;
  // Companions still hidden from an earlier press stay remembered.
  for (std::size_t i = 0; i < companionVisible.size(); ++i) {
    if (!companionVisible[i]) continue;
    step.companions.push_back(i);
    if (std::find(hidden_.begin(), hidden_.end(), i) == hidden_.end()) hidden_.push_back(i);
  }
  hiding_ = true;
  return step;
}

BossKey::Step BossKey::Restore() {
  Step step;
  step.restoreTray = true;
  // Swapping empties hidden_, so a later Restore returns no companions.
  step.companions.swap(hidden_);
  std::sort(step.companions.begin(), step.companions.end());
  hiding_ = false;
  return step;
}

}  // namespace kv
