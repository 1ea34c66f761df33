// The trade panel's proposals (the price from the order book, the quantity from the capital), its
// steps and texts, and the strategy sell that its settings describe. The panel window only reads
// and writes its controls; every rule is here.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "trade/OrderTypes.h"
#include "trade/Position.h"

namespace kv {

inline constexpr int kPanelLevels = 10;
inline constexpr int kMinOrderQuantity = kLotShares;
inline constexpr int kMaxOrderQuantity = 999900;
inline constexpr float kMinOrderPrice = 0.001f;

// The ten ask and ten bid levels shown for the warrant, best first; 0 marks an empty level.
struct PanelBook {
  std::array<float, kPanelLevels> ask{};
  std::array<float, kPanelLevels> bid{};
};

// An order to be filled at once is a marketable limit two per cent beyond the newest price: the
// panel's "稳买"/"稳卖", every automatic order and the buy point's "立即卖出".
inline constexpr float kMarketableBuyFactor = 1.02f;
inline constexpr float kMarketableSellFactor = 0.98f;
float MarketablePrice(OrderSide side, float newest);
// A price as an order types it and books it: rounded to three decimals, never below 0.001.
float TypedPrice(double price);

// The default-price list of a side: "稳买"/"稳卖" and ten levels. Unticked "挂" (own side off),
// a buy offers the ask levels (卖一 …) and a sell the bid levels (买一 …); ticked, each offers its
// own side.
std::vector<std::string> DefaultPriceItems(OrderSide side, bool ownSide);

// The list index that matches a price handed to the panel (from a click on a book level): the
// first level of the side the list shows at or beyond p (buying: at or above; selling: at or
// below), its number 1 to 10; 0 when none matches or p is 0.
int MatchDefaultPrice(OrderSide side, bool ownSide, float p, const PanelBook& book);

// The proposed price for list index k with newest price d: index 0 is d +/- 2 %, a level its
// price; an empty level gives d +/- 0.01. Rounded to three decimals, never below 0.001.
float ProposedPrice(OrderSide side, bool ownSide, int k, float d, const PanelBook& book);

// The price an order from the panel goes in at, from the price box's text: the box when it holds
// a price (a number of at least 0.001 and at most kMaxOrderPrice, blanks around it allowed, nothing
// else); an empty, zero, negative or unreadable box is no price anyone meant, and the newest price
// d +/- 0.01 goes in instead (buy +, sell -), as for an empty level. Three decimals, at least
// 0.001; 0 when the box holds no price and there is no newest price either.
inline constexpr double kMaxOrderPrice = 100000.0;
float OrderPriceOf(OrderSide side, std::string_view text, float d);
inline constexpr char kNoPriceText[] = "没有可用的交易价格，请输入交易价格！";

// The share of the capital from the share list's text: "锁仓" (or any non-number) 0, "50%" 50.
int ShareOfText(std::string_view text);
// The label of the capital edit: "资金" when a share above 0 is chosen, else "股数".
const char* CapitalLabel(int share);

// The proposed quantity: a handed-over quantity (> 0) wins; buying, share 1..100 spends that per
// cent of the capital at the price, share <= 0 takes the capital as shares; selling without a
// handed-over quantity proposes nothing. Cut to lots and clamped to 100 .. 999900.
int ProposedQuantity(OrderSide side, int handedOver, double capital, int share, float price);
int ClampQuantity(long long quantity);
// The quantity handed over to a panel that moves to another warrant on its side: a sell proposes
// that warrant's position (what of it can be sold, in whole lots), a buy none (the capital decides).
int MovedQuantity(OrderSide side, const Position* position);

// The Up/Down keys and spins: quantity +/-100 within the clamp; price +/-0.001, never below 0.001.
int StepQuantity(int quantity, int direction);
float StepPrice(float price, int direction);

std::string PriceText(float price);          // "%.3f"
std::string AmountText(float price, int quantity);  // "%.0lf元"

// ---- Strategy sell ---------------------------------------------------------------------------

enum StrategyReason : int {
  kStrategyKeep = 0,
  kStrategyStopLoss = 1,
  kStrategyTakeProfit = 2,
  kStrategyFallBack = 3,
  kStrategyExitSignal = 4,
};

// The rules ticked on the panel and their values in per cent.
struct StrategySettings {
  bool stopLoss = false;
  double stopLossPct = 0.5;
  bool takeProfit = false;
  double takeProfitPct = 2.0;
  bool fallBack = false;
  double fallBackPct = 0.3;
  bool exitSignal = false;
};

// A typed per-cent value takes effect only when it reads above 0: half-typed text ("" or "0."
// while retyping 0.5) keeps the last value instead of acting as a stop of nothing. True when the
// value changed.
bool CommitPercent(std::string_view text, double& value);

// The strategy verdict for a position at profit rate r with sell signal g: 0 keep, or the reason
// 1 stop loss, 2 take profit, 3 fall back from the best rate, 4 exit signal. Keeps the position's
// best rate. A position without its strategy flag is left alone (and its best rate too).
int StrategyCheck(Position& position, float r, bool sellSignal, const StrategySettings& settings);

// The condition a strategy sell writes into its trade record.
const char* StrategyCondition(int reason);

}  // namespace kv
