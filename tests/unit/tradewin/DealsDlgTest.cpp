// The trade details window on a real window: the days to choose from, the rows of the chosen day
// and the export written to a file.
#include "trade/win/DealsDlg.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include "dialogs/trade.h"
#include "platform/Platform.h"
#include "support/TempDir.h"
#include "trade/DealsReport.h"

namespace kv {
namespace {

TradeRecord Trade(TradeOperation op, int quantity, int profit) {
  TradeRecord r;
  r.time = 2700;
  r.code = "580001";
  r.name = "权证甲";
  r.operation = op;
  r.price = 0.512f;
  r.quantity = quantity;
  r.condition = "一键交易买入";
  r.profit = profit;
  return r;
}

std::string CellText(HWND list, int row, int column) {
  char text[128] = {};
  LVITEMA item{};
  item.iSubItem = column;
  item.pszText = text;
  item.cchTextMax = sizeof text;
  SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  return text;
}

TEST(DealsDlgTest, ShowsTheChosenDayAndExportsIt) {
  TradeBook book;
  book.TradesOf("2009-03-05") = {Trade(TradeOperation::kBuy, 1000, 0), Trade(TradeOperation::kSell, 1000, 18)};
  CDealsDlg dialog(book, {"2009-03-05", "2009-03-04"}, nullptr);
  ASSERT_TRUE(dialog.Create());
  HWND list = dialog.Item(IDC_DEALS_LIST);
  HWND dates = dialog.Item(IDC_DEALS_DATE);
  EXPECT_EQ(SendMessageA(dates, CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(dialog.GetComboSel(IDC_DEALS_DATE), 0);
  EXPECT_EQ(Header_GetItemCount(ListView_GetHeader(list)), kDealColumns);

  // Two trades, the summary and two empty rows.
  ASSERT_EQ(ListView_GetItemCount(list), 5);
  EXPECT_EQ(CellText(list, 0, 4), "买入");
  EXPECT_EQ(CellText(list, 1, 8), "18元");
  EXPECT_EQ(CellText(list, 2, 1), "交易汇总");
  EXPECT_EQ(CellText(list, 2, 7), "1000");

  test::TempDir dir;
  const std::string path = dir.File("out.csv");
  ASSERT_TRUE(dialog.ExportTo(path));
  EXPECT_EQ(test::ReadBytes(path), DealsCsv(book.TradesOf("2009-03-05")));

  // The older day has no trades: three empty rows, and nothing to export.
  SendMessageA(dates, CB_SETCURSEL, 1, 0);
  SendMessageA(dialog.Hwnd(), WM_COMMAND, MAKEWPARAM(IDC_DEALS_DATE, CBN_SELCHANGE), reinterpret_cast<LPARAM>(dates));
  EXPECT_EQ(ListView_GetItemCount(list), 3);
  EXPECT_TRUE(dialog.ShownTrades().empty());

  // The list fills the window below the top row whatever its size.
  SetWindowPos(dialog.Hwnd(), nullptr, 0, 0, 700, 400, SWP_NOMOVE | SWP_NOZORDER);
  RECT client, item;
  GetClientRect(dialog.Hwnd(), &client);
  GetWindowRect(list, &item);
  EXPECT_EQ(item.right - item.left, client.right);
  DestroyWindow(dialog.Hwnd());
}

}  // namespace
}  // namespace kv
