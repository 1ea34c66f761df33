// The process's pseudo-random generator: the C runtime's linear congruential rule, one state per
// thread, as the receive thread reseeds its own without disturbing the window thread's sequence.
#pragma once

#include <cstdint>

namespace kv {

void SeedRandom(std::uint32_t seed);
void SeedRandomFromClock();
// 0 to 32767, the next value of this thread's sequence.
int NextRandom();
// An integer in [lo, hi], from two draws combined as low and high 16 bits.
int RandomBetween(int lo, int hi);

}  // namespace kv
