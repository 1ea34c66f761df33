// The simulated market as a client sees it: every record goes through the client's merge, and the
// client's composite index and trading signals come out of it.
#include <gtest/gtest.h>

#include <map>

#include "SimSupport.h"
#include "analysis/Composite.h"
#include "analysis/Merge.h"

namespace kv::sim {
namespace {

// A client's empty day table for one of the station's days: the day list headers only.
std::unique_ptr<CHqData> EmptyClientDay(const CHqData& station) {
  auto day = std::make_unique<CHqData>();
  day->date = station.date;
  day->dateText = station.dateText;
  for (const auto& s : station.series) {
    auto shell = std::make_unique<CHqSeries>();
    shell->SetCode(s->code);
    shell->name = s->name;
    shell->prevClose = s->prevClose;
    day->AddSeries(std::move(shell));
  }
  return day;
}

int MergeInto(CHqSeries& target, const CHqRecord& r, const CHqData* prevDay) {
  const CHqSeries* prev = prevDay ? prevDay->FindByCode(target.code) : nullptr;
  return MergeRecord(target, std::make_unique<CHqRecord>(r), prev);
}

TEST(SimulatedDayThroughTheClient, GivesTheCompositeIndexAndTradingSignals) {
  auto sim = test::MakeSim(test::TestConfig(11, 1));

  // Yesterday arrives whole with the opening data; the client derives it in loading mode.
  const CHqData& stationYesterday = *sim->History()[0];
  auto yesterday = EmptyClientDay(stationYesterday);
  for (const auto& s : stationYesterday.series)
    for (const auto& r : s->records) ASSERT_EQ(MergeInto(*yesterday->FindByCode(s->code), *r, nullptr), 1) << s->code;
  UpdateComposite(*yesterday, true, nullptr);
  ASSERT_NE(yesterday->composite, nullptr);

  // Today arrives live, batch by batch, each followed by the update cycle's composite pass.
  auto today = EmptyClientDay(sim->Today());
  std::size_t merged = 0;
  for (double t = kAuctionSecond; !sim->Closed(); t += 6) {
    const SimBatch batch = sim->Advance(t);
    for (const SeriesBatch& b : batch.series) {
      CHqSeries& target = *today->FindByCode(b.series->code);
      for (std::size_t i = b.first; i < b.first + b.count; ++i) {
        // The client takes every record the station generates.
        ASSERT_EQ(MergeInto(target, *b.series->records[i], yesterday.get()), 1) << b.series->code;
        ++merged;
      }
    }
    if (batch.records > 0) UpdateComposite(*today, false, yesterday->composite.get());
  }
  EXPECT_GT(merged, 100000u);

  // The composite index: one record per slot, the average price of the warrants.
  const CHqSeries* composite = today->composite.get();
  ASSERT_NE(composite, nullptr);
  EXPECT_EQ(composite->kind, kKindComposite);
  EXPECT_GT(composite->prevClose, 0.0f);
  EXPECT_GE(composite->records.size(), 470u);
  EXPECT_LE(composite->records.size(), 481u);
  double sum = 0;
  int warrants = 0;
  for (const auto& s : today->series) {
    if (s->kind != kKindWarrant) continue;
    sum += s->LastRecord()->price;
    ++warrants;
  }
  EXPECT_NEAR(composite->LastRecord()->price, sum / warrants, 1e-3);

  // Trading signals, all found live.
  std::map<int, int> counts;
  for (const auto& s : today->series) {
    for (const SignalEntry& g : s->signals) {
      ++counts[g.code];
      EXPECT_TRUE(g.isNew);
    }
  }
  EXPECT_GE(counts[kSignalEntry], 1);
  EXPECT_GE(counts[kSignalExit], 1);
  EXPECT_GE(counts[kSignalChase], 1);
  EXPECT_GE(counts[kSignalEscape], 1);

  // The surges are what a trader watches for: most of them give a chase or an entry signal
  // between the burst of volume and the fade.
  int signalled = 0;
  for (const SimSurge& g : sim->Surges()) {
    const CHqSeries* s = today->FindByCode(g.code);
    bool found = false;
    for (const SignalEntry& e : s->signals) {
      const int at = s->records[static_cast<std::size_t>(e.record)]->tradeSec;
      found |= (e.code == kSignalChase || e.code == kSignalEntry) && at >= g.start && at <= g.fadeStart + 60;
    }
    signalled += found;
  }
  EXPECT_GE(signalled * 2, static_cast<int>(sim->Surges().size()));

  // Yesterday's signals were found while loading.
  bool any = false;
  for (const auto& s : yesterday->series)
    for (const SignalEntry& g : s->signals) {
      EXPECT_FALSE(g.isNew);
      any = true;
    }
  EXPECT_TRUE(any);
}

}  // namespace
}  // namespace kv::sim
