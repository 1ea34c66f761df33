// The position correction dialog on a real window: filled from the position, its spins, and the
// correction it applies.
#include "trade/win/PositionDlg.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include "dialogs/trade.h"

namespace kv {
namespace {

struct Spin {
  NMUPDOWN change{};
  explicit Spin(HWND dialog, int id, int delta) {
    change.hdr.hwndFrom = GetDlgItem(dialog, id);
    change.hdr.idFrom = static_cast<UINT_PTR>(id);
    change.hdr.code = UDN_DELTAPOS;
    change.iDelta = delta;
    SendMessageA(dialog, WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&change));
  }
};

Position Held() {
  Position p;
  p.state = PositionState::kHeld;
  p.buyPrice = 0.512f;
  p.quantity = 1000;
  p.bestRate = 0.04f;
  p.buyTime = 2700;
  return p;
}

TEST(PositionDlgTest, ShowsThePositionAndAppliesTheCorrection) {
  Position position = Held();
  CPositionDlg dialog(position, "sh580001", nullptr);
  ASSERT_TRUE(dialog.Create());
  HWND h = dialog.Hwnd();
  EXPECT_EQ(dialog.GetItemText(IDC_POS_CODE), "580001");
  EXPECT_EQ(dialog.GetItemText(IDC_POS_PRICE), "0.512");
  EXPECT_EQ(dialog.GetItemText(IDC_POS_QUANTITY), "1000");
  EXPECT_EQ(dialog.GetCheck(IDC_POS_STRATEGY), BST_CHECKED);
  EXPECT_EQ(dialog.GetCheck(IDC_POS_FILLED), BST_CHECKED);
  EXPECT_EQ(dialog.GetCheck(IDC_POS_PENDING), BST_UNCHECKED);

  // Spins: the price by 0.001, never below 0.001; the quantity by 100, never below 100.
  Spin(h, IDC_POS_PRICE_SPIN, +1);
  EXPECT_EQ(dialog.GetItemText(IDC_POS_PRICE), "0.513");
  dialog.SetItemText(IDC_POS_PRICE, "0.001");
  Spin(h, IDC_POS_PRICE_SPIN, -1);
  EXPECT_EQ(dialog.GetItemText(IDC_POS_PRICE), "0.001");
  dialog.SetItemText(IDC_POS_QUANTITY, "100");
  Spin(h, IDC_POS_QUANTITY_SPIN, -1);
  EXPECT_EQ(dialog.GetItemText(IDC_POS_QUANTITY), "100");
  Spin(h, IDC_POS_QUANTITY_SPIN, +1);
  EXPECT_EQ(dialog.GetItemText(IDC_POS_QUANTITY), "200");

  dialog.SetItemText(IDC_POS_PRICE, "0.498");
  dialog.SetCheck(IDC_POS_STRATEGY, BST_UNCHECKED);
  dialog.SetCheck(IDC_POS_FILLED, BST_UNCHECKED);
  dialog.SetCheck(IDC_POS_PENDING, BST_CHECKED);
  SendMessageA(h, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  EXPECT_EQ(position.state, PositionState::kOrdered);
  EXPECT_FLOAT_EQ(position.buyPrice, 0.498f);
  EXPECT_EQ(position.quantity, 200);
  EXPECT_FALSE(position.strategy);
  // The best gain belonged to the old price: the fall-back rule must not sell at once.
  EXPECT_EQ(position.bestRate, 0.0f);
  EXPECT_EQ(position.buyTime, 2700);
}

TEST(PositionDlgTest, CancelAndAClearedPositionChangeNothing) {
  Position position = Held();
  {
    CPositionDlg dialog(position, "sh580001", nullptr);
    ASSERT_TRUE(dialog.Create());
    dialog.SetItemText(IDC_POS_PRICE, "0.9");
    SendMessageA(dialog.Hwnd(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  }
  EXPECT_FLOAT_EQ(position.buyPrice, 0.512f);

  // The position was sold while the dialog was open.
  CPositionDlg dialog(position, "sh580001", nullptr);
  ASSERT_TRUE(dialog.Create());
  position.Clear();
  dialog.SetItemText(IDC_POS_PRICE, "0.9");
  SendMessageA(dialog.Hwnd(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  EXPECT_EQ(position.state, PositionState::kNone);
  EXPECT_EQ(position.buyPrice, 0.0f);
}

}  // namespace
}  // namespace kv
