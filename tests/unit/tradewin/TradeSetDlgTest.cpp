// The trade settings dialog on real windows, run modally from this thread's message loop with its
// buttons pressed as a user presses them: what it installs and when, and what it writes.
#include "trade/win/TradeSetDlg.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dialogs/tradeset.h"
#include "support/TempDir.h"

namespace kv {
namespace {

void Click(HWND dialog, int id) {
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// A window whose posted message runs a check in the middle of the dialog's modal loop, after the
// clicks posted before it.
std::function<void()>* g_check = nullptr;
LRESULT CALLBACK CheckProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_APP && g_check) {
    (*g_check)();
    return 0;
  }
  return DefWindowProcA(h, msg, wp, lp);
}

class TradeSetDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA wc{};
    wc.lpfnWndProc = CheckProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "KvTradeSetCheck";
    RegisterClassA(&wc);
    checker_ = CreateWindowExA(0, "KvTradeSetCheck", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(checker_, nullptr);
    test::WriteBytes(dir_.File("ini\\trade.cfg"),
                     "[SOFT]\r\nTITLE = 旧交易\r\nRETURN = 1\r\nAFTER = 0\r\n\r\n[BUY]\r\nSTEP_1 = key 112\r\n\r\n"
                     "[SEL]\r\nSTEP_1 = key 113\r\n");
  }
  void TearDown() override {
    g_check = nullptr;
    DestroyWindow(checker_);
  }
  // Runs the dialog with these clicks, then the check, then the close button.
  void Run(CTradeSetDlg& dlg, const std::vector<int>& clicks, std::function<void()> check) {
    for (int id : clicks) Click(dlg.Hwnd(), id);
    g_check = &check;
    PostMessageA(checker_, WM_APP, 0, 0);
    Click(dlg.Hwnd(), IDCANCEL);
    dlg.Show();
    g_check = nullptr;
  }

  test::TempDir dir_;
  HWND checker_ = nullptr;
};

// An order while the dialog is open uses the old settings whole: a new script never goes out with
// the old title.
TEST_F(TradeSetDlgTest, EditsAreInstalledTogetherWhenTheDialogCloses) {
  CTradeSetDlg dlg(nullptr, GetModuleHandleA(nullptr), dir_.Path());
  ASSERT_TRUE(dlg.CreateAndLoad());
  const TradeSettings old = dlg.Installed();
  EXPECT_EQ(old.title, "旧交易");
  EXPECT_EQ(old.buy, (TradeScript{{StepKind::kKey, 112}}));
  bool checked = false;
  Run(dlg, {IDC_TRADE_PRESET8}, [&] {
    checked = true;
    EXPECT_EQ(dlg.Installed(), old);
    EXPECT_EQ(dlg.Editing().title, "招商证券全能版");
  });
  EXPECT_TRUE(checked);
  TradeSettings expected = old;
  ApplyPreset(TradePresets()[7], expected);
  EXPECT_EQ(dlg.Installed(), expected);
  const SettingsRead saved = ReadTradeSettings("ini\\trade.cfg", dir_.Path(), {});
  ASSERT_TRUE(saved.ok);
  EXPECT_EQ(saved.settings, expected);
}

TEST_F(TradeSetDlgTest, ClearAndCopyButtons) {
  const struct {
    const char* what;
    std::vector<int> clicks;
    std::string title;
    TradeScript buy, sell;
    bool returnToMain;
  } cases[] = {
      {"clear empties the title and both scripts, keeps the options", {IDC_TRADE_CLEAR}, "", {}, {}, true},
      {">> copies buy to sell", {IDC_TRADE_COPY_TO_SELL}, "旧交易", {{StepKind::kKey, 112}}, {{StepKind::kKey, 112}}, true},
      {"<< copies sell to buy", {IDC_TRADE_COPY_TO_BUY}, "旧交易", {{StepKind::kKey, 113}}, {{StepKind::kKey, 113}}, true},
      {"a preset ticks AFTER and clears RETURN", {IDC_TRADE_PRESET1}, "网上交易", TradePresets()[0].buy,
       TradePresets()[0].sell, false},
  };
  for (const auto& c : cases) {
    test::WriteBytes(dir_.File("ini\\trade.cfg"),
                     "[SOFT]\r\nTITLE = 旧交易\r\nRETURN = 1\r\n[BUY]\r\nSTEP_1 = key 112\r\n[SEL]\r\nSTEP_1 = key 113\r\n");
    CTradeSetDlg dlg(nullptr, GetModuleHandleA(nullptr), dir_.Path());
    ASSERT_TRUE(dlg.CreateAndLoad());
    Run(dlg, c.clicks, [] {});
    EXPECT_EQ(dlg.Installed().title, c.title) << c.what;
    EXPECT_EQ(dlg.Installed().buy, c.buy) << c.what;
    EXPECT_EQ(dlg.Installed().sell, c.sell) << c.what;
    EXPECT_EQ(dlg.Installed().returnToMain, c.returnToMain) << c.what;
    const SettingsRead saved = ReadTradeSettings("ini\\trade.cfg", dir_.Path(), {});
    EXPECT_EQ(saved.settings, dlg.Installed()) << c.what;
  }
}

// The title typed in the edit is installed with the rest at close.
TEST_F(TradeSetDlgTest, TheTitleTypedIsTakenAtClose) {
  CTradeSetDlg dlg(nullptr, GetModuleHandleA(nullptr), dir_.Path());
  ASSERT_TRUE(dlg.CreateAndLoad());
  Run(dlg, {}, [&] {
    SetDlgItemTextA(dlg.Hwnd(), IDC_TRADE_TITLE, "模拟网上交易#2");
    EXPECT_EQ(dlg.Installed().title, "旧交易");
  });
  EXPECT_EQ(dlg.Installed().title, "模拟网上交易#2");
}

// Enter presses no button, not even a focused one, and does not close the dialog.
TEST_F(TradeSetDlgTest, EnterIsSwallowed) {
  CTradeSetDlg dlg(nullptr, GetModuleHandleA(nullptr), dir_.Path());
  ASSERT_TRUE(dlg.CreateAndLoad());
  bool stillOpen = false;
  Run(dlg, {}, [&] {
    for (int focus : {IDC_TRADE_PRESET1, IDC_TRADE_CLEAR, IDC_TRADE_TITLE}) {
      // As the Tab key moves it: the dialog manager makes a focused push button the default one.
      SendMessageA(dlg.Hwnd(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dlg.Hwnd(), focus)), TRUE);
      MSG m{};
      m.hwnd = GetFocus();
      m.message = WM_KEYDOWN;
      m.wParam = VK_RETURN;
      m.lParam = 0x001C0001;
      EXPECT_TRUE(IsDialogMessageA(dlg.Hwnd(), &m));
      EXPECT_EQ(dlg.Editing().title, "旧交易") << focus;
      EXPECT_EQ(dlg.Editing().buy, (TradeScript{{StepKind::kKey, 112}})) << focus;
    }
    stillOpen = IsWindowVisible(dlg.Hwnd()) != FALSE;
  });
  EXPECT_TRUE(stillOpen);
}

}  // namespace
}  // namespace kv
