#include "sim/SimRules.h"

#include <algorithm>
#include <cmath>

namespace kv::sim {

namespace {

// 30 December 1899 was a Saturday: day numbers modulo 7 give 0 Saturday, 1 Sunday, 2 Monday...
int WeekdayFromSaturday(double date) {
  const long long n = static_cast<long long>(std::floor(date));
  return static_cast<int>(((n % 7) + 7) % 7);
}

double NormalCdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

constexpr double kMinYears = 1.0 / 365.0;

long long RoundHalfAway(double v) { return static_cast<long long>(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5)); }

}  // namespace

bool IsTradingDay(double date) { return WeekdayFromSaturday(date) >= 2; }

double NextTradingDay(double date) {
  double d = std::floor(date) + 1;
  while (!IsTradingDay(d)) d += 1;
  return d;
}

double PreviousTradingDay(double date) {
  double d = std::floor(date) - 1;
  while (!IsTradingDay(d)) d -= 1;
  return d;
}

double TradingDayOnOrBefore(double date) {
  const double d = std::floor(date);
  return IsTradingDay(d) ? d : PreviousTradingDay(d);
}

PriceBand StockLimits(long long prevCloseFen) {
  PriceBand b;
  // Exact integer rounding of prev x 1.1 and prev x 0.9 to the fen, halves away from zero.
  b.up = (prevCloseFen * 110 + 50) / 100;
  b.down = (prevCloseFen * 90 + 50) / 100;
  if (b.down < 1) b.down = 1;
  return b;
}

PriceBand WarrantLimits(long long prevCloseLi, long long stockPrevCloseFen, double exerciseRatio) {
  const PriceBand s = StockLimits(stockPrevCloseFen);
  const double liPerFen = static_cast<double>(kLiPerYuan) / kFenPerYuan;
  PriceBand b;
  b.up = prevCloseLi + RoundHalfAway(1.25 * static_cast<double>(s.up - stockPrevCloseFen) * liPerFen * exerciseRatio);
  b.down = prevCloseLi - RoundHalfAway(1.25 * static_cast<double>(stockPrevCloseFen - s.down) * liPerFen * exerciseRatio);
  b.down = std::max(b.down, 1LL);
  b.up = std::max(b.up, b.down);
  return b;
}

double OptionValue(bool call, double S, double K, double T, double sigma) {
  T = std::max(T, kMinYears);
  const double v = sigma * std::sqrt(T);
  const double d1 = (std::log(S / K) + 0.5 * v * v) / v;
  const double d2 = d1 - v;
  return call ? S * NormalCdf(d1) - K * NormalCdf(d2) : K * NormalCdf(-d2) - S * NormalCdf(-d1);
}

}  // namespace kv::sim
