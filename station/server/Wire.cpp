#include "server/Wire.h"

namespace kv::station {

bool ParseDecimal(const std::string& text, std::uint64_t max, std::uint64_t& out) {
  if (text.empty() || text.size() > 10) return false;
  std::uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (v > max) return false;
  out = v;
  return true;
}

CNetMsg MakeReply(std::uint8_t kind, std::uint8_t result, const std::string& text) {
  CNetMsg msg(kind);
  msg.result = result;
  msg.text = text;
  return msg;
}

std::string DrawConnectionConstants(std::mt19937_64& gen, std::uint8_t out[5]) {
  std::string field;
  for (int i = 0; i < 5; ++i) {
    out[i] = static_cast<std::uint8_t>(1 + gen() % 254);
    if (i) field += ' ';
    field += std::to_string(out[i]);
  }
  return field;
}

}  // namespace kv::station
