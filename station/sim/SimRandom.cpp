#include "sim/SimRandom.h"

#include <cmath>

namespace kv::sim {

std::uint64_t MixSeed(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

double SimRandom::Uniform() { return static_cast<double>(engine_() >> 11) * (1.0 / 9007199254740992.0); }

int SimRandom::Between(int lo, int hi) {
  const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo) + 1;
  // Rejection keeps every value equally likely.
  const std::uint64_t limit = ~std::uint64_t{0} - (~std::uint64_t{0} % span);
  std::uint64_t v;
  do {
    v = engine_();
  } while (v >= limit);
  return static_cast<int>(lo + static_cast<std::int64_t>(v % span));
}

double SimRandom::Normal() {
  if (hasSpare_) {
    hasSpare_ = false;
    return spare_;
  }
  // 1 - Uniform() lies in (0, 1], so the logarithm is finite.
  const double r = std::sqrt(-2.0 * std::log(1.0 - Uniform()));
  const double a = 6.283185307179586 * Uniform();
  spare_ = r * std::sin(a);
  hasSpare_ = true;
  return r * std::cos(a);
}

double SimRandom::LogNormalMean1(double sigma) { return std::exp(sigma * Normal() - 0.5 * sigma * sigma); }

}  // namespace kv::sim
