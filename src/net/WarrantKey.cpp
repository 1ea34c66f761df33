/*
 * Encoding adds 256 and splits the result in base 255 with digits 1..255: 0 gives (1, 1) and 65024
 * gives (255, 255).
 */
#include "net/WarrantKey.h"

namespace kv {

bool EncodeWarrantKey(int number, WarrantKey& key) {
  if (number < 0 || number > kMaxWarrantKeyNumber) return false;
  const int m = number + 256;
  const int b1 = (m - 1) % 255 + 1;
  key.b0 = static_cast<std::uint8_t>((m - b1) / 255);
  key.b1 = static_cast<std::uint8_t>(b1);
  return true;
}

int DecodeWarrantKey(std::uint8_t b0, std::uint8_t b1) {
  if (b0 == 0 || b1 == 0) return -1;
  return b0 * 255 + b1 - 256;
}

}  // namespace kv
