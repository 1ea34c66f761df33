// The quote list window on real windows over a small market: rows, the sort by a header click and
// its place in the form file, the column dialog, the tick box, the keys and the context menu.
#include "display/win/HqListDlg.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

#include "dialogs/hqlist.h"
#include "analysis/Composite.h"
#include "support/TempDir.h"
#include "unit/display/QuoteMarket.h"
#include "unit/uiwin/WinTestSupport.h"

namespace kv {
namespace {

using test::PumpUntil;
using test::QuoteMarket;

class FakeHost : public HqListHost {
 public:
  HWND MainWindow() const override { return nullptr; }
  void OnQuoteSelectionChanged(SelectionCause cause) override { causes.push_back(cause); }
  void OnQuoteListKey(UINT vk) override { keys.push_back(vk); }
  void OnQuoteBuy() override { ++buys; }
  void OnQuoteSell() override { ++sells; }
  void OnQuoteChartCommand(int command) override { chartCommands.push_back(command); }

  std::vector<SelectionCause> causes;  // one per change of the selected warrant
  std::vector<UINT> keys;
  int buys = 0;
  int sells = 0;
  std::vector<int> chartCommands;
};

class FakeBuyPoints : public BuyPointSource {
 public:
  BuyPoint BuyPointOf(const CHqSeries& warrant) const override {
    return warrant.code == code ? point : BuyPoint{};
  }
  std::string code;
  BuyPoint point;
};

// A day with both indices, the composite index and warrants with their stocks. Each security has
// two records, so arrows show.
class HqListDlgTest : public ::testing::Test {
 protected:
  struct Warrant {
    const char* code;
    const char* name;
    float before, price, change;
  };

  void SetUp() override {
    day_ = &m_.AddDay("2024-03-05");
    AddTwo(QuoteMarket::AddSeries(*day_, "sh000001", "上证指数", 3000.0f), 3001.0f, 3012.34f, 0.0041f, 1234567890u);
    AddTwo(QuoteMarket::AddSeries(*day_, "sz399001", "深证成指", 10000.0f), 9990.0f, 9950.5f, -0.0050f, 987654321u);
    auto composite = std::make_unique<CHqSeries>();
    composite->kind = kKindComposite;
    composite->name = kCompositeName;
    composite->prevClose = 1000.0f;
    day_->composite = std::move(composite);
    AddTwo(*day_->composite, 1001.0f, 1003.5f, 0.0035f, 55555555u);
    AddWarrants({{"sh580001", "宝钢CWB1", 1.20f, 1.25f, 0.05f},
                 {"sz031002", "钾肥JTP1", 2.10f, 2.00f, -0.03f},
                 {"sh580003", "国安GAC1", 0.80f, 0.80f, 0.0f}});
    model_ = std::make_unique<HqListModel>(m_.store);
    model_->SetBuyPointSource(&buyPoints_);
  }

  void AddTwo(CHqSeries& s, float before, float price, float change, std::uint32_t turnover) {
    QuoteMarket::Put(s, test::Quote(day_->date, 10, 0, 0, before, 1000, turnover / 2));
    CHqRecord& r = QuoteMarket::Put(s, test::Quote(day_->date, 10, 0, 30, price, 2000, turnover));
    r.changeRatio = change;
    s.dayHigh = std::max(before, price);
    s.dayLow = std::min(before, price);
  }

  void AddWarrants(const std::vector<Warrant>& list) {
    for (const Warrant& w : list) {
      const std::string stock = std::string(w.code).substr(0, 2) == "sh" ? "sh600" + std::string(w.code).substr(5)
                                                                          : "sz000" + std::string(w.code).substr(5);
      m_.AddCatalogue(w.code, w.name, stock, 50000);
      CHqSeries& s = QuoteMarket::AddSeries(*day_, w.code, w.name, w.before);
      AddTwo(s, w.before, w.price, w.change, 3000000u);
      s.records.back()->change5 = w.change / 3;
      s.records.back()->amountRateRatio = w.change * 4;
      CHqSeries& st = QuoteMarket::AddSeries(*day_, stock, "正股", 10.0f);
      AddTwo(st, 10.0f, 10.0f + w.change * 10, w.change / 2, 900000u);
    }
  }

  void Open() {
    dlg_ = std::make_unique<CHqListDlg>(*model_, m_.store, host_, nullptr);
    dlg_->SetFormFolder(dir_.Path());
    ASSERT_TRUE(dlg_->Create());
    dlg_->ShowNoActivate();
  }

  HWND List() const { return dlg_->Item(IDC_HQLIST_LIST); }
  HWND Header() const { return ListView_GetHeader(List()); }

  // A left click as the mouse gives it, at a point of a control.
  static void Click(HWND h, int x, int y) {
    PostMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    PostMessageA(h, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  }
  void ClickTitle(int column) {
    RECT r{};
    ASSERT_TRUE(Header_GetItemRect(Header(), column, &r));
    Click(Header(), (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }

  test::TempDir dir_;
  QuoteMarket m_;
  CHqData* day_ = nullptr;
  FakeBuyPoints buyPoints_;
  std::unique_ptr<HqListModel> model_;
  FakeHost host_;
  std::unique_ptr<CHqListDlg> dlg_;
};

TEST_F(HqListDlgTest, RowsSortByTitleClicksAndTheFormKeepsSortAndTicks) {
  Open();
  char caption[128] = {};
  GetWindowTextA(dlg_->Hwnd(), caption, sizeof caption);
  EXPECT_STREQ(caption, "行情列表 - ESC键切换显示/隐藏");
  EXPECT_TRUE(GetWindowLongPtrA(dlg_->Hwnd(), GWL_EXSTYLE) & WS_EX_TOPMOST);

  EXPECT_EQ(ListView_GetItemCount(List()), 3);
  RECT row{};
  ASSERT_TRUE(ListView_GetItemRect(List(), 0, &row, LVIR_BOUNDS));
  EXPECT_EQ(row.bottom - row.top, CHqListCtrl::kRowHeight);
  RECT list{};
  GetWindowRect(List(), &list);
  POINT at = {list.left, list.top};
  ScreenToClient(dlg_->Hwnd(), &at);
  EXPECT_EQ(at.y, CHqListDlg::kListTop);

  // "涨幅" twice: descending, then ascending.
  ClickTitle(HqListModel::kColChange);
  ASSERT_TRUE(PumpUntil([&] { return model_->SortColumn() == HqListModel::kColChange; }));
  EXPECT_TRUE(model_->Descending());
  EXPECT_EQ(model_->Row(0).warrant->code, "sh580001");  // +5% first
  ClickTitle(HqListModel::kColChange);
  ASSERT_TRUE(PumpUntil([&] { return !model_->Descending(); }));
  EXPECT_EQ(model_->SortText(), "-涨幅");
  EXPECT_EQ(model_->Row(0).warrant->code, "sz031002");  // -3% first

  // A click in the tick column of the selected row unticks it; elsewhere in the row it does not.
  dlg_->SelectRow(1, SelectionCause::kWizard);
  EXPECT_EQ(host_.causes, std::vector<SelectionCause>{SelectionCause::kWizard});
  EXPECT_EQ(ListView_GetNextItem(List(), -1, LVNI_SELECTED), 1);
  const std::string code = model_->Row(1).warrant->code;
  ASSERT_TRUE(ListView_GetItemRect(List(), 1, &row, LVIR_BOUNDS));
  const int y = (row.top + row.bottom) / 2;
  Click(List(), row.left + 60, y);
  Click(List(), row.left + 8, y);
  ASSERT_TRUE(PumpUntil([&] { return model_->Row(1).watched == 0; }));
  PumpUntil([] { return false; }, 100);  // nothing else is pending
  EXPECT_EQ(model_->Row(1).watched, 0);
  EXPECT_EQ(model_->UntickedCodes(), code + ",");

  dlg_.reset();
  const std::string form = test::ReadBytes(dir_.File("ini\\195.frm"));
  EXPECT_NE(form.find("Edit1327 = -涨幅\r\n"), std::string::npos) << form;
  EXPECT_NE(form.find("Edit1325 = " + code + ",\r\n"), std::string::npos) << form;

  // A new start over a fresh model comes back the same way.
  model_ = std::make_unique<HqListModel>(m_.store);
  Open();
  EXPECT_EQ(model_->SortText(), "-涨幅");
  EXPECT_EQ(model_->Row(0).warrant->code, "sz031002");
  for (int i = 0; i < model_->RowCount(); ++i)
    EXPECT_EQ(model_->Row(i).watched, model_->Row(i).warrant->code == code ? 0 : 1);
}

// The column dialog is modal: a timer inside its loop plays the user.
HWND g_columnDialog = nullptr;  // what the timer found (the timer procedure has no context)
void CALLBACK UntickCodeAndApply(HWND, UINT, UINT_PTR id, DWORD) {
  HWND d = FindWindowA(nullptr, "行情列表定制");
  if (!d || !IsWindowVisible(d)) return;
  KillTimer(nullptr, id);
  g_columnDialog = d;
  ListView_SetCheckState(GetDlgItem(d, IDC_COLUMNSET_LIST), HqListModel::kColCode, FALSE);
  PostMessageA(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(d, IDOK)));
}

TEST_F(HqListDlgTest, TheColumnDialogHidesAColumnAndKeepsTheChoice) {
  Open();
  EXPECT_EQ(ListView_GetColumnWidth(List(), HqListModel::kColCode), 46);
  g_columnDialog = nullptr;
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, UntickCodeAndApply);
  SendMessageA(dlg_->Hwnd(), WM_COMMAND, MAKEWPARAM(IDC_HQLIST_COLUMNS, BN_CLICKED),
               reinterpret_cast<LPARAM>(dlg_->Item(IDC_HQLIST_COLUMNS)));
  KillTimer(nullptr, timer);
  ASSERT_NE(g_columnDialog, nullptr);
  EXPECT_FALSE(IsWindow(g_columnDialog));

  EXPECT_EQ(ListView_GetColumnWidth(List(), HqListModel::kColCode), 0);
  EXPECT_EQ(ListView_GetColumnWidth(List(), HqListModel::kColName), 64);
  EXPECT_FALSE(model_->ColumnShown(HqListModel::kColCode));
  const std::string visibility = dlg_->GetItemText(IDC_HQLIST_VISIBILITY);
  EXPECT_EQ(visibility, model_->VisibilityText());
  EXPECT_NE(visibility.find("代码0 "), std::string::npos) << visibility;
  EXPECT_NE(visibility.find("简称1 "), std::string::npos) << visibility;
  EXPECT_EQ(GetFocus(), List());

  // The next start hides the column from the form.
  dlg_.reset();
  model_ = std::make_unique<HqListModel>(m_.store);
  Open();
  EXPECT_EQ(ListView_GetColumnWidth(List(), HqListModel::kColCode), 0);
}

TEST_F(HqListDlgTest, KeysWheelAndMenuCommands) {
  Open();
  dlg_->SelectRow(0, SelectionCause::kRowKey);
  SetFocus(List());
  for (UINT vk : {VK_PRIOR, VK_NEXT, VK_F1, VK_F2, VK_RETURN}) SendMessageA(List(), WM_KEYDOWN, vk, 0);
  EXPECT_EQ(host_.keys, (std::vector<UINT>{VK_PRIOR, VK_NEXT, VK_F1, VK_F2}));
  EXPECT_TRUE(IsWindow(dlg_->Hwnd()));

  // The wheel moves the selection one row, within the rows.
  SendMessageA(List(), WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0);
  EXPECT_EQ(model_->Selected(), 1);
  SendMessageA(List(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
  SendMessageA(List(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
  EXPECT_EQ(model_->Selected(), 0);
  EXPECT_EQ(ListView_GetNextItem(List(), -1, LVNI_SELECTED), 0);

  // Each change says what made it: the wheel and a click on a row are the user's picks; the first
  // row that "自动定位行情首行" selects after a title click is not.
  using C = SelectionCause;
  EXPECT_EQ(host_.causes, (std::vector<C>{C::kRowKey, C::kListPick, C::kListPick}));
  RECT row{};
  ASSERT_TRUE(ListView_GetItemRect(List(), 2, &row, LVIR_BOUNDS));
  Click(List(), row.left + 60, (row.top + row.bottom) / 2);
  ASSERT_TRUE(PumpUntil([&] { return model_->Selected() == 2; }));
  EXPECT_EQ(host_.causes.back(), C::kListPick);
  model_->options.followFirstRow = true;
  ClickTitle(HqListModel::kColChange);  // descending: sh580001 (+5 %) first, sz031002 was selected
  ASSERT_TRUE(PumpUntil([&] { return model_->SortColumn() == HqListModel::kColChange; }));
  EXPECT_EQ(model_->SelectedRow()->warrant->code, "sh580001");
  EXPECT_EQ(host_.causes.back(), C::kFirstRow);
  model_->options.followFirstRow = false;

  // Sell without a buy point is the main window's; with one it is the chart's.
  CHqListCtrl& list = dlg_->List();
  list.RunMenuCommand(CHqListCtrl::kMenuBuy);
  list.RunMenuCommand(CHqListCtrl::kMenuSell);
  EXPECT_FALSE(list.SelectedHasBuyPoint());
  buyPoints_.code = model_->SelectedRow()->warrant->code;
  buyPoints_.point = {BuyPointState::kFilled, 1.0f, 1000};
  EXPECT_TRUE(list.SelectedHasBuyPoint());
  for (int c : {CHqListCtrl::kMenuSell, CHqListCtrl::kMenuCorrect, CHqListCtrl::kMenuClear}) list.RunMenuCommand(c);
  EXPECT_EQ(host_.buys, 1);
  EXPECT_EQ(host_.sells, 1);
  EXPECT_EQ(host_.chartCommands, (std::vector<int>{91, 92, 93}));

  // Ticks: untick the selected row, invert, tick all.
  list.RunMenuCommand(CHqListCtrl::kMenuUntick);
  EXPECT_EQ(model_->SelectedRow()->watched, 0);
  list.RunMenuCommand(CHqListCtrl::kMenuInvert);
  EXPECT_EQ(model_->SelectedRow()->watched, 1);
  EXPECT_EQ(model_->UntickedCodes().size(), 2 * std::string("sh580001,").size());
  list.RunMenuCommand(CHqListCtrl::kMenuTickAll);
  EXPECT_EQ(model_->UntickedCodes(), "");

  // Escape hides the window; the window lives on.
  SendMessageA(List(), WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_FALSE(IsWindowVisible(dlg_->Hwnd()));
  EXPECT_FALSE(dlg_->ShownAndNotEdgeHidden());
  dlg_->ShowAndRestore();
  EXPECT_TRUE(dlg_->ShownAndNotEdgeHidden());
}

TEST_F(HqListDlgTest, NeverSmallerThanItsMinimum) {
  Open();
  MINMAXINFO info{};
  SendMessageA(dlg_->Hwnd(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMinTrackSize.x, CHqListDlg::kMinWidth);
  EXPECT_EQ(info.ptMinTrackSize.y, CHqListDlg::kMinHeight);
}

// With KV_HQLIST_SHOT set to a file name, the window stays up for a screenshot taken from outside:
// the test writes <name>.ready and waits for <name> to appear.
TEST_F(HqListDlgTest, ShowsForAScreenshot) {
  const char* shot = std::getenv("KV_HQLIST_SHOT");
  if (!shot || !*shot) GTEST_SKIP() << "KV_HQLIST_SHOT not set";
  AddWarrants({{"sh580004", "武钢CWB1", 0.50f, 0.52f, 0.04f},
               {"sz031005", "南航JTP1", 0.30f, 0.29f, -0.0333f},
               {"sh580006", "马钢CWB1", 1.00f, 1.00f, 0.0f},
               {"sz031007", "深发SFC2", 3.20f, 3.33f, 0.0406f}});
  day_->FindByCode("sh580004")->updated = true;
  day_->FindByCode("sz031005")->updated = true;
  buyPoints_.code = "sh580001";
  buyPoints_.point = {BuyPointState::kFilled, 1.10f, 5000};
  Open();
  dlg_->SetCheck(IDC_HQLIST_TICKED_FIRST, BST_CHECKED);
  SendMessageA(dlg_->Hwnd(), WM_COMMAND, MAKEWPARAM(IDC_HQLIST_TICKED_FIRST, BN_CLICKED), 0);
  model_->SetSort(HqListModel::kColPrice, true);
  dlg_->RefreshRows(false);
  model_->SetWatched(5, false);
  dlg_->RefreshRows(false);
  dlg_->SelectRow(1, SelectionCause::kRowKey);
  SetWindowPos(dlg_->Hwnd(), nullptr, 40, 40, 600, 300, SWP_NOZORDER);
  dlg_->RepaintHeaders();
  PumpUntil([] { return false; }, 500);
  std::ofstream(std::string(shot) + ".ready") << "ready\n";
  // The file comes from outside, not as a message: a thread timer wakes the pump to look.
  const UINT_PTR tick = SetTimer(nullptr, 0, 100, nullptr);
  EXPECT_TRUE(PumpUntil([&] { return std::ifstream(shot).good(); }, 60000));
  KillTimer(nullptr, tick);
}

}  // namespace
}  // namespace kv
