/*
 * Helpers shared by the simulator tests: they build a config for a fixed Wednesday, create a
 * simulator and turn a day table into bytes for comparison. TestConfig and MakeSim report failures
 * through gtest expectations, so a bad date or a refused config fails the calling test instead of
 * throwing. DayBytes writes each value in its in-memory form, so two tables give equal strings
 * only when every code, price, record and order level is identical.
 */
#include "SimSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/DateTime.h"

namespace kv::sim::test {

namespace {

// Copies the value's bytes as they lie in memory, so floats are compared bit for bit rather than
// by value.
template <typename T>
void Put(std::string& out, const T& v) {
  char buf[sizeof(T)];
  std::memcpy(buf, &v, sizeof(T));
  out.append(buf, sizeof(T));
}

// The length prefix keeps neighbouring texts apart: "ab" then "c" and "a" then "bc" give different
// bytes.
void PutText(std::string& out, const std::string& s) {
  Put(out, static_cast<std::uint32_t>(s.size()));
  out += s;
}

}  // namespace

SimConfig TestConfig(std::uint64_t seed, int historyDays, int warrants) {
  SimConfig c;
  c.seed = seed;
  c.historyDays = historyDays;
  c.warrants = warrants;
  // A date that fails to parse fails the calling test; the config is still returned.
  EXPECT_TRUE(ParseDate(kTestDate, c.date));
  return c;
}

std::unique_ptr<MarketSim> MakeSim(const SimConfig& config) {
  std::string error;
  auto sim = MarketSim::Create(config, &error);
  // On failure this returns nullptr after the expectation has printed the simulator's error.
  EXPECT_NE(sim, nullptr) << error;
  return sim;
}

std::string DayBytes(const CHqData& day) {
  std::string out;
  Put(out, day.date);
  PutText(out, day.dateText);
  for (const auto& s : day.series) {
    PutText(out, s->code);
    PutText(out, s->name);
    Put(out, s->kind);
    Put(out, s->prevClose);
    Put(out, s->openPrice);
    Put(out, s->dayHigh);
    Put(out, s->dayLow);
    Put(out, static_cast<std::uint32_t>(s->records.size()));
    for (const auto& r : s->records) {
      Put(out, r->time);
      Put(out, r->tradeSec);
      Put(out, r->price);
      Put(out, r->volume);
      Put(out, r->turnover);
      // Both sides are written, each with its level count first, so one side's levels cannot be
      // mistaken for the other's.
      for (int side : {kFirstSide, kSecondSide}) {
        Put(out, static_cast<std::uint32_t>(r->LevelCount(side)));
        for (const OrderLevel& l : r->Levels(side)) {
          Put(out, l.price);
          Put(out, l.volume);
        }
      }
    }
  }
  return out;
}

int SecondOfDay(const CHqRecord& r) {
  const CivilTime t = FromDays(r.time);
  return t.hour * 3600 + t.minute * 60 + t.second;
}

// llround absorbs the float's error: 10.05f is slightly off 10.05, but times 100 it still rounds
// to 1005.
long long Ticks(float price, long long perYuan) { return std::llround(static_cast<double>(price) * perYuan); }

}  // namespace kv::sim::test
