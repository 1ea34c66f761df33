#include "trade/TradePanelRules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/Number.h"
#include "base/StrList.h"

namespace kv {

namespace {

constexpr float kTiny = 0.00001f;
constexpr const char* kLevelNames[kPanelLevels] = {"一", "二", "三", "四", "五", "六", "七", "八", "九", "十"};

// Whether a side's list shows the ask levels.
bool ShowsAsks(OrderSide side, bool ownSide) { return (side == OrderSide::kBuy) != ownSide; }

const std::array<float, kPanelLevels>& ShownLevels(OrderSide side, bool ownSide, const PanelBook& book) {
  return ShowsAsks(side, ownSide) ? book.ask : book.bid;
}

// A level below the smallest price step is no price at all.
bool Filled(float level) { return level >= kMinOrderPrice - kTiny; }

// Where no price is given: the newest price one step beyond it, on the side that fills.
float BeyondNewest(OrderSide side, float d) { return side == OrderSide::kBuy ? d + 0.01f : d - 0.01f; }

// The panel shows, computes with and types three-decimal prices, never below 0.001.
}  // namespace

std::vector<std::string> DefaultPriceItems(OrderSide side, bool ownSide) {
  std::vector<std::string> items;
  items.emplace_back(side == OrderSide::kBuy ? "稳买" : "稳卖");
  const char* prefix = ShowsAsks(side, ownSide) ? "卖" : "买";
  for (const char* name : kLevelNames) items.push_back(std::string(prefix) + name);
  return items;
}

int MatchDefaultPrice(OrderSide side, bool ownSide, float p, const PanelBook& book) {
  if (p <= kTiny) return 0;
  // Asks rise from the best, bids fall: the clicked level is the first at or beyond p.
  const bool asks = ShowsAsks(side, ownSide);
  const auto& levels = ShownLevels(side, ownSide, book);
  for (int i = 0; i < kPanelLevels; ++i) {
    const float level = levels[static_cast<std::size_t>(i)];
    if (!Filled(level)) continue;
    if (asks ? level - p > -kTiny : level - p < kTiny) return i + 1;
  }
  return 0;
}

float TypedPrice(double price) {
  if (!std::isfinite(price)) return kMinOrderPrice;
  const long long milli = std::llround(std::min(price, 1e9) * 1000.0);
  return milli < 1 ? kMinOrderPrice : static_cast<float>(static_cast<double>(milli) / 1000.0);
}

float MarketablePrice(OrderSide side, float newest) {
  return newest * (side == OrderSide::kBuy ? kMarketableBuyFactor : kMarketableSellFactor);
}

float ProposedPrice(OrderSide side, bool ownSide, int k, float d, const PanelBook& book) {
  float price = d;
  if (k == 0) {
    price = MarketablePrice(side, d);
  } else if (k >= 1 && k <= kPanelLevels) {
    const float level = ShownLevels(side, ownSide, book)[static_cast<std::size_t>(k - 1)];
    price = Filled(level) ? level : 0.0f;
  }
  if (price < kTiny) price = BeyondNewest(side, d);
  return TypedPrice(static_cast<double>(price));
}

float OrderPriceOf(OrderSide side, std::string_view text, float d) {
  double typed = 0;
  if (ParseReal(Trim(text), 0.0, kMaxOrderPrice, typed) && std::llround(typed * 1000.0) >= 1) return TypedPrice(typed);
  if (d < kMinOrderPrice - kTiny) return 0.0f;
  return TypedPrice(static_cast<double>(BeyondNewest(side, d)));
}

int ShareOfText(std::string_view text) { return DecimalPrefix(text); }

const char* CapitalLabel(int share) { return share > 0 ? "资金" : "股数"; }

int ClampQuantity(long long quantity) {
  return static_cast<int>(std::clamp<long long>(quantity, kMinOrderQuantity, kMaxOrderQuantity));
}

int ProposedQuantity(OrderSide side, int handedOver, double capital, int share, float price) {
  long long quantity = 0;
  if (handedOver > 0) {
    quantity = handedOver;
  } else if (side == OrderSide::kBuy) {
    if (share <= 0) {
      quantity = static_cast<long long>(std::max(0.0, std::min(capital, 1e12)));
    } else if (share <= 100) {
      const double spend = std::trunc(std::min(capital, 1e12) * share * 0.01);
      if (spend >= kTiny && price >= kTiny) quantity = static_cast<long long>(spend / static_cast<double>(price));
    }
  }
  return ClampQuantity(quantity / kLotShares * kLotShares);
}

int MovedQuantity(OrderSide side, const Position* position) {
  if (side != OrderSide::kSell || !position || !position->Open()) return 0;
  return position->SellableQuantity() / kLotShares * kLotShares;
}

int StepQuantity(int quantity, int direction) {
  return ClampQuantity(static_cast<long long>(quantity) + (direction > 0 ? kLotShares : -kLotShares));
}

float StepPrice(float price, int direction) {
  // Stepping works on thousandths so that a run of steps lands on exact three-decimal prices.
  const long long milli = std::llround(static_cast<double>(price) * 1000.0) + (direction > 0 ? 1 : -1);
  return milli < 1 ? kMinOrderPrice : static_cast<float>(static_cast<double>(milli) / 1000.0);
}

std::string PriceText(float price) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", static_cast<double>(price));
  return text;
}

std::string AmountText(float price, int quantity) {
  char text[48];
  std::snprintf(text, sizeof text, "%.0lf元", static_cast<double>(price) * quantity);
  return text;
}

bool CommitPercent(std::string_view text, double& value) {
  const double typed = std::fabs(RealPrefix(text));
  if (!(typed > kTiny) || typed == value) return false;
  value = typed;
  return true;
}

int StrategyCheck(Position& position, float r, bool sellSignal, const StrategySettings& s) {
  if (!position.strategy) return kStrategyKeep;
  if (position.bestRate < r) position.bestRate = r;
  if (s.stopLoss) {
    const double x = std::min(-std::fabs(s.stopLossPct) * 0.01, -0.001);
    if (r < x) return kStrategyStopLoss;
  }
  if (s.takeProfit) {
    const double y = std::max(std::fabs(s.takeProfitPct) * 0.01, 0.001);
    if (r > y) return kStrategyTakeProfit;
  }
  if (s.fallBack) {
    const double z = std::min(-std::fabs(s.fallBackPct) * 0.01, -0.001);
    if (r > kTiny && static_cast<double>(r) - position.bestRate < z - kTiny) return kStrategyFallBack;
  }
  if (s.exitSignal && sellSignal) return kStrategyExitSignal;
  return kStrategyKeep;
}

const char* StrategyCondition(int reason) {
  switch (reason) {
    case kStrategyStopLoss:
      return "止损自动卖出";
    case kStrategyTakeProfit:
      return "收益自动卖出";
    case kStrategyFallBack:
      return "回调自动卖出";
    case kStrategyExitSignal:
      return "出逃自动卖出";
    default:
      return "";
  }
}

}  // namespace kv
