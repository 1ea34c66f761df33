// What the trade details window shows of one day's trades, and the comma-separated file it exports.
#pragma once

#include <string>
#include <vector>

#include "trade/TradeBook.h"

namespace kv {

enum class DealRowKind { kBuy, kSell, kSummary, kEmpty };

struct DealRow {
  DealRowKind kind = DealRowKind::kEmpty;
  bool rateNegative = false;  // a sell at a loss
  // One text per column: number, time, code, name, operation, condition, price, shares, profit,
  // rate, holding time.
  std::vector<std::string> cells;
};

inline constexpr int kDealColumns = 11;

// "%H:%M:%S" of a trading-second index on the day (7200 is 11:30:00, later ones fall in the
// afternoon).
std::string ClockOfIndex(int tradeSecond);
// "%H:%M:%S" of a duration; hours go past 24 for holdings over several days.
std::string DurationText(int seconds);

// One row per trade in list order, a summary row (sold shares, profit and holding time summed),
// and two empty rows; a day without trades gives three empty rows.
std::vector<DealRow> DealRows(const std::vector<TradeRecord>& trades);

// The export: GBK bytes with CR LF breaks, a header line, one line per trade and the summary line
// (no break after it). Fields holding a comma, a quote or a line break are quoted, with quotes
// doubled, so a spreadsheet reads every field where it belongs.
std::string DealsCsv(const std::vector<TradeRecord>& trades);

// One field of such a file: quoted, with quotes doubled, when it holds a comma, a quote or a line
// break.
std::string CsvField(const std::string& text);

}  // namespace kv
