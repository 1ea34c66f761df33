// The simulator's own seeded generator. The engine is std::mt19937_64, whose sequence the language
// fixes exactly; every distribution is written out here instead of taken from <random>, whose
// distributions differ between standard libraries. So one seed gives one market, byte for byte,
// whatever library the station is built with.
#pragma once

#include <cstdint>
#include <random>

namespace kv::sim {

// One step of the SplitMix64 sequence: spreads related seeds (a seed and a day number) into
// unrelated engine seeds.
std::uint64_t MixSeed(std::uint64_t x);

class SimRandom {
 public:
  explicit SimRandom(std::uint64_t seed) : engine_(seed) {}

  // In [0, 1), 53 random bits.
  double Uniform();
  // In [lo, hi).
  double Uniform(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
  // An integer in [lo, hi], both ends included; lo <= hi.
  int Between(int lo, int hi);
  bool Chance(double p) { return Uniform() < p; }
  // Standard normal, by the Box-Muller transform; the second value of each pair is kept for the
  // next call.
  double Normal();
  // exp(N(0, sigma)) scaled to mean 1.
  double LogNormalMean1(double sigma);

 private:
  std::mt19937_64 engine_;
  double spare_ = 0;
  bool hasSpare_ = false;
};

}  // namespace kv::sim
