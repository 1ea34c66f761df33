// The hot key dialog on real windows: the defaults in keys never set, the keys grabbed for the
// whole system and let go, a key cleared with Backspace staying cleared through a reopening and a
// restart, and "返  回" leaving everything as it was.
#include "app/win/HotKeyDlg.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <memory>
#include <string>

#include "WinTestSupport.h"
#include "dialogs/hotkey.h"
#include "support/TempDir.h"

namespace kv {
namespace {

// Whether another registration of the combination is refused: someone holds it system-wide.
bool Taken(const HotKeySetting& s) {
  constexpr int kProbeId = 0xB123;
  if (RegisterHotKey(nullptr, kProbeId, SystemModifiers(s.modifiers), static_cast<UINT>(s.vk))) {
    UnregisterHotKey(nullptr, kProbeId);
    return false;
  }
  return true;
}

LPARAM MessageParameter(const HotKeySetting& s) {
  return MAKELPARAM(SystemModifiers(s.modifiers), s.vk);
}

const HotKeySetting kBossDefault{kCtlCtrl | kCtlAlt, 'D'};
const HotKeySetting kQuoteDefault{kCtlCtrl | kCtlAlt, 'S'};
const HotKeySetting kWarnDefault{kCtlCtrl | kCtlAlt, 'W'};
const HotKeySetting kShiftF9{kCtlShift, VK_F9};

class HotKeyDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    owner = CreateWindowExA(0, "STATIC", "owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
  }
  void TearDown() override {
    dlg.reset();
    DestroyWindow(owner);
  }

  // The dialog as the main window makes it at its start, keys registered from the form.
  void Start() {
    dlg.reset();
    dlg = std::make_unique<CHotKeyDlg>(owner);
    dlg->SetFormFolder(dir.Path());
    ASSERT_TRUE(dlg->Create());
    dlg->RegisterAll(false);
  }

  // Opens the dialog modally; the posted messages reach it once it runs, in order.
  INT_PTR OpenAnd(const std::function<void(HWND)>& post) {
    HWND h = dlg->Hwnd();
    post(h);
    return dlg->Open();
  }
  static void SetKey(HWND dialog, int id, const HotKeySetting& s) {
    PostMessageA(GetDlgItem(dialog, id), HKM_SETHOTKEY, MAKEWORD(s.vk, s.modifiers), 0);
  }
  static void Press(HWND dialog, int button) {
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
  }
  std::string Form() const { return test::ReadBytes(dir.File("ini\\185.frm")); }

  test::TempDir dir;
  HWND owner = nullptr;
  std::unique_ptr<CHotKeyDlg> dlg;
};

TEST_F(HotKeyDlgTest, KeysNeverSetGetTheirDefaultsAndAreGrabbedSystemWide) {
  Start();
  EXPECT_EQ(dlg->SettingOf(HotKey::kBoss), kBossDefault);
  EXPECT_EQ(dlg->SettingOf(HotKey::kQuoteWindow), kQuoteDefault);
  EXPECT_EQ(dlg->SettingOf(HotKey::kWarnWindow), kWarnDefault);
  for (const HotKeySetting& s : {kBossDefault, kQuoteDefault, kWarnDefault}) EXPECT_TRUE(Taken(s)) << s.vk;
  for (HotKey key : kHotKeys) EXPECT_NE(GlobalFindAtomA(HotKeyAtomName(key)), 0) << HotKeyAtomName(key);

  EXPECT_EQ(dlg->KeyOfMessage(MessageParameter(kBossDefault)), HotKey::kBoss);
  EXPECT_EQ(dlg->KeyOfMessage(MessageParameter(kQuoteDefault)), HotKey::kQuoteWindow);
  EXPECT_EQ(dlg->KeyOfMessage(MessageParameter(kWarnDefault)), HotKey::kWarnWindow);
  EXPECT_FALSE(dlg->KeyOfMessage(MessageParameter(kShiftF9)).has_value());
  EXPECT_FALSE(dlg->BossHidesTray());

  // At the end everything is let go.
  dlg->RegisterAll(true);
  for (const HotKeySetting& s : {kBossDefault, kQuoteDefault, kWarnDefault}) EXPECT_FALSE(Taken(s)) << s.vk;
  for (HotKey key : kHotKeys) EXPECT_EQ(GlobalFindAtomA(HotKeyAtomName(key)), 0) << HotKeyAtomName(key);
  EXPECT_FALSE(dlg->KeyOfMessage(MessageParameter(kBossDefault)).has_value());
}

TEST_F(HotKeyDlgTest, AKeyClearedWithBackspaceStaysClearedAfterReopeningAndRestarting) {
  Start();
  // Backspace in the boss key's control clears it, as the dialog's note says.
  const INT_PTR applied = OpenAnd([](HWND d) {
    HWND boss = GetDlgItem(d, IDC_HOTKEY_BOSS);
    PostMessageA(boss, WM_KEYDOWN, VK_BACK, 1);
    PostMessageA(boss, WM_KEYUP, VK_BACK, 0xC0000001);
    Press(d, IDOK);
  });
  EXPECT_EQ(applied, IDOK);
  EXPECT_FALSE(dlg->SettingOf(HotKey::kBoss).IsSet());
  EXPECT_FALSE(Taken(kBossDefault)) << "a cleared key is let go on apply";
  EXPECT_TRUE(Taken(kQuoteDefault));
  EXPECT_FALSE(dlg->KeyOfMessage(MessageParameter(kBossDefault)).has_value());
  EXPECT_NE(Form().find("msctls_hotkey321156 = 0\r\n"), std::string::npos) << Form();

  // Reopened: still cleared; "返  回" changes nothing.
  EXPECT_EQ(OpenAnd([](HWND d) { Press(d, IDCANCEL); }), IDCANCEL);
  EXPECT_FALSE(dlg->SettingOf(HotKey::kBoss).IsSet());

  // The next start: still cleared and not grabbed, the others as they were.
  Start();
  EXPECT_FALSE(dlg->SettingOf(HotKey::kBoss).IsSet());
  EXPECT_FALSE(Taken(kBossDefault));
  EXPECT_EQ(dlg->SettingOf(HotKey::kQuoteWindow), kQuoteDefault);
  EXPECT_TRUE(Taken(kQuoteDefault));
}

TEST_F(HotKeyDlgTest, AppliedKeysReplaceTheOldOnesAndBackKeepsThem) {
  Start();
  EXPECT_EQ(OpenAnd([](HWND d) {
              SetKey(d, IDC_HOTKEY_QUOTES, kShiftF9);
              PostMessageA(GetDlgItem(d, IDC_HOTKEY_HIDE_TRAY), BM_SETCHECK, BST_CHECKED, 0);
              Press(d, IDOK);
            }),
            IDOK);
  EXPECT_TRUE(Taken(kShiftF9));
  EXPECT_FALSE(Taken(kQuoteDefault)) << "the key replaced is let go";
  EXPECT_EQ(dlg->KeyOfMessage(MessageParameter(kShiftF9)), HotKey::kQuoteWindow);
  EXPECT_TRUE(dlg->BossHidesTray());

  // Edits given up with "返  回" are dropped at the next opening and never registered.
  EXPECT_EQ(OpenAnd([](HWND d) {
              SetKey(d, IDC_HOTKEY_WARNINGS, HotKeySetting{kCtlAlt, VK_F8});
              Press(d, IDCANCEL);
            }),
            IDCANCEL);
  EXPECT_FALSE(Taken(HotKeySetting{kCtlAlt, VK_F8}));
  EXPECT_EQ(OpenAnd([](HWND d) { Press(d, IDCANCEL); }), IDCANCEL);
  EXPECT_EQ(dlg->SettingOf(HotKey::kWarnWindow), kWarnDefault);
  EXPECT_EQ(dlg->SettingOf(HotKey::kQuoteWindow), kShiftF9);
}

TEST_F(HotKeyDlgTest, TheFormTellsNeverSetFromCleared) {
  // Written by hand: the boss key never set, the quote key cleared, the warning key Shift+F9.
  test::WriteBytes(dir.File("ini\\185.frm"), "[CtrlData]\r\nmsctls_hotkey321156 = -1\r\nmsctls_hotkey321158 = 0\r\n"
                                             "msctls_hotkey321159 = " +
                                                 std::to_string(HotKeyFormValue(kShiftF9)) + "\r\nButton1369 = 1\r\n");
  Start();
  EXPECT_EQ(dlg->SettingOf(HotKey::kBoss), kBossDefault);
  EXPECT_FALSE(dlg->SettingOf(HotKey::kQuoteWindow).IsSet());
  EXPECT_EQ(dlg->SettingOf(HotKey::kWarnWindow), kShiftF9);
  EXPECT_TRUE(dlg->BossHidesTray());
  EXPECT_TRUE(Taken(kBossDefault));
  EXPECT_FALSE(Taken(kQuoteDefault));
  EXPECT_EQ(dlg->CombinationOf(HotKey::kQuoteWindow), 0);
  EXPECT_EQ(dlg->CombinationOf(HotKey::kWarnWindow), VK_F9 * 65536 + MOD_SHIFT);
}

}  // namespace
}  // namespace kv
