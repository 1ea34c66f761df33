// The owner-drawn controls on real windows: the password box that other threads and programs
// cannot read, the item-drawn list's item count, and the bitmap button's faces and hover.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "WinTestSupport.h"
#include "resource.h"
#include "ui/win/BitmapButtonEx.h"
#include "ui/win/ListBoxEx.h"
#include "ui/win/SafeEdit.h"
#include "uiwin_res.h"

namespace kv {
namespace {

class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dlg.onInit = [this](test::TestDialog& d) {
      safe.Attach(d.Hwnd(), IDC_T_SAFE);
      items.Attach(d.Hwnd(), IDC_T_ITEMS);
      button.Attach(d.Hwnd(), IDC_T_BUTTON);
    };
    ASSERT_TRUE(dlg.Create());
  }

  test::TestDialog dlg{IDD_T_FORM, nullptr};
  CSafeEdit safe;
  CListBoxEx items;
  CBitmapButtonEx button;
};

TEST_F(ControlsTest, PasswordBoxAnswersOnlyTheProgramsOwnRead) {
  HWND edit = dlg.Item(IDC_T_SAFE);
  // Typed as a user types: the edit path works as usual.
  for (char c : std::string("pw-1234")) SendMessageA(edit, WM_CHAR, static_cast<WPARAM>(c), 1);

  char buf[64] = "unchanged";
  EXPECT_EQ(GetWindowTextA(edit, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(GetWindowTextLengthA(edit), 0);
  WORD* line = reinterpret_cast<WORD*>(buf);
  *line = sizeof buf;
  EXPECT_EQ(SendMessageA(edit, EM_GETLINE, 0, reinterpret_cast<LPARAM>(buf)), 0);

  EXPECT_EQ(CSafeEdit::ReadText(edit), "pw-1234");
  EXPECT_FALSE(CSafeEdit::ReadingAllowed());  // the read's scope is over

  // Another thread asks while this one runs its message loop.
  std::atomic<bool> done{false};
  std::string fromThread = "unset";
  LRESULT lengthFromThread = -1;
  std::thread other([&] {
    char b[64] = "x";
    SendMessageA(edit, WM_GETTEXT, sizeof b, reinterpret_cast<LPARAM>(b));
    fromThread = b;
    lengthFromThread = SendMessageA(edit, WM_GETTEXTLENGTH, 0, 0);
    done = true;
  });
  EXPECT_TRUE(test::PumpUntil([&] { return done.load(); }));
  other.join();
  EXPECT_EQ(fromThread, "");
  EXPECT_EQ(lengthFromThread, 0);
}

TEST_F(ControlsTest, ItemCountDeletesFromTheEndOrAppendsEmptyItems) {
  HWND list = dlg.Item(IDC_T_ITEMS);
  items.SetItemCount(10);
  EXPECT_EQ(items.GetItemCount(), 10);
  SendMessageA(list, LB_SETITEMDATA, 2, 77);
  SendMessageA(list, LB_SETITEMDATA, 3, 88);
  items.SetItemCount(3);
  EXPECT_EQ(items.GetItemCount(), 3);
  EXPECT_EQ(SendMessageA(list, LB_GETITEMDATA, 2, 0), 77);  // the first items stay as they were
  items.SetItemCount(10);
  EXPECT_EQ(items.GetItemCount(), 10);
  for (int i = 3; i < 10; ++i) EXPECT_EQ(SendMessageA(list, LB_GETITEMDATA, i, 0), 0) << i;
  items.SetItemCount(0);
  EXPECT_EQ(items.GetItemCount(), 0);
}

TEST_F(ControlsTest, BitmapButtonLoadsItsFacesAndChoosesOne) {
  EXPECT_FALSE(button.LoadBitmaps(9999, IDB_BUTTON_PRESSED));  // no normal face: nothing else
  EXPECT_EQ(button.Choose(true, false), ButtonBitmap::Normal);

  EXPECT_FALSE(button.LoadBitmaps(IDB_BUTTON_NORMAL, 9999, IDB_BUTTON_DEFAULT, IDB_BUTTON_HOVER));
  EXPECT_EQ(button.Choose(true, false), ButtonBitmap::Normal);  // the pressed face is missing

  EXPECT_TRUE(button.LoadStandardBitmaps());
  EXPECT_EQ(button.Choose(false, false), ButtonBitmap::Normal);
  EXPECT_EQ(button.Choose(true, false), ButtonBitmap::Pressed);
  EXPECT_EQ(button.Choose(false, true), ButtonBitmap::Hover);  // disabled shows the hover face
  button.SetDefault(true);
  EXPECT_EQ(button.Choose(false, false), ButtonBitmap::Default);

  EXPECT_TRUE(button.SetHover(true));
  EXPECT_FALSE(button.SetHover(true));
  EXPECT_EQ(button.Choose(false, false), ButtonBitmap::Hover);
  // The mouse leaving clears it.
  SendMessageA(dlg.Item(IDC_T_BUTTON), WM_MOUSELEAVE, 0, 0);
  EXPECT_FALSE(button.IsHover());
}

TEST_F(ControlsTest, AControlTakesOneObjectAndLetsGoWhenDestroyed) {
  CSafeEdit second;
  EXPECT_FALSE(second.Attach(dlg.Hwnd(), IDC_T_SAFE));
  EXPECT_FALSE(second.Attach(dlg.Hwnd(), 4321));
  DestroyWindow(dlg.Hwnd());
  EXPECT_EQ(safe.Hwnd(), nullptr);
}

}  // namespace
}  // namespace kv
