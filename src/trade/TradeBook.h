// What the client has traded and holds: the position of every warrant of the day on show and the
// trade records of every loaded day, in the order they happened. Owned by the main window; the
// trade panel, the one-key keys and the automatic trading all book into the same one.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "trade/Position.h"

namespace kv {

enum class TradeOperation : std::int16_t { kBuy = 1, kSell = 2 };

// One buy or sell entered through the broker's program.
struct TradeRecord {
  std::int16_t time = 0;    // trading-second index of the newest quote at the trade
  std::string code;         // six digits, without the market prefix
  std::string name;         // GBK
  TradeOperation operation = TradeOperation::kBuy;
  float price = 0;          // newest quote price at the trade
  std::int32_t quantity = 0;
  std::string condition;    // what caused it: a one-key text, a warning's name, a strategy text
  // Set for sells of a held position, else 0.
  std::int32_t profit = 0;  // yuan
  float profitRate = 0;     // ratio: 0.0123 is 1.23 %
  std::int32_t holdingSeconds = 0;
};

// The conditions of the trades typed by the user.
inline constexpr const char* kOneKeyBuyCondition = "一键交易买入";
inline constexpr const char* kOneKeySellCondition = "一键交易卖出";

// The millisecond clock reading before any automatic buy: far enough back that the first one is
// never held back by the re-buy interval.
inline constexpr std::int64_t kNoAutoBuyYet = -100000000;

class TradeBook {
 public:
  struct Holding {
    Position position;
    std::int64_t lastAutoBuyMs = kNoAutoBuyYet;  // process clock of the last automatic buy
  };

  // The holding of a warrant by its code (market prefix and six digits); a warrant never traded
  // has no position.
  Holding& HoldingOf(const std::string& code) { return holdings_[code]; }
  Position& PositionOf(const std::string& code) { return holdings_[code].position; }
  const Position* FindPosition(const std::string& code) const;
  // The holding of a warrant that has one, without making one.
  Holding* FindHolding(const std::string& code);
  const std::map<std::string, Holding>& Holdings() const { return holdings_; }

  // The trade list of a day ("%Y-%m-%d"), created empty on first use.
  std::vector<TradeRecord>& TradesOf(const std::string& day) { return trades_[day]; }
  const std::vector<TradeRecord>* FindTrades(const std::string& day) const;
  // Days that have a trade list, oldest first (date texts sort as dates).
  std::vector<std::string> TradeDays() const;

 private:
  std::map<std::string, Holding> holdings_;
  std::map<std::string, std::vector<TradeRecord>> trades_;
};

}  // namespace kv
