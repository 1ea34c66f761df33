// What the client has traded and holds: the position of every warrant of the day on show and the
// trade records of every loaded day, in the order they happened. Owned by the main window; the
// trade panel, the one-key keys and the automatic trading all book into the same one.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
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

// The clock reading (wall-clock milliseconds, EpochMs) before any automatic buy: far enough back
// that the first one is never held back by the re-buy interval.
inline constexpr std::int64_t kNoAutoBuyYet = -100000000;

// What automatic trading remembers besides the positions, in wall-clock milliseconds (EpochMs),
// so that it means the same after a restart. Kept in the positions file.
struct AutoTradeMemory {
  // The last automatic buy tried for a warning and a warrant code, whatever the broker answered.
  std::map<std::pair<std::string, std::string>, std::int64_t> buyTried;
  // The last failed automatic sell of a warrant code; no other is tried for a while after it.
  std::map<std::string, std::int64_t> sellFailed;
};

class TradeBook {
 public:
  struct Holding {
    Position position;
    std::int64_t lastAutoBuyMs = kNoAutoBuyYet;  // wall clock of the last automatic buy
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

  AutoTradeMemory& AutoMemory() { return auto_; }
  const AutoTradeMemory& AutoMemory() const { return auto_; }

  // What the files held that this run could not take, written back as it was so that no save
  // loses it: sections of the positions file (header line first) whose warrant is in no loaded
  // day or that do not read, by header line; and per day, the lines of a trade-list section none
  // of whose records could be read, which the day's new trades follow.
  std::map<std::string, std::vector<std::string>>& KeptPositions() { return keptPositions_; }
  const std::map<std::string, std::vector<std::string>>& KeptPositions() const { return keptPositions_; }
  std::map<std::string, std::vector<std::string>>& KeptTradeLines() { return keptTradeLines_; }
  const std::map<std::string, std::vector<std::string>>& KeptTradeLines() const { return keptTradeLines_; }

 private:
  std::map<std::string, Holding> holdings_;
  std::map<std::string, std::vector<TradeRecord>> trades_;
  AutoTradeMemory auto_;
  std::map<std::string, std::vector<std::string>> keptPositions_;
  std::map<std::string, std::vector<std::string>> keptTradeLines_;
};

}  // namespace kv
