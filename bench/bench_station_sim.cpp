// How fast the station's market simulator generates a trading day. The station has to keep up
// with a full day of 60 warrants at 100x speed on one core: 14400 trading seconds in 144 real
// seconds. The counters report the speed factor reached (simulated trading seconds per real
// second) when the whole day is pumped the way a server pumps it.
#include <benchmark/benchmark.h>

#include "platform/DateTime.h"
#include "sim/MarketSim.h"

namespace {

kv::sim::SimConfig Config(int warrants) {
  kv::sim::SimConfig c;
  c.seed = 2024;
  c.warrants = warrants;
  c.historyDays = 1;
  kv::ParseDate("2024-05-08", c.date);
  return c;
}

// A full day, pumped every 10 simulated seconds (a server at 100x pumping every 100 ms), every
// new record visited as a server would when encoding it.
void BM_FullDay(benchmark::State& state) {
  const int warrants = static_cast<int>(state.range(0));
  std::size_t records = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::string error;
    auto sim = kv::sim::MarketSim::Create(Config(warrants), &error);
    state.ResumeTiming();
    for (double t = kv::sim::kAuctionSecond; !sim->Closed(); t += 10) {
      const kv::sim::SimBatch b = sim->Advance(t);
      for (const auto& s : b.series)
        for (std::size_t i = s.first; i < s.first + s.count; ++i) benchmark::DoNotOptimize(s.series->records[i]->price);
      records += b.records;
    }
    state.PauseTiming();
    sim.reset();
    state.ResumeTiming();
  }
  state.counters["records/day"] = benchmark::Counter(static_cast<double>(records) / static_cast<double>(state.iterations()));
  state.counters["speed_factor"] =
      benchmark::Counter(kv::sim::kTradingSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FullDay)->Arg(40)->Arg(60)->Unit(benchmark::kMillisecond)->UseRealTime();

// Building the market: catalogue and history days (what the station does at start).
void BM_CreateWithHistory(benchmark::State& state) {
  kv::sim::SimConfig c = Config(60);
  c.historyDays = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::string error;
    auto sim = kv::sim::MarketSim::Create(c, &error);
    benchmark::DoNotOptimize(sim.get());
  }
}
BENCHMARK(BM_CreateWithHistory)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
