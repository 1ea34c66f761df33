/*
 * Builds reply messages and draws the per-connection values, each 1 to 254, joined by the wire's
 * value separator.
 */
#include "server/Wire.h"

#include "net/ServerFields.h"

namespace kv::station {

CNetMsg MakeReply(std::uint8_t kind, std::uint8_t result, const std::string& text) {
  CNetMsg msg(kind);
  msg.result = result;
  msg.text = text;
  return msg;
}

std::string DrawConnectionConstants(std::mt19937_64& gen, std::uint8_t out[5]) {
  std::string field;
  for (int i = 0; i < 5; ++i) {
    // The remainder is 0 to 253; adding 1 keeps every value off 0 and 255.
    out[i] = static_cast<std::uint8_t>(1 + gen() % 254);
    if (i) field += wire::kValueSeparator;
    field += std::to_string(out[i]);
  }
  return field;
}

}  // namespace kv::station
