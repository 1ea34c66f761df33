#include "trade/DealsReport.h"

#include <cstdio>

#include "market/TradingClock.h"

namespace kv {

namespace {

constexpr char kDash[] = "—";
constexpr char kBreak[] = "\r\n";

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string Yuan(long long yuan) { return std::to_string(yuan) + "元"; }

std::string RateText(float ratio) {
  const double percent = static_cast<double>(ratio) * 100.0;
  return Format(percent >= 0 ? "+%.2f%%" : "%.2f%%", percent);
}

struct Sums {
  long long soldShares = 0;
  long long profit = 0;
  long long holding = 0;
};

Sums SumOf(const std::vector<TradeRecord>& trades) {
  Sums s;
  for (const TradeRecord& r : trades) {
    if (r.operation != TradeOperation::kSell) continue;
    s.soldShares += r.quantity;
    s.profit += r.profit;
    s.holding += r.holdingSeconds;
  }
  return s;
}

const char* OperationText(TradeOperation op) { return op == TradeOperation::kBuy ? "买入" : "卖出"; }

}  // namespace

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string ClockOfIndex(int index) {
  int second = TradingClock::kMorningOpen + index;
  if (index > TradingClock::kMorningLength) second += TradingClock::kLunchLength;
  if (second < 0) second = 0;
  if (second > 86399) second = 86399;
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", second / 3600, second / 60 % 60, second % 60);
  return text;
}

std::string DurationText(int seconds) {
  if (seconds < 0) seconds = 0;
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return text;
}

std::vector<DealRow> DealRows(const std::vector<TradeRecord>& trades) {
  std::vector<DealRow> rows;
  int number = 0;
  for (const TradeRecord& r : trades) {
    DealRow row;
    const bool sell = r.operation == TradeOperation::kSell;
    row.kind = sell ? DealRowKind::kSell : DealRowKind::kBuy;
    row.rateNegative = sell && r.profitRate < 0;
    row.cells = {std::to_string(++number), ClockOfIndex(r.time), r.code, r.name, OperationText(r.operation),
                 r.condition, Format("%.3f", r.price), std::to_string(r.quantity),
                 sell ? Yuan(r.profit) : "", sell ? RateText(r.profitRate) : "",
                 sell ? DurationText(r.holdingSeconds) : ""};
    rows.push_back(std::move(row));
  }
  if (!trades.empty()) {
    const Sums s = SumOf(trades);
    DealRow summary;
    summary.kind = DealRowKind::kSummary;
    summary.cells = {kDash, "交易汇总", kDash, kDash, kDash, kDash, kDash, std::to_string(s.soldShares),
                     Yuan(s.profit), kDash, DurationText(static_cast<int>(s.holding))};
    rows.push_back(std::move(summary));
  }
  const std::size_t empties = trades.empty() ? 3 : 2;
  for (std::size_t i = 0; i < empties; ++i) rows.push_back({DealRowKind::kEmpty, false, std::vector<std::string>(kDealColumns)});
  return rows;
}

std::string DealsCsv(const std::vector<TradeRecord>& trades) {
  std::string out = "序号,交易时间,代码,权证名称,操作,触发条件,价格(元),股数(股),收益额(元),收益率(%),持仓时间";
  out += kBreak;
  int number = 0;
  for (const TradeRecord& r : trades) {
    const bool sell = r.operation == TradeOperation::kSell;
    std::string line = std::to_string(++number) + "," + ClockOfIndex(r.time) + "," + CsvField(r.code) + "," +
                       CsvField(r.name) + "," + OperationText(r.operation) + "," + CsvField(r.condition) + "," +
                       Format("%.3f", r.price) + "," + std::to_string(r.quantity) + ",";
    if (sell)
      line += std::to_string(r.profit) + "," + Format("%.2f", static_cast<double>(r.profitRate) * 100.0) + "," +
              DurationText(r.holdingSeconds);
    else
      line += ",,";
    out += line + kBreak;
  }
  const Sums s = SumOf(trades);
  out += std::string("—,交易汇总,—,—,—,—,—,") + std::to_string(s.soldShares) + "," + std::to_string(s.profit) +
         ",—," + DurationText(static_cast<int>(s.holding));
  return out;
}

}  // namespace kv
