#include "net/ClientVersion.h"

#include "base/StrList.h"

namespace kv {

const char kClientVersionText[] = "03.09.06.07";

std::uint32_t VersionCheckNumber(const std::string& versionText) {
  CStrList parts;
  parts.Split(versionText, '.');
  std::uint32_t product = 1;
  for (int i = 0; i < parts.Count(); ++i) {
    // The leading digits of the part, as atoi reads them.
    std::uint32_t value = 0;
    for (char c : parts.Get(i)) {
      if (c < '0' || c > '9') break;
      value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    product *= static_cast<std::uint32_t>(i + 1) * value;
  }
  return product;
}

}  // namespace kv
