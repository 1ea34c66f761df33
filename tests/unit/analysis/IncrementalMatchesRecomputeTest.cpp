// Deriving records one by one as they arrive (through the merge, with replacements, refusals,
// out-of-order stamps, the lunch break and a preceding day) must give exactly the bits that a
// full recompute of the store gives afterwards.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "analysis/Derive.h"
#include "analysis/IndicatorParams.h"
#include "analysis/Composite.h"
#include "market/HqData.h"
#include "analysis/Merge.h"
#include "platform/DateTime.h"
#include "PrintParams.h"
#include "support/Lcg.h"

namespace kv {
namespace {

using test::Lcg;

struct Feed {
  CHqSeries* series;
  int clock;  // seconds of the day of the last stamp
  float price;
  std::int32_t volume;
  std::uint32_t turnover;
  std::uint32_t turnoverScale;
};

const char* const kCodes[] = {"sh000001", "sz399001", "sh600000", "sz000001", "sh580001",
                              "sh580002", "sz031001", "sz031002", "sh580989"};

// Builds one day in the store by merging a stream of quotes into its day lists, running the
// composite index every few quotes as the update cycle would.
CHqData& FeedDay(MarketStore& store, const CivilTime& date, const CHqData* prev, bool loading,
                 const IndicatorParams& params, std::uint32_t seed) {
  auto day = std::make_unique<CHqData>();
  day->date = ToDays(date);
  day->dateText = FormatDate(day->date);
  CHqData& d = *day;
  store.days.insert(store.days.begin(), std::move(day));

  Lcg rnd(seed);
  std::vector<Feed> feeds;
  for (const char* code : kCodes) {
    auto s = std::make_unique<CHqSeries>();
    s->SetCode(code);
    s->name = code;
    // Some day lists get no previous close from the station: the first price becomes it.
    if (rnd.Next(0, 3) != 0) s->prevClose = static_cast<float>(rnd.Next(500, 3000)) / 1000.0f;
    const bool index = s->kind == kKindIndex;
    Feed f{d.AddSeries(std::move(s)), 9 * 3600 + 24 * 60 + rnd.Next(0, 50), 0.0f, 0, 0, index ? 40000u : 3u};
    f.price = f.series->prevClose > 0 ? f.series->prevClose : 1.234f;
    feeds.push_back(f);
  }
  const CHqSeries* prevComposite = prev ? prev->composite.get() : nullptr;
  const int close = 15 * 3600 + 10;
  for (int step = 0;; ++step) {
    bool any = false;
    for (Feed& f : feeds) {
      if (f.clock >= close) continue;
      any = true;
      auto r = std::make_unique<CHqRecord>();
      f.clock += rnd.Next(3, 40);
      if (f.clock > 11 * 3600 + 30 * 60 && f.clock < 13 * 3600 && rnd.Next(0, 9) != 0) f.clock = 13 * 3600 + 1;
      int stamp = f.clock;
      if (rnd.Next(0, 19) == 0) stamp -= 45;  // late packet, stamped before the last record
      const CivilTime t{date.year, date.month, date.day, stamp / 3600, stamp / 60 % 60, stamp % 60};
      r->time = ToDays(t);
      if (f.clock >= 9 * 3600 + 30 * 60) {
        f.price *= 1.0f + static_cast<float>(rnd.Next(-30, 30)) / 10000.0f;
        const int lots = rnd.Next(0, 400);
        f.volume += lots;
        // Sometimes nothing new is traded (the merge refuses it), sometimes a trickle of 5 units.
        const int chance = rnd.Next(0, 9);
        f.turnover += chance == 0 ? 0 : chance == 1 ? 5 : static_cast<std::uint32_t>(lots) * f.turnoverScale;
      }
      r->price = f.price;
      r->volume = f.volume;
      r->turnover = f.turnover;
      std::vector<OrderLevel> bids, asks;
      for (int k = 0; k < rnd.Next(0, 5); ++k) {
        bids.push_back(OrderLevel{f.price - 0.001f * (k + 1), static_cast<std::uint32_t>(rnd.Next(1, 900))});
        asks.push_back(OrderLevel{f.price + 0.001f * (k + 1), static_cast<std::uint32_t>(rnd.Next(1, 900))});
      }
      r->SetLevels(bids, asks);
      const CHqSeries* y = prev ? prev->FindByCode(f.series->code) : nullptr;
      MergeRecord(*f.series, std::move(r), y, params);
    }
    if (!any) break;
    if (!loading && step % 7 == 0) UpdateComposite(d, false, prevComposite, params);
  }
  UpdateComposite(d, loading, prevComposite, params);
  return d;
}

// Every derived value of every record of the store, as raw bits.
std::vector<std::uint32_t> Snapshot(const MarketStore& store) {
  std::vector<std::uint32_t> bits;
  auto add = [&](const CHqSeries& s) {
    for (const auto& r : s.records) {
      const float reals[] = {r->changeRatio, r->avgPrice, r->avg10,     r->ma1Value, r->ma2Value, r->ma3Value,
                             r->change5,     r->amountRateRatio, r->emaShort, r->emaLong, r->dif, r->dea,
                             r->macd,        r->macdRatio, r->kValue,   r->dValue,   r->jValue, r->bollMid,
                             r->bollUpper,   r->bollLower};
      for (float v : reals) {
        std::uint32_t b;
        std::memcpy(&b, &v, sizeof b);
        bits.push_back(b);
      }
      bits.push_back(r->amountRate5);
      bits.push_back(r->amountRate15);
      bits.push_back(r->amountRate30);
    }
  };
  for (const auto& day : store.days) {
    for (const auto& s : day->series) add(*s);
    if (day->composite) add(*day->composite);
  }
  return bits;
}

class IncrementalMatchesRecompute : public ::testing::TestWithParam<IndicatorParams> {};

TEST_P(IncrementalMatchesRecompute, EveryDerivedValueIsBitIdentical) {
  const IndicatorParams params = GetParam();
  MarketStore store;
  const CHqData& older = FeedDay(store, CivilTime{2007, 6, 11}, nullptr, true, params, 7);
  const CHqData& newer = FeedDay(store, CivilTime{2007, 6, 12}, &older, false, params, 11);
  ASSERT_TRUE(newer.composite);
  ASSERT_GT(newer.composite->records.size(), 400u);
  ASSERT_GT(newer.series[4]->replaced.size(), 0u);

  const std::vector<std::uint32_t> incremental = Snapshot(store);
  RecomputeAllIndicators(store, params, nullptr);
  EXPECT_TRUE(Snapshot(store) == incremental);

  // A recompute with other windows and then with the original ones again restores every value:
  // nothing of the other windows lingers.
  IndicatorParams other = params;
  other.ma1 = 1;
  other.ma2 = 2;
  other.ma3 = 120;
  other.kdjN = 120;
  other.bollN = 90;
  other.macdShort = 2;
  RecomputeAllIndicators(store, other, nullptr);
  EXPECT_FALSE(Snapshot(store) == incremental);
  RecomputeAllIndicators(store, params, nullptr);
  EXPECT_TRUE(Snapshot(store) == incremental);
}

IndicatorParams Custom() {
  IndicatorParams p;
  p.ma1 = 3;
  p.ma2 = 40;
  p.ma3 = 120;
  p.macdShort = 7.5f;
  p.macdLong = 33;
  p.macdMid = 4;
  p.kdjN = 25;
  p.kdjM1 = 1;
  p.kdjM2 = 6;
  p.bollN = 90;
  return p;
}

INSTANTIATE_TEST_SUITE_P(Params, IncrementalMatchesRecompute, ::testing::Values(IndicatorParams(), Custom()),
                         [](const ::testing::TestParamInfo<IndicatorParams>& info) {
                           return info.param == IndicatorParams() ? std::string("Defaults") : std::string("Custom");
                         });

}  // namespace
}  // namespace kv
