// The simulated market: determinism, catalogue, prices, volumes, times, order book, history days.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "SimSupport.h"
#include "platform/DateTime.h"
#include "sim/MarketSim.h"

namespace kv::sim {
namespace {

using test::DayBytes;
using test::MakeSim;
using test::SecondOfDay;
using test::TestConfig;
using test::Ticks;

// One market with a finished day in progress, shared by the tests that only read it.
MarketSim& FullMarket() {
  // The lambda runs once, on the first call: it builds the seed-11 market with default settings
  // and advances it to second 86400, so today is generated to its end. Every later caller gets the
  // same object, so a test that advanced or changed it would alter what the others read.
  static std::unique_ptr<MarketSim> sim = [] {
    auto s = MakeSim(TestConfig(11));
    s->Advance(86400);
    return s;
  }();
  return *sim;
}

// Every day of a market: the history days, oldest first, then today.
std::vector<const CHqData*> AllDays(const MarketSim& sim) {
  // History comes first, oldest first, then today, so index i-1 is always the trading day before
  // index i; the chaining and close checks below depend on this order.
  std::vector<const CHqData*> days;
  for (const auto& d : sim.History()) days.push_back(d.get());
  days.push_back(&sim.Today());
  return days;
}

// Ticks per yuan: warrants and specials are priced in thousandths (the li of the level test), all
// other kinds in hundredths. A warrant at 0.537 is 537 ticks; a stock at 12.34 is 1234.
long long PerYuan(const CHqSeries& s) { return s.kind == kKindWarrant || s.kind == kKindSpecial ? 1000 : 100; }

// Each case copies the accepted config and changes one field. The pairs 40/60 against 39/61 and
// 1/5 against 0/6 pin both ends of each accepted range, so moving a bound by one breaks a case.
TEST(MarketSimConfig, RefusesWhatItCannotSimulate) {
  const SimConfig good = TestConfig(1);
  struct Case {
    const char* what;
    SimConfig config;
    bool ok;
  };
  std::vector<Case> cases;
  // The lambda is generic so each change can be a different closure type; the case name goes to
  // every failure message.
  auto with = [&](const char* what, bool ok, auto change) {
    SimConfig c = good;
    change(c);
    cases.push_back({what, c, ok});
  };
  with("defaults", true, [](SimConfig&) {});
  with("40 warrants", true, [](SimConfig& c) { c.warrants = 40; });
  with("60 warrants", true, [](SimConfig& c) { c.warrants = 60; });
  with("39 warrants", false, [](SimConfig& c) { c.warrants = 39; });
  with("61 warrants", false, [](SimConfig& c) { c.warrants = 61; });
  with("1 history day", true, [](SimConfig& c) { c.historyDays = 1; });
  with("5 history days", true, [](SimConfig& c) { c.historyDays = 5; });
  with("no history day", false, [](SimConfig& c) { c.historyDays = 0; });
  with("6 history days", false, [](SimConfig& c) { c.historyDays = 6; });
  with("a Saturday", false, [](SimConfig& c) { c.date += 3; });
  with("no date", false, [](SimConfig& c) { c.date = 0; });
  for (const Case& c : cases) {
    EXPECT_EQ(CheckConfig(c.config).empty(), c.ok) << c.what;
    // A rejected config must fail both ways: CheckConfig returns a non-empty message, and Create
    // returns null and fills the error text.
    if (!c.ok) {
      std::string error;
      EXPECT_EQ(MarketSim::Create(c.config, &error), nullptr) << c.what;
      EXPECT_FALSE(error.empty()) << c.what;
    }
  }
}

// Two markets on seed 7 must agree field by field in the catalogue and byte for byte in every day.
// Seed 8 must give a different today, which shows the seed reaches the generated trades.
TEST(MarketSim, SameSeedGivesTheSameMarketByteForByte) {
  auto a = MakeSim(TestConfig(7, 2));
  auto b = MakeSim(TestConfig(7, 2));
  auto c = MakeSim(TestConfig(8, 2));
  ASSERT_EQ(a->Catalogue().size(), b->Catalogue().size());
  for (std::size_t i = 0; i < a->Catalogue().size(); ++i) {
    const WarrantInfo &x = a->Catalogue()[i], &y = b->Catalogue()[i];
    EXPECT_EQ(x.code, y.code);
    EXPECT_EQ(x.name, y.name);
    EXPECT_EQ(x.strikePrice, y.strikePrice);
    EXPECT_EQ(x.exerciseRatio, y.exerciseRatio);
    EXPECT_EQ(x.exerciseEnd, y.exerciseEnd);
  }
  ASSERT_EQ(a->History().size(), b->History().size());
  for (std::size_t i = 0; i < a->History().size(); ++i)
    EXPECT_EQ(DayBytes(*a->History()[i]), DayBytes(*b->History()[i])) << i;
  // History exists as soon as the market is created, but today only fills through Advance, so
  // today is compared after all three markets run to the end.
  a->Advance(86400);
  b->Advance(86400);
  c->Advance(86400);
  EXPECT_EQ(DayBytes(a->Today()), DayBytes(b->Today()));
  EXPECT_NE(DayBytes(a->Today()), DayBytes(c->Today()));
}

// One market runs the day in a single call while the other is pumped in small steps; both must
// produce identical bytes. The map records, for each series, the index where its next batch has to
// start.
TEST(MarketSim, AdvancingInSmallStepsGivesTheSameDayAndReportsEveryRecordOnce) {
  auto whole = MakeSim(TestConfig(3, 1));
  auto pumped = MakeSim(TestConfig(3, 1));
  whole->Advance(86400);

  std::map<const CHqSeries*, std::size_t> reported;
  std::size_t batches = 0;
  // Steps of 7.5 s from 9:00 to 15:01 give 2888 pumps. The 14400 trading seconds (the 240 minutes
  // used below) span about 1920 of them, which is why at least 1900 batches are expected to carry
  // records.
  for (double t = 9 * 3600; t <= 15 * 3600 + 60; t += 7.5) {
    const SimBatch b = pumped->Advance(t);
    EXPECT_EQ(b.day, &pumped->Today());
    std::size_t sum = 0;
    for (const SeriesBatch& s : b.series) {
      EXPECT_EQ(s.first, reported[s.series]) << s.series->code;  // continues where the last one ended
      EXPECT_GT(s.count, 0u);
      EXPECT_LE(s.first + s.count, s.series->records.size());
      for (std::size_t i = s.first; i < s.first + s.count; ++i)
        EXPECT_LE(SecondOfDay(*s.series->records[i]), t);
      reported[s.series] = s.first + s.count;
      sum += s.count;
    }
    EXPECT_EQ(sum, b.records);
    batches += b.records > 0;
    // The last step second may lag the requested time but never run past it.
    EXPECT_EQ(pumped->LastStepSecond() <= t, true);
  }
  EXPECT_GE(batches, 1900u);  // nearly every pump inside trading hours brings records
  EXPECT_TRUE(pumped->Closed());
  // After the close, every series has been reported up to its last record, so no record was held
  // back or skipped.
  for (const auto& s : pumped->Today().series) EXPECT_EQ(reported[s.get()], s->records.size()) << s->code;
  EXPECT_EQ(DayBytes(whole->Today()), DayBytes(pumped->Today()));
  // Advancing a closed day yields no records.
  EXPECT_EQ(pumped->Advance(86400).records, 0u);
}

TEST(MarketSim, NothingTradesBeforeTheAuction) {
  auto sim = MakeSim(TestConfig(5, 1));
  EXPECT_EQ(sim->Advance(kAuctionSecond - 1).records, 0u);
  // Minus one means no step has happened yet; a request that ends before the auction leaves the
  // clock untouched.
  EXPECT_EQ(sim->LastStepSecond(), -1);
  const SimBatch b = sim->Advance(kAuctionSecond);
  // The auction gives exactly one record per loaded code, and its price becomes the series' open
  // price.
  EXPECT_EQ(b.records, sim->CodesToLoad().size());  // the auction prices every security once
  for (const auto& s : sim->Today().series) {
    ASSERT_EQ(s->records.size(), 1u);
    EXPECT_EQ(SecondOfDay(*s->records[0]), kAuctionSecond);
    EXPECT_EQ(s->openPrice, s->records[0]->price);
  }
  EXPECT_EQ(sim->Advance(kMorningOpenSecond).records, 0u);  // the first continuous step is 9:30:03
}

// The control command's trade: one record at the price, at the last step's second, returned by
// the next Advance even when the clock has not moved; refused where no trade could happen.
TEST(MarketSim, ATradeOnCommandIsOneRecordAtItsPriceReportedOnce) {
  // Picks the first catalogue entry whose code classifies as a plain warrant, so specials are not
  // chosen.
  auto sim = MakeSim(TestConfig(5, 1));
  std::string code;
  for (const WarrantInfo& w : sim->Catalogue())
    if (KindOfCode(w.code) == kKindWarrant) {
      code = w.code;
      break;
    }
  ASSERT_FALSE(code.empty());
  // Trade returns an empty string on success and a message on refusal, so a non-empty result means
  // the trade was turned down.
  EXPECT_FALSE(sim->Trade(code, 1.0).empty()) << "before the auction";
  sim->Advance(10 * 3600);
  const int stepSecond = sim->LastStepSecond();
  MarketSim::WarrantQuote q;
  ASSERT_TRUE(sim->Quote(code, q));
  EXPECT_GT(q.last, 0);
  EXPECT_LE(q.down, q.last);
  EXPECT_LE(q.last, q.up);

  // An unknown code and prices one li past either daily limit are all refused. The Advance at the
  // unchanged second shows that none of them left a record.
  EXPECT_FALSE(sim->Trade("sh999999", q.last).empty());
  EXPECT_FALSE(sim->Trade(code, q.up + 0.001).empty()) << "above the limit";
  EXPECT_FALSE(sim->Trade(code, q.down - 0.001).empty()) << "below the limit";
  EXPECT_EQ(sim->Advance(10 * 3600).records, 0u) << "refused trades make no record";

  // A trade exactly at the upper limit is accepted, so the limit is inclusive. Advance returns it
  // even though the clock has not moved.
  const double price = q.up;
  ASSERT_EQ(sim->Trade(code, price), "");
  const SimBatch b = sim->Advance(10 * 3600);
  ASSERT_EQ(b.records, 1u);
  ASSERT_EQ(b.series.size(), 1u);
  const CHqSeries& s = *b.series[0].series;
  EXPECT_EQ(s.code, code);
  const CHqRecord& r = *s.records[b.series[0].first];
  // Prices are compared as rounded tick counts, not as floats, because the stored value is a float
  // on the li grid.
  EXPECT_EQ(Ticks(r.price, 1000), std::llround(price * 1000));
  EXPECT_EQ(SecondOfDay(r), stepSecond);
  EXPECT_EQ(sim->Advance(10 * 3600).records, 0u) << "reported once";
  ASSERT_TRUE(sim->Quote(code, q));
  EXPECT_EQ(std::llround(q.last * 1000), std::llround(price * 1000));
}

// The catalogue is checked for 40, 54 and 60 warrants: both ends of the accepted range and a point
// between them.
TEST(MarketSim, CatalogueHoldsBelievableWarrants) {
  for (int count : {40, 54, 60}) {
    auto sim = MakeSim(TestConfig(21, 1, count));
    const auto& cat = sim->Catalogue();
    ASSERT_EQ(static_cast<int>(cat.size()), count);
    const CHqData& day = sim->Today();

    std::set<std::string> codes;
    std::set<int> numbers;
    int calls = 0, puts = 0;
    // Each loaded code appears once, with its own warrant number. It has 8 characters: an sh or sz
    // prefix followed by six digits.
    for (const std::string& code : sim->CodesToLoad()) {
      EXPECT_TRUE(codes.insert(code).second) << "twice: " << code;
      EXPECT_TRUE(numbers.insert(WarrantNumberOfCode(code)).second) << "warrant number shared: " << code;
      ASSERT_EQ(code.size(), 8u);
      EXPECT_TRUE(code.compare(0, 2, "sh") == 0 || code.compare(0, 2, "sz") == 0) << code;
      EXPECT_EQ(code.find_first_not_of("0123456789", 2), std::string::npos) << code;
    }
    // The two index codes lead the load list, and today's series follow the list order exactly, so
    // a series' position matches its code's position.
    ASSERT_GE(sim->CodesToLoad().size(), 2u);
    EXPECT_EQ(sim->CodesToLoad()[0], "sh000001");
    EXPECT_EQ(sim->CodesToLoad()[1], "sz399001");
    ASSERT_EQ(day.series.size(), sim->CodesToLoad().size());
    for (std::size_t i = 0; i < day.series.size(); ++i) EXPECT_EQ(day.series[i]->code, sim->CodesToLoad()[i]);
    EXPECT_NE(day.shanghaiIndex, nullptr);
    EXPECT_NE(day.shenzhenIndex, nullptr);

    for (const char* special : {"sh580989", "sz038003", "sz038004"}) {
      const CHqSeries* s = day.FindByCode(special);
      ASSERT_NE(s, nullptr) << special;
      EXPECT_EQ(s->kind, kKindSpecial);
      EXPECT_NE(sim->Catalogue().end(), std::find_if(cat.begin(), cat.end(), [&](const WarrantInfo& w) { return w.code == special; }));
    }
    for (const WarrantInfo& w : cat) {
      SCOPED_TRACE(w.code);
      // The second character tells the exchange; the warrant's number prefix and its stock's code
      // prefix must both belong to that exchange.
      const bool shanghai = w.code[1] == 'h';
      EXPECT_EQ(w.code.substr(2, 2), shanghai ? "58" : "03");
      EXPECT_EQ(w.stockCode.substr(0, 5), shanghai ? "sh600" : "sz000");  // listed where its stock is
      const CHqSeries* stock = day.FindByCode(w.stockCode);
      ASSERT_NE(stock, nullptr);
      EXPECT_EQ(stock->kind, kKindStock);
      EXPECT_EQ(stock->name, w.stockName);
      EXPECT_EQ(day.FindByCode(w.code)->name, w.name);
      // Texts fit their fields of the catalogue's wire layout.
      EXPECT_TRUE(!w.name.empty() && w.name.size() <= 10);
      EXPECT_TRUE(!w.stockName.empty() && w.stockName.size() <= 10);
      EXPECT_LE(w.callPut.size(), 8u);
      EXPECT_LE(w.settlement.size(), 6u);
      EXPECT_LE(w.exerciseStyle.size(), 6u);
      // Every warrant carries one of the two call/put texts. With 54 warrants there must be more
      // than 18 of the first kind and more than 9 of the second.
      calls += w.callPut == "认购";
      puts += w.callPut == "认沽";
      EXPECT_GT(w.exerciseRatio, 0.0f);
      EXPECT_GT(w.strikePrice, 0.0f);
      EXPECT_GT(w.issueQuantity, 0u);
      EXPECT_LT(w.issueDate, sim->History()[0]->date);
      EXPECT_LE(w.exerciseStart, w.exerciseEnd);
      EXPECT_LE(w.issueDate, w.exerciseStart);
      EXPECT_LT(w.lastTradingDay, w.exerciseEnd);
      EXPECT_GT(w.exerciseEnd, day.date + 30);
    }
    EXPECT_EQ(calls + puts, count);
    EXPECT_GT(calls, count / 3);
    EXPECT_GT(puts, count / 6);
    // The catalogue must be sorted by code.
    EXPECT_TRUE(std::is_sorted(cat.begin(), cat.end(), [](const WarrantInfo& a, const WarrantInfo& b) { return a.code < b.code; }));
  }
}

// A price is on its grid when turning it into ticks and back gives the same float. The default
// band only demands a positive tick count, which is what index series get; stocks take their band
// from the previous close in cents, and warrants from their own close in li, their stock's close
// in cents and the exercise ratio.
TEST(MarketSim, PricesArePositiveOnTheirGridAndWithinTheDailyLimits) {
  const MarketSim& sim = FullMarket();
  for (const CHqData* day : AllDays(sim)) {
    SCOPED_TRACE(day->dateText);
    for (const auto& s : day->series) {
      SCOPED_TRACE(s->code);
      ASSERT_FALSE(s->records.empty());
      const long long perYuan = PerYuan(*s);
      PriceBand band{1, 1LL << 40};
      if (s->kind == kKindStock) band = StockLimits(Ticks(s->prevClose, 100));
      if (s->kind == kKindWarrant || s->kind == kKindSpecial) {
        const WarrantInfo* w = nullptr;
        // A linear search where the last match wins; the codes are unique, so there is only one
        // match.
        for (const WarrantInfo& x : sim.Catalogue())
          if (x.code == s->code) w = &x;
        ASSERT_NE(w, nullptr);
        band = WarrantLimits(Ticks(s->prevClose, 1000), Ticks(day->FindByCode(w->stockCode)->prevClose, 100), w->exerciseRatio);
      }
      for (const auto& r : s->records) {
        ASSERT_GT(r->price, 0.0f);
        const long long t = Ticks(r->price, perYuan);
        ASSERT_EQ(r->price, static_cast<float>(static_cast<double>(t) / perYuan)) << "off the price grid: " << r->price;
        ASSERT_GE(t, band.down) << r->price;
        ASSERT_LE(t, band.up) << r->price;
      }
    }
  }
}

TEST(MarketSim, VolumeAndTurnoverOnlyGrowAndMatchPriceTimesVolume) {
  const MarketSim& sim = FullMarket();
  for (const CHqData* day : AllDays(sim)) {
    for (const auto& s : day->series) {
      SCOPED_TRACE(day->dateText + " " + s->code);
      float low = 1e9f, high = 0;
      const CHqRecord* prev = nullptr;
      for (const auto& r : s->records) {
        low = std::min(low, r->price);
        high = std::max(high, r->price);
        ASSERT_GT(r->volume, 0);
        if (prev) {
          ASSERT_GT(r->volume, prev->volume);
          // A client refuses a record that adds no more than 5 units of turnover.
          ASSERT_GT(r->turnover, prev->turnover + 5);
        }
        // Turnover in units of 100 yuan over volume in lots of 100 shares is the average price.
        const double average = static_cast<double>(r->turnover) / r->volume;
        // Index series have no price grid here, so only the range of the ratio is checked.
        if (s->kind == kKindIndex) {
          ASSERT_GT(average, 5.0);
          ASSERT_LT(average, 20.0);
        } else {
          const double tick = 1.0 / PerYuan(*s);
          ASSERT_GE(average, low * 0.995 - tick);
          ASSERT_LE(average, high * 1.005 + tick);
        }
        prev = r.get();
      }
    }
  }
}

TEST(MarketSim, EveryRecordLiesInTradingHoursInTimeOrder) {
  const MarketSim& sim = FullMarket();
  for (const CHqData* day : AllDays(sim)) {
    for (const auto& s : day->series) {
      SCOPED_TRACE(day->dateText + " " + s->code);
      ASSERT_FALSE(s->records.empty());
      EXPECT_EQ(SecondOfDay(*s->records.front()), kAuctionSecond);
      EXPECT_EQ(s->records.front()->tradeSec, -300);
      double last = 0;
      for (const auto& r : s->records) {
        // The time is a day number plus a fraction of a day; the small epsilon keeps a value that
        // rounds just below the whole day from falling into the day before.
        ASSERT_EQ(std::floor(r->time + 1e-9), day->date);
        const int sec = SecondOfDay(*r);
        const bool inHours = sec == kAuctionSecond || (sec > kMorningOpenSecond && sec <= kMorningCloseSecond) ||
                             (sec > kAfternoonOpenSecond && sec <= kAfternoonCloseSecond);
        ASSERT_TRUE(inHours) << FormatTimeOfDay(sec);
        // The trading-second index agrees with the time: 0 at 9:30:00, the lunch break left out.
        const int expected = sec <= kMorningCloseSecond ? sec - kMorningOpenSecond : sec - kMorningOpenSecond - 5400;
        ASSERT_EQ(r->tradeSec, expected) << FormatTimeOfDay(sec);
        // Times must strictly increase within a series, so no two records share a stamp.
        ASSERT_GT(r->time, last);
        last = r->time;
      }
      // Every security trades into the close.
      EXPECT_GE(SecondOfDay(*s->records.back()), kAfternoonCloseSecond - 300);
    }
  }
}

TEST(MarketSim, RecordsComeAFewSecondsApartAndNotAllAtOnce) {
  const CHqData& day = FullMarket().Today();
  for (const auto& s : day.series) {
    SCOPED_TRACE(s->code);
    // The average gap between records over the trading seconds must lie between 3 and 12 seconds.
    const double perRecord = static_cast<double>(kTradingSeconds) / static_cast<double>(s->records.size());
    EXPECT_GE(perRecord, 3.0);
    EXPECT_LE(perRecord, 12.0);
  }
  // Stamps spread over the seconds of a step rather than all landing on one.
  std::set<int> lastDigits;
  // The first catalogue warrant's stamps taken modulo 3 must cover all three remainders, so trades
  // do not all fall on the same second of a step.
  for (const auto& r : day.FindByCode(FullMarket().Catalogue()[0].code)->records) lastDigits.insert(SecondOfDay(*r) % 3);
  EXPECT_EQ(lastDigits.size(), 3u);
}

TEST(MarketSim, WarrantsCarryFiveLevelsASideOneLiApart) {
  const MarketSim& sim = FullMarket();
  std::size_t full = 0, all = 0;
  for (const CHqData* day : AllDays(sim)) {
    for (const auto& s : day->series) {
      SCOPED_TRACE(day->dateText + " " + s->code);
      for (const auto& r : s->records) {
        // The first side is the asks (rising from the best offer), the second the bids (falling).
        const std::vector<OrderLevel> asks = r->Levels(kFirstSide), bids = r->Levels(kSecondSide);
        if (s->kind != kKindWarrant && s->kind != kKindSpecial) {
          ASSERT_TRUE(asks.empty() && bids.empty());
          continue;
        }
        ++all;
        ASSERT_LE(asks.size(), 5u);
        ASSERT_LE(bids.size(), 5u);
        ASSERT_FALSE(asks.empty() && bids.empty());
        full += asks.size() == 5 && bids.size() == 5;
        const long long p = Ticks(r->price, 1000);
        for (std::size_t k = 0; k < bids.size(); ++k) {
          // Bids fall one li per level from the best bid and asks rise one li per level. Each
          // level's volume lies between 1 and 0xFFFFFF.
          ASSERT_EQ(Ticks(bids[k].price, 1000), Ticks(bids[0].price, 1000) - static_cast<long long>(k));
          ASSERT_GE(bids[k].price, 0.001f);
          ASSERT_GE(bids[k].volume, 1u);
          ASSERT_LE(bids[k].volume, 0xFFFFFFu);
        }
        for (std::size_t k = 0; k < asks.size(); ++k) {
          ASSERT_EQ(Ticks(asks[k].price, 1000), Ticks(asks[0].price, 1000) + static_cast<long long>(k));
          ASSERT_GE(asks[k].volume, 1u);
          ASSERT_LE(asks[k].volume, 0xFFFFFFu);
        }
        // The last trade was at the best bid or at the best offer, one li above it.
        const long long bid = bids.empty() ? -1 : Ticks(bids[0].price, 1000);
        const long long ask = asks.empty() ? -1 : Ticks(asks[0].price, 1000);
        // The last trade matches the best bid or the best ask. When both sides exist, the spread
        // is exactly one li.
        ASSERT_TRUE(bid == p || ask == p) << r->price;
        if (bid >= 0 && ask >= 0) {
          ASSERT_EQ(ask - bid, 1);
        }
      }
    }
  }
  // In integer arithmetic, 10000 order-book records need more than 9000 with five levels on both
  // sides.
  EXPECT_GT(full, all * 9 / 10);
}

// The shared market has three history days and today. Each day must be the next trading day after
// the one before, and each series' previous close must equal its last price on that earlier day.
TEST(MarketSim, HistoryDaysAreEarlierTradingDaysWhoseClosesChain) {
  const MarketSim& sim = FullMarket();
  const auto days = AllDays(sim);
  ASSERT_EQ(sim.History().size(), 3u);
  EXPECT_EQ(sim.DayTexts(), (std::vector<std::string>{"2024-05-03", "2024-05-06", "2024-05-07", "2024-05-08"}));
  for (std::size_t i = 0; i < days.size(); ++i) {
    EXPECT_EQ(sim.FindDay(days[i]->dateText), days[i]);
    EXPECT_TRUE(IsTradingDay(days[i]->date));
    if (i == 0) continue;
    EXPECT_EQ(days[i]->date, NextTradingDay(days[i - 1]->date));
    for (const auto& s : days[i]->series) {
      const CHqSeries* before = days[i - 1]->FindByCode(s->code);
      ASSERT_NE(before, nullptr) << s->code;
      EXPECT_EQ(s->prevClose, before->LastRecord()->price) << days[i]->dateText << " " << s->code;
    }
  }
  // Looking up a day the market does not hold returns null.
  EXPECT_EQ(sim.FindDay("2024-05-09"), nullptr);
}

// Finished days keep at most one record per 30-second slot, and the slot is (tradeSec + 29) / 30.
// For example, seconds 31 and 58 both fall in slot 2, so only one of them may remain, while 30
// falls in slot 1. There are 480 slots over the trading day.
TEST(MarketSim, FinishedDaysKeepTheLastRecordOfEverySlot) {
  const MarketSim& sim = FullMarket();
  for (const auto& day : sim.History()) {
    for (const auto& s : day->series) {
      SCOPED_TRACE(day->dateText + " " + s->code);
      EXPECT_GT(s->records.size(), 400u);  // about one per slot of the 480
      EXPECT_LE(s->records.size(), 482u);
      for (std::size_t i = 1; i < s->records.size(); ++i) {
        const int a = s->records[i - 1]->tradeSec, b = s->records[i]->tradeSec;
        ASSERT_GT((b + 29) / 30, (a + 29) / 30) << a << " " << b;
      }
    }
  }
}

// Rolling to a new day drops the oldest history day. A market on the same seed, created one
// trading day later with one more history day, must match its history from index 1 onward and
// produce the same today.
TEST(MarketSim, NewDayContinuesTheMarketAsIfItHadBeenGeneratedWithIt) {
  // Rolled from the middle of a day: the rest of the day is generated before it is filed.
  auto rolled = MakeSim(TestConfig(9, 3));
  rolled->Advance(10 * 3600);
  rolled->StartNewDay();
  EXPECT_FALSE(rolled->Closed());
  EXPECT_EQ(rolled->LastStepSecond(), -1);
  ASSERT_EQ(rolled->History().size(), 3u);  // the oldest day was dropped

  SimConfig later = TestConfig(9, 4);
  later.date = NextTradingDay(later.date);
  auto direct = MakeSim(later);
  const std::vector<std::string> directDays = direct->DayTexts();
  EXPECT_EQ(rolled->DayTexts(), std::vector<std::string>(directDays.begin() + 1, directDays.end()));
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_EQ(DayBytes(*rolled->History()[i]), DayBytes(*direct->History()[i + 1])) << i;
  rolled->Advance(86400);
  direct->Advance(86400);
  EXPECT_EQ(DayBytes(rolled->Today()), DayBytes(direct->Today()));
}

TEST(MarketSim, SurgesHoldThePriceThenBringVolumeAndMoveIt) {
  double gainSum = 0, planned = 0;
  int surges = 0;
  for (std::uint64_t seed : {11, 12, 13}) {
    auto sim = MakeSim(TestConfig(seed, 1));
    sim->Advance(86400);
    ASSERT_GE(sim->Surges().size(), 3u);
    for (const SimSurge& g : sim->Surges()) {
      SCOPED_TRACE(g.code);
      const CHqSeries* s = sim->Today().FindByCode(g.code);
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(s->kind, kKindWarrant);
      // Last record at or before a trading second.
      auto at = [&](int t) {
        const CHqRecord* last = s->records.front().get();
        for (const auto& r : s->records)
          if (r->tradeSec <= t) last = r.get();
        return last;
      };
      // Held still until the run: every trade at the held bid or one li above it.
      long long lo = 1LL << 40, hi = 0;
      for (const auto& r : s->records) {
        // The hold window is narrowed by one step at each end, so trades at the edges of the
        // phases are not counted.
        if (r->tradeSec < g.holdStart + kStepSeconds || r->tradeSec >= g.runStart - kStepSeconds) continue;
        lo = std::min(lo, Ticks(r->price, 1000));
        hi = std::max(hi, Ticks(r->price, 1000));
      }
      EXPECT_LE(hi - lo, 1);
      // The baseline covers up to 15 minutes before the hold, clamped at the open. The max with 1
      // avoids a division by zero when the hold starts at second 0.
      const int before = std::max(0, g.holdStart - 900);
      const double rateBefore = double(at(g.holdStart)->turnover - at(before)->turnover) / std::max(1, g.holdStart - before);
      const double rateDuring = double(at(g.fadeStart)->turnover - at(g.runStart)->turnover) / (g.fadeStart - g.runStart);
      EXPECT_GT(rateDuring, 2 * rateBefore);
      // Gains are summed as log returns so surges of different sizes can be averaged, then
      // compared with half the planned average.
      gainSum += std::log(at(g.fadeStart)->price / at(g.runStart)->price);
      planned += g.gain;
      ++surges;
    }
  }
  // Each run's own noise (the stock, the premium) may hide one; on average they rise as planned.
  EXPECT_GT(gainSum / surges, 0.5 * planned / surges);
}

TEST(MarketSim, WarrantsAreLeveragedOnTheirStocks) {
  const MarketSim& sim = FullMarket();
  const CHqData& day = sim.Today();
  // Price at the end of each trading minute.
  auto minutes = [](const CHqSeries& s) {
    std::vector<double> m(240);
    std::size_t i = 0;
    double last = s.records.front()->price;
    for (int k = 0; k < 240; ++k) {
      while (i < s.records.size() && s.records[i]->tradeSec <= (k + 1) * 60) last = s.records[i++]->price;
      m[static_cast<std::size_t>(k)] = last;
    }
    return m;
  };
  int followers = 0;
  double leverage = 0;
  for (const WarrantInfo& w : sim.Catalogue()) {
    const auto a = minutes(*day.FindByCode(w.code)), b = minutes(*day.FindByCode(w.stockCode));
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    for (std::size_t k = 1; k < a.size(); ++k) {
      const double x = std::log(a[k] / a[k - 1]), y = std::log(b[k] / b[k - 1]);
      sa += x, sb += y, saa += x * x, sbb += y * y, sab += x * y;
    }
    const double n = static_cast<double>(a.size() - 1);
    // These are population variances and a covariance over the 239 one-minute log returns. The
    // square root of the variance ratio is the warrant's move per unit move of its stock.
    const double va = saa / n - sa * sa / n / n, vb = sbb / n - sb * sb / n / n, cov = sab / n - sa * sb / n / n;
    const double corr = cov / std::sqrt(va * vb);
    const bool call = w.callPut == "认购";
    // At least 80 percent of the warrants must follow their stock in the expected direction, and
    // the average ratio must exceed 2.
    followers += call ? corr > 0.3 : corr < -0.3;  // calls follow their stock, puts oppose it
    leverage += std::sqrt(va / vb);
  }
  const int count = static_cast<int>(sim.Catalogue().size());
  EXPECT_GE(followers, count * 8 / 10);
  EXPECT_GT(leverage / count, 2.0);
}

TEST(MarketSim, VolumeIsHighAtTheOpenAndTheCloseAndLowAtMidday) {
  const CHqData& day = FullMarket().Today();
  // Volume traded by all warrants and stocks in each half hour of trading.
  std::vector<double> halfHours(8);
  for (const auto& s : day.series) {
    if (s->kind == kKindIndex) continue;
    std::int32_t prev = s->records.front()->volume;  // the auction
    for (const auto& r : s->records) {
      if (r->tradeSec <= 0) continue;
      // Each record adds the volume gained since the previous record to its half hour. Trading
      // second 1 to 1800 is the first bucket, and anything past the seventh boundary is clamped
      // into the last bucket. The auction volume serves only as the starting total.
      halfHours[static_cast<std::size_t>(std::min(7, (r->tradeSec - 1) / 1800))] += r->volume - prev;
      prev = r->volume;
    }
  }
  // Comparing against the smaller of the two midday buckets, the first half hour must beat it by
  // half and the last by thirty percent.
  const double midday = std::min(halfHours[2], halfHours[3]);  // 10:30-11:30
  EXPECT_GT(halfHours[0], 1.5 * midday);
  EXPECT_GT(halfHours[7], 1.3 * midday);
}

}  // namespace
}  // namespace kv::sim
