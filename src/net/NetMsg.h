// The record of every exchange with the service's servers: a kind, a result, a text and the
// fields (the string list it derives from).
#pragma once

#include <cstdint>
#include <string>

#include "base/ByteStream.h"
#include "base/StrList.h"

namespace kv {

class CNetMsg : public CStrList {
 public:
  // Kind 0 marks an empty record, which is never sent; 255 is the keep-alive kind.
  explicit CNetMsg(std::uint8_t kind = 0) : type(kind) {}

  // Type, result, text and fields, in that order; an absent field is written as length 0.
  // Fails only when the writer fails.
  bool Encode(ByteWriter& out) const;
  // Replaces type, result, text and fields with the next record of the stream. The limits below
  // are checked before anything is allocated; on failure the record is left as it was. The text
  // and every field are C strings: each ends at its first NUL byte, so what a caller checks is
  // what a system call given the text sees.
  bool Decode(ByteReader& in);

  static constexpr std::int64_t kMaxText = 4095;
  static constexpr std::int64_t kMaxFields = 16383;
  static constexpr std::int64_t kMaxField = 4095;

  std::uint8_t type = 0;
  // Set by the server in replies; 0 is success. A new record holds 255.
  std::uint8_t result = 255;
  // The server's text, or the local failure text of an exchange that failed.
  std::string text;
};

}  // namespace kv
