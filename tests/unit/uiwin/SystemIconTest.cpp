// The tray icon: what it asks of the shell when added, changed, taken away by the boss key, given
// back and removed, and the same against the shell that runs the tests.
#include "ui/win/SystemIcon.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kv {
namespace {

struct ShellCall {
  DWORD message;
  UINT flags;
  DWORD size;
  HWND owner;
  UINT id;
  UINT callback;
  HICON icon;
  std::string tip;
};

// The fake shell: records every call and answers as told.
std::vector<ShellCall> calls;
BOOL answer = TRUE;

BOOL WINAPI FakeNotify(DWORD message, NOTIFYICONDATAA* data) {
  calls.push_back({message, data->uFlags, data->cbSize, data->hWnd, data->uID, data->uCallbackMessage, data->hIcon,
                   data->szTip});
  return answer;
}

class SystemIconTest : public ::testing::Test {
 protected:
  void SetUp() override {
    calls.clear();
    answer = TRUE;
    owner = CreateWindowExA(0, "STATIC", "owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
  }
  void TearDown() override { DestroyWindow(owner); }

  std::vector<DWORD> Messages() const {
    std::vector<DWORD> out;
    for (const ShellCall& c : calls) out.push_back(c.message);
    return out;
  }

  HWND owner = nullptr;
  HICON normal = LoadIcon(nullptr, IDI_APPLICATION);
  HICON flash = LoadIcon(nullptr, IDI_WARNING);
};

TEST_F(SystemIconTest, AddsTheFirstFormOfTheRecordWithIconTipAndMessage) {
  CSystemIcon icon(FakeNotify);
  ASSERT_TRUE(icon.Create(owner, WM_USER + 10, "岚翎权证自动交易版", normal, 1212));
  ASSERT_EQ(calls.size(), 1u);
  const ShellCall& add = calls[0];
  EXPECT_EQ(add.message, static_cast<DWORD>(NIM_ADD));
  EXPECT_EQ(add.flags, static_cast<UINT>(NIF_ICON | NIF_TIP | NIF_MESSAGE));
  EXPECT_EQ(add.size, static_cast<DWORD>(NOTIFYICONDATAA_V1_SIZE));
  EXPECT_EQ(add.owner, owner);
  EXPECT_EQ(add.id, 1212u);
  EXPECT_EQ(add.callback, static_cast<UINT>(WM_USER + 10));
  EXPECT_EQ(add.icon, normal);
  EXPECT_EQ(add.tip, "岚翎权证自动交易版");
  EXPECT_TRUE(icon.Added());
  EXPECT_EQ(icon.CurrentIcon(), normal);
}

TEST_F(SystemIconTest, NothingIsAskedWithoutAnOwnerAndAFailedAddIsNotAdded) {
  CSystemIcon icon(FakeNotify);
  EXPECT_FALSE(icon.Create(nullptr, WM_USER + 10, "tip", normal, 1212));
  EXPECT_TRUE(calls.empty());

  answer = FALSE;
  EXPECT_FALSE(icon.Create(owner, WM_USER + 10, "tip", normal, 1212));
  EXPECT_FALSE(icon.Added());
  EXPECT_EQ(icon.CurrentIcon(), nullptr);
  icon.SetIcon(flash);
  icon.RemoveForBoss();
  icon.Remove();
  EXPECT_EQ(calls.size(), 1u) << "an icon the shell refused is neither changed nor deleted";
}

TEST_F(SystemIconTest, TheBossKeyTakesTheIconAwayOnceAndGivesItBack) {
  {
    CSystemIcon icon(FakeNotify);
    ASSERT_TRUE(icon.Create(owner, WM_USER + 10, "tip", normal, 1212));
    icon.SetIcon(flash);
    EXPECT_EQ(icon.CurrentIcon(), flash);
    icon.RemoveForBoss();
    icon.RemoveForBoss();
    EXPECT_TRUE(icon.RemovedForBoss());
    // The flash goes on while the icon is away; the picture waits for its return.
    icon.SetIcon(normal);
    EXPECT_EQ(icon.CurrentIcon(), normal);
    icon.AddAgain();  // the shell restarted meanwhile: the boss key keeps the icon away
    icon.RestoreAfterBoss();
    icon.RestoreAfterBoss();
    EXPECT_FALSE(icon.RemovedForBoss());
    EXPECT_EQ(Messages(), (std::vector<DWORD>{NIM_ADD, NIM_MODIFY, NIM_DELETE, NIM_ADD}));
    EXPECT_EQ(calls[1].flags, static_cast<UINT>(NIF_ICON));
    EXPECT_EQ(calls[3].icon, normal) << "given back with the picture of the moment";
    EXPECT_EQ(calls[3].tip, "tip");
    EXPECT_EQ(calls[3].flags, static_cast<UINT>(NIF_ICON | NIF_TIP | NIF_MESSAGE));
    icon.Remove();
    icon.Remove();
    EXPECT_FALSE(icon.Added());
    EXPECT_EQ(icon.CurrentIcon(), nullptr);
  }
  EXPECT_EQ(Messages(), (std::vector<DWORD>{NIM_ADD, NIM_MODIFY, NIM_DELETE, NIM_ADD, NIM_DELETE}));

  // Away at the end: nothing left to delete. Added at the end: deleted with the object.
  calls.clear();
  {
    CSystemIcon icon(FakeNotify);
    icon.Create(owner, WM_USER + 10, "tip", normal, 1212);
    icon.RemoveForBoss();
  }
  {
    CSystemIcon icon(FakeNotify);
    icon.Create(owner, WM_USER + 10, "tip", normal, 1212);
  }
  EXPECT_EQ(Messages(), (std::vector<DWORD>{NIM_ADD, NIM_DELETE, NIM_ADD, NIM_DELETE}));
}

TEST_F(SystemIconTest, ALongTipIsCutBetweenCharacters) {
  CSystemIcon icon(FakeNotify);
  // Forty two-byte characters: the 63rd byte is the first half of the 32nd, which stays out.
  std::string tip;
  for (int i = 0; i < 40; ++i) tip += "岚";
  icon.Create(owner, WM_USER + 10, tip, normal, 1212);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].tip, tip.substr(0, 62));

  tip = std::string(70, 'a');
  icon.Create(owner, WM_USER + 10, tip, normal, 1212);
  EXPECT_EQ(calls.back().tip, std::string(63, 'a'));
}

TEST_F(SystemIconTest, TheShellKeepsTheIconWhileItIsAdded) {
  // The shell answers a change of a known icon and refuses one of an unknown icon.
  auto known = [this] {
    NOTIFYICONDATAA data{};
    data.cbSize = NOTIFYICONDATAA_V1_SIZE;
    data.hWnd = owner;
    data.uID = 1212;
    return Shell_NotifyIconA(NIM_MODIFY, &data) != FALSE;
  };
  CSystemIcon icon;
  if (!icon.Create(owner, WM_USER + 10, "岚翎权证自动交易版", normal, 1212)) {
    GTEST_SKIP() << "no notification area here";
  }
  EXPECT_TRUE(known());
  icon.RemoveForBoss();
  EXPECT_FALSE(known());
  icon.RestoreAfterBoss();
  EXPECT_TRUE(known());
  icon.Remove();
  EXPECT_FALSE(known());
}

}  // namespace
}  // namespace kv
