#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "market/TradingClock.h"
#include "analysis/Composite.h"
#include "market/HqData.h"
#include "analysis/Merge.h"
#include "platform/DateTime.h"

namespace kv {
namespace {

const double kDate = ToDays(CivilTime{2007, 6, 12});

struct Table {
  CHqData day;
  Table() {
    day.date = kDate;
    day.dateText = "2007-06-12";
  }
  CHqSeries& Add(const std::string& code, float prevClose = 1.0f) {
    auto s = std::make_unique<CHqSeries>();
    s->SetCode(code);
    s->prevClose = prevClose;
    return *day.AddSeries(std::move(s));
  }
};

// Places a record as it stands after its merge; the composite only reads the stored values.
CHqRecord& Put(CHqSeries& s, int index, float price, std::int32_t volume, std::uint32_t turnover) {
  auto r = std::make_unique<CHqRecord>();
  r->time = TradingClock::TimeOfIndex(kDate, index);
  r->tradeSec = static_cast<std::int16_t>(index);
  r->price = price;
  r->volume = volume;
  r->turnover = turnover;
  s.records.push_back(std::move(r));
  return *s.records.back();
}

TEST(UpdateComposite, ATableWithoutWarrantsGetsNoCompositeIndex) {
  Table t;
  UpdateComposite(t.day, true, nullptr);
  EXPECT_FALSE(t.day.composite);

  Put(t.Add("sh000001"), 0, 3000.0f, 100, 100000);
  Put(t.Add("sh600000"), 0, 10.0f, 100, 1000);
  Put(t.Add("sh580989"), 0, 1.0f, 100, 100);  // special list: takes no part
  UpdateComposite(t.day, false, nullptr);
  EXPECT_FALSE(t.day.composite);
}

TEST(UpdateComposite, AveragesTheWarrantsPerSlotAndRecomputesOnlyTheLastSlot) {
  Table t;
  CHqSeries& a = t.Add("sh580001", 1.0f);
  CHqSeries& b = t.Add("sz031001", 2.0f);
  CHqSeries& special = t.Add("sh580989", 9.0f);
  t.Add("sh600000", 50.0f);
  Put(a, -300, 1.0f, 0, 0);
  Put(a, 10, 1.1f, 100, 110);
  Put(a, 40, 1.2f, 200, 230);
  Put(b, 5, 2.0f, 50, 100);
  Put(b, 60, 2.2f, 80, 166);
  Put(special, 0, 9.0f, 1000, 9000);

  UpdateComposite(t.day, true, nullptr);
  ASSERT_TRUE(t.day.composite);
  const CHqSeries& c = *t.day.composite;
  EXPECT_EQ(c.kind, kKindComposite);
  EXPECT_EQ(c.name, "权证综指");
  EXPECT_EQ(c.day, "2007-06-12");
  EXPECT_FLOAT_EQ(c.prevClose, 1.5f);  // mean of the warrants' closes, the special one left out
  struct Slot {
    int index;
    float price;
    std::int32_t volume;
    std::uint32_t turnover;
  };
  // Slot 0 holds only a's pre-open quote; slot 90 adds no turnover and is refused by the merge.
  const Slot expected[] = {{0, 1.0f, 0, 0}, {30, 1.55f, 150, 210}, {60, 1.7f, 280, 396}};
  ASSERT_EQ(c.records.size(), std::size(expected));
  for (std::size_t i = 0; i < c.records.size(); ++i) {
    EXPECT_EQ(c.records[i]->tradeSec, expected[i].index) << i;
    EXPECT_FLOAT_EQ(c.records[i]->price, expected[i].price) << i;
    EXPECT_EQ(c.records[i]->volume, expected[i].volume) << i;
    EXPECT_EQ(c.records[i]->turnover, expected[i].turnover) << i;
    EXPECT_EQ(c.records[i]->time, TradingClock::TimeOfIndex(kDate, expected[i].index)) << i;
  }
  EXPECT_EQ(c.currentPos, 2);
  EXPECT_EQ(a.compositeCursor, 2);
  EXPECT_EQ(b.compositeCursor, 1);
  EXPECT_EQ(special.compositeCursor, 0);
  // The composite's own values are derived like any day list's.
  EXPECT_FLOAT_EQ(c.records[2]->changeRatio, 1.7f / 1.5f - 1.0f);

  // a's slot (30, 60] gets a newer quote: the next pass takes slot 60 again and replaces it.
  ASSERT_EQ(MergeRecord(a, [] {
              auto r = std::make_unique<CHqRecord>();
              r->time = TradingClock::TimeOfIndex(kDate, 50);
              r->price = 1.25f;
              r->volume = 250;
              r->turnover = 300;
              return r;
            }(), nullptr), 1);
  ASSERT_EQ(a.records.size(), 3u);
  UpdateComposite(t.day, false, nullptr);
  ASSERT_EQ(c.records.size(), 3u);
  EXPECT_FLOAT_EQ(c.records[2]->price, (1.25f + 2.2f) / 2);
  EXPECT_EQ(c.records[2]->turnover, 466u);
  EXPECT_EQ(c.replaced.size(), 1u);
  EXPECT_EQ(c.records[1]->turnover, 210u);  // earlier slots are never taken again
}

// A warrant trading every 30 s from 0 to 180 and then once more at lastIndex; its last signal was
// an entry on the record at 0.
struct Held {
  Table t;
  CHqSeries& w = t.Add("sh580001");
  explicit Held(int lastIndex) {
    for (int i = 0; i <= 180; i += 30) Put(w, i, 1.0f, 100 + i, 1000 + 100 * i);
    Put(w, lastIndex, 1.0f, 100 + lastIndex, 1000 + 100 * lastIndex);
    w.signals.push_back(SignalEntry{kSignalEntry, 0, false});
  }
};

TEST(UpdateComposite, AfterAnEntryOnlyExitOrEscapeAndOnly240SecondsLater) {
  struct Case {
    int lastIndex;
    float changeRatio;  // of the last record; 0 on the signal's record
    float change5;      // of the record before the last; the last one has 0
    int code;           // 0: no new signal
  };
  const Case cases[] = {
      {200, -0.01f, 0.004f, 0},               // 200 s after the entry: too early for anything
      {240, -0.01f, 0.0f, kSignalEscape},     // fell more than 0.5 % since the entry
      {240, 0.001f, 0.004f, kSignalExit},     // up, but the 5-minute change turned down
      {240, 0.001f, 0.003f, 0},               // 0 is not below 0.003 - 0.0033
      {240, 0.0004f, 0.004f, 0},              // not up by more than 0.05 %
      {240, -0.004f, 0.0f, 0},                // down, but not by 0.5 %
  };
  for (const Case& c : cases) {
    Held h(c.lastIndex);
    h.w.records.back()->changeRatio = c.changeRatio;
    h.w.records[h.w.records.size() - 2]->change5 = c.change5;
    h.w.records.back()->change5 = 0.0f;
    UpdateComposite(h.t.day, false, nullptr);
    SCOPED_TRACE(testing::Message() << c.lastIndex << " " << c.changeRatio << " " << c.change5);
    if (c.code == 0) {
      EXPECT_EQ(h.w.signals.size(), 1u);
      continue;
    }
    ASSERT_EQ(h.w.signals.size(), 2u);
    EXPECT_EQ(h.w.signals[1].code, c.code);
    EXPECT_EQ(h.w.signals[1].record, static_cast<int>(h.w.records.size()) - 2);  // the record before
    EXPECT_TRUE(h.w.signals[1].isNew);
  }
}

TEST(UpdateComposite, SignalsFoundWhileLoadingAreNotNew) {
  Held h(240);
  h.w.records.back()->changeRatio = -0.01f;
  UpdateComposite(h.t.day, true, nullptr);
  ASSERT_EQ(h.w.signals.size(), 2u);
  EXPECT_EQ(h.w.signals[1].code, kSignalEscape);
  EXPECT_FALSE(h.w.signals[1].isNew);
}

// Two records, at 0 (N) and 30 (O), with the values the entry and chase rules read.
struct Pair {
  float oRateRatio = 0, oPrice = 1, nPrice = 1, oAvg10 = 1, nAvg10 = 1, oAvgPrice = 1, nAvgPrice = 1;
  std::uint32_t oRate5 = 0, nRate5 = 0;
};

int SignalOf(const Pair& p, const std::string& code = "sh580001") {
  Table t;
  CHqSeries& w = t.Add(code);
  CHqRecord& n = Put(w, 0, p.nPrice, 100, 1000);
  CHqRecord& o = Put(w, 30, p.oPrice, 200, 2000);
  n.avg10 = p.nAvg10;
  o.avg10 = p.oAvg10;
  n.avgPrice = p.nAvgPrice;
  o.avgPrice = p.oAvgPrice;
  n.amountRate5 = p.nRate5;
  o.amountRate5 = p.oRate5;
  o.amountRateRatio = p.oRateRatio;
  UpdateComposite(t.day, false, nullptr);
  if (w.signals.empty()) return 0;
  EXPECT_EQ(w.signals.size(), 1u);
  EXPECT_EQ(w.signals[0].record, 0);
  return w.signals[0].code;
}

TEST(UpdateComposite, EntryAndChaseWithoutAHolding) {
  Pair entry;
  entry.oRateRatio = 0.1f;
  entry.oPrice = 1.05f;   // above its 10-minute average
  entry.nPrice = 0.95f;   // the record before was below its own
  entry.oAvgPrice = 0.99f;
  entry.nAvgPrice = 1.0f;
  EXPECT_EQ(SignalOf(entry), kSignalEntry);

  Pair chase;
  chase.oRateRatio = 0.5f;
  chase.nRate5 = 10;
  chase.oRate5 = 20;
  chase.oAvgPrice = 1.01f;
  chase.nAvgPrice = 1.0f;
  EXPECT_EQ(SignalOf(chase), kSignalChase);

  Pair rising = chase;
  rising.oAvg10 = 1.001f;  // the 10-minute average rose by 0.1 %: no chase
  EXPECT_EQ(SignalOf(rising), 0);

  Pair quiet = entry;
  quiet.oRateRatio = 0.05f;
  EXPECT_EQ(SignalOf(quiet), 0);

  Pair falling = entry;
  falling.oAvg10 = 0.9998f;  // the 10-minute average fell by 0.02 %: no entry
  EXPECT_EQ(SignalOf(falling), 0);

  EXPECT_EQ(SignalOf(entry, "sh580989"), 0);  // the special list gets no signals
}

TEST(UpdateComposite, AfterAnExitTheNextSignalIsAnEntryOrChaseAgain) {
  Table t;
  CHqSeries& w = t.Add("sh580001");
  for (int i = 0; i <= 240; i += 30) Put(w, i, 1.0f, 100 + i, 1000 + 100 * i);
  Put(w, 270, 1.0f, 400, 40000);
  w.signals.push_back(SignalEntry{kSignalExit, 0, false});
  CHqRecord& n = *w.records[w.records.size() - 2];
  CHqRecord& o = *w.records.back();
  o.amountRateRatio = 0.5f;
  n.amountRate5 = 1;
  o.amountRate5 = 2;
  o.avgPrice = 1.1f;
  n.avgPrice = 1.0f;
  UpdateComposite(t.day, false, nullptr);
  ASSERT_EQ(w.signals.size(), 2u);
  EXPECT_EQ(w.signals[1].code, kSignalChase);
  EXPECT_EQ(w.signals[1].record, static_cast<int>(w.records.size()) - 2);
}

}  // namespace
}  // namespace kv
