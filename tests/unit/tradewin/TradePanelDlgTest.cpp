// The trade panel on real windows: both faces with their proposals, the keys, the confirm and the
// record-only button through a fake order entry, the strategy settings and the form file.
#include "trade/win/TradePanelDlg.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "dialogs/trade.h"
#include "market/HqData.h"
#include "trade/Trading.h"
#include "support/TempDir.h"
#include "unit/uiwin/WinTestSupport.h"

namespace kv {
namespace {

// Always answers done with the last field true, so every order the panel sends is booked. asked
// shows what the panel sent.
class FakeEntry : public OrderEntry {
 public:
  OrderOutcome Enter(const OrderRequest& request) override {
    asked.push_back(request);
    return {OrderResult::kDone, "", true};
  }
  std::vector<OrderRequest> asked;
};

// Owns the entry and the book the panel works on, and counts each call the panel makes back to its
// host.
class FakeHost : public TradePanelHost {
 public:
  HWND MainWindow() const override { return nullptr; }
  OrderEntry& Entry() override { return entry; }
  TradeBook& Book() override { return book; }
  // Only the two test series are known; any other code gives null.
  const CHqSeries* FindWarrant(const std::string& code) const override {
    if (code == warrant->code) return warrant;
    return other && code == other->code ? other : nullptr;
  }
  // steps keeps the keys the panel passes on, and asked keeps the side the panel asks to turn to.
  void PanelStep(UINT vk) override { steps.push_back(vk); }
  void PanelAsk(OrderSide side) override { asked.push_back(side); }
  void PanelTraded() override { ++traded; }
  void PanelSettings() override { ++settings; }

  const CHqSeries* warrant = nullptr;
  const CHqSeries* other = nullptr;
  FakeEntry entry;
  TradeBook book;
  std::vector<UINT> steps;
  std::vector<OrderSide> asked;
  int traded = 0;
  int settings = 0;
};

// Warrant 580001 at 0.870 with asks 0.871 … 0.875 and bids 0.870 … 0.866.
class TradePanelDlgTest : public ::testing::Test {
 protected:
  // Five levels on each side, one tick apart: asks 0.871 to 0.875 and bids 0.870 down to 0.866,
  // with the newest price 0.870.
  void SetUp() override {
    warrant_.SetCode("sh580001");
    warrant_.name = "权证甲";
    warrant_.day = "2009-03-05";
    auto r = std::make_unique<CHqRecord>();
    r->price = 0.870f;
    r->tradeSec = 2700;
    std::vector<OrderLevel> asks, bids;
    for (int i = 0; i < 5; ++i) {
      asks.push_back({0.871f + 0.001f * static_cast<float>(i), 100});
      bids.push_back({0.870f - 0.001f * static_cast<float>(i), 100});
    }
    r->SetLevels(asks, bids);
    warrant_.records.push_back(std::move(r));
    host_.warrant = &warrant_;
    Make();
  }

  void Make() {
    panel_ = std::make_unique<CTradePanelDlg>(host_, nullptr);
    // The form folder is the temp dir and is set before Create, so a second Make in the same test
    // reads what the first panel stored.
    panel_->SetFormFolder(dir_.Path());
    ASSERT_TRUE(panel_->Create());
  }

  std::string Text(int id) const { return panel_->GetItemText(id); }
  bool Visible(int id) const { return IsWindowVisible(panel_->Item(id)) != 0; }
  // The window ends kFaceMargin (7) pixels below the face's last control.
  int ClientBottom() const {
    RECT rc{};
    GetClientRect(panel_->Hwnd(), &rc);
    return rc.bottom;
  }
  // Feeds a WM_KEYDOWN for target to PreTranslate. true means the panel took the key; false leaves
  // it to the control.
  bool Key(HWND target, UINT vk) {
    MSG msg{};
    msg.hwnd = target;
    msg.message = WM_KEYDOWN;
    msg.wParam = vk;
    return panel_->PreTranslate(msg);
  }

  test::TempDir dir_;
  CHqSeries warrant_;
  FakeHost host_;
  std::unique_ptr<CTradePanelDlg> panel_;
};

TEST_F(TradePanelDlgTest, BuyFaceProposesFromTheClickedLevelAndTheCapital) {
  // 0.873 is the clicked level, the third ask, hence 卖三.
  panel_->Open(OrderSide::kBuy, warrant_.code, 0.873f, 0);
  ASSERT_TRUE(panel_->Shown());
  char title[64] = {};
  GetWindowTextA(panel_->Hwnd(), title, sizeof title);
  EXPECT_STREQ(title, " 买入<权证甲>");
  EXPECT_EQ(Text(IDC_TP_CODE), "580001");
  EXPECT_EQ(Text(IDOK), "买入<F1>");
  EXPECT_EQ(Text(IDC_TP_RECORD), "补");
  EXPECT_EQ(Text(IDC_TP_BUY_DEFAULT), "卖三");
  EXPECT_EQ(Text(IDC_TP_PRICE), "0.873");
  EXPECT_EQ(Text(IDC_TP_CAPITAL), "10000");
  EXPECT_EQ(Text(IDC_TP_SHARE), "50%");
  // 50 % of 10000 is 5000, and 5000 / 0.873 = 5727.4, cut to lots gives 5700. 5700 x 0.873 =
  // 4976.1, shown as 4976元.
  EXPECT_EQ(Text(IDC_TP_QUANTITY), "5700");
  EXPECT_EQ(Text(IDC_TP_AMOUNT), "4976元");
  for (int id : {IDC_TP_CAPITAL, IDC_TP_SHARE, IDC_TP_STOP_LOSS, IDC_TP_EXIT_SIGNAL, IDC_TP_BUY_DEFAULT})
    EXPECT_TRUE(Visible(id)) << id;
  EXPECT_FALSE(Visible(IDC_TP_SELL_DEFAULT));
  // On the buy face the window ends 7 pixels below IDC_TP_EXIT_SIGNAL.
  EXPECT_EQ(ClientBottom(), panel_->GetItemRect(IDC_TP_EXIT_SIGNAL).bottom + 7);

  // "锁仓": the capital edit is a share count.
  SendMessageA(panel_->Item(IDC_TP_SHARE), CB_SETCURSEL, 0, 0);
  SendMessageA(panel_->Hwnd(), WM_COMMAND, MAKEWPARAM(IDC_TP_SHARE, CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(panel_->Item(IDC_TP_SHARE)));
  // 2550 shares are cut to whole lots, giving 2500.
  panel_->SetItemText(IDC_TP_CAPITAL, "2550");
  EXPECT_EQ(Text(IDC_TP_CAPITAL_LABEL), "股数");
  EXPECT_EQ(Text(IDC_TP_QUANTITY), "2500");
}

TEST_F(TradePanelDlgTest, SellFaceShowsTheOrderOnlyAndProposesTheHandedOverQuantity) {
  // Price 0 means no clicked level, so the proposal comes from the newest price: 0.870 x 0.98 =
  // 0.8526, shown as 0.853.
  panel_->Open(OrderSide::kSell, warrant_.code, 0, 1200);
  EXPECT_EQ(Text(IDOK), "卖出<F2>");
  EXPECT_EQ(Text(IDC_TP_RECORD), "清");
  EXPECT_EQ(Text(IDC_TP_SELL_DEFAULT), "稳卖");
  EXPECT_EQ(Text(IDC_TP_PRICE), "0.853");  // 0.870 x 0.98
  EXPECT_EQ(Text(IDC_TP_QUANTITY), "1200");
  for (int id : {IDC_TP_CAPITAL, IDC_TP_SHARE, IDC_TP_STOP_LOSS, IDC_TP_EXIT_SIGNAL, IDC_TP_BUY_DEFAULT})
    EXPECT_FALSE(Visible(id)) << id;
  EXPECT_TRUE(Visible(IDC_TP_SELL_DEFAULT));
  // The buy-only controls hide and the window shrinks to 7 pixels below IDOK.
  EXPECT_EQ(ClientBottom(), panel_->GetItemRect(IDOK).bottom + 7);

  // "挂": the sell list offers the asks; the chosen index stays.
  SendMessageA(panel_->Item(IDC_TP_SELL_DEFAULT), CB_SETCURSEL, 2, 0);
  panel_->SetCheck(IDC_TP_OWN_SIDE, BST_CHECKED);
  // After the click, index 2 of the list reads 卖二 and the price follows it to 0.872, the second
  // ask.
  SendMessageA(panel_->Hwnd(), WM_COMMAND, MAKEWPARAM(IDC_TP_OWN_SIDE, BN_CLICKED), 0);
  EXPECT_EQ(Text(IDC_TP_SELL_DEFAULT), "卖二");
  EXPECT_EQ(Text(IDC_TP_PRICE), "0.872");
}

TEST_F(TradePanelDlgTest, KeysStepPassOnAndTurnTheFace) {
  panel_->Open(OrderSide::kBuy, warrant_.code, 0, 0);
  HWND quantity = panel_->Item(IDC_TP_QUANTITY);
  HWND price = panel_->Item(IDC_TP_PRICE);
  EXPECT_TRUE(Key(quantity, VK_UP));
  EXPECT_EQ(Text(IDC_TP_QUANTITY), "5700");  // 5000 / 0.887 = 5636.9 -> 5600, then +100
  EXPECT_TRUE(Key(price, VK_DOWN));
  EXPECT_EQ(Text(IDC_TP_PRICE), "0.886");  // 0.870 x 1.02 = 0.887, then -0.001
  // VK_UP on the share list returns false, so the list moves its own selection.
  EXPECT_FALSE(Key(panel_->Item(IDC_TP_SHARE), VK_UP));  // the list's own
  EXPECT_TRUE(Key(quantity, VK_NEXT));
  EXPECT_TRUE(Key(price, VK_F2));
  // VK_NEXT reaches the host as a step, and F2 on the buy face only asks the host for the sell
  // face; no order is entered.
  EXPECT_EQ(host_.steps, std::vector<UINT>{VK_NEXT});
  EXPECT_EQ(host_.asked, std::vector<OrderSide>{OrderSide::kSell});
  EXPECT_TRUE(host_.entry.asked.empty());
}

TEST_F(TradePanelDlgTest, PriceFollowsTheQuotesWhileShownAndTicked) {
  // The panel is not shown yet, so the price box stays empty.
  panel_->RefreshPrice();  // hidden: nothing to follow
  EXPECT_EQ(Text(IDC_TP_PRICE), "");
  panel_->Open(OrderSide::kBuy, warrant_.code, 0, 0);
  EXPECT_EQ(Text(IDC_TP_PRICE), "0.887");
  warrant_.records.back()->price = 0.900f;
  panel_->RefreshPrice();
  // 0.900 x 1.02 = 0.918, and the amount is 5600 x 0.918 = 5140.8, shown as 5141元.
  EXPECT_EQ(Text(IDC_TP_PRICE), "0.918");
  EXPECT_EQ(Text(IDC_TP_AMOUNT), "5141元");  // the quantity stays 5600
  // Unticking follow freezes the price at its last value.
  panel_->SetCheck(IDC_TP_FOLLOW, BST_UNCHECKED);
  warrant_.records.back()->price = 1.000f;
  panel_->RefreshPrice();
  EXPECT_EQ(Text(IDC_TP_PRICE), "0.918");
}

TEST_F(TradePanelDlgTest, MovingToAnotherWarrantProposesItsPriceAndQuantityAnewAndKeepsTheFocus) {
  CHqSeries other;
  other.SetCode("sz031002");
  other.name = "权证乙";
  other.day = warrant_.day;
  auto r = std::make_unique<CHqRecord>();
  r->price = 2.000f;
  // The second warrant's one record has a price of 2.000 and no trading second set.
  other.records.push_back(std::move(r));
  host_.other = &other;
  Position& held = host_.book.PositionOf(other.code);
  held.state = PositionState::kHeld;
  held.quantity = 3000;

  // Buying: a quantity of 1200 handed over for the first warrant is not the second one's.
  panel_->Open(OrderSide::kBuy, warrant_.code, 0, 1200);
  EXPECT_EQ(Text(IDC_TP_QUANTITY), "1200");
  SetFocus(panel_->Item(IDC_TP_PRICE));
  // MoveTo proposes anew for the new code and leaves the focus where it was.
  panel_->MoveTo(other.code);
  EXPECT_EQ(panel_->Code(), other.code);
  EXPECT_EQ(Text(IDC_TP_CODE), "031002");
  char title[64] = {};
  GetWindowTextA(panel_->Hwnd(), title, sizeof title);
  EXPECT_STREQ(title, " 买入<权证乙>");
  EXPECT_EQ(Text(IDC_TP_PRICE), "2.040");
  EXPECT_EQ(Text(IDC_TP_QUANTITY), "2400");  // 5000 / 2.04 = 2450.98
  EXPECT_EQ(GetFocus(), panel_->Item(IDC_TP_PRICE));

  // Selling: the second warrant's position is proposed; the first has none.
  panel_->Open(OrderSide::kSell, warrant_.code, 0, 0);
  // The first warrant has no position, so the sell face proposes one lot, 100.
  EXPECT_EQ(Text(IDC_TP_QUANTITY), "100");
  panel_->MoveTo(other.code);
  // 2.000 x 0.98 = 1.960, and the quantity is the held 3000.
  EXPECT_EQ(Text(IDC_TP_PRICE), "1.960");
  EXPECT_EQ(Text(IDC_TP_QUANTITY), "3000");
  panel_->MoveTo(warrant_.code);
  // Moving back proposes anew again, so the 3000 does not stay.
  EXPECT_EQ(Text(IDC_TP_QUANTITY), "100");
  EXPECT_TRUE(host_.entry.asked.empty());
}

TEST_F(TradePanelDlgTest, ConfirmEntersTheShownOrderAndRecordBooksWithoutEntering) {
  panel_->Open(OrderSide::kBuy, warrant_.code, 0, 0);
  panel_->SetItemText(IDC_TP_PRICE, "-0.5");
  panel_->SetItemText(IDC_TP_QUANTITY, "1000");
  MSG f1{};
  f1.hwnd = panel_->Item(IDC_TP_QUANTITY);
  f1.message = WM_KEYDOWN;
  f1.wParam = VK_F1;
  // F1 in the quantity box confirms the buy face; the panel hides after entering.
  EXPECT_TRUE(panel_->PreTranslate(f1));
  EXPECT_FALSE(panel_->Shown());
  ASSERT_EQ(host_.entry.asked.size(), 1u);
  EXPECT_EQ(host_.entry.asked[0].side, OrderSide::kBuy);
  // automatic is false for an order confirmed from the panel.
  EXPECT_FALSE(host_.entry.asked[0].automatic);
  // A negative box is no price: never typed with a sign, nor as the floor, but a step beyond the
  // newest price.
  EXPECT_EQ(OrderPriceText(host_.entry.asked[0].price), "0.880");
  EXPECT_EQ(host_.entry.asked[0].quantityText, "1000");
  EXPECT_EQ(host_.book.PositionOf(warrant_.code).state, PositionState::kOrdered);
  EXPECT_EQ(host_.book.TradesOf(warrant_.day).size(), 1u);
  EXPECT_EQ(host_.traded, 1);

  // "补" on the buy face: held at once, no trade record.
  panel_->Open(OrderSide::kBuy, warrant_.code, 0, 0);
  panel_->SetItemText(IDC_TP_QUANTITY, "500");
  // 补 sends a record-only order (enter false). The ordered 1000 plus 500 becomes 1500 held, with
  // no new trade record.
  SendMessageA(panel_->Item(IDC_TP_RECORD), BM_CLICK, 0, 0);
  EXPECT_FALSE(panel_->Shown());
  const Position& p = host_.book.PositionOf(warrant_.code);
  EXPECT_EQ(p.state, PositionState::kHeld);
  EXPECT_EQ(p.quantity, 1500);
  EXPECT_FALSE(host_.entry.asked.back().enter);
  EXPECT_EQ(host_.book.TradesOf(warrant_.day).size(), 1u);

  // "清" on the sell face clears it.
  panel_->Open(OrderSide::kSell, warrant_.code, 0, p.quantity);
  SendMessageA(panel_->Item(IDC_TP_RECORD), BM_CLICK, 0, 0);
  EXPECT_EQ(host_.book.PositionOf(warrant_.code).state, PositionState::kNone);
  // traded counts each booking: the confirm, 补 and 清.
  EXPECT_EQ(host_.traded, 3);
}

// The message box of a refused confirm is modal: a timer inside its loop reads and closes it.
std::string g_boxText;
// Runs as a thread timer inside the box's modal loop. Until a visible window of class #32770 with
// that caption exists it returns, so it tries again every 50 ms.
void CALLBACK ReadAndCloseBox(HWND, UINT, UINT_PTR id, DWORD) {
  HWND box = FindWindowA("#32770", "岚翎权证");
  if (!box || !IsWindowVisible(box)) return;
  // Killed before reading so it acts only once.
  KillTimer(nullptr, id);
  char text[256] = {};
  // Reads the text of the box's control with id 0xFFFF.
  GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
  g_boxText = text;
  // Posting IDOK ends the modal loop, which lets the key call below return.
  PostMessageA(box, WM_COMMAND, IDOK, 0);
}

TEST_F(TradePanelDlgTest, AClearedPriceGoesInBeyondTheNewestPriceNeverAtTheFloor) {
  // Sell face, the box cleared: the newest price 0.870 - 0.01.
  panel_->Open(OrderSide::kSell, warrant_.code, 0, 1200);
  panel_->SetItemText(IDC_TP_PRICE, "");
  EXPECT_TRUE(Key(panel_->Item(IDC_TP_PRICE), VK_F2));
  ASSERT_EQ(host_.entry.asked.size(), 1u);
  EXPECT_EQ(host_.entry.asked[0].side, OrderSide::kSell);
  // 0.870 - 0.01 = 0.860.
  EXPECT_EQ(OrderPriceText(host_.entry.asked[0].price), "0.860");
  EXPECT_EQ(host_.entry.asked[0].quantityText, "1200");

  // "补" with a zero box books the buy at the newest price + 0.01.
  panel_->Open(OrderSide::kBuy, warrant_.code, 0, 0);
  panel_->SetItemText(IDC_TP_PRICE, "0");
  panel_->SetItemText(IDC_TP_QUANTITY, "500");
  SendMessageA(panel_->Item(IDC_TP_RECORD), BM_CLICK, 0, 0);
  ASSERT_EQ(host_.entry.asked.size(), 2u);
  EXPECT_EQ(OrderPriceText(host_.entry.asked[1].price), "0.880");
  // The booked buy price is 0.880 as well, not the 0 in the box.
  EXPECT_EQ(host_.book.PositionOf(warrant_.code).buyPrice, 0.880f);

  // Without a newest price there is no price to go in at: the panel says so and stays.
  warrant_.records.back()->price = 0;
  panel_->Open(OrderSide::kBuy, warrant_.code, 0, 0);
  panel_->SetItemText(IDC_TP_PRICE, "");
  g_boxText.clear();
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, ReadAndCloseBox);
  // PreTranslate still reports the key as taken, even though the order was refused.
  EXPECT_TRUE(Key(panel_->Item(IDC_TP_PRICE), VK_F1));
  // Killed here too, in case the callback never found a box.
  KillTimer(nullptr, timer);
  EXPECT_EQ(g_boxText, kNoPriceText);
  EXPECT_TRUE(panel_->Shown());
  EXPECT_EQ(host_.entry.asked.size(), 2u);
}

TEST_F(TradePanelDlgTest, StrategySettingsApplyAtOnceKeepCommittedValuesAndPersist) {
  // On a new panel the stop-loss value is disabled until its box is ticked. The three values start
  // at 0.5, 2.0 and 0.3.
  EXPECT_FALSE(IsWindowEnabled(panel_->Item(IDC_TP_STOP_LOSS_VALUE)));
  EXPECT_EQ(Text(IDC_TP_STOP_LOSS_VALUE), "0.5");
  EXPECT_EQ(Text(IDC_TP_TAKE_PROFIT_VALUE), "2.0");
  EXPECT_EQ(Text(IDC_TP_FALL_BACK_VALUE), "0.3");
  // The click applies to Strategy() at once, without a confirm.
  SendMessageA(panel_->Item(IDC_TP_STOP_LOSS), BM_CLICK, 0, 0);
  EXPECT_TRUE(IsWindowEnabled(panel_->Item(IDC_TP_STOP_LOSS_VALUE)));
  EXPECT_TRUE(panel_->Strategy().stopLoss);
  EXPECT_EQ(panel_->Strategy().stopLossPct, 0.5);

  // Retyping: the half-typed text keeps the last value, the finished one takes over.
  auto type = [&](const char* text) {
    panel_->SetItemText(IDC_TP_STOP_LOSS_VALUE, text);
    // Sends CBN_EDITCHANGE as the combo's edit does while the user types.
    SendMessageA(panel_->Hwnd(), WM_COMMAND, MAKEWPARAM(IDC_TP_STOP_LOSS_VALUE, CBN_EDITCHANGE),
                 reinterpret_cast<LPARAM>(panel_->Item(IDC_TP_STOP_LOSS_VALUE)));
  };
  type("");
  // An empty box is no value, so 0.5 stays.
  EXPECT_EQ(panel_->Strategy().stopLossPct, 0.5);
  type("0.");
  // "0." is half-typed and still keeps 0.5.
  EXPECT_EQ(panel_->Strategy().stopLossPct, 0.5);
  type("0.7");
  EXPECT_EQ(panel_->Strategy().stopLossPct, 0.7);
  // The capital is also part of what the form keeps.
  panel_->SetItemText(IDC_TP_CAPITAL, "20000");

  DestroyWindow(panel_->Hwnd());
  // Destroying and remaking the panel reads the form file back from dir_.
  Make();
  EXPECT_EQ(Text(IDC_TP_CAPITAL), "20000");
  EXPECT_EQ(Text(IDC_TP_STOP_LOSS_VALUE), "0.7");
  EXPECT_TRUE(panel_->Strategy().stopLoss);
  EXPECT_EQ(panel_->Strategy().stopLossPct, 0.7);
  EXPECT_TRUE(IsWindowEnabled(panel_->Item(IDC_TP_STOP_LOSS_VALUE)));
  // follow comes back ticked.
  EXPECT_EQ(panel_->GetCheck(IDC_TP_FOLLOW), BST_CHECKED);
}

}  // namespace
}  // namespace kv
