// The client's version text and the check number it sends with it in the version check. The
// login server recomputes the number from the text to tell a genuine request from a garbled one.
#pragma once

#include <cstdint>
#include <string>

namespace kv {

// The version of this client.
extern const char kClientVersionText[];  // "03.09.06.07"

// The product over the dot-separated parts of the text of (1-based position x the part's decimal
// value), kept to 32 bits. A part's value is its decimal prefix (base/Number.h; no digits: 0).
std::uint32_t VersionCheckNumber(const std::string& versionText);

}  // namespace kv
