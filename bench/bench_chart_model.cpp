// Figures of the chart model: building the whole picture (geometry, slots over three days,
// sampling, scales, every pane, legends and headers) as a primitive list, without any painting.
// The chart window does this at every redraw, so at every processed station update.
//
// BM_ChartModelMode5FullHd: 1920 x 1080, three-day mode, 30-second slots (1443 slots), every
// pane, candles, the overlay, MACD bars, averages, three-day candles and the cross-hair on. The
// target is under 2 ms.
#include <benchmark/benchmark.h>

#include "ChartBenchMarket.h"

namespace kv {
namespace {

void BM_ChartModelMode5FullHd(benchmark::State& state) {
  const bench::ChartBenchMarket market;
  const ChartSource source = market.Source();
  const ChartOptions options = bench::ChartBenchMarket::AllOn();
  ChartModel model;
  std::size_t prims = 0;
  for (auto _ : state) {
    const ChartPicture& picture = model.Build(source, options, 1920, 1080);
    prims = picture.Size();
    benchmark::DoNotOptimize(prims);
  }
  state.counters["primitives"] = static_cast<double>(prims);
  state.counters["slots"] = static_cast<double>(model.Slots().size());
}
BENCHMARK(BM_ChartModelMode5FullHd)->Unit(benchmark::kMillisecond);

// The same picture in the one-day mode at 800 x 600, for comparison with a small window.
void BM_ChartModelMode2Small(benchmark::State& state) {
  const bench::ChartBenchMarket market;
  const ChartSource source = market.Source();
  ChartOptions options = bench::ChartBenchMarket::AllOn();
  options.mode = kModeOneDay;
  ChartModel model;
  for (auto _ : state) benchmark::DoNotOptimize(model.Build(source, options, 800, 600).Size());
}
BENCHMARK(BM_ChartModelMode2Small)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kv
