/*
 * Keeps one linear congruential state per thread, 1 until seeded; NextRandom steps it and returns
 * bits 16-30 of the state, and RandomBetween joins two such draws.
 */
#include "platform/Random.h"

#include "platform/Platform.h"

namespace kv {

namespace {
thread_local std::uint32_t g_state = 1;
}

void SeedRandom(std::uint32_t seed) { g_state = seed; }

void SeedRandomFromClock() { SeedRandom(platform::ClockSeed()); }

int NextRandom() {
  g_state = g_state * 214013u + 2531011u;
  return static_cast<int>((g_state >> 16) & 0x7FFF);
}

int RandomBetween(int lo, int hi) {
  if (hi <= lo) return lo;
  const std::uint32_t low = static_cast<std::uint32_t>(NextRandom());
  const std::uint32_t high = static_cast<std::uint32_t>(NextRandom());
  const std::uint32_t v = low | (high << 16);
  // Example: lo 1, hi 6 gives 1 + v % 6, so a value from 1 to 6.
  return lo + static_cast<int>(v % static_cast<std::uint32_t>(hi - lo + 1));
}

}  // namespace kv
