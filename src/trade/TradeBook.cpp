#include "trade/TradeBook.h"

namespace kv {

const Position* TradeBook::FindPosition(const std::string& code) const {
  const auto it = holdings_.find(code);
  return it == holdings_.end() ? nullptr : &it->second.position;
}

TradeBook::Holding* TradeBook::FindHolding(const std::string& code) {
  const auto it = holdings_.find(code);
  return it == holdings_.end() ? nullptr : &it->second;
}

const std::vector<TradeRecord>* TradeBook::FindTrades(const std::string& day) const {
  const auto it = trades_.find(day);
  return it == trades_.end() ? nullptr : &it->second;
}

std::vector<std::string> TradeBook::TradeDays() const {
  std::vector<std::string> days;
  for (const auto& [day, list] : trades_) days.push_back(day);
  return days;
}

}  // namespace kv
