// The simulated market's securities: the warrants with their catalogue facts, their underlying
// stocks and the two market indices, with the parameters that drive their prices and trading.
// Everything is drawn from the seed; names and codes are invented.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "market/HqData.h"

namespace kv::sim {

struct SimIndex {
  std::string code;
  std::string name;
  double initial = 0;      // points
  double beta = 1;         // response to the market factor
  double idioVol = 0;      // daily volatility of its own
  double dailyLots = 0;    // whole-market volume of a normal day
  double sharePrice = 0;   // average yuan per share traded in the market (turnover / volume)
};

struct SimStock {
  std::string code;
  std::string name;
  long long initialFen = 0;
  double beta = 1;
  double idioVol = 0;    // daily
  double dailyLots = 0;  // lots of a normal day
  double activity = 0;   // chance to trade in a snapshot interval on an average minute
};

struct SimWarrant {
  int stock = 0;  // index into the stocks
  bool call = true;
  double impliedVol = 0;   // the volatility the market prices it with
  double premiumMean = 0;  // log premium over the textbook value that speculation holds it at
  double dailyLots = 0;
  double activity = 0;
};

struct SimCatalogue {
  std::vector<SimIndex> indices;      // sh000001, sz399001
  std::vector<SimStock> stocks;
  std::vector<SimWarrant> warrants;   // parallel to infos
  std::vector<WarrantInfo> infos;     // the catalogue as the station sends it, ordered by code
  // Table order: the two indices, then each warrant followed by its stock the first time it is named.
  std::vector<std::string> codesToLoad;
};

// The special-list warrant codes; the catalogue always carries all three.
extern const char* const kSpecialCodes[3];

// warrantCount in 40..60. anchorDate: the first simulated day; the catalogue's dates lie around it.
SimCatalogue BuildCatalogue(std::uint64_t seed, int warrantCount, double anchorDate);

}  // namespace kv::sim
