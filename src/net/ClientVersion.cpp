#include "net/ClientVersion.h"

#include "base/Number.h"
#include "base/StrList.h"

namespace kv {

const char kClientVersionText[] = "03.09.06.07";

std::uint32_t VersionCheckNumber(const std::string& versionText) {
  CStrList parts;
  parts.Split(versionText, '.');
  std::uint32_t product = 1;
  for (int i = 0; i < parts.Count(); ++i) {
    // The part's decimal prefix, as atoi reads it; the product wraps at 32 bits.
    const auto value = static_cast<std::uint32_t>(DecimalPrefix(parts.Get(i)));
    product *= static_cast<std::uint32_t>(i + 1) * value;
  }
  return product;
}

}  // namespace kv
