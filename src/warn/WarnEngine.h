// The warnings' per-update engine: for each warrant that took a record of a pushed message, the
// warrant's new trading signal fires its system warning and the first user warning whose
// conditions hold fires; a firing adds its line to the warning window's list, flashes the tray,
// queues its sound and, for a user warning, records when it fired.
//
// An engine registered after this one (the automatic trading) learns what fired from Firings:
// the firings of the last batch, in the order they happened, each with its warrant, the warning's
// name and its trade orders as they stood when it fired.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "feed/UpdateEngine.h"
#include "feed/WarningFirings.h"
#include "market/HqData.h"
#include "warn/Alarms.h"
#include "warn/WarnDef.h"
#include "warn/WarnEval.h"
#include "warn/WarnLines.h"

namespace kv {

class WarnEngine : public UpdateEngine, public WarningFirings {
 public:
  using Clock = std::function<std::int64_t()>;

  // Everything is the caller's and must outlive the engine. The engine starts with every warrant
  // ticked and the platform's monotonic clock.
  WarnEngine(WarnDefList& list, const MarketStore& store, WarnLines& lines, TrayFlash& tray, AlarmQueue& alarms);

  // Which warrants are ticked for warnings (the quote list's unticked codes).
  void SetWatchFilter(WatchFilter watched) { watched_ = std::move(watched); }
  void SetClock(Clock clock) { clock_ = std::move(clock); }

  bool ProcessBatch(CHqData& day, const std::vector<CHqSeries*>& warrants) override;

  const std::vector<WarningFiring>& Firings() const override { return firings_; }

 private:
  void Fire(CHqSeries& warrant, int position, int direction, std::int64_t now);

  WarnDefList& list_;
  const MarketStore& store_;
  WarnLines& lines_;
  TrayFlash& tray_;
  AlarmQueue& alarms_;
  WatchFilter watched_;
  Clock clock_;
  std::vector<WarningFiring> firings_;
};

}  // namespace kv
