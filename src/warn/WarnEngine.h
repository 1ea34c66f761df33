// The warnings' per-update engine: for each warrant that took a record of a pushed message, the
// warrant's new trading signal fires its system warning and the first user warning whose
// conditions hold fires; a firing adds its line to the warning window's list, flashes the tray,
// queues its sound and, for a user warning, records when it fired.
//
// An engine registered after this one (the automatic trading) learns what fired from LastFired:
// the firings of the last batch, in the order they happened, each with its warrant and a copy of
// the warning as it fired; or, without knowing warnings, from Firings with their trade orders.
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

struct FiredWarning {
  CHqSeries* warrant = nullptr;
  int position = -1;          // in the list when it fired
  WarnDef warning;            // as it was when it fired
  int signalDirection = 0;    // system warnings: +1 entry or chase, -1 exit or escape; user: 0
  std::int64_t clockMs = 0;   // the monotonic clock reading of the update
};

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

  // What fired in the last batch: per warrant its system warning first, then its user warning.
  const std::vector<FiredWarning>& LastFired() const { return fired_; }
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
  std::vector<FiredWarning> fired_;
  std::vector<WarningFiring> firings_;
};

}  // namespace kv
