// The trading steps of the per-update engine, run for every updated warrant after the warnings'
// engine: automatic buys and sells on the warnings that fired, the fill of pending buys, and the
// strategy sell of held positions. Every order goes through RequestTrade, so it is booked only when
// the broker's program took it, and every change of a position reaches the desk at once (which
// writes the trade files).
//
// The client trades here unattended, so it is careful in three ways: a failed automatic order
// leaves the position alone and says why in the warning window; an automatic buy for a warning
// and warrant is tried at most once within the warning's buy spacing, whatever the broker answered;
// and a warrant whose automatic sell failed is not offered to the broker again for a while, so a
// missing broker program does not stall every update with a replay.
//
// What it remembers for that (the buys tried, the failed sells, each holding's last automatic
// buy) and each position's best rate live in the book, on the wall clock the engine is given, and
// reach the files like the positions: a restart in the middle of a day neither buys again what was
// just tried nor forgets the high the fall-back stop measures from. An automatic buy is written as
// tried before its order is typed, so a kill during the typing cannot make the next start repeat
// it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "feed/UpdateEngine.h"
#include "feed/WarningFirings.h"
#include "trade/TradeBook.h"
#include "trade/TradePanelRules.h"
#include "trade/Trading.h"

namespace kv {

// Colours of the notices (Windows colour values 0x00BBGGRR).
inline constexpr std::uint32_t kAutoBuyColour = 255;      // red
inline constexpr std::uint32_t kAutoSellColour = 65280;   // green
inline constexpr std::uint32_t kAutoFailColour = 0x00FFFF;  // yellow

// After a failed automatic sell of a warrant, no automatic sell of it is tried for this long.
inline constexpr std::int64_t kFailedSellPauseMs = 20000;

// What the engine needs from the main window.
class AutoTradeHost {
 public:
  virtual ~AutoTradeHost() = default;
  virtual bool AutoTradingOn() const = 0;   // check box 1269
  virtual bool StrategySellOn() const = 0;  // check box 1270
  // The strategy sell's settings as the trade panel holds them.
  virtual StrategySettings Strategy() const = 0;
  virtual OrderEntry& Entry() = 0;
  // A line in the warning window for the warrant.
  virtual void AutoTradeNotice(const CHqSeries& warrant, const std::string& text, std::uint32_t colour) = 0;
};

// "自动买入%d股" / "自动卖出%d股", and the line of a failed order with the broker's reason.
std::string AutoBuyText(int shares);
std::string AutoSellText(int shares);
std::string AutoFailText(OrderSide side, int shares, const std::string& reason);

// The quantity of an automatic buy: AB_QT shares, or AB_QT yuan at the price, in whole lots.
int AutoBuyQuantity(const AutoTradeOrders& orders, float price);
// The quantity of an automatic sell: AS_PR per cent of the filled shares in whole lots, at least
// one lot.
int AutoSellQuantity(const AutoTradeOrders& orders, std::int32_t held);

class AutoTrader : public UpdateEngine {
 public:
  using Clock = std::function<std::int64_t()>;

  // Everything is the caller's and outlives the engine; it starts with the platform's wall clock
  // (EpochMs): what it remembers must mean the same after a restart.
  AutoTrader(const WarningFirings& firings, TradeBook& book, TradeDesk& desk, AutoTradeHost& host);

  void SetClock(Clock clock) { clock_ = std::move(clock); }

  // Never reports a firing of its own: the warnings' engine does. A batch that comes while one is
  // being processed (a booking let the window run the next push) waits and runs after it, on the
  // quotes newest then.
  bool ProcessBatch(CHqData& day, const std::vector<CHqSeries*>& warrants) override;

 private:
  // One updated warrant with copies of the firings for it: the warnings' engine refills its list
  // at its next batch, which may come before this engine is done with the last one.
  struct Pending {
    CHqSeries* warrant = nullptr;
    std::optional<WarningFiring> signal;
    std::optional<WarningFiring> user;
  };
  std::vector<Pending> Collect(const std::vector<CHqSeries*>& warrants) const;

  void Process(CHqSeries& warrant, const WarningFiring* signal, const WarningFiring* user);
  void TradeOn(CHqSeries& warrant, const WarningFiring& firing, std::int64_t now);
  void Buy(CHqSeries& warrant, const WarningFiring& firing, std::int64_t now);
  // A direct automatic sell; true when it was booked under condition.
  bool Sell(CHqSeries& warrant, int quantity, const std::string& condition, std::int64_t now);
  // A direct automatic order booked under condition; strategy: a bought position is sold by the
  // strategy. The desk writes the booking at once.
  RequestOutcome Request(CHqSeries& warrant, OrderSide side, float price, int quantity, const std::string& condition,
                         bool strategy);
  // The desk writes the files now.
  void Booked();

  const WarningFirings& firings_;
  TradeBook& book_;
  TradeDesk& desk_;
  AutoTradeHost& host_;
  Clock clock_;
  bool running_ = false;
  std::deque<std::vector<Pending>> waiting_;
  bool unsaved_ = false;  // the book's memory changed since the desk last wrote it
};

}  // namespace kv
