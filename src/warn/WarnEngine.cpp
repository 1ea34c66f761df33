/*
 * Runs each batch of updated warrants through the warning list: a new trading signal fires its
 * system warning, then the first user warning that holds fires. Each firing goes to the window
 * lines, the tray, the alarm queue and firings_, which keeps it until the next batch clears it.
 */
#include "warn/WarnEngine.h"

#include <utility>

#include "platform/Platform.h"

namespace kv {

namespace {

AutoTradeOrders OrdersOf(const WarnDef& d) {
  AutoTradeOrders o;
  o.buy = d.autoBuy != 0;
  o.buyThenStrategy = d.buyThenStrategy != 0;
  o.buyQuantity = d.buyQuantity;
  o.buyInYuan = d.buyUnit == 1;
  o.rebuySeconds = d.rebuySeconds;
  o.sell = d.autoSell != 0;
  o.sellPercent = d.sellPercent;
  return o;
}

}  // namespace

WarnEngine::WarnEngine(WarnDefList& list, const MarketStore& store, WarnLines& lines, TrayFlash& tray,
                       AlarmQueue& alarms)
    : list_(list), store_(store), lines_(lines), tray_(tray), alarms_(alarms), clock_(platform::MonotonicMs) {}

void WarnEngine::Fire(CHqSeries& warrant, int position, int direction, std::int64_t now) {
  const WarnDef& d = list_.At(position);
  lines_.AddFor(warrant, d.name, d.colour);
  if (direction != 0) {
    tray_.SignalFired(direction);
  } else {
    tray_.UserFired();
  }
  alarms_.QueueFor(d);
  // The trade orders are copied from the definition at this moment, so later edits to it do not
  // change a recorded firing.
  firings_.push_back(WarningFiring{&warrant, d.name, direction, OrdersOf(d), now});
}

bool WarnEngine::ProcessBatch(CHqData& day, const std::vector<CHqSeries*>& warrants) {
  firings_.clear();
  WarnContext context(&day, store_.DayBefore(&day));
  for (CHqSeries* w : warrants) {
    if (!w || !w->updated || !IsWarrantKind(w->kind)) continue;
    const std::int64_t now = clock_();
    // Without a filter, every warrant counts as ticked.
    const bool watched = !watched_ || watched_(w->code);

    if (!w->signals.empty() && w->signals.back().isNew) {
      SignalEntry& signal = w->signals.back();
      const int position = SystemWarningFor(signal.code);
      if (watched && position < list_.Count() && list_.At(position).inUse)
        Fire(*w, position, SignalDirectionOf(position), now);
      // The flag is cleared even when nothing fired, so the signal of an unticked warrant or
      // unused warning is consumed, not fired on a later batch.
      signal.isNew = false;
    }

    const int user = watched ? PickUserWarning(list_, *w, context, now, nullptr) : -1;
    if (user >= 0) {
      // The time is stamped before firing, so PickUserWarning's spacing skips this warning until
      // kFireSpacingMs has passed.
      list_.At(user).lastFired = now;
      Fire(*w, user, 0, now);
    }
  }
  return !firings_.empty();
}

}  // namespace kv
