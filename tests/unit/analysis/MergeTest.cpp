#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "analysis/Derive.h"
#include "analysis/IndicatorParams.h"
#include "market/TradingClock.h"
#include "market/HqData.h"
#include "analysis/Merge.h"
#include "platform/DateTime.h"

namespace kv {
namespace {

const double kDate = ToDays(CivilTime{2007, 6, 12});

// A quote stamped at trading second index (the time is what the merge reads).
std::unique_ptr<CHqRecord> Quote(int index, float price, std::int32_t volume, std::uint32_t turnover) {
  auto r = std::make_unique<CHqRecord>();
  r->time = TradingClock::TimeOfIndex(kDate, index);
  r->price = price;
  r->volume = volume;
  r->turnover = turnover;
  return r;
}

CHqSeries Warrant() {
  CHqSeries s;
  s.SetCode("sh580001");
  return s;
}

TEST(MergeRecord, TurnoverMustGrowByMoreThanFive) {
  struct Case {
    std::uint32_t turnover;
    int taken;
  };
  const Case cases[] = {{105, 0}, {100, 0}, {90, 0}, {106, 1}, {0, 1}};
  for (const Case& c : cases) {
    CHqSeries s = Warrant();
    ASSERT_EQ(MergeRecord(s, Quote(0, 1.0f, 10, 100), nullptr), 1);
    EXPECT_EQ(MergeRecord(s, Quote(60, 1.1f, 20, c.turnover), nullptr), c.taken) << c.turnover;
    EXPECT_EQ(s.records.size(), static_cast<std::size_t>(1 + c.taken)) << c.turnover;
    EXPECT_EQ(s.LastRecord()->price, c.taken ? 1.1f : 1.0f);
  }
}

TEST(MergeRecord, OneRecordPerThirtySecondSlot) {
  struct Case {
    int last, next;
    bool appended;
  };
  // The slot of a record ends at (index + 29) / 30 * 30.
  const Case cases[] = {{31, 60, false}, {31, 61, true}, {0, 1, true},     {30, 30, false},
                        {1, 30, false},  {1, 31, true},  {7200, 7200, false}, {7200, 7201, true}};
  for (const Case& c : cases) {
    CHqSeries s = Warrant();
    MergeRecord(s, Quote(c.last, 1.0f, 10, 100), nullptr);
    const CHqRecord* before = s.LastRecord();
    ASSERT_EQ(MergeRecord(s, Quote(c.next, 1.2f, 20, 200), nullptr), 1);
    EXPECT_EQ(s.records.size(), c.appended ? 2u : 1u) << c.last << " -> " << c.next;
    EXPECT_EQ(s.LastRecord()->tradeSec, c.next);
    if (!c.appended) {
      ASSERT_EQ(s.replaced.size(), 1u);
      EXPECT_EQ(s.replaced[0].get(), before);  // the replaced record is kept, not freed
    } else {
      EXPECT_TRUE(s.replaced.empty());
    }
  }
  EXPECT_EQ(SlotEnd(-300), -270);  // truncation toward zero before the open
}

TEST(MergeRecord, ARecordStampedEarlierTakesTheLastTimeAndReplacesIt) {
  CHqSeries s = Warrant();
  MergeRecord(s, Quote(100, 1.0f, 10, 100), nullptr);
  MergeRecord(s, Quote(125, 1.0f, 20, 200), nullptr);
  const double lastTime = s.LastRecord()->time;
  ASSERT_EQ(MergeRecord(s, Quote(40, 1.3f, 30, 300), nullptr), 1);
  ASSERT_EQ(s.records.size(), 2u);
  EXPECT_EQ(s.LastRecord()->tradeSec, 125);
  EXPECT_EQ(s.LastRecord()->time, lastTime);
  EXPECT_EQ(s.LastRecord()->price, 1.3f);
}

TEST(MergeRecord, PreviousCloseOpenHighLow) {
  CHqSeries s = Warrant();
  MergeRecord(s, Quote(-300, 1.00f, 0, 0), nullptr);  // before the open, nothing traded
  EXPECT_EQ(s.prevClose, 1.00f);                      // none from the station: the first price
  EXPECT_EQ(s.openPrice, 0.0f);
  EXPECT_EQ(s.dayHigh, 1.00f);
  EXPECT_EQ(s.dayLow, 1.00f);

  MergeRecord(s, Quote(0, 1.05f, 100, 105), nullptr);  // first trade: open, high and low
  EXPECT_EQ(s.openPrice, 1.05f);
  EXPECT_EQ(s.dayHigh, 1.05f);
  EXPECT_EQ(s.dayLow, 1.05f);

  MergeRecord(s, Quote(0, 1.20f, 110, 120), nullptr);  // index 0 moves neither high nor low
  EXPECT_EQ(s.dayHigh, 1.05f);
  MergeRecord(s, Quote(30, 1.10f, 120, 140), nullptr);
  MergeRecord(s, Quote(60, 0.98f, 130, 160), nullptr);
  EXPECT_EQ(s.openPrice, 1.05f);
  EXPECT_EQ(s.dayHigh, 1.10f);
  EXPECT_EQ(s.dayLow, 0.98f);
  EXPECT_EQ(s.prevClose, 1.00f);

  CHqSeries given = Warrant();
  given.prevClose = 0.90f;
  MergeRecord(given, Quote(0, 1.00f, 10, 10), nullptr);
  EXPECT_EQ(given.prevClose, 0.90f);  // the station's close stays
}

TEST(MergeRecord, DepthSumsAddEveryMergedRecordsLevels) {
  CHqSeries s = Warrant();
  auto a = Quote(0, 1.0f, 10, 10);
  a->SetLevels({{0.999f, 100}, {0.998f, 200}}, {{1.001f, 50}});
  auto b = Quote(10, 1.0f, 20, 20);  // replaces a; its levels are added all the same
  b->SetLevels({{0.999f, 7}}, {{1.001f, 3}, {1.002f, 4}, {1.003f, 5}});
  MergeRecord(s, std::move(a), nullptr);
  MergeRecord(s, std::move(b), nullptr);
  EXPECT_EQ(s.firstDepthSum, 307);
  EXPECT_EQ(s.secondDepthSum, 62);
}

TEST(MergeRecord, TickListSignsFollowThePriceAndCarryAcrossEqualPrices) {
  CHqSeries s = Warrant();
  s.prevClose = 1.00f;
  struct Step {
    int index;
    float price;
    std::int32_t volume;
    std::uint32_t turnover;
    std::int32_t tick;
  };
  const Step steps[] = {
      {0, 1.00f, 10, 10, 10},    // equal to the close, no tick before: rising
      {30, 0.99f, 15, 20, -5},   // below the previous record: falling
      {60, 0.99f, 20, 30, -5},   // same price: keeps the last tick's sign
      {90, 1.00f, 30, 40, 10},   // up
      {120, 1.00f, 31, 50, 1},   // same price after a rising tick
      {125, 0.98f, 39, 60, -8},  // replaces the record at 120: measured against it, not the one before
  };
  for (const Step& st : steps) MergeRecord(s, Quote(st.index, st.price, st.volume, st.turnover), nullptr);
  ASSERT_EQ(s.ticks.size(), std::size(steps));
  for (std::size_t i = 0; i < s.ticks.size(); ++i) {
    EXPECT_EQ(s.ticks[i].volume, steps[i].tick) << i;
    EXPECT_EQ(s.ticks[i].tradeSec, steps[i].index) << i;
    EXPECT_EQ(s.ticks[i].price, steps[i].price) << i;
  }
}

TEST(MergeRecord, TicksOnlyForTradedWarrants) {
  CHqSeries stock;
  stock.SetCode("sh600000");
  MergeRecord(stock, Quote(0, 10.0f, 100, 1000), nullptr);
  EXPECT_TRUE(stock.ticks.empty());

  CHqSeries special;
  special.SetCode("sh580989");
  MergeRecord(special, Quote(0, 1.0f, 100, 100), nullptr);
  EXPECT_EQ(special.ticks.size(), 1u);

  CHqSeries quiet = Warrant();
  MergeRecord(quiet, Quote(-300, 1.0f, 0, 0), nullptr);
  EXPECT_TRUE(quiet.ticks.empty());
}

TEST(MergeRecord, AReplacedRecordLeavesNoTraceInTheDerivedValues) {
  // Merging A, B, B' (B' in B's slot) derives B' exactly as merging A, B' does: its previous
  // record is A, not the B it replaced.
  CHqSeries prev = Warrant();
  for (int i = 13800; i <= 14400; i += 30) MergeRecord(prev, Quote(i, 1.0f + i % 7 * 0.01f, i, i * 3), nullptr);
  CHqSeries with = Warrant(), without = Warrant();
  with.prevClose = without.prevClose = 1.0f;
  for (int i = 0; i <= 600; i += 30) {
    MergeRecord(with, Quote(i, 1.0f + i % 11 * 0.01f, 100 + i, 100 + i * 2), &prev);
    MergeRecord(without, Quote(i, 1.0f + i % 11 * 0.01f, 100 + i, 100 + i * 2), &prev);
  }
  MergeRecord(with, Quote(610, 1.5f, 1000, 5000), &prev);
  MergeRecord(with, Quote(620, 0.7f, 2000, 9000), &prev);
  MergeRecord(without, Quote(620, 0.7f, 2000, 9000), &prev);
  const CHqRecord& a = *with.LastRecord();
  const CHqRecord& b = *without.LastRecord();
  EXPECT_EQ(a.emaShort, b.emaShort);
  EXPECT_EQ(a.dea, b.dea);
  EXPECT_EQ(a.kValue, b.kValue);
  EXPECT_EQ(a.dValue, b.dValue);
  EXPECT_EQ(a.bollUpper, b.bollUpper);
  EXPECT_EQ(a.ma3Value, b.ma3Value);
  EXPECT_EQ(a.amountRate5, b.amountRate5);
  EXPECT_EQ(a.change5, b.change5);
}

TEST(MergeRecord, DerivesWithTheGivenParameters) {
  IndicatorParams p;
  p.ma1 = 1;
  CHqSeries s = Warrant();
  s.prevClose = 1.0f;
  MergeRecord(s, Quote(0, 1.0f, 10, 10), nullptr, p);
  MergeRecord(s, Quote(30, 2.0f, 20, 30), nullptr, p);
  MergeRecord(s, Quote(60, 3.0f, 30, 60), nullptr, p);
  EXPECT_FLOAT_EQ(s.LastRecord()->ma1Value, 2.0f);  // 3.0, 2.0 and 1.0, the first one 60 s back
  EXPECT_FLOAT_EQ(s.LastRecord()->changeRatio, 2.0f);
  EXPECT_FLOAT_EQ(s.LastRecord()->avgPrice, 2.0f);
}

}  // namespace
}  // namespace kv
