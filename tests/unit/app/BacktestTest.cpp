/*
 * Runs the backtest over stored quote days written to a temporary folder and checks what it
 * reports: the firings of one crossing warning, the orders and exact profits a stop-loss and
 * take-profit strategy makes of them, the per-warning rows, the equity per day, and its CSV and
 * table text. SetUp writes the days and the warning file before each test, and Run hands the setup
 * to RunBacktest with a progress that does nothing. Other tests check that days which cannot be
 * replayed are left out by name, that a run stopped before it starts says why, and the helpers
 * that choose days and print thousandths of a yuan.
 */
#include "app/Backtest.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "support/TempDir.h"
#include "unit/feed/StoredDays.h"
#include "warn/WarnDef.h"

namespace kv {
namespace {

using test::StoredWarrant;

// 甲 crosses 5 % above its previous close on both days and is bought; on the first day it falls
// to a stop loss, on the second it rises to a take profit. 乙 never moves enough to fire.
const std::map<std::string, std::vector<StoredWarrant>>& Days() {
  // Each warrant has a code, a name, a previous close of 1.0 and (second, price) records, and the
  // CSV shows second 60 as 09:31:00. The run counts 5 + 3 records on the first day and 4 + 2 on
  // the second, which makes 14.
  static const std::map<std::string, std::vector<StoredWarrant>> days = {
      {"2024-03-04",
       {{"sh580001", "甲CWB1", 1.0f, {{30, 1.000f}, {60, 1.060f}, {90, 1.070f}, {120, 1.020f}, {150, 1.030f}}},
        {"sh580002", "乙CWB1", 1.0f, {{30, 1.000f}, {60, 1.010f}, {90, 1.000f}}}}},
      {"2024-03-05",
       {{"sh580001", "甲CWB1", 1.0f, {{30, 1.000f}, {60, 1.070f}, {90, 1.100f}, {120, 1.080f}}},
        {"sh580002", "乙CWB1", 1.0f, {{30, 1.000f}, {60, 1.020f}}}}},
  };
  return days;
}

// Every file under the folder with its bytes.
std::map<std::string, std::string> Files(const std::string& folder) {
  std::map<std::string, std::string> out;
  for (const std::string& f : platform::ListFiles(folder, "*")) {
    std::string bytes;
    platform::ReadWholeFile(folder + f, bytes);
    out[folder + f] = bytes;
  }
  for (const std::string& sub : platform::ListFolders(folder))
    for (const auto& [path, bytes] : Files(folder + sub + "/")) out[path] = bytes;
  return out;
}

class BacktestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& [date, warrants] : Days()) ASSERT_TRUE(test::WriteStoredDay(dir_.Path(), date, warrants));
    WarnDefList list;
    auto up = std::make_unique<WarnDef>();
    up->name = "涨5";
    up->inUse = 1;
    up->changeMode = 2;  // crosses above
    up->changeThreshold = 0.05f;
    up->autoBuy = 1;
    up->buyQuantity = 1000;
    up->rebuySeconds = 0;
    up->buyThenStrategy = 1;
    ASSERT_TRUE(list.Add(std::move(up)).ok);
    ASSERT_TRUE(list.Save(dir_.File("ini\\warn.cfg")).ok);

    setup_.appFolder = dir_.Path();
    setup_.dbFolder = dir_.File("db\\");
    // The days are given newest first, but daysRun lists them in date order.
    setup_.days = {"2024-03-05", "2024-03-04"};
    setup_.warningsPath = dir_.File("ini\\warn.cfg");
    // Both rules are set at 2 %. The buy at 1.060 sells once the price falls below about 1.039,
    // which happens at 1.020 on second 120. The buy at 1.070 sells once the price reaches about
    // 1.091, which happens at 1.100 on second 90.
    setup_.strategy.stopLoss = true;
    setup_.strategy.stopLossPct = 2;
    setup_.strategy.takeProfit = true;
    setup_.strategy.takeProfitPct = 2;
  }

  BacktestResult Run() {
    NullProgress progress;
    return RunBacktest(setup_, progress);
  }

  test::TempDir dir_;
  BacktestSetup setup_;
};

TEST_F(BacktestTest, FiringsOrdersAndExactProfitPerWarning) {
  const auto before = Files(dir_.Path());
  const BacktestResult r = Run();
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.daysRun, (std::vector<std::string>{"2024-03-04", "2024-03-05"}));
  EXPECT_TRUE(r.daysLeftOut.empty());
  EXPECT_EQ(r.records, 14u);

  std::vector<std::string> firings;
  for (const BacktestFiring& f : r.firings)
    firings.push_back(f.date + " " + f.code + " " + f.warning + " " + std::to_string(f.price).substr(0, 5));
  EXPECT_EQ(firings, (std::vector<std::string>{"2024-03-04 sh580001 涨5 1.060", "2024-03-05 sh580001 涨5 1.070"}));

  // Bought at 1.060, stopped out at 1.020: -40 yuan; bought at 1.070, taken at 1.100: +30 yuan.
  const std::string csv = TradesCsv(r);
  EXPECT_EQ(csv,
            "date,time,code,side,price,quantity,warning,filled,profit\r\n"
            "2024-03-04,09:31:00,sh580001,buy,1.060,1000,涨5,yes,\r\n"
            "2024-03-04,09:32:00,sh580001,sell,1.020,1000,止损自动卖出,yes,-40.000\r\n"
            "2024-03-05,09:31:00,sh580001,buy,1.070,1000,涨5,yes,\r\n"
            "2024-03-05,09:31:30,sh580001,sell,1.100,1000,收益自动卖出,yes,30.000\r\n");

  // The warnings in use first, then the strategy's rules as they sold; the profit of a sell goes
  // to the warning that bought.
  std::vector<std::string> rows;
  for (const WarningRow& row : r.rows)
    rows.push_back(row.warning + " " + std::to_string(row.orders) + "/" + std::to_string(row.fills) + " " +
                   MilliYuanText(row.profitMilli));
  // The strategy's sells have rows of their own but show 0.000 there, because their -40 and +30 go
  // to 涨5, which buys both times and so ends at -10.
  EXPECT_EQ(rows, (std::vector<std::string>{"信号_入！ 0/0 0.000", "信号_出！ 0/0 0.000", "信号_追！ 0/0 0.000",
                                            "信号_逃！ 0/0 0.000", "涨5 2/2 -10.000", "止损自动卖出 1/1 0.000",
                                            "收益自动卖出 1/1 0.000"}));
  const WarningRow& up = r.rows[4];
  ASSERT_EQ(up.warning, "涨5");
  EXPECT_EQ(up.firings, 2);
  EXPECT_EQ(up.lapses, 0);
  EXPECT_EQ(up.sells, 2);
  EXPECT_EQ(up.wins, 1);
  EXPECT_DOUBLE_EQ(up.WinRate(), 50.0);
  EXPECT_EQ(up.profitMilli, -10000);
  // Drawdown is the fall from the running peak of 0 down to the first day's -40; the later +30
  // does not reduce it.
  EXPECT_EQ(up.drawdownMilli, 40000);
  EXPECT_EQ(r.total.profitMilli, -10000);
  ASSERT_EQ(r.equity.size(), 2u);
  // Equity adds up day by day: -40 after the first day, then -40 + 30 = -10 after the second.
  EXPECT_EQ(r.equity[0].equityMilli, -40000);
  EXPECT_EQ(r.equity[1].equityMilli, -10000);
  EXPECT_EQ(r.openAtEnd, 0);

  EXPECT_EQ(FiringsCsv(r),
            "date,time,code,warning,price\r\n"
            "2024-03-04,09:31:00,sh580001,涨5,1.060\r\n"
            "2024-03-05,09:31:00,sh580001,涨5,1.070\r\n");
  // Nothing was written: not the day files, not a trade file, not a paper file.
  EXPECT_EQ(Files(dir_.Path()), before);
}

TEST_F(BacktestTest, ADayThatCannotBeReplayedIsLeftOutAndNamed) {
  const std::string file = DayFolder(dir_.Path(), "2024-03-04") + "sh580002_乙CWB1.hq";
  const std::string whole = test::ReadBytes(file);
  // Cutting five bytes off 乙's file leaves the whole first day out, 甲 included, so only the second
  // day's +30 is counted.
  test::WriteBytes(file, whole.substr(0, whole.size() - 5));
  setup_.days.push_back("2024-03-06");
  const BacktestResult r = Run();
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.daysRun, std::vector<std::string>{"2024-03-05"});
  EXPECT_EQ(r.daysLeftOut, (std::vector<std::string>{"2024-03-04: sh580002_乙CWB1.hq 不完整",
                                                      "2024-03-06: 没有该日的行情目录"}));
  EXPECT_EQ(r.total.profitMilli, 30000);
  const std::string table = BacktestTable(r);
  EXPECT_NE(table.find("未回放 2024-03-04: sh580002_乙CWB1.hq 不完整"), std::string::npos);
}

TEST_F(BacktestTest, WhatStopsItIsSaidPlainly) {
  test::WriteBytes(dir_.File("ini\\bad.wrn"), std::string("\x01\x02\x03", 3));
  test::WriteBytes(dir_.File("ini\\none.cfg"), "[W1]\r\nNAME=x\r\nINUSE=0\r\n");
  struct Case {
    const char* what;
    std::string warnings;
    std::vector<std::string> days;
    std::string error;
  };
  // Each case ends in an error text instead of results: a warning file that cannot be read, an
  // empty day list, and a list whose only day has no stored folder.
  const std::vector<Case> cases = {
      {"no such warning file", dir_.File("ini\\missing.cfg"), {"2024-03-04"}, "无法读入预警文件 " + dir_.File("ini\\missing.cfg")},
      {"no day", dir_.File("ini\\warn.cfg"), {}, "没有选定行情日，无可回测。"},
      {"no day that reads", dir_.File("ini\\warn.cfg"), {"2024-03-09"}, "选定的行情日都无法回放，无可回测。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setup_.warningsPath = c.warnings;
    setup_.days = c.days;
    EXPECT_EQ(Run().error, c.error);
  }
  // A warning file the import refuses: the import's own message.
  setup_.days = {"2024-03-04"};
  setup_.warningsPath = dir_.File("ini\\bad.wrn");
  // The same file is imported into a separate list first, so the expected text is whatever the
  // import itself says.
  WarnDefList probe;
  const WarnFileResult refused = probe.Import(setup_.warningsPath);
  ASSERT_FALSE(refused.ok);
  EXPECT_EQ(Run().error, refused.text);
}

TEST(ChooseDaysTest, TheNewestCountOrARange) {
  const std::vector<std::string> stored = {"2024-03-06", "2024-03-04", "2024-03-05", "2024-03-07"};
  // The stored days come unsorted. A count takes that many of the newest days and returns them
  // oldest first, and a count above the number stored takes all of them.
  EXPECT_EQ(ChooseDays(stored, 2, "", ""), (std::vector<std::string>{"2024-03-06", "2024-03-07"}));
  EXPECT_EQ(ChooseDays(stored, 9, "", ""), (std::vector<std::string>{"2024-03-04", "2024-03-05", "2024-03-06", "2024-03-07"}));
  // With a count of 0 the range is used instead, with both ends included; an empty end leaves the
  // range open up to the newest day.
  EXPECT_EQ(ChooseDays(stored, 0, "2024-03-05", "2024-03-06"), (std::vector<std::string>{"2024-03-05", "2024-03-06"}));
  EXPECT_EQ(ChooseDays(stored, 0, "2024-03-06", ""), (std::vector<std::string>{"2024-03-06", "2024-03-07"}));
}

TEST(MilliYuanTextTest, ThreeDecimalsExactly) {
  EXPECT_EQ(MilliYuanText(0), "0.000");
  EXPECT_EQ(MilliYuanText(12345), "12.345");
  // A value under one yuan keeps its zero after the sign: -10 thousandths prints as -0.010.
  EXPECT_EQ(MilliYuanText(-10), "-0.010");
  EXPECT_EQ(MilliYuanText(-40000), "-40.000");
}

}  // namespace
}  // namespace kv
