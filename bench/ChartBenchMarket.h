// The market of the chart's benchmarks (bench_chart_model natively, bench_chart_paint under Wine):
// one warrant, its underlying stock and the two indices on three trading days, a record every 30
// seconds (every slot of a 30-second axis holds one), each merged as the station's data go in so
// that every derived value (average, MA, MACD, KDJ, BOLL, turnover rates) is there, the composite
// index derived over each day, and a few trading signals on the warrant. Two finished days and the
// newest one at 14:45. Prices follow fixed waves: every run draws the same picture.
#pragma once

#include <cmath>
#include <memory>
#include <string>

#include "analysis/Composite.h"
#include "analysis/Merge.h"
#include "display/ChartModel.h"
#include "market/HqData.h"

namespace kv::bench {

inline constexpr char kBenchWarrant[] = "sh580001";
inline constexpr char kBenchStock[] = "sh600001";

class ChartBenchMarket {
 public:
  ChartBenchMarket() {
    WarrantInfo w;
    w.code = kBenchWarrant;
    w.name = "测试CWB1";
    w.stockCode = kBenchStock;
    w.stockName = "测试股份";
    w.issueQuantity = 5000;
    store.catalogue.push_back(w);
    AddDay("2024-03-01", 14400, 0);
    AddDay("2024-03-04", 14400, 1);
    AddDay("2024-03-05", 13500, 2);
  }

  MarketStore store;

  // Everything of the chart on: all panes and their lines, candles, the overlay, the MACD bars,
  // the averages, three-day candles, the cross-hair; mode 5 with 30-second slots.
  static ChartOptions AllOn() {
    ChartOptions o;
    o.mode = kModeThreeDays;
    o.period = 30;
    o.indicator = kIndicatorMacd;
    o.overlay = kSeriesStock + 1;
    o.currentOverlay = kSeriesShanghai;
    o.showAvgLine = o.showMa1 = o.showMa2 = o.showMa3 = true;
    o.candles = true;
    o.macdOverlay = true;
    o.showPane2 = o.showPane3 = o.showPane4 = true;
    o.showIndexSh = o.showIndexSz = o.showIndexWarrant = o.showStock = true;
    o.threeDayCandles = true;
    o.crosshair = true;
    ApplyPaneSwitches(o);
    return o;
  }

  ChartSource Source() const {
    ChartSource s;
    s.store = &store;
    s.warrantCode = kBenchWarrant;
    s.buyPoint = BuyPoint{BuyPointState::kFilled, 1.2f, 2000, 9000};
    return s;
  }

 private:
  void AddDay(const std::string& date, int lastSecond, int phase) {
    const CHqData* previous = store.days.empty() ? nullptr : store.days.front().get();
    auto table = std::make_unique<CHqData>();
    table->SetDate(date);
    CHqData& day = *table;
    store.days.insert(store.days.begin(), std::move(table));
    store.dayOnShow = &day;
    store.boundDay = &day;
    static const struct {
      const char* code;
      const char* name;
      float prevClose;
      double swing;
    } securities[] = {
        {"sh000001", "上证指数", 3000.0f, 0.004},
        {"sz399001", "深证成指", 10000.0f, 0.006},
        {kBenchStock, "测试股份", 8.0f, 0.012},
        {kBenchWarrant, "测试CWB1", 1.2f, 0.05},
    };
    for (const auto& s : securities) {
      auto made = std::make_unique<CHqSeries>();
      made->SetCode(s.code);
      made->name = s.name;
      made->prevClose = s.prevClose;
      CHqSeries& list = *day.AddSeries(std::move(made));
      const CHqSeries* prevList = previous ? previous->FindByCode(s.code) : nullptr;
      std::int32_t volume = 0;
      std::uint32_t turnover = 0;
      for (int i = 0, second = 15; second <= lastSecond; ++i, second += 30) {
        const double t = i + phase * 97;
        const double wave = std::sin(t / 37.0) * 0.6 + std::sin(t / 7.0) * 0.25 + std::sin(t / 91.0) * 0.4;
        const float price = static_cast<float>(std::round(s.prevClose * (1.0 + s.swing * wave) * 1000.0) / 1000.0);
        const std::int32_t lots = 50 + static_cast<std::int32_t>(40 * (1.0 + std::sin(t / 5.0)));
        volume += lots;
        turnover += static_cast<std::uint32_t>(lots * price) + 6;
        const int clock = 1800 + (second > 7200 ? second + 5400 : second);  // seconds after 9:00
        auto r = std::make_unique<CHqRecord>();
        r->time = day.date + (9 * 3600 + clock) / 86400.0;
        r->price = price;
        r->volume = volume;
        r->turnover = turnover;
        MergeRecord(list, std::move(r), prevList);
      }
      list.currentPos = static_cast<int>(list.records.size()) - 1;
    }
    UpdateComposite(day, true, previous ? previous->composite.get() : nullptr);
    if (day.composite && !day.composite->records.empty())
      day.composite->currentPos = static_cast<int>(day.composite->records.size()) - 1;
    // A signal of each kind every half hour or so, all marked on the chart.
    CHqSeries& warrant = *day.FindByCode(kBenchWarrant);
    warrant.signals.clear();
    const SignalCode codes[] = {kSignalEntry, kSignalExit, kSignalChase, kSignalEscape};
    for (int i = 0; i * 60 + 30 < static_cast<int>(warrant.records.size()); ++i)
      warrant.signals.push_back({codes[i % 4], i * 60 + 30, false});
  }
};

}  // namespace kv::bench
