// Figures of the warnings' engine: one warning pass after a pushed message that updated every one
// of 60 warrants, against the four system warnings and 30 user warnings of mixed kinds (5 of them
// with the ranking condition). The merge of the pushed records into the day lists is not part of
// the figure; the pass is what the update cycle adds for warnings.
//
// The market: 60 warrants and their stocks, two trading days, 11:00 on the second day (180
// records per day list so far), records merged as the station sends them so every derived value
// is real. The engine's clock moves 20 s a pass, so every warning may fire on every pass and is
// evaluated until one fires: the slowest case of the spacing rule.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "analysis/Composite.h"
#include "analysis/Merge.h"
#include "market/HqData.h"
#include "base/StrList.h"
#include "market/TradingClock.h"
#include "platform/Platform.h"
#include "BenchWarnings.h"
#include "warn/WarnEngine.h"

namespace kv {
namespace {

constexpr int kWarrants = 60;
constexpr int kSlots = 180;  // 9:30 to 11:00

std::string Code(const char* format, int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, format, i);
  return buf;
}

class Market {
 public:
  Market() {
    AddDay("2024-03-04");
    AddDay("2024-03-05");
    for (auto& s : store.dayOnShow->series)
      if (s->kind == kKindWarrant) warrants.push_back(s.get());
  }

  // A new quote for every warrant in the slot of its last record, merged as the cycle does.
  void Push() {
    const CHqData* prev = store.days[1].get();
    store.dayOnShow->ClearUpdatedFlags();
    for (CHqSeries* s : warrants) {
      const CHqRecord& last = *s->LastRecord();
      auto r = std::make_unique<CHqRecord>();
      r->time = last.time;
      r->price = last.price * (1.0f + Step(5000.0f));
      r->volume = last.volume + 10;
      r->turnover = last.turnover + 20;
      if (MergeRecord(*s, std::move(r), prev->FindByCode(s->code)) == 1) s->updated = true;
      s->replaced.clear();
      if (s->ticks.size() > 1000) s->ticks.clear();
    }
  }

  MarketStore store;
  std::vector<CHqSeries*> warrants;

 private:
  float Step(float scale) {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<float>(static_cast<int>(state_ >> 24) - 128) / scale;
  }

  void AddDay(const std::string& text) {
    auto day = std::make_unique<CHqData>();
    day->SetDate(text);
    TheTradingClock().SetDate(day->date);
    const CHqData* prev = store.days.empty() ? nullptr : store.days.front().get();
    for (int i = 0; i < kWarrants; ++i) {
      AddSeries(*day, prev, Code("sh58%04d", i), 1.0f);
      AddSeries(*day, prev, Code("sh60%04d", i), 10.0f);
    }
    UpdateComposite(*day, true, prev ? prev->composite.get() : nullptr);
    store.days.insert(store.days.begin(), std::move(day));
    store.dayOnShow = store.boundDay = store.days.front().get();
  }

  void AddSeries(CHqData& day, const CHqData* prev, const std::string& code, float base) {
    auto s = std::make_unique<CHqSeries>();
    s->SetCode(code);
    s->name = code;
    s->prevClose = base;
    CHqSeries& list = *day.AddSeries(std::move(s));
    const CHqSeries* prevList = prev ? prev->FindByCode(code) : nullptr;
    float price = base;
    for (int slot = 0; slot < kSlots; ++slot) {
      price *= 1.0f + Step(20000.0f);
      auto r = std::make_unique<CHqRecord>();
      r->time = TradingClock::TimeOfIndex(day.date, slot * 30 + 10);
      r->price = price;
      r->volume = 100 * (slot + 1);
      r->turnover = static_cast<std::uint32_t>(100.0f * (slot + 1) * price) + 10u * static_cast<std::uint32_t>(slot);
      MergeRecord(list, std::move(r), prevList);
    }
    list.currentPos = static_cast<int>(list.records.size()) - 1;
  }

  std::uint32_t state_ = 12345;
};

void BM_WarningPassAfterPushOf60(benchmark::State& state) {
  Market market;
  WarnDefList list;
  if (!bench::LoadUserWarnings(list)) state.SkipWithError("the warnings could not be loaded");
  WarnLines lines;
  TrayFlash tray;
  AlarmQueue alarms;
  WarnEngine engine(list, market.store, lines, tray, alarms);
  std::int64_t now = 0;
  engine.SetClock([&now] { return now; });
  std::size_t fired = 0;
  for (auto _ : state) {
    state.PauseTiming();
    market.Push();
    now += kFireSpacingMs;
    lines.Clear();
    alarms.TakeAll();
    state.ResumeTiming();
    benchmark::DoNotOptimize(engine.ProcessBatch(*market.store.dayOnShow, market.warrants));
    fired += engine.Firings().size();
  }
  if (list.Count() != 34) state.SkipWithError("the list is not 4 system and 30 user warnings");
  state.counters["fired_per_pass"] = benchmark::Counter(static_cast<double>(fired), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WarningPassAfterPushOf60)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kv
