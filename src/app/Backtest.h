// The back-test: stored days replayed without windows as fast as they go, through the live
// session's own update cycle with the warnings' engine, the automatic trading and the paper order
// entry, for a chosen warning set and sell strategy; and what it found, per warning and as a whole.
//
// Money is counted in thousandths of a yuan, exactly: a sell's profit is (sell - buy) x shares
// on three-decimal prices, each sold share matched with the oldest bought share still held, so
// the profit goes to the warning that bought it. Nothing is written: not the day files, not the
// live or the paper trade files; the caller writes the CSV files where the user chose.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/Progress.h"
#include "trade/TradePanelRules.h"

namespace kv {

struct BacktestSetup {
  std::string appFolder;          // the program folder (with its separator)
  std::string dbFolder;           // the stored days' folder (with its separator); empty: the db folder of appFolder
  std::vector<std::string> days;  // dates; run oldest first
  std::string warningsPath;       // a warn.cfg or a .wrn file
  std::string tradePath;          // a trade settings file (trade.cfg or .trd), or empty
  bool autoTrading = true;
  bool strategySell = true;
  StrategySettings strategy;
};

struct BacktestFiring {
  std::string date;
  double time = 0;  // the record's date-time
  std::string code;
  std::string warning;
  float price = 0;
};

struct BacktestTrade {
  std::string date;
  double time = 0;  // of the fill, or of the entry for an order that lapsed
  std::string code;
  std::string name;
  bool buy = true;
  float price = 0;  // the fill price, or the limit of an order that lapsed
  std::int32_t quantity = 0;
  std::string warning;  // what placed the order: a warning, a strategy rule's text, the user
  bool filled = false;
  std::int64_t profitMilli = 0;  // of a filled sell
};

// One warning's figures (or a strategy rule's, or the user's). Orders, fills and lapses are of the
// orders it placed; sells, wins, profit and drawdown are of the shares it bought, whoever sold them.
struct WarningRow {
  std::string warning;
  int firings = 0;
  int orders = 0;
  int fills = 0;
  int lapses = 0;
  int sells = 0;  // filled sells (and parts of sells) of what the warning bought
  int wins = 0;   // of them, those with a profit above 0
  std::int64_t profitMilli = 0;
  std::int64_t drawdownMilli = 0;  // largest fall of its summed profit from a high
  // wins / sells in per cent, 0 without a sell.
  double WinRate() const { return sells > 0 ? 100.0 * wins / sells : 0.0; }
};

struct EquityPoint {
  std::string date;
  double time = 0;
  std::int64_t equityMilli = 0;  // summed profit of every sell up to here
};

struct BacktestResult {
  // Empty when the back-test ran; else what stopped it (the warning file's message, no warning
  // in use, no day to replay, the trade settings file's message).
  std::string error;
  std::vector<std::string> daysRun;
  std::vector<std::string> daysLeftOut;  // "date: reason" of each day that could not be replayed
  std::vector<WarningRow> rows;          // the warnings in use in list order, then any other condition
  WarningRow total;
  std::vector<EquityPoint> equity;
  std::vector<BacktestTrade> trades;
  std::vector<BacktestFiring> firings;
  int openAtEnd = 0;  // positions still held after the last day: not in the profit
  std::size_t records = 0;
};

BacktestResult RunBacktest(const BacktestSetup& setup, ProgressSink& progress);

// The stored days to run: the newest count of them (count above 0), or those from..to (dates,
// either may be empty for no bound). Oldest first.
std::vector<std::string> ChooseDays(const std::vector<std::string>& stored, int count, const std::string& from,
                                    const std::string& to);

// "12.345" from thousandths of a yuan, "-0.010" below zero.
std::string MilliYuanText(std::int64_t milli);
// The table the command line prints and the window shows (GBK, LF breaks).
std::string BacktestTable(const BacktestResult& result);
// The CSV files (GBK bytes, CR LF breaks, a header line): the firings as date,time,code,warning,price
// and the trades as date,time,code,side,price,quantity,warning,filled,profit.
std::string FiringsCsv(const BacktestResult& result);
std::string TradesCsv(const BacktestResult& result);

}  // namespace kv
