// What the warnings' engine tells the engines registered after it about the warnings that fired
// in a batch, without those engines knowing the warnings themselves: the automatic trading acts
// on a firing's trade orders, and only through this.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kv {

class CHqSeries;

// A user warning that fired stays silent (for every warrant) this long; the automatic buys of a
// warning that buys only without a position are spaced by it as well.
inline constexpr std::int64_t kFireSpacingMs = 20000;

// A warning's orders for the automatic trading, as they stood when it fired.
struct AutoTradeOrders {
  bool buy = false;             // AB_UD
  bool buyThenStrategy = true;  // AB_F1: the bought position is sold by the panel's strategy
  int buyQuantity = 0;          // AB_QT: shares, or yuan with buyInYuan
  bool buyInYuan = false;       // AB_UN 1
  int rebuySeconds = 0;         // AB_MN: above 0 the spacing of buys; 0 buys only without a position
  bool sell = false;            // AS_UD
  float sellPercent = 0;        // AS_PR: per cent of the filled shares
};

struct WarningFiring {
  CHqSeries* warrant = nullptr;
  std::string name;            // the warning's name
  int signalDirection = 0;     // a trading signal's warning: +1 entry or chase, -1 exit or escape; user: 0
  AutoTradeOrders orders;
  std::int64_t clockMs = 0;    // the monotonic clock reading of the update
};

class WarningFirings {
 public:
  virtual ~WarningFirings() = default;
  // The firings of the last batch, in the order they happened: per warrant its trading signal's
  // warning first, then its user warning.
  virtual const std::vector<WarningFiring>& Firings() const = 0;
};

}  // namespace kv
