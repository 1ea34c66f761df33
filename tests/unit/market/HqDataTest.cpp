/*
 * Checks the day data model. It covers how a code yields its kind and 16-bit warrant number, the
 * values a fresh record starts with, and time lookup within a day's records. It also covers the
 * table of day lists, which can be searched, replaced in place, aligned to one moment and ordered
 * by the catalogue. Series builds a day list whose name equals its code, and RecordAt places a
 * record at a clock time on a given day. The store tests fix that lookup by date runs from the
 * oldest table, and that the day before a table is the next one held.
 */
#include <gtest/gtest.h>

#include "market/HqData.h"
#include "platform/DateTime.h"

namespace kv {
namespace {

TEST(HqData, KindAndWarrantNumberFromCode) {
  struct Case {
    const char* code;
    int kind;
    int number;
  };
  // In these rows, Shenzhen stocks and indices count from 0 and Shanghai ones from 10000. Shenzhen
  // warrants count from 20000 plus the distance past 030000, so sz031001 gives 21001. Shanghai
  // warrants count from 30000 plus the distance past 580000, so sh580989 gives 30989. Codes that
  // are empty, too short or hold a non-digit fall back to a warrant numbered 20000.
  const Case cases[] = {
      {"sz031001", kKindWarrant, 21001},
      {"sh580000", kKindWarrant, 30000},
      {"sh600000", kKindStock, 10000},
      {"sh000001", kKindIndex, 10000},  // an index takes the market's base whatever its digits
      {"sz399001", kKindIndex, 0},
      {"sz000002", kKindStock, 2},
      {"sh601988", kKindStock, 11988},
      {"sh580989", kKindSpecial, 30989},
      {"sz038003", kKindSpecial, 28003},
      {"sz038004", kKindSpecial, 28004},
      {"sz038005", kKindWarrant, 28005},
      {"sh580990", kKindWarrant, 30990},
      // Kept in 16 bits: a Shanghai warrant past 32767 wraps as the wire key does.
      {"sh589999", kKindWarrant, static_cast<std::int16_t>(39999 - 65536)},
      // Codes read from a file may be anything; none of these may misbehave.
      {"", kKindWarrant, 20000},
      {"sz", kKindWarrant, 20000},
      {"sz03x001", kKindWarrant, 20000},
      {"sz0399999999999999", kKindWarrant, static_cast<std::int16_t>((999999 + 20000) & 0xFFFF)},
  };
  for (const auto& c : cases) {
    CHqSeries s;
    // SetCode fills both kind and warrantNumber from the code alone.
    s.SetCode(c.code);
    EXPECT_EQ(s.kind, c.kind) << c.code;
    EXPECT_EQ(s.warrantNumber, c.number) << c.code;
  }
  // A stock and an index can share a number: both of these codes give 10000.
  EXPECT_EQ(WarrantNumberOfCode("sh600000"), WarrantNumberOfCode("sh000001"));
}

std::unique_ptr<CHqRecord> RecordAt(double day, int h, int m, int s) {
  auto r = std::make_unique<CHqRecord>();
  // Times are fractional days, so a clock time adds its seconds divided by 86400 to the day value.
  r->time = day + (h * 3600 + m * 60 + s) / 86400.0;
  return r;
}

TEST(HqData, SixDigitsOfACodeAreDigitsOrNothing) {
  const struct {
    const char* code;
    const char* digits;
  } cases[] = {{"sh580001", "580001"}, {"sz031002", "031002"}, {"580003", "580003"},
               {"sh58000a", ""},       {"sh5800", ""},         {"", ""}};
  // Only a code whose last six characters are all digits yields them. The two-letter prefix is
  // optional, and anything else gives an empty string.
  for (const auto& c : cases) EXPECT_EQ(SixDigitsOf(c.code), c.digits) << c.code;
}

TEST(HqData, NewRecordStartsWithNotYetAvailableMarkers) {
  CHqRecord r;
  EXPECT_EQ(r.change5, -100000.0f);
  EXPECT_EQ(r.kValue, 50.0f);
  EXPECT_EQ(r.dValue, 50.0f);
  EXPECT_EQ(r.jValue, 50.0f);
  EXPECT_EQ(r.avg10, 0.0f);
}

TEST(HqData, AveragePriceDividesOnlyValuesAtLeastTheSmallestUnit) {
  struct Case {
    std::int32_t volume;
    std::uint32_t turnover;
    float average;
  };
  const Case cases[] = {
      {0, 0, 1.5f},       // no volume yet: the price
      {0, 330, 1.5f},
      {200, 330, 1.65f},
      {100, 0, 0.0f},     // volume without turnover
      {-2, 1, 0.0f},      // a negative cumulative volume gives no average, not -0.5
      {-200, 330, 0.0f},
  };
  // AveragePrice is turnover divided by volume when volume is positive, so 330 / 200 = 1.65. With
  // zero volume it returns the price. A positive volume with zero turnover, or any negative
  // volume, gives 0.
  for (const Case& c : cases) {
    CHqRecord r;
    r.price = 1.5f;
    r.volume = c.volume;
    r.turnover = c.turnover;
    EXPECT_FLOAT_EQ(r.AveragePrice(), c.average) << c.volume << " " << c.turnover;
  }
}

TEST(HqData, PositionAtTime) {
  double day = 0;
  ASSERT_TRUE(ParseDate("2024-03-05", day));
  CHqSeries s;
  // An empty list gives -1, refuses every position, and has neither a current nor a last record.
  EXPECT_EQ(s.PositionAtTime(day + 0.5), -1);  // an empty list has no position
  EXPECT_FALSE(s.SetCurrentPos(0));
  EXPECT_EQ(s.CurrentRecord(), nullptr);
  EXPECT_EQ(s.LastRecord(), nullptr);

  s.records.push_back(RecordAt(day, 9, 30, 0));
  s.records.push_back(RecordAt(day, 9, 30, 30));
  s.records.push_back(RecordAt(day, 9, 31, 0));
  s.records.push_back(RecordAt(day, 13, 0, 0));
  struct Case {
    int h, m, sec;
    double nudge;  // days
    int expected;
  };
  // PositionAtTime gives the last record at or before t, or 0 when t precedes them all. The nudges
  // place the tolerance between 0.5e-7 and 2e-7 days, roughly 4 to 17 milliseconds.
  const Case cases[] = {
      {9, 0, 0, 0, 0},         // every record later
      {9, 30, 0, 0, 0},        // exactly the first
      {9, 30, 29, 0, 0},       // between the first two
      {9, 30, 30, -0.5e-7, 1},  // a hair before the second is within the tolerance
      {9, 30, 30, -2e-7, 0},    // outside it
      {9, 30, 30, 0, 1},
      {11, 0, 0, 0, 2},
      {13, 0, 0, 0, 3},        // the last record is checked first
      {15, 0, 0, 0, 3},
  };
  for (const auto& c : cases) {
    const double t = day + (c.h * 3600 + c.m * 60 + c.sec) / 86400.0 + c.nudge;
    EXPECT_EQ(s.PositionAtTime(t), c.expected) << c.h << ":" << c.m << ":" << c.sec << " " << c.nudge;
  }
  // SetCurrentPos accepts only 0 to size - 1. A refused call leaves currentPos unchanged, here at
  // 3.
  EXPECT_TRUE(s.SetCurrentPos(3));
  EXPECT_FALSE(s.SetCurrentPos(4));
  EXPECT_FALSE(s.SetCurrentPos(-1));
  EXPECT_EQ(s.currentPos, 3);
}

std::unique_ptr<CHqSeries> Series(const std::string& code) {
  auto s = std::make_unique<CHqSeries>();
  s->SetCode(code);
  s->name = code;
  return s;
}

TEST(HqData, FindAddAndReplace) {
  CHqData d;
  ASSERT_TRUE(d.SetDate("2024-03-05"));
  // SetDate rejects an impossible date and keeps the date already set.
  EXPECT_FALSE(d.SetDate("2024-02-30"));
  EXPECT_EQ(d.dateText, "2024-03-05");

  // AddSeries recognises the two index codes and records them as shanghaiIndex and shenzhenIndex.
  // It also stamps each list with the table's date.
  CHqSeries* sh = d.AddSeries(Series("sh000001"));
  CHqSeries* sz = d.AddSeries(Series("sz399001"));
  CHqSeries* a = d.AddSeries(Series("sz031001"));
  EXPECT_EQ(d.shanghaiIndex, sh);
  EXPECT_EQ(d.shenzhenIndex, sz);
  EXPECT_EQ(a->day, "2024-03-05");
  EXPECT_EQ(d.FindByCode("sz031001"), a);
  EXPECT_EQ(d.FindByCode("sz031002"), nullptr);

  // Two day lists with one number: the later in the table is found.
  auto twin = Series("sh580001");
  // Forcing a shared warrant number shows that FindByWarrantNumber prefers the later entry.
  twin->warrantNumber = a->warrantNumber;
  CHqSeries* b = d.AddSeries(std::move(twin));
  EXPECT_EQ(d.FindByWarrantNumber(a->warrantNumber), b);

  // Putting a day list of a code the table has replaces it in place.
  CHqSeries* sz2 = d.PutSeries(Series("sz399001"));
  // Replacement keeps the slot at index 1 and the count at 4, and the Shenzhen index pointer
  // follows the new list. A code not yet held is appended instead.
  EXPECT_EQ(d.series.size(), 4u);
  EXPECT_EQ(d.series[1].get(), sz2);
  EXPECT_EQ(d.shenzhenIndex, sz2);
  EXPECT_EQ(d.shanghaiIndex, sh);
  CHqSeries* c = d.PutSeries(Series("sz031003"));
  EXPECT_EQ(d.series.size(), 5u);
  EXPECT_EQ(d.series.back().get(), c);
}

TEST(HqData, AlignDayMovesEveryListToTheTimeOfTheChosenRecord) {
  double day = 0;
  ASSERT_TRUE(ParseDate("2024-03-05", day));
  CHqData d;
  ASSERT_TRUE(d.SetDate("2024-03-05"));
  CHqSeries* a = d.AddSeries(Series("sz031001"));
  CHqSeries* b = d.AddSeries(Series("sz000001"));
  CHqSeries* empty = d.AddSeries(Series("sz031002"));
  d.composite = Series("sz000000");
  for (int m : {30, 31, 32, 33}) a->records.push_back(RecordAt(day, 9, m, 0));
  for (int m : {30, 32}) b->records.push_back(RecordAt(day, 9, m, 10));
  for (int m : {29, 31}) d.composite->records.push_back(RecordAt(day, 9, m, 0));

  // Position 2 of a is 9:32:00. Each other list moves to its last record at or before that time: b
  // to 9:30:10 (index 0) and the composite to 9:31:00 (index 1). The empty list stays at -1.
  d.AlignDay(a, 2);  // 9:32:00
  EXPECT_EQ(a->currentPos, 2);
  EXPECT_EQ(b->currentPos, 0);  // 9:32:10 is later
  EXPECT_EQ(d.composite->currentPos, 1);
  EXPECT_EQ(empty->currentPos, -1);

  d.AlignDay(a, 9);  // rejected: nothing moves
  EXPECT_EQ(a->currentPos, 2);
  EXPECT_EQ(b->currentPos, 0);
}

TEST(HqData, OrderTableFollowsTheCatalogueWithTheIndicesFirst) {
  MarketStore store;
  auto warrant = [](const char* code, const char* stock) {
    WarrantInfo w;
    w.code = code;
    w.stockCode = stock;
    return w;
  };
  // Two warrants on one stock, one warrant missing from the table, one underlying missing.
  store.catalogue = {warrant("sz031001", "sz000001"), warrant("sh580000", "sh600000"),
                     warrant("sz031002", "sz000001"), warrant("sz031009", "sz000009"),
                     warrant("sh580001", "sh600999")};
  CHqData d;
  ASSERT_TRUE(d.SetDate("2024-03-05"));
  for (const char* code : {"sh600000", "sh000001", "sz999999", "sz000001", "sh580001", "sz031002",
                           "sz399001", "sh580000", "sz031001"})
    d.AddSeries(Series(code));
  // The indices come first. Then each catalogue warrant found in the table is followed by its
  // underlying, if that is present and not already placed, so sz000001 follows sz031001 but not
  // sz031002. sz031009 is absent and skipped, and sh580001 stands alone. sz999999, which the
  // catalogue does not name, comes last.
  store.OrderTable(d);
  std::vector<std::string> order;
  for (const auto& s : d.series) order.push_back(s->code);
  const std::vector<std::string> expected = {"sh000001", "sz399001", "sz031001", "sz000001", "sh580000",
                                             "sh600000", "sz031002", "sh580001", "sz999999"};
  EXPECT_EQ(order, expected);
  EXPECT_EQ(d.shanghaiIndex, d.series[0].get());
  EXPECT_EQ(d.shenzhenIndex, d.series[1].get());
}

// A store of empty tables of these dates, in this order (the newest first).
void AddDays(MarketStore& store, std::initializer_list<const char*> dates) {
  for (const char* date : dates) {
    auto d = std::make_unique<CHqData>();
    ASSERT_TRUE(d->SetDate(date));
    store.days.push_back(std::move(d));
  }
}

TEST(HqData, FindDaySearchesFromTheOldest) {
  MarketStore store;
  AddDays(store, {"2024-03-06", "2024-03-05", "2024-03-05"});
  // With two tables for 2024-03-05, the one at index 2, the oldest, is returned.
  EXPECT_EQ(store.FindDay("2024-03-05"), store.days[2].get());
  EXPECT_EQ(store.FindDay("2024-03-06"), store.days[0].get());
  EXPECT_EQ(store.FindDay("2024-03-07"), nullptr);
}

TEST(HqData, TheDayBeforeIsTheNextTableOfTheStore) {
  MarketStore store;
  AddDays(store, {"2024-03-06", "2024-03-05", "2024-03-04"});
  CHqData elsewhere;
  ASSERT_TRUE(elsewhere.SetDate("2024-03-05"));
  EXPECT_EQ(store.DayBefore(store.days[0].get()), store.days[1].get());
  EXPECT_EQ(store.DayBefore(store.days[1].get()), store.days[2].get());
  EXPECT_EQ(store.DayBefore(store.days[2].get()), nullptr) << "the oldest has none";
  // DayBefore goes by a table's place in the store, not by its date, so a table held elsewhere has
  // no day before it.
  EXPECT_EQ(store.DayBefore(&elsewhere), nullptr) << "a table of that date outside the store";
  EXPECT_EQ(store.DayBefore(nullptr), nullptr);
}

}  // namespace
}  // namespace kv
