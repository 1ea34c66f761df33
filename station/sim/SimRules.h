// The exchange rules the simulated market keeps: trading calendar, price grids and daily price
// limits, and the textbook value of a warrant that the simulated traders anchor on.
#pragma once

namespace kv::sim {

// Dates are days since 30 December 1899 (the archive form); only the whole part counts.
bool IsTradingDay(double date);  // Monday to Friday (no holiday calendar)
double NextTradingDay(double date);
double PreviousTradingDay(double date);
// date itself when it is a trading day, else the trading day before it.
double TradingDayOnOrBefore(double date);

// Price grids: stocks quote in fen (0.01 yuan), warrants in li (0.001 yuan), indices in 0.01 points.
constexpr int kFenPerYuan = 100;
constexpr int kLiPerYuan = 1000;

struct PriceBand {
  long long down = 0;
  long long up = 0;
};

// A stock may trade within 10% of its previous close, rounded to the fen.
PriceBand StockLimits(long long prevCloseFen);

// A warrant's limit is its previous close moved by 125% of its stock's limit move, times the
// exercise ratio, rounded half away from zero to the li:
//   up   = warrant close + 1.25 x (stock limit up - stock close) x ratio
//   down = warrant close - 1.25 x (stock close - stock limit down) x ratio, at least 0.001 yuan
// (a warrant never trades at zero).
PriceBand WarrantLimits(long long prevCloseLi, long long stockPrevCloseFen, double exerciseRatio);

// Black-Scholes value of one warrant unit on one share, without interest: call or put, stock
// price S, strike K, years to expiry T (held at a day at least), volatility sigma.
double OptionValue(bool call, double S, double K, double T, double sigma);

}  // namespace kv::sim
