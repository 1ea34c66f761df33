// Parts of the platform layer that are the same on every system.
#include "platform/Platform.h"

namespace kv::platform {

std::uint16_t HostToNet16(std::uint16_t v) {
  return static_cast<std::uint16_t>((v >> 8) | (v << 8));
}
std::uint16_t NetToHost16(std::uint16_t v) { return HostToNet16(v); }

std::string FormatAddress(std::uint32_t addr) {
  const auto* b = reinterpret_cast<const unsigned char*>(&addr);
  return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." +
         std::to_string(b[3]);
}

}  // namespace kv::platform
