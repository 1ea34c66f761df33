// The model part of a mouse move over the chart, what the read-out has to wait for: the target
// under the mouse (legends, borders, buy point), the drawn lines' hit test and the value read-out,
// on a full-screen three-day chart with twenty drawn lines. The mouse walks across the whole
// chart, so every pane and every slot is visited.
#include <benchmark/benchmark.h>

#include <vector>

#include "ChartBenchMarket.h"
#include "display/ChartInteract.h"

namespace kv {
namespace {

void BM_ChartMouseMoveFullHd(benchmark::State& state) {
  const bench::ChartBenchMarket market;
  const ChartSource source = market.Source();
  ChartOptions options = bench::ChartBenchMarket::AllOn();
  ChartModel model;
  model.Build(source, options, 1920, 1080);
  const ChartLayout& l = model.Layout();
  std::vector<ChartLine> lines;
  for (int i = 0; i < 20; ++i) {
    const ChartPoint a{l.area.left + 40 + i * 80, l.mainPlot.top + 20 + i * 10};
    const ChartPoint b{a.x + 300, l.mainPlot.bottom - 20 - i * 5};
    if (std::optional<ChartLine> line = LineFromPoints(model, a, b)) lines.push_back(*line);
  }
  const std::vector<LineHit> hits = LineHitList(model, lines);
  std::vector<ChartPoint> path;
  for (int i = 0; i < 997; ++i)
    path.push_back({l.area.left + (i * 37) % l.area.Width(), l.area.top + (i * 53) % l.area.Height()});
  std::size_t n = 0;
  int shown = 0;
  for (auto _ : state) {
    const ChartPoint p = path[n++ % path.size()];
    const TargetAt target = ChartTargetAt(model, p);
    if (target.target == ChartTarget::kNone) {
      const HoveredLine hovered = HitLines(hits, p);
      benchmark::DoNotOptimize(hovered);
      const std::optional<ReadOut> r = ValueReadOut(model, options, p);
      shown += r ? 1 : 0;
      benchmark::DoNotOptimize(r);
    } else {
      const std::optional<ReadOut> hints = TargetHints(target, std::nullopt, 0.0);
      benchmark::DoNotOptimize(hints);
    }
  }
  state.counters["lines"] = static_cast<double>(hits.size());
  state.counters["slots"] = static_cast<double>(model.Slots().size());
  benchmark::DoNotOptimize(shown);
}
BENCHMARK(BM_ChartMouseMoveFullHd)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kv
