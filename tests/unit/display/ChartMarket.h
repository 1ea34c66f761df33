// A small fixed market for the chart tests: one warrant, its underlying stock and the two indices
// on consecutive trading days, every record merged as the station's data go in and the composite
// index derived over each day. Prices follow fixed waves, so every build gives the same store.
#pragma once

#include <cmath>
#include <string>

#include "QuoteMarket.h"
#include "analysis/Composite.h"

namespace kv::test {

inline constexpr char kChartWarrant[] = "sh580001";
inline constexpr char kChartStock[] = "sh600001";

class ChartMarket : public QuoteMarket {
 public:
  struct Security {
    const char* code;
    const char* name;
    float prevClose;
    double swing;  // relative size of the price waves
  };

  ChartMarket() { AddCatalogue(kChartWarrant, "测试CWB1", kChartStock); }

  // A day after the ones added so far (it becomes the newest and the day on show) whose records
  // run every 30 seconds from 9:30:15 up to lastSecond (a trading second). skip: codes that get
  // no list on this day.
  CHqData& AddTradingDay(const std::string& date, int lastSecond, int phase, const std::string& skip = "") {
    const CHqData* previous = store.days.empty() ? nullptr : store.days.front().get();
    CHqData& day = AddDay(date);
    static const Security securities[] = {
        {"sh000001", "上证指数", 3000.0f, 0.004},
        {"sz399001", "深证成指", 10000.0f, 0.006},
        {kChartStock, "测试股份", 8.0f, 0.012},
        {kChartWarrant, "测试CWB1", 1.2f, 0.05},
    };
    for (const Security& s : securities) {
      if (skip.find(s.code) != std::string::npos) continue;
      CHqSeries& list = AddSeries(day, s.code, s.name, s.prevClose);
      const CHqSeries* prevList = previous ? previous->FindByCode(s.code) : nullptr;
      std::int32_t volume = 0;
      std::uint32_t turnover = 0;
      for (int i = 0, second = 15; second <= lastSecond; ++i, second += 30) {
        const double t = i + phase * 97;
        const double wave = std::sin(t / 37.0) * 0.6 + std::sin(t / 7.0) * 0.25 + std::sin(t / 91.0) * 0.4;
        const float price = static_cast<float>(std::round(s.prevClose * (1.0 + s.swing * wave) * 1000.0) / 1000.0);
        const std::int32_t lots = 50 + static_cast<std::int32_t>(40 * (1.0 + std::sin(t / 5.0)));
        volume += lots;
        turnover += static_cast<std::uint32_t>(lots * price) + 6;  // always more than the merge's step
        const int clock = second > 7200 ? second + 5400 : second;
        const int hh = 9 + (1800 + clock) / 3600;
        const int mm = ((1800 + clock) % 3600) / 60;
        const int ss = (1800 + clock) % 60;
        Merge(list, Quote(day.date, hh, mm, ss, price, volume, turnover), prevList);
      }
    }
    const CHqSeries* prevComposite = previous ? previous->composite.get() : nullptr;
    UpdateComposite(day, true, prevComposite);
    if (day.composite && !day.composite->records.empty())
      day.composite->currentPos = static_cast<int>(day.composite->records.size()) - 1;
    return day;
  }
};

// The market of the picture tests: a finished day and the next one in progress until 13:45.
inline void TwoDays(ChartMarket& m) {
  m.AddTradingDay("2024-03-04", 14400, 0);
  m.AddTradingDay("2024-03-05", 9900, 1);
}

}  // namespace kv::test
