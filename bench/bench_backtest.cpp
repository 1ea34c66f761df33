// The back-test from day files to the result table: 5 stored days of 60 warrants (the station's
// simulated market, written as the client stores its days), the 4 system warnings and 30 user
// warnings that buy automatically, every other one also selling, and the strategy sell on (stop
// loss, take profit, fall back, exit signal). Goal: under 0.5 s. The counter reports the records
// replayed per second.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "BenchWarnings.h"
#include "app/Backtest.h"
#include "feed/DayFile.h"
#include "feed/ReplayLink.h"
#include "platform/DateTime.h"
#include "platform/Platform.h"
#include "sim/MarketSim.h"
#include "warn/WarnDef.h"

namespace kv {
namespace {

// A program folder with the stored days and the warning file, removed at the end.
class StoredMarket {
 public:
  StoredMarket() {
    folder_ = (std::filesystem::temp_directory_path() / ("kvbench_backtest_" + std::to_string(platform::ClockSeed())))
                  .string() + "/";
    sim::SimConfig config;
    config.seed = 2024;
    config.warrants = 60;
    config.historyDays = 5;
    ParseDate("2024-05-08", config.date);
    std::string error;
    auto market = sim::MarketSim::Create(config, &error);
    if (!market) {
      error_ = error;
      return;
    }
    for (const auto& day : market->History()) {
      // As the client stores a day: each day list with its records in its file.
      std::unique_ptr<CHqData> stored = EmptyCopyOf(*day);
      for (std::size_t i = 0; i < day->series.size(); ++i) {
        CHqSeries& copy = *stored->series[i];
        copy.day = day->dateText;
        for (const auto& r : day->series[i]->records) copy.records.push_back(std::make_unique<CHqRecord>(*r));
        copy.filePath = DayFilePath(DayFolder(folder_, day->dateText), copy.code, copy.name);
        if (!copy.filePath.empty() && copy.name[0] != 's' && !WriteDayList(copy, true)) error_ = "day file not written";
      }
      days_.push_back(day->dateText);
    }

    WarnDefList list;
    if (!bench::LoadUserWarnings(list)) error_ = "warnings not loaded";
    for (int i = WarnDefList::kSystemCount; i < list.Count(); ++i) {
      WarnDef& w = list.At(i);
      w.inUse = 1;
      w.autoBuy = 1;
      w.buyQuantity = 1000;
      w.rebuySeconds = 0;
      w.buyThenStrategy = 1;
      if (i % 2 == 0) {
        w.autoSell = 1;
        w.sellPercent = 100;
      }
    }
    for (int i = 0; i < WarnDefList::kSystemCount; ++i) list.At(i).inUse = 1;
    warnings_ = folder_ + "ini/warn.cfg";
    platform::CreateFolders(folder_ + "ini/", nullptr);
    if (!list.Save(warnings_).ok) error_ = "warnings not saved";
  }
  ~StoredMarket() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  BacktestSetup Setup() const {
    BacktestSetup s;
    s.appFolder = folder_;
    s.days = days_;
    s.warningsPath = warnings_;
    s.strategy.stopLoss = true;
    s.strategy.stopLossPct = 2;
    s.strategy.takeProfit = true;
    s.strategy.takeProfitPct = 3;
    s.strategy.fallBack = true;
    s.strategy.fallBackPct = 1;
    s.strategy.exitSignal = true;
    return s;
  }
  const std::string& Error() const { return error_; }

 private:
  std::string folder_;
  std::string warnings_;
  std::vector<std::string> days_;
  std::string error_;
};

void BM_BacktestFiveDaysOf60Warrants(benchmark::State& state) {
  StoredMarket market;
  if (!market.Error().empty()) {
    state.SkipWithError(market.Error().c_str());
    return;
  }
  const BacktestSetup setup = market.Setup();
  std::size_t records = 0;
  int firings = 0, orders = 0;
  for (auto _ : state) {
    NullProgress progress;
    const BacktestResult result = RunBacktest(setup, progress);
    std::string table = BacktestTable(result);
    benchmark::DoNotOptimize(table);
    if (!result.error.empty() || result.daysRun.size() != 5) {
      state.SkipWithError("the back-test did not run 5 days");
      return;
    }
    records = result.records;
    firings = result.total.firings;
    orders = result.total.orders;
  }
  state.counters["records"] = static_cast<double>(records);
  state.counters["records/s"] =
      benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["firings"] = firings;
  state.counters["orders"] = orders;
}
BENCHMARK(BM_BacktestFiveDaysOf60Warrants)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kv
