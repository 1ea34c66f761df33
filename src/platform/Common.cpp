// Parts of the platform layer that are the same on every system.
#include <cstdio>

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

bool ReadWholeFile(const std::string& path, std::string& out, std::size_t maxBytes) {
  out.clear();
  std::FILE* f = std::fopen(NativePath(path).c_str(), "rb");
  if (!f) return false;
  char buf[65536];
  bool ok = true;
  std::size_t n;
  while (ok && (n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    if (n > maxBytes - out.size()) {
      ok = false;
    } else {
      out.append(buf, n);
    }
  }
  if (std::ferror(f)) ok = false;
  std::fclose(f);
  if (!ok) out.clear();
  return ok;
}

}  // namespace kv::platform
