#include "trade/Position.h"

#include <algorithm>
#include <cmath>

#include "platform/DateTime.h"

namespace kv {

namespace {

constexpr float kTiny = 0.00001f;
constexpr int kTradingDaySeconds = 14400;  // 9:30 to 11:30 and 13:00 to 15:00

// 0 Sunday ... 6 Saturday; day 0 of the archive form (1899-12-30) was a Saturday.
int Weekday(int dayNumber) { return ((dayNumber % 7) + 7 + 6) % 7; }

}  // namespace

void Position::Clear() { *this = Position{}; }

namespace {

// The average price of a shares at pa and b shares at pb, on thousandths.
float Average(std::int32_t a, float pa, std::int32_t b, float pb) {
  const std::int64_t total = static_cast<std::int64_t>(a) + b;
  if (total <= 0) return pb;
  const double milli = (static_cast<double>(PriceMilli(pa)) * a + static_cast<double>(PriceMilli(pb)) * b) / total;
  return static_cast<float>(milli / 1000.0);
}

}  // namespace

void Position::Buy(float p, std::int32_t n, std::int16_t t, const std::string& day, bool entered) {
  if (!Open()) Clear();
  const std::int32_t held = Held();
  bestRate = 0;
  strategy = true;
  if (held == 0) {
    buyTime = t;
    buyDate = day;
  }
  if (entered) {
    // Two orders waiting: both count as filled only once the lower limit is reached.
    pendingPrice = pending > 0 ? std::min(pendingPrice, p) : p;
    pending += n;
    quantity += n;
    if (held == 0) buyPrice = pendingPrice;
  } else {
    buyPrice = held > 0 ? Average(held, buyPrice, n, p) : p;
    quantity += n;
  }
  state = Held() > 0 ? PositionState::kHeld : PositionState::kOrdered;
}

void Position::Sell(std::int32_t n) {
  if (!Open() || quantity <= n) {
    Clear();
    return;
  }
  const std::int32_t fromHeld = std::min(std::max(n, 0), Held());
  pending -= std::max(n, 0) - fromHeld;
  quantity -= n;
  if (Held() == 0) {
    state = PositionState::kOrdered;
    buyPrice = pendingPrice;
  }
}

bool Position::ConfirmFill(float quotePrice, std::int16_t t, const std::string& day) {
  if (!Open() || pending <= 0 || t <= 0 || !(quotePrice >= kMinPositionPrice) || !(quotePrice - kTiny < pendingPrice))
    return false;
  const std::int32_t held = Held();
  if (held == 0) {
    buyTime = t;
    buyDate = day;
  }
  buyPrice = held > 0 ? Average(held, buyPrice, pending, quotePrice) : quotePrice;
  pending = 0;
  pendingPrice = 0;
  bestRate = 0;
  state = PositionState::kHeld;
  return true;
}

bool Position::Correct(float price, std::int32_t n, bool strategyOn, bool filled) {
  if (!Open() || !std::isfinite(price)) return false;
  const double milli = std::round(static_cast<double>(std::clamp(price, kMinPositionPrice, kMaxPositionPrice)) * 1000.0);
  buyPrice = static_cast<float>(milli / 1000.0);
  quantity = std::max<std::int32_t>(n, kLotShares);
  pending = filled ? 0 : quantity;
  pendingPrice = filled ? 0.0f : buyPrice;
  strategy = strategyOn;
  state = filled ? PositionState::kHeld : PositionState::kOrdered;
  bestRate = 0;
  return true;
}

std::int64_t PriceMilli(float price) { return std::llround(static_cast<double>(price) * 1000.0); }

std::int32_t ProfitYuan(float sellPrice, float buyPrice, std::int32_t shares) {
  const std::int64_t milli = (PriceMilli(sellPrice) - PriceMilli(buyPrice)) * shares;
  return static_cast<std::int32_t>(milli / 1000);  // C++ division truncates toward zero
}

namespace {

// A price as the decimal number it stands for: the nearest thousandth when the float is that
// thousandth's float, else the float's own value (a price below a thousandth, or an average).
double ExactPrice(float price) {
  const double milli = std::round(static_cast<double>(price) * 1000.0);
  return static_cast<float>(milli / 1000.0) == price ? milli / 1000.0 : static_cast<double>(price);
}

}  // namespace

float ProfitRate(float sellPrice, float buyPrice) {
  if (!(sellPrice >= kTiny) || !(buyPrice >= kTiny)) return 0;
  return static_cast<float>(ExactPrice(sellPrice) / ExactPrice(buyPrice) - 1.0);
}

std::int32_t HoldingSeconds(const std::string& buyDate, int buyTime, const std::string& sellDate, int sellTime) {
  double buyDays = 0, sellDays = 0;
  if (!ParseDate(buyDate, buyDays) || !ParseDate(sellDate, sellDays) || DayNumber(buyDays) >= DayNumber(sellDays))
    return std::max(0, sellTime - buyTime);
  const int first = DayNumber(buyDays);
  const int last = DayNumber(sellDays);
  long long seconds = std::max(0, kTradingDaySeconds - std::clamp(buyTime, 0, kTradingDaySeconds));
  // Calendar days between can be many after a long break; only weekdays are trading days.
  const long long between = last - first - 1;
  long long weekdays = between / 7 * 5;
  for (int d = first + 1 + static_cast<int>(between / 7 * 7); d < last; ++d) {
    const int w = Weekday(d);
    if (w != 0 && w != 6) ++weekdays;
  }
  seconds += weekdays * kTradingDaySeconds + std::clamp(sellTime, 0, kTradingDaySeconds);
  return static_cast<std::int32_t>(std::min<long long>(seconds, INT32_MAX));
}

}  // namespace kv
