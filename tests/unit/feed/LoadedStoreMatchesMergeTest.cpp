// Loading a store from its day files, the way a day's load reads them, must give exactly the store
// that merging the same records one at a time gives: every input and derived value to the bit,
// every field of the day lists, their ticks and their replaced records.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "analysis/Merge.h"
#include "feed/DayFile.h"
#include "market/HqData.h"
#include "market/RecordCodec.h"
#include "platform/DateTime.h"
#include "support/Lcg.h"
#include "support/TempDir.h"

namespace kv {
namespace {

using test::Lcg;

// An index, a stock, warrants and a warrant of the special list.
const char* const kCodes[] = {"sh000001", "sz399001", "sh600000", "sz000001",
                              "sh580001", "sz031001", "sz031002", "sh580989"};

// The records of one day list as a day file may hold them: the call auction from 9:15 without
// trades, then a quote every few seconds (several in one slot, so that later ones replace earlier
// ones), across the lunch break, with late stamps, with turnovers that grow too little to be taken,
// and with order-book levels where the kind keeps them. Times are whole seconds, as a file keeps
// them.
std::unique_ptr<CHqSeries> SourceDay(const std::string& code, const std::string& dateText, Lcg& rnd) {
  auto s = std::make_unique<CHqSeries>();
  s->SetCode(code);
  s->name = "N" + code.substr(4);
  s->day = dateText;
  double date = 0;
  EXPECT_TRUE(ParseDate(dateText, date));
  const float base = s->kind == kKindIndex ? 3000.0f : s->kind == kKindStock ? 10.0f : 1.0f;
  s->prevClose = base * static_cast<float>(rnd.Next(900, 1100)) / 1000.0f;
  s->openPrice = rnd.Next(0, 3) == 0 ? 0.0f : s->prevClose;
  float price = s->prevClose;
  std::int32_t volume = 0;
  std::uint32_t turnover = 0;
  const bool levels = KindCarriesLevels(s->kind);
  for (int clock = 9 * 3600 + 15 * 60 + rnd.Next(0, 20); clock < 15 * 3600; clock += rnd.Next(3, 40)) {
    if (clock > 11 * 3600 + 30 * 60 && clock < 13 * 3600) clock = 13 * 3600 + rnd.Next(0, 5);
    int stamp = clock;
    if (rnd.Next(0, 19) == 0) stamp -= 45;  // a late quote, stamped before the last one
    auto r = std::make_unique<CHqRecord>();
    r->time = date + stamp / 86400.0;
    if (clock >= 9 * 3600 + 30 * 60) {
      price *= 1.0f + static_cast<float>(rnd.Next(-30, 30)) / 10000.0f;
      const int lots = rnd.Next(0, 400);
      volume += lots;
      const int chance = rnd.Next(0, 9);
      turnover += chance == 0 ? 0 : chance == 1 ? 5 : static_cast<std::uint32_t>(lots * base);
    }
    r->price = price;
    r->volume = volume;
    r->turnover = turnover;
    if (levels) {
      std::vector<OrderLevel> bids, asks;
      for (int k = rnd.Next(0, 5); k > 0; --k) {
        bids.push_back(OrderLevel{price - 0.001f * k, static_cast<std::uint32_t>(rnd.Next(1, 900))});
        asks.push_back(OrderLevel{price + 0.001f * k, static_cast<std::uint32_t>(rnd.Next(1, 900))});
      }
      r->SetLevels(bids, asks);
    }
    s->records.push_back(std::move(r));
  }
  return s;
}

// Merges the records of source one at a time into a new day list that starts as reading a day
// file starts it (header values, day high and low at the open price).
std::unique_ptr<CHqSeries> MergedOneByOne(const CHqSeries& source, const CHqSeries* prevDay) {
  auto s = std::make_unique<CHqSeries>();
  s->SetCode(source.code);
  s->name = source.name;
  s->day = source.day;
  s->openPrice = source.openPrice;
  s->prevClose = source.prevClose;
  s->dayHigh = s->dayLow = s->openPrice;
  for (const auto& r : source.records) MergeRecord(*s, std::make_unique<CHqRecord>(*r), prevDay);
  s->filePath = source.filePath;
  s->SetCurrentPos(static_cast<int>(s->records.size()) - 1);
  return s;
}

template <typename T>
std::uint64_t Bits(T v) {
  std::uint64_t b = 0;
  std::memcpy(&b, &v, sizeof v);
  return b;
}

// Every field of a record, reals as their bits.
std::vector<std::uint64_t> Fields(const CHqRecord& r) {
  std::vector<std::uint64_t> f = {
      Bits(r.time),       Bits(r.volume),    Bits(r.price),     Bits(r.turnover),        Bits(r.tradeSec),
      Bits(r.changeRatio), Bits(r.avgPrice),  Bits(r.avg10),     Bits(r.ma1Value),        Bits(r.ma2Value),
      Bits(r.ma3Value),   Bits(r.change5),   Bits(r.amountRate5), Bits(r.amountRate15),   Bits(r.amountRate30),
      Bits(r.amountRateRatio), Bits(r.emaShort), Bits(r.emaLong), Bits(r.dif),            Bits(r.dea),
      Bits(r.macd),       Bits(r.macdRatio), Bits(r.kValue),    Bits(r.dValue),          Bits(r.jValue),
      Bits(r.bollMid),    Bits(r.bollUpper), Bits(r.bollLower)};
  for (int side : {kFirstSide, kSecondSide}) {
    f.push_back(static_cast<std::uint64_t>(r.LevelCount(side)));
    for (int i = 0; i < r.LevelCount(side); ++i) f.push_back(r.book.Word(side, i));
  }
  return f;
}

void ExpectRecordsEqual(const std::vector<std::unique_ptr<CHqRecord>>& got,
                        const std::vector<std::unique_ptr<CHqRecord>>& want, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(Fields(*got[i]), Fields(*want[i])) << what << " " << i;
}

void ExpectSeriesEqual(const CHqSeries& got, const CHqSeries& want) {
  const std::string& what = want.day + " " + want.code;
  EXPECT_EQ(got.code, want.code) << what;
  EXPECT_EQ(got.name, want.name) << what;
  EXPECT_EQ(got.kind, want.kind) << what;
  EXPECT_EQ(got.warrantNumber, want.warrantNumber) << what;
  EXPECT_EQ(got.day, want.day) << what;
  EXPECT_EQ(got.filePath, want.filePath) << what;
  EXPECT_EQ(Bits(got.openPrice), Bits(want.openPrice)) << what;
  EXPECT_EQ(Bits(got.prevClose), Bits(want.prevClose)) << what;
  EXPECT_EQ(Bits(got.dayHigh), Bits(want.dayHigh)) << what;
  EXPECT_EQ(Bits(got.dayLow), Bits(want.dayLow)) << what;
  EXPECT_EQ(got.firstDepthSum, want.firstDepthSum) << what;
  EXPECT_EQ(got.secondDepthSum, want.secondDepthSum) << what;
  EXPECT_EQ(got.currentPos, want.currentPos) << what;
  EXPECT_EQ(got.compositeCursor, want.compositeCursor) << what;
  EXPECT_EQ(got.updated, want.updated) << what;
  EXPECT_TRUE(got.signals.empty() && want.signals.empty()) << what;
  EXPECT_EQ(got.tradeMarks, want.tradeMarks) << what;
  ASSERT_EQ(got.ticks.size(), want.ticks.size()) << what;
  for (std::size_t i = 0; i < got.ticks.size(); ++i) {
    EXPECT_EQ(got.ticks[i].tradeSec, want.ticks[i].tradeSec) << what << " tick " << i;
    EXPECT_EQ(Bits(got.ticks[i].price), Bits(want.ticks[i].price)) << what << " tick " << i;
    EXPECT_EQ(got.ticks[i].volume, want.ticks[i].volume) << what << " tick " << i;
  }
  ExpectRecordsEqual(got.records, want.records, what + " record");
  ExpectRecordsEqual(got.replaced, want.replaced, what + " replaced record");
}

TEST(LoadedStore, MatchesMergingTheSameRecordsOneByOne) {
  test::TempDir dir;
  const std::string dates[] = {"2007-06-11", "2007-06-12"};
  Lcg rnd(20070612);
  MarketStore loaded, merged;
  const CHqData* loadedPrev = nullptr;
  const CHqData* mergedPrev = nullptr;
  for (const std::string& date : dates) {
    const std::string folder = DayFolder(dir.Path(), date);
    auto loadedDay = std::make_unique<CHqData>();
    auto mergedDay = std::make_unique<CHqData>();
    ASSERT_TRUE(loadedDay->SetDate(date));
    ASSERT_TRUE(mergedDay->SetDate(date));
    std::vector<std::unique_ptr<CHqSeries>> sources;
    for (const char* code : kCodes) {
      sources.push_back(SourceDay(code, date, rnd));
      CHqSeries& source = *sources.back();
      source.filePath = DayFilePath(folder, source.code, source.name);
      ASSERT_TRUE(WriteDayList(source, true)) << code;
    }
    const DayFolderFiles files(folder);
    for (const auto& source : sources) {
      const std::string& code = source->code;
      ASSERT_NE(LoadDayListFromFolder(*loadedDay, files, code, loadedPrev ? loadedPrev->FindByCode(code) : nullptr),
                nullptr)
          << code;
      mergedDay->AddSeries(MergedOneByOne(*source, mergedPrev ? mergedPrev->FindByCode(code) : nullptr));
    }
    loadedPrev = loadedDay.get();
    mergedPrev = mergedDay.get();
    loaded.days.insert(loaded.days.begin(), std::move(loadedDay));
    merged.days.insert(merged.days.begin(), std::move(mergedDay));
  }

  // The market the files hold: slots with several quotes, refused quotes and a preceding day.
  const CHqSeries& warrant = *merged.days[0]->FindByCode("sh580001");
  ASSERT_GT(warrant.replaced.size(), 100u);
  ASSERT_GT(warrant.records.size(), 300u);
  ASSERT_EQ(loaded.days.size(), merged.days.size());
  for (std::size_t d = 0; d < merged.days.size(); ++d) {
    ASSERT_EQ(loaded.days[d]->series.size(), merged.days[d]->series.size());
    for (std::size_t i = 0; i < merged.days[d]->series.size(); ++i)
      ExpectSeriesEqual(*loaded.days[d]->series[i], *merged.days[d]->series[i]);
  }
}

}  // namespace
}  // namespace kv
