// Byte rules of GBK text that paths, parsers and command lines share. A lead byte 0x81-0xFE
// followed by a trail byte 0x40-0xFE other than 0x7F is one double-byte character, whose trail
// byte may be 0x5C ('\') or an ASCII letter and is never either. A lead byte followed by anything
// else (a quote, a blank, a control byte, or nothing) is no character: it stands alone, and the
// byte after it keeps its own meaning.
#pragma once

#include <cstddef>
#include <string>

namespace kv {

inline bool IsGbkLead(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 0x81 && u <= 0xFE;
}

inline bool IsGbkTrail(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 0x40 && u <= 0xFE && u != 0x7F;
}

// Whether text[i] and text[i + 1] make one double-byte character.
inline bool IsGbkPairAt(const std::string& text, std::size_t i) {
  return i + 1 < text.size() && IsGbkLead(text[i]) && IsGbkTrail(text[i + 1]);
}

// Index of the last '\' or '/' of a path that is a separator (not the second byte of a GBK
// character), or npos.
inline std::size_t LastPathSeparator(const std::string& path) {
  std::size_t last = std::string::npos;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (IsGbkPairAt(path, i)) {
      ++i;
    } else if (path[i] == '\\' || path[i] == '/') {
      last = i;
    }
  }
  return last;
}

}  // namespace kv
