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

// 30 user warnings, mixed, as a settings file holds them (Add keeps the dialog's limit of 30
// warnings in all; a settings file may hold 40). Thresholds a quiet market seldom reaches come
// first, so most passes evaluate many of them for every warrant; the last ones hold often.
const char* const kUserWarnings[] = {
    "B2_UD=1 B2_ST=0 B2_FR=1 B2_TO=3 C1_UD=1 C1_RS=0.2",
    "C1_UD=0 C1_RS=-0.08",
    "C1_UD=2 C1_RS=0.09",
    "C2_UD=1 C2_MS=0 C2_RS=0.03",
    "C4_UD=1 C4_MS2=0 C4_RS=5",
    "B2_UD=1 B2_ST=1 B2_FR=-5 B2_TO=-1 C5_UD=0 C5_MS1=1 C5_MS2=1",
    "C5_UD=0 C5_MS1=0 C5_MS2=2",
    "C6_UD=0 C6_MS1=0 C6_MS2=1",
    "C7_UD=0 C7_MIN=3",
    "C7_UD=1 C7_MIN=2",
    "B2_UD=1 B2_ST=2 B2_FR=1 B2_TO=10 C8_UD=0 C8_DIF=1 C8_DEA=0",
    "C8_UD=1 C8_DIF=4 C8_DEA=0",
    "C9_UD=1 C9_KN=1 C9_KV=10 C9_DN=2 C9_DV=20 C9_JN=4",
    "C10_UD=1 C10_TP=1 C10_MD=1 C10_BM=0 C10_AR=1",
    "C1_UD=1 C1_RS=0.1 C7_UD=0 C7_MIN=5",
    "C2_UD=0 C2_MS=3 C2_RS=0.05",
    "C4_UD=0 C4_MS2=1 C4_RS=0.99",
    "C5_UD=1 C5_MS1=2 C5_MS2=3",
    "C6_UD=1 C6_MS1=1 C6_MS2=1",
    "B2_UD=1 B2_ST=0 B2_FR=-2 B2_TO=-1 C9_UD=1 C9_KN=0 C9_KV=95 C9_DN=0 C9_DV=90 C9_JN=0 C9_JV=100",
    "C1_UD=1 C1_RS=0.15 C8_UD=2 C8_DIF=3 C8_DEA=3",
    "C10_UD=1 C10_TP=2 C10_MD=2 C10_BM=2 C10_AR=4",
    "C4_UD=1 C4_MS2=0 C4_RS=3 C7_UD=0 C7_MIN=0",
    "C1_UD=3 C1_RS=-0.09",
    "C2_UD=1 C2_MS=1 C2_RS=0.02 C5_UD=0 C5_MS1=1 C5_MS2=3",
    "C1_UD=0 C1_RS=-0.1 C7_UD=1 C7_MIN=4",
    "C9_UD=1 C9_KN=0 C9_KV=50 C9_DN=3 C9_DV=80 C9_JN=5",
    "C1_UD=1 C1_RS=0.08 C6_UD=2 C6_MS1=0 C6_MS2=1",
    "C7_UD=0 C7_MIN=1",
    "C5_UD=2 C5_MS1=0 C5_MS2=3",
};

bool LoadUserWarnings(WarnDefList& list) {
  std::string text;
  int k = 0;
  for (const char* keys : kUserWarnings) {
    ++k;
    text += "[W" + std::to_string(k) + "]\r\nNAME = B" + std::to_string(k) + "\r\n";
    CStrList pairs;
    pairs.Split(keys, ' ');
    for (int i = 0; i < pairs.Count(); ++i) {
      std::string pair = pairs.Get(i);
      pair.replace(pair.find('='), 1, " = ");
      text += pair + "\r\n";
    }
  }
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("kvbench_warn_" + std::to_string(platform::ClockSeed()) + ".cfg")).string();
  if (!platform::WriteFileAtomic(path, text)) return false;
  const bool ok = list.Load(path).ok;
  platform::RemoveFile(path);
  return ok;
}

void BM_WarningPassAfterPushOf60(benchmark::State& state) {
  Market market;
  WarnDefList list;
  if (!LoadUserWarnings(list)) state.SkipWithError("the warnings could not be loaded");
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
    fired += engine.LastFired().size();
  }
  if (list.Count() != 34) state.SkipWithError("the list is not 4 system and 30 user warnings");
  state.counters["fired_per_pass"] = benchmark::Counter(static_cast<double>(fired), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WarningPassAfterPushOf60)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kv
