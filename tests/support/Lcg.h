// A small deterministic generator for tests that build long random-looking inputs: every run
// replays the same sequence, so a failure can be reproduced from the seed alone.
#pragma once

#include <cstdint>

namespace kv::test {

class Lcg {
 public:
  explicit Lcg(std::uint32_t seed) : state_(seed) {}
  // A number from lo to hi, both included. The low bits of the state repeat quickly and are
  // dropped.
  int Next(int lo, int hi) {
    state_ = state_ * 1664525u + 1013904223u;
    return lo + static_cast<int>((state_ >> 8) % static_cast<std::uint32_t>(hi - lo + 1));
  }

 private:
  std::uint32_t state_;
};

}  // namespace kv::test
