// The skinned dialog base on real windows: form files with every kind of control, link labels,
// the modal run of a created dialog, edge hiding, and a handler that throws.
#include "ui/win/SkinDialog.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <stdexcept>
#include <string>

#include "WinTestSupport.h"
#include "support/TempDir.h"
#include "ui/win/SafeEdit.h"
#include "uiwin_res.h"

namespace kv {
namespace {

// Turns the window's screen rectangle, frame included, into a Rect, so tests can compare whole
// placements with == and take Height().
Rect PlaceOf(HWND h) {
  RECT rc{};
  GetWindowRect(h, &rc);
  return {rc.left, rc.top, rc.right, rc.bottom};
}

// Each test gets a fresh temporary folder, so the dialog starts with no form file; the password
// box object belongs to the fixture, and the second Open in a test attaches the same object again.
class FormDialogTest : public ::testing::Test {
 protected:
  // A form dialog whose lists have their items, with every control registered.
  void Open(test::TestDialog& d) {
    // The folder is set before Create so that the form path points into the test's own temporary
    // folder.
    d.SetFormFolder(dir.Path());
    // onInit fills the lists before the controls are registered, so a saved selection (combo item
    // 2 of three, list-view row 3 of five) has an item to land on.
    d.onInit = [this](test::TestDialog& dlg) {
      for (const char* s : {"一", "二", "三"}) {
        SendDlgItemMessageA(dlg.Hwnd(), IDC_T_COMBO_LIST, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
      }
      SendDlgItemMessageA(dlg.Hwnd(), IDC_T_COMBO_KEEP, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("c"));
      HWND lv = dlg.Item(IDC_T_LISTVIEW);
      LVCOLUMNA col{};
      col.mask = LVCF_WIDTH;
      col.cx = 80;
      SendMessageA(lv, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&col));
      for (int i = 0; i < 5; ++i) {
        LVITEMA item{};
        item.mask = LVIF_TEXT;
        item.iItem = i;
        char text[] = "row";
        item.pszText = text;
        SendMessageA(lv, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
      }
      // The password box is attached before its id is registered, so the registered control is the
      // one whose text is withheld.
      safe.Attach(dlg.Hwnd(), IDC_T_SAFE);
      for (int id : {IDC_T_EDIT, IDC_T_COMBO_LIST, IDC_T_COMBO_EDIT, IDC_T_COMBO_KEEP, IDC_T_LIST,
                     IDC_T_LISTVIEW, IDC_T_HOTKEY, IDC_T_IP, IDC_T_DATE, IDC_T_SAFE}) {
        dlg.RegisterPersistedControl(id, 0);
      }
      // Registered with -1, this check box comes up unchecked when there is no file; the second,
      // registered with 1, comes up checked.
      dlg.RegisterPersistedControl(IDC_T_CHECK, -1);
      dlg.RegisterPersistedControl(IDC_T_CHECK2, 1);
      // No control has this id; the test checks that the number never reaches the file.
      dlg.RegisterPersistedControl(4321, 0);  // no such control: skipped
    };
    ASSERT_TRUE(d.Create());
  }

  // The raw bytes are read so that tests can search for exact key lines, with their \r\n endings.
  std::string FormText(const test::TestDialog& d) { return test::ReadBytes(d.FormPath()); }

  test::TempDir dir;
  CSafeEdit safe;
};

TEST_F(FormDialogTest, EveryControlComesBackFromTheFormFile) {
  {
    test::TestDialog d(IDD_T_FORM, nullptr);
    Open(d);
    HWND h = d.Hwnd();
    d.SetItemText(IDC_T_EDIT, "账号 001");
    d.SetComboSel(IDC_T_COMBO_LIST, 2);
    d.SetItemText(IDC_T_COMBO_EDIT, "深圳");
    // "a" is added as an item and also typed; with "c" from onInit, the second dialog ends with
    // two items, so loading adds "a" to the list rather than replacing it.
    SendDlgItemMessageA(h, IDC_T_COMBO_KEEP, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("a"));
    d.SetItemText(IDC_T_COMBO_KEEP, "a");
    SendDlgItemMessageA(h, IDC_T_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("第一"));
    SendDlgItemMessageA(h, IDC_T_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("第二"));
    d.SetCheck(IDC_T_CHECK, 1);
    d.SetCheck(IDC_T_CHECK2, 0);
    LVITEMA sel{};
    sel.stateMask = sel.state = LVIS_SELECTED;
    SendDlgItemMessageA(h, IDC_T_LISTVIEW, LVM_SETITEMSTATE, 3, reinterpret_cast<LPARAM>(&sel));
    SendDlgItemMessageA(h, IDC_T_HOTKEY, HKM_SETHOTKEY, MAKEWORD('Q', HOTKEYF_CONTROL | HOTKEYF_ALT), 0);
    SendDlgItemMessageA(h, IDC_T_IP, IPM_SETADDRESS, 0, MAKEIPADDRESS(10, 1, 2, 3));
    SYSTEMTIME st{};
    st.wYear = 2024;
    st.wMonth = 3;
    st.wDay = 5;
    SendDlgItemMessageA(h, IDC_T_DATE, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
    // Typed through WM_CHAR so the text goes in through the edit's usual path.
    for (char c : std::string("secret")) SendDlgItemMessageA(h, IDC_T_SAFE, WM_CHAR, c, 1);
    // Placed at 150,120 with size 500 by 400, which later reads back as {150, 120, 650, 520}.
    SetWindowPos(h, nullptr, 150, 120, 500, 400, SWP_NOZORDER | SWP_NOACTIVATE);
    // Saved inside the block, so the first dialog is gone before the second one opens.
    ASSERT_TRUE(d.SaveForm(true));
  }
  test::TestDialog d(IDD_T_FORM, nullptr);
  Open(d);
  const std::string text = FormText(d);
  // The password box is registered, but its text never reaches the file.
  EXPECT_NE(text.find("Edit2011 = \r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("secret"), std::string::npos) << text;
  EXPECT_EQ(text.find("4321"), std::string::npos) << text;

  HWND h = d.Hwnd();
  // The file was read above, before this load, so the check on its text does not depend on
  // loading.
  d.LoadForm(true);
  EXPECT_EQ(d.GetItemText(IDC_T_EDIT), "账号 001");
  EXPECT_EQ(d.GetComboSel(IDC_T_COMBO_LIST), 2);
  EXPECT_EQ(d.GetItemText(IDC_T_COMBO_EDIT), "深圳");
  EXPECT_EQ(d.GetComboCount(IDC_T_COMBO_KEEP), 2);  // "c" was there; "a" came from the file
  EXPECT_EQ(d.GetItemText(IDC_T_COMBO_KEEP), "a");
  EXPECT_EQ(SendDlgItemMessageA(h, IDC_T_LIST, LB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(d.GetCheck(IDC_T_CHECK), 1);
  EXPECT_EQ(d.GetCheck(IDC_T_CHECK2), 0);
  // Searching from -1 returns the first selected row, which is the row 3 selected before the save.
  EXPECT_EQ(SendDlgItemMessageA(h, IDC_T_LISTVIEW, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 3);
  EXPECT_EQ(LOWORD(SendDlgItemMessageA(h, IDC_T_HOTKEY, HKM_GETHOTKEY, 0, 0)),
            MAKEWORD('Q', HOTKEYF_CONTROL | HOTKEYF_ALT));
  DWORD addr = 0;
  SendDlgItemMessageA(h, IDC_T_IP, IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&addr));
  EXPECT_EQ(addr, static_cast<DWORD>(MAKEIPADDRESS(10, 1, 2, 3)));
  SYSTEMTIME st{};
  SendDlgItemMessageA(h, IDC_T_DATE, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st));
  EXPECT_EQ(st.wYear, 2024);
  EXPECT_EQ(st.wMonth, 3);
  EXPECT_EQ(st.wDay, 5);
  // 150 + 500 = 650 and 120 + 400 = 520.
  EXPECT_EQ(PlaceOf(h), (Rect{150, 120, 650, 520}));
}

TEST_F(FormDialogTest, FirstStartUsesDefaultsAndASavedFarPlaceIsHeldOnScreen) {
  test::TestDialog d(IDD_T_FORM, nullptr);
  Open(d);
  d.SetCheck(IDC_T_CHECK, 1);
  // With no file the load reports false, yet it still applies the registered defaults: the check
  // set just above goes back to 0.
  EXPECT_FALSE(d.LoadForm(true));  // no file yet
  EXPECT_EQ(d.GetCheck(IDC_T_CHECK), 0);  // registered with -1: unchecked
  EXPECT_EQ(d.GetCheck(IDC_T_CHECK2), 1);
  EXPECT_EQ(PlaceOf(d.Hwnd()).left, 0);
  EXPECT_EQ(PlaceOf(d.Hwnd()).top, 0);

  test::WriteBytes(d.FormPath(), "[WinPos]\r\nLeft = 5000\r\nTop = 200\r\n");
  d.LoadForm(true);
  // A Left of 5000 lies past the screen, so it is held at screen width minus 100; on a 1024-pixel
  // screen that is 924. A Top of 200 is kept as it is.
  EXPECT_EQ(PlaceOf(d.Hwnd()).left, GetSystemMetrics(SM_CXSCREEN) - 100);
  EXPECT_EQ(PlaceOf(d.Hwnd()).top, 200);
}

TEST(SkinDialog, LinkLabelFollowsTheMouseEvenAfterTheDialogMoved) {
  test::TestDialog d(IDD_T_FORM, nullptr, RGB(255, 220, 220));
  d.onInit = [](test::TestDialog& dlg) { dlg.RegisterLinkLabel(IDC_T_LINK, RGB(0, 0, 255)); };
  ASSERT_TRUE(d.Create());
  // The dialog is moved before the label's rectangle is read, so a hit test that kept positions
  // from creation would miss.
  SetWindowPos(d.Hwnd(), nullptr, 333, 222, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  const RECT r = d.GetItemRect(IDC_T_LINK);
  const LPARAM on = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);

  // Mouse messages are sent directly, with no real cursor; lParam is the centre of the label.
  SendMessageA(d.Hwnd(), WM_MOUSEMOVE, 0, on);
  EXPECT_TRUE(d.IsLinkHovered(IDC_T_LINK));
  SendMessageA(d.Hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, on);
  EXPECT_EQ(d.linkClicked, IDC_T_LINK);

  // Reset so that the missed click below can be seen as 0.
  d.linkClicked = 0;
  SendMessageA(d.Hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
  EXPECT_FALSE(d.IsLinkHovered(IDC_T_LINK));
  SendMessageA(d.Hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
  EXPECT_EQ(d.linkClicked, 0);

  // A disabled label is no link.
  EnableWindow(d.Item(IDC_T_LINK), FALSE);
  // Even at the label's centre, a disabled label does not report hover.
  SendMessageA(d.Hwnd(), WM_MOUSEMOVE, 0, on);
  EXPECT_FALSE(d.IsLinkHovered(IDC_T_LINK));
}

TEST(SkinDialog, BackgroundBrushPaintsDialogAndStaticTexts) {
  test::TestDialog d(IDD_T_FORM, nullptr, RGB(250, 200, 200));
  ASSERT_TRUE(d.Create());
  HDC dc = GetDC(d.Item(IDC_T_LINK));
  // The message is sent by hand with the label's DC; the brush returned has the colour given to
  // the dialog, and the DC's background mode is left transparent so that text draws over it.
  HBRUSH b = reinterpret_cast<HBRUSH>(
      SendMessageA(d.Hwnd(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(d.Item(IDC_T_LINK))));
  ASSERT_NE(b, nullptr);
  LOGBRUSH lb{};
  GetObjectA(b, sizeof lb, &lb);
  EXPECT_EQ(lb.lbColor, RGB(250, 200, 200));
  EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
  ReleaseDC(d.Item(IDC_T_LINK), dc);

}

TEST(SkinDialog, RunModalDisablesTheOwnerAndHidesTheDialogAfterwards) {
  test::TestDialog owner(IDD_T_FORM, nullptr);
  ASSERT_TRUE(owner.Create());
  ShowWindow(owner.Hwnd(), SW_SHOWNOACTIVATE);
  test::TestDialog d(IDD_T_SMALL, owner.Hwnd());
  bool ownerEnabledDuringRun = true;
  // onOK runs inside RunModal, so it samples the owner's enabled state during the run.
  d.onOK = [&] { ownerEnabledDuringRun = IsWindowEnabled(owner.Hwnd()) != FALSE; };
  ASSERT_TRUE(d.Create());

  // Posted rather than sent, so the click waits in the queue until RunModal's loop takes it.
  PostMessageA(d.Hwnd(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  EXPECT_EQ(d.RunModal(), IDOK);
  EXPECT_FALSE(ownerEnabledDuringRun);
  EXPECT_TRUE(IsWindowEnabled(owner.Hwnd()));
  EXPECT_FALSE(IsWindowVisible(d.Hwnd()));
  // The dialog is hidden but not destroyed, so the second RunModal below reuses it.
  ASSERT_TRUE(IsWindow(d.Hwnd()));  // kept for the next run

  // Centred on the owner.
  const Rect o = PlaceOf(owner.Hwnd());
  const Rect m = PlaceOf(d.Hwnd());
  // Centres are compared within 1 pixel, because halving an odd width with integer division
  // rounds.
  EXPECT_NEAR((m.left + m.right) / 2, (o.left + o.right) / 2, 1);
  EXPECT_NEAR((m.top + m.bottom) / 2, (o.top + o.bottom) / 2, 1);

  PostMessageA(d.Hwnd(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  EXPECT_EQ(d.RunModal(), IDCANCEL);
}

TEST(SkinDialog, AnExceptionInAHandlerNeverLeavesTheWindowProcedure) {
  test::TestDialog d(IDD_T_SMALL, nullptr);
  int calls = 0;
  d.onCommand = [&](int id) -> bool {
    ++calls;
    if (id == 900) throw std::runtime_error("handler failed");
    return id == 901;
  };
  ASSERT_TRUE(d.Create());
  // The throw for 900 is caught before it leaves the window procedure; the send for 901 still
  // reaches the handler, which makes calls reach 2.
  SendMessageA(d.Hwnd(), WM_COMMAND, MAKEWPARAM(900, BN_CLICKED), 0);
  SendMessageA(d.Hwnd(), WM_COMMAND, MAKEWPARAM(901, BN_CLICKED), 0);
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(IsWindow(d.Hwnd()));
}

TEST(SkinDialog, EdgeHidingSlidesOutAtTheTopShowsTheStripAndComesBack) {
  test::TestDialog d(IDD_T_FORM, nullptr);
  ASSERT_TRUE(d.Create());
  // A top of 0 puts the dialog against the screen's top edge, the edge that it hides behind.
  SetWindowPos(d.Hwnd(), nullptr, 100, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(d.Hwnd(), SW_SHOWNOACTIVATE);

  // The partner (the main window) is the active one; the mouse is elsewhere.
  test::TestDialog partner(IDD_T_SMALL, nullptr);
  ASSERT_TRUE(partner.Create());
  SetWindowPos(partner.Hwnd(), nullptr, 600, 500, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ShowWindow(partner.Hwnd(), SW_SHOW);
  SetForegroundWindow(partner.Hwnd());
  // The foreground change is waited for by pumping messages, because it may not take effect at
  // once.
  ASSERT_TRUE(test::PumpUntil([&] { return GetForegroundWindow() == partner.Hwnd(); }));
  SetCursorPos(900, 900);

  const COLORREF strip = RGB(192, 192, 0);
  d.EnableEdgeHiding(true);
  d.StartEdgeHiding(partner.Hwnd(), 19, strip);
  // The height is measured before hiding; the hidden top is expected at 4 - height, for example
  // -296 for a height of 300, which leaves 4 pixels on screen.
  const int height = PlaceOf(d.Hwnd()).Height();
  // One tick decides to hide; the slide itself needs pumped messages, so the test waits up to 3000
  // ms.
  d.EdgeTick();
  EXPECT_EQ(d.GetHiddenEdge(), HiddenEdge::Top);
  ASSERT_TRUE(test::PumpUntil([&] { return PlaceOf(d.Hwnd()).top == 4 - height; }, 3000))
      << "top " << PlaceOf(d.Hwnd()).top;
  EXPECT_EQ(PlaceOf(d.Hwnd()).left, 100);

  // The visible frame border shows the strip colour.
  SendMessageA(d.Hwnd(), WM_NCPAINT, 1, 0);
  HDC dc = GetWindowDC(d.Hwnd());
  EXPECT_EQ(GetPixel(dc, 50, height - 1), strip);
  ReleaseDC(d.Hwnd(), dc);

  // The mouse over the sizing border brings it back, without activating it.
  SendMessageA(d.Hwnd(), WM_NCMOUSEMOVE, HTBOTTOM, 0);
  EXPECT_EQ(d.GetHiddenEdge(), HiddenEdge::None);
  EXPECT_EQ(PlaceOf(d.Hwnd()).top, 0);
  EXPECT_NE(GetForegroundWindow(), d.Hwnd());

  // Hidden again, then switched off: it comes back and nothing hides any more.
  d.EdgeTick();
  ASSERT_TRUE(test::PumpUntil([&] { return PlaceOf(d.Hwnd()).top == 4 - height; }, 3000));
  // Switching hiding off restores the dialog at once, with no pumping needed.
  d.EnableEdgeHiding(false);
  EXPECT_EQ(d.GetHiddenEdge(), HiddenEdge::None);
  EXPECT_EQ(PlaceOf(d.Hwnd()).top, 0);
  d.EdgeTick();
  EXPECT_EQ(d.GetHiddenEdge(), HiddenEdge::None);
  EXPECT_EQ(PlaceOf(d.Hwnd()).top, 0);
}

}  // namespace
}  // namespace kv
