// Shared helpers of the simulator tests.
#pragma once

#include <memory>
#include <string>

#include "market/HqData.h"
#include "sim/MarketSim.h"

namespace kv::sim::test {

// A Wednesday, so the history days reach back over a weekend.
constexpr const char* kTestDate = "2024-05-08";

SimConfig TestConfig(std::uint64_t seed, int historyDays = 3, int warrants = 54);
std::unique_ptr<MarketSim> MakeSim(const SimConfig& config);

// Every generated fact of a day table as bytes (codes, names, closes, every record field and
// level), so two days compare byte for byte.
std::string DayBytes(const CHqData& day);

// Second of the day of a record's time.
int SecondOfDay(const CHqRecord& r);

// Price ticks of a record price on a grid (100 per yuan for fen, 1000 for li).
long long Ticks(float price, long long perYuan);

}  // namespace kv::sim::test
