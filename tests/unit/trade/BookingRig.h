// Random bookings on a small market, for the tests that write and read the trade files over and
// over (the property test and the killed-save test): warrants whose names hold every kind of GBK
// byte pattern, prices from 0.001 up, and a comparison of what a book holds.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "market/HqData.h"
#include "trade/TradeBook.h"
#include "trade/Trading.h"

namespace kv::test {

inline const char* const kRigCodes[] = {"sh580001", "sz031001", "sh580002", "sz031002", "sh580003"};

// A text of pieces that cover the GBK byte patterns: characters, lead bytes before a blank, an
// ASCII letter or nothing, bytes that are never characters, blanks and control bytes.
inline std::string RandomText(std::mt19937& rng, int pieces) {
  static const char* const kPieces[] = {"权", "证", "\xB0\x20\x41", "\xB0", "\x81\x40", "\xFE\xFE", "\x80",
                                        "\xFF", "\x7F", " ", "\t", "A", "z", "9", "-", "\xA1\xA1", "\x81\x7F",
                                        "\x01", "[", ";", "="};
  std::string out;
  const int n = std::uniform_int_distribution<int>(0, pieces)(rng);
  for (int i = 0; i < n; ++i) out += kPieces[rng() % (sizeof kPieces / sizeof *kPieces)];
  return out;
}

// A price from 0.001 up: mostly three-decimal, sometimes any float.
inline float RandomPrice(std::mt19937& rng) {
  const int milli = std::uniform_int_distribution<int>(1, rng() % 4 == 0 ? 100000 : 3000)(rng);
  if (rng() % 5 == 0) return static_cast<float>(milli / 1000.0 + (rng() % 1000) / 1e7);
  return static_cast<float>(milli / 1000.0);
}

// A day table with the rig's warrants (all of them, or every second one).
inline std::unique_ptr<CHqData> RigDay(const std::string& date, std::mt19937& rng, bool all) {
  auto day = std::make_unique<CHqData>();
  day->SetDate(date);
  int i = 0;
  for (const char* code : kRigCodes) {
    if (!all && i++ % 2 == 1) continue;
    auto s = std::make_unique<CHqSeries>();
    s->SetCode(code);
    s->kind = kKindWarrant;
    s->name = RandomText(rng, 6);
    s->day = date;
    day->AddSeries(std::move(s));
  }
  return day;
}

// One booking of a random order on a warrant of the day, as the order entry books it; returns
// the warrant's code.
inline std::string RandomBooking(TradeBook& book, CHqData& day, std::mt19937& rng) {
  CHqSeries& w = *day.series[rng() % day.series.size()];
  auto quote = std::make_unique<CHqRecord>();
  quote->price = RandomPrice(rng);
  quote->tradeSec = static_cast<std::int16_t>(std::uniform_int_distribution<int>(-300, 14400)(rng));
  w.records.push_back(std::move(quote));
  if (rng() % 3 == 0) w.name = RandomText(rng, 6);
  OrderRequest r;
  r.warrant = &w;
  r.side = rng() % 2 ? OrderSide::kBuy : OrderSide::kSell;
  r.price = RandomPrice(rng);
  r.quantityText = std::to_string(100 * std::uniform_int_distribution<int>(1, 50)(rng));
  r.enter = rng() % 4 != 0;
  if (r.enter && rng() % 2) r.condition = RandomText(rng, 12);
  BookOrder(book, r);
  return w.code;
}

inline void ExpectSamePosition(const Position& got, const Position& want, const std::string& code) {
  SCOPED_TRACE(code);
  EXPECT_EQ(got.state, want.state);
  EXPECT_EQ(got.strategy, want.strategy);
  EXPECT_EQ(got.buyTime, want.buyTime);
  EXPECT_EQ(got.buyDate, want.buyDate);
  EXPECT_EQ(got.buyPrice, want.buyPrice);
  EXPECT_EQ(got.bestRate, want.bestRate);
  EXPECT_EQ(got.quantity, want.quantity);
  EXPECT_EQ(got.pending, want.pending);
  EXPECT_EQ(got.pendingPrice, want.pendingPrice);
}

// The open positions and automatic trading's memory of two books are the same, exactly.
inline void ExpectSamePositions(const TradeBook& got, const TradeBook& want) {
  int open = 0;
  for (const auto& [code, h] : want.Holdings()) {
    if (h.position.Open()) {
      ++open;
      const Position* p = got.FindPosition(code);
      ASSERT_NE(p, nullptr) << code;
      ExpectSamePosition(*p, h.position, code);
    }
    if (h.lastAutoBuyMs != kNoAutoBuyYet) {
      const auto it = got.Holdings().find(code);
      ASSERT_NE(it, got.Holdings().end()) << code;
      EXPECT_EQ(it->second.lastAutoBuyMs, h.lastAutoBuyMs) << code;
    }
  }
  // Besides, a position the book kept unread comes back once its warrant is loaded.
  int gotOpen = 0;
  for (const auto& [code, h] : got.Holdings()) {
    const Position* w = want.FindPosition(code);
    const bool kept = want.KeptPositions().count("[" + SixDigitsOf(code) + "]") > 0;
    gotOpen += h.position.Open() && (!kept || (w && w->Open())) ? 1 : 0;
  }
  EXPECT_EQ(gotOpen, open);
  EXPECT_EQ(got.AutoMemory().buyTried, want.AutoMemory().buyTried);
  EXPECT_EQ(got.AutoMemory().sellFailed, want.AutoMemory().sellFailed);
}

// The trades of a day: exactly the same when exact, else as the file's precision keeps them; the
// names and conditions too when exact or sameTexts.
inline void ExpectSameTrades(const std::vector<TradeRecord>& got, const std::vector<TradeRecord>& want, bool exact,
                             bool sameTexts = false) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].time, want[i].time);
    EXPECT_EQ(got[i].code, want[i].code);
    EXPECT_EQ(got[i].operation, want[i].operation);
    EXPECT_EQ(got[i].quantity, want[i].quantity);
    EXPECT_EQ(got[i].profit, want[i].profit);
    EXPECT_EQ(got[i].holdingSeconds, want[i].holdingSeconds);
    EXPECT_LE(got[i].name.size(), 8u);
    if (exact || sameTexts) {
      EXPECT_EQ(got[i].name, want[i].name);
      EXPECT_EQ(got[i].condition, want[i].condition);
    }
    if (exact) {
      EXPECT_EQ(got[i].price, want[i].price);
      EXPECT_EQ(got[i].profitRate, want[i].profitRate);
    } else {
      EXPECT_NEAR(got[i].price, want[i].price, 0.0005 + want[i].price * 1e-6);
      EXPECT_NEAR(got[i].profitRate, want[i].profitRate, 0.00005 + std::abs(want[i].profitRate) * 1e-6);
    }
  }
}

}  // namespace kv::test
