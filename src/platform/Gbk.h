// Byte rules of GBK text that paths and parsers share: a lead byte 0x81-0xFE starts a two-byte
// character whose second byte may be 0x5C ('\') or an ASCII letter and is never either.
#pragma once

#include <cstddef>
#include <string>

namespace kv {

inline bool IsGbkLead(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 0x81 && u <= 0xFE;
}

// Index of the last '\' or '/' of a path that is a separator (not the second byte of a GBK
// character), or npos.
inline std::size_t LastPathSeparator(const std::string& path) {
  std::size_t last = std::string::npos;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (IsGbkLead(path[i]) && i + 1 < path.size()) {
      ++i;
    } else if (path[i] == '\\' || path[i] == '/') {
      last = i;
    }
  }
  return last;
}

}  // namespace kv
