#include "app/HotKeys.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(HotKeys, ModifiersConvertBothWays) {
  const struct {
    const char* what;
    unsigned control;
    unsigned system;
  } cases[] = {
      {"none", 0, 0},
      {"Shift", kCtlShift, kSysShift},
      {"Ctrl", kCtlCtrl, kSysCtrl},
      {"Alt", kCtlAlt, kSysAlt},
      {"Ctrl+Alt", kCtlCtrl | kCtlAlt, kSysCtrl | kSysAlt},
      {"Shift+Alt", kCtlShift | kCtlAlt, kSysShift | kSysAlt},
      {"all three", kCtlShift | kCtlCtrl | kCtlAlt, kSysShift | kSysCtrl | kSysAlt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SystemModifiers(c.control), c.system) << c.what;
    EXPECT_EQ(ControlModifiers(c.system), c.control) << c.what;
  }
  // Shift and Alt swap places between the two forms: the mistake to catch.
  EXPECT_EQ(SystemModifiers(1), 4u);
  EXPECT_EQ(SystemModifiers(4), 1u);
  // The extended-key bit of the control and the Windows key of the system have no counterpart.
  EXPECT_EQ(SystemModifiers(kCtlExt | kCtlCtrl), kSysCtrl);
  EXPECT_EQ(ControlModifiers(kSysWin | kSysAlt), kCtlAlt);
}

TEST(HotKeys, CombinationsPackTheKeyAboveTheSystemFlags) {
  const struct {
    const char* what;
    HotKeySetting setting;
    int combination;
    int formValue;
  } cases[] = {
      {"Ctrl+Alt+D", {kCtlCtrl | kCtlAlt, 'D'}, 'D' * 65536 + 3, 6 * 65536 + 'D'},
      {"Shift+F9", {kCtlShift, 0x78}, 0x78 * 65536 + 4, 1 * 65536 + 0x78},
      {"F12 alone", {0, 0x7B}, 0x7B * 65536, 0x7B},
      {"none", {}, 0, 0},
      {"modifiers without a key register nothing", {kCtlCtrl, 0}, 0, 2 * 65536},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Combination(c.setting), c.combination) << c.what;
    EXPECT_EQ(HotKeyFormValue(c.setting), c.formValue) << c.what;
  }
}

TEST(HotKeys, DefaultsFillOnlyKeysThatWereNeverSet) {
  const HotKeySetting ctrlAltD{kCtlCtrl | kCtlAlt, 'D'};
  const HotKeySetting shiftF9{kCtlShift, 0x78};
  const struct {
    const char* what;
    std::optional<int> saved;
    HotKey key;
    HotKeySetting expected;
  } cases[] = {
      {"no form value: the default", std::nullopt, HotKey::kBoss, ctrlAltD},
      {"never set (-1): the default", kHotKeyNeverSet, HotKey::kBoss, ctrlAltD},
      {"any negative value counts as never set", -65536, HotKey::kQuoteWindow, {kCtlCtrl | kCtlAlt, 'S'}},
      {"cleared (0) stays cleared", 0, HotKey::kBoss, {}},
      {"cleared to modifiers alone stays cleared", 2 * 65536, HotKey::kWarnWindow, {}},
      {"a saved key is kept", HotKeyFormValue(shiftF9), HotKey::kBoss, shiftF9},
      {"the warning window's default", std::nullopt, HotKey::kWarnWindow, {kCtlCtrl | kCtlAlt, 'W'}},
  };
  for (const auto& c : cases) EXPECT_EQ(HotKeyFromForm(c.saved, c.key), c.expected) << c.what;

  // A key read back from what the form keeps for it is the same key.
  for (HotKey key : kHotKeys) {
    EXPECT_EQ(HotKeyFromForm(HotKeyFormValue(DefaultHotKey(key)), key), DefaultHotKey(key));
    EXPECT_EQ(HotKeyFromForm(HotKeyFormValue(HotKeySetting{}), key), HotKeySetting{}) << "a cleared key is saved cleared";
  }
  EXPECT_STREQ(HotKeyAtomName(HotKey::kBoss), "kvhotboss");
  EXPECT_STREQ(HotKeyAtomName(HotKey::kQuoteWindow), "kvhothqlist");
  EXPECT_STREQ(HotKeyAtomName(HotKey::kWarnWindow), "kvhotwarnlist");
}

TEST(HotKeys, AHotKeyMessageNamesTheKeyOfItsCombination) {
  const int boss = Combination(DefaultHotKey(HotKey::kBoss));
  const int quotes = Combination(DefaultHotKey(HotKey::kQuoteWindow));
  const int warnings = Combination(DefaultHotKey(HotKey::kWarnWindow));
  const struct {
    const char* what;
    std::array<int, kHotKeyCount> registered;
    long parameter;
    std::optional<HotKey> key;
  } cases[] = {
      {"boss key", {boss, quotes, warnings}, boss, HotKey::kBoss},
      {"quote window key", {boss, quotes, warnings}, quotes, HotKey::kQuoteWindow},
      {"warning window key", {boss, quotes, warnings}, warnings, HotKey::kWarnWindow},
      {"an unknown combination", {boss, quotes, warnings}, 'Q' * 65536 + 3, std::nullopt},
      {"a cleared key matches nothing, not even 0", {0, quotes, warnings}, 0, std::nullopt},
      {"the same combination twice: the first key in order", {quotes, quotes, 0}, quotes, HotKey::kBoss},
      {"modifiers matter", {boss, quotes, warnings}, 'D' * 65536 + 2, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(HotKeyOfMessage(c.registered, c.parameter), c.key) << c.what;
}

TEST(HotKeys, TheBossKeyBringsBackExactlyTheWindowsItHid) {
  using Step = BossKey::Step;
  BossKey boss;
  // Companions: 0 quote list, 1 warning window, 2 trade panel.
  Step hide = boss.Press(true, {true, false, true}, false);
  EXPECT_TRUE(hide.hideMain);
  EXPECT_EQ(hide.companions, (std::vector<std::size_t>{0, 2}));
  EXPECT_FALSE(hide.removeTray);
  EXPECT_TRUE(boss.Hiding());

  Step show = boss.Press(false, {false, false, false}, false);
  EXPECT_FALSE(show.hideMain);
  EXPECT_EQ(show.companions, (std::vector<std::size_t>{0, 2})) << "the hidden warning window stays hidden";
  EXPECT_TRUE(show.restoreTray);
  EXPECT_FALSE(boss.Hiding());

  // Nothing on screen beside the main window: nothing comes back with it.
  boss.Press(true, {false, false, false}, true);
  EXPECT_TRUE(boss.Press(false, {false, false, false}, true).companions.empty());

  // The tray option takes the icon along.
  EXPECT_TRUE(boss.Press(true, {true, true, true}, true).removeTray);
  // The main window brought back by the tray icon brings its companions too, once.
  EXPECT_EQ(boss.Restore().companions, (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_TRUE(boss.Restore().companions.empty());

  // A second press while hiding (the main window was shown another way and not restored) keeps
  // what the first one hid.
  boss.Press(true, {true, false, false}, false);
  boss.Press(true, {false, true, false}, false);
  EXPECT_EQ(boss.Press(false, {false, false, false}, false).companions, (std::vector<std::size_t>{0, 1}));
}

}  // namespace
}  // namespace kv
