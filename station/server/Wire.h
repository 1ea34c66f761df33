// Small helpers shared by the servers for reading request fields and making replies.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "base/Number.h"
#include "net/NetMsg.h"

namespace kv::station {

// How a number in a request field or a command word is read (with ParseDecimal): decimal digits
// only, no sign or blanks, at most 10 of them, within [lo, hi].
constexpr NumberRule FieldRule(long long lo, long long hi) { return NumberRule{lo, hi, false, false, 10}; }

// A reply of the request's kind with a result and a text.
CNetMsg MakeReply(std::uint8_t kind, std::uint8_t result, const std::string& text = std::string());

// Five per-connection values "C1 M1 C2 M2 C0" drawn from gen, each 1 to 254; the bytes in out.
std::string DrawConnectionConstants(std::mt19937_64& gen, std::uint8_t out[5]);

}  // namespace kv::station
