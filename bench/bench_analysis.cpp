// Figures of the indicator derivation: the cost of deriving one quote record (what every merged
// record pays) and of recomputing a full trading day of the store after a parameter change
// (170 securities with one record per 30-second slot).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "analysis/Derive.h"
#include "analysis/IndicatorParams.h"
#include "market/TradingClock.h"
#include "market/HqData.h"
#include "platform/DateTime.h"

namespace kv {
namespace {

constexpr int kSecurities = 170;
constexpr int kSlots = 480;  // 14400 trading seconds / 30

std::string CodeOf(int i) {
  if (i == 0) return "sh000001";
  if (i == 1) return "sz399001";
  char buf[16];
  std::snprintf(buf, sizeof buf, i < 112 ? "sz03%04d" : "sz00%04d", i);
  return buf;
}

// A day list with a record at the end of every slot and a gently wandering price.
std::unique_ptr<CHqSeries> MakeSeries(const std::string& code, double date, int seed) {
  auto s = std::make_unique<CHqSeries>();
  s->SetCode(code);
  s->prevClose = 1.0f + static_cast<float>(seed % 17) / 10.0f;
  float price = s->prevClose;
  std::uint32_t state = static_cast<std::uint32_t>(seed) * 2654435761u + 1;
  for (int slot = 1; slot <= kSlots; ++slot) {
    state = state * 1664525u + 1013904223u;
    price *= 1.0f + static_cast<float>(static_cast<int>(state >> 24) - 128) / 50000.0f;
    auto r = std::make_unique<CHqRecord>();
    r->tradeSec = static_cast<std::int16_t>(slot * 30);
    r->time = TradingClock::TimeOfIndex(date, slot * 30);
    r->price = price;
    r->volume = 1000 * slot;
    r->turnover = static_cast<std::uint32_t>(1000.0f * slot * price);
    s->records.push_back(std::move(r));
  }
  return s;
}

std::unique_ptr<CHqData> MakeDay(double date) {
  auto day = std::make_unique<CHqData>();
  day->date = date;
  day->dateText = FormatDate(date);
  for (int i = 0; i < kSecurities; ++i) day->AddSeries(MakeSeries(CodeOf(i), date, i));
  return day;
}

IndicatorParams LongestWindows() {
  IndicatorParams p;
  p.ma1 = 100;
  p.ma2 = 110;
  p.ma3 = 120;
  p.kdjN = 120;
  p.bollN = 90;
  return p;
}

// One record in the afternoon, its windows inside its own day; arg 1 uses the longest windows.
void BM_DeriveRecordValues(benchmark::State& state) {
  const double date = ToDays(CivilTime{2024, 3, 5});
  const auto prev = MakeSeries("sz031001", date - 1, 1);
  const auto series = MakeSeries("sz031001", date, 2);
  const IndicatorParams params = state.range(0) ? LongestWindows() : IndicatorParams();
  const int position = kSlots * 3 / 4;
  CHqRecord& r = *series->records[position];
  for (auto _ : state) {
    DeriveRecordValues(*series, r, prev.get(), position, params);
    benchmark::DoNotOptimize(r.bollUpper);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DeriveRecordValues)->Arg(0)->Arg(1);

// The first record of a day, whose windows all reach into the preceding day.
void BM_DeriveRecordValuesAtTheOpen(benchmark::State& state) {
  const double date = ToDays(CivilTime{2024, 3, 5});
  const auto prev = MakeSeries("sz031001", date - 1, 1);
  const auto series = MakeSeries("sz031001", date, 2);
  const IndicatorParams params = state.range(0) ? LongestWindows() : IndicatorParams();
  CHqRecord& r = *series->records[0];
  for (auto _ : state) {
    DeriveRecordValues(*series, r, prev.get(), 0, params);
    benchmark::DoNotOptimize(r.bollUpper);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DeriveRecordValuesAtTheOpen)->Arg(0)->Arg(1);

// A full day of the store derived again, as the parameter dialog's apply step does.
void BM_RecomputeAllIndicators(benchmark::State& state) {
  MarketStore store;
  store.days.push_back(MakeDay(ToDays(CivilTime{2024, 3, 5})));
  const IndicatorParams params = state.range(0) ? LongestWindows() : IndicatorParams();
  for (auto _ : state) RecomputeAllIndicators(store, params, nullptr);
  state.SetItemsProcessed(state.iterations() * kSecurities * kSlots);
}
BENCHMARK(BM_RecomputeAllIndicators)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kv
