// Small helpers shared by the servers for reading request fields and making replies.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "net/NetMsg.h"

namespace kv::station {

// A decimal number of at most 10 digits, without sign or blanks, not above max.
bool ParseDecimal(const std::string& text, std::uint64_t max, std::uint64_t& out);

// A reply of the request's kind with a result and a text.
CNetMsg MakeReply(std::uint8_t kind, std::uint8_t result, const std::string& text = std::string());

// Five per-connection values "C1 M1 C2 M2 C0" drawn from gen, each 1 to 254; the bytes in out.
std::string DrawConnectionConstants(std::mt19937_64& gen, std::uint8_t out[5]);

}  // namespace kv::station
