// The two-byte warrant key of a pushed quote message: each byte is 1 to 255, so the key field
// never holds a zero byte, and the warrant number is b0 * 255 + b1 - 256 (0 to 65024). The station
// encodes, the push link decodes; both sides use these two functions.
#pragma once

#include <cstdint>

namespace kv {

constexpr int kMaxWarrantKeyNumber = 65024;

struct WarrantKey {
  std::uint8_t b0 = 1;
  std::uint8_t b1 = 1;
};

// False (key untouched) for a number outside 0..65024.
bool EncodeWarrantKey(int number, WarrantKey& key);
// The number of a key; -1 when a byte is 0 (no key of this form).
int DecodeWarrantKey(std::uint8_t b0, std::uint8_t b1);

// A day list's warrant number (a signed 16-bit value, as the code gives it) as the number its key
// carries: the same 16 bits read unsigned.
inline int KeyNumberOf(std::int16_t warrantNumber) {
  return static_cast<std::uint16_t>(warrantNumber);
}

}  // namespace kv
