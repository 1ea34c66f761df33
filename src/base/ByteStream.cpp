/*
 * Implements the length-prefixed strings and the little-endian writers. Reading a string first
 * reads its length with ReadLength and refuses it above maxLen. It then takes the bytes straight
 * from the window when the window holds all of them, or through ReadBytes otherwise. Writers break
 * each value into bytes, low byte first, and send them through WriteBytes; MemoryReader and
 * MemoryWriter provide that window and sink over a std::string.
 */
#include "base/ByteStream.h"

#include <cstring>

namespace kv {

bool ByteReader::ReadLength(std::int64_t& n) {
  std::uint8_t b;
  // Examples: 200 is the single byte C8; 300 is FF 2C 01; 70000 is FF FF FF 70 11 01 00.
  if (!ReadU8(b)) return false;
  if (b != 0xFF) {
    n = b;
    return true;
  }
  std::uint16_t w;
  if (!ReadU16(w)) return false;
  if (w != 0xFFFF) {
    n = w;
    return true;
  }
  std::int32_t d;
  // A negative 32-bit length fails, so n is never negative on success.
  if (!ReadI32(d) || d < 0) return false;
  n = d;
  return true;
}

bool ByteReader::ReadString(std::string& s, std::int64_t maxLen) {
  std::int64_t n;
  // Refused before any resize, so a huge prefix never allocates.
  if (!ReadLength(n) || n > maxLen) return false;
  return ReadStringBytes(s, static_cast<std::size_t>(n), false);
}

bool ByteReader::ReadText(std::string& s, std::int64_t maxLen) {
  std::int64_t n;
  if (!ReadLength(n) || n > maxLen) return false;
  return ReadStringBytes(s, static_cast<std::size_t>(n), true);
}

bool ByteReader::ReadStringBytes(std::string& s, std::size_t n, bool cutAtNul) {
  if (n <= Buffered()) {
    // The whole string is in the window: copied once, and only up to its end.
    std::size_t keep = n;
    if (cutAtNul) {
      // memchr runs only when n is nonzero; a NUL cuts keep short of n.
      const void* nul = n ? std::memchr(next_, 0, n) : nullptr;
      if (nul) keep = static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - next_);
    }
    s.assign(reinterpret_cast<const char*>(next_), keep);
    // Advances by the full n even after a cut, so the next read starts after the whole string.
    next_ += n;
    return true;
  }
  s.resize(n);
  if (n && !ReadBytes(s.data(), n)) return false;
  if (cutAtNul) {
    const std::size_t nul = s.find('\0');
    if (nul != std::string::npos) s.resize(nul);
  }
  return true;
}

bool ByteWriter::WriteU16(std::uint16_t v) {
  const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
  return WriteBytes(b, 2);
}

bool ByteWriter::WriteU32(std::uint32_t v) {
  const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                              static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
  return WriteBytes(b, 4);
}

bool ByteWriter::WriteF32(float v) {
  std::uint32_t u;
  std::memcpy(&u, &v, 4);
  return WriteU32(u);
}

bool ByteWriter::WriteF64(double v) {
  std::uint64_t u;
  std::memcpy(&u, &v, 8);
  // Low 32 bits first, which is the order ReadF64 expects.
  return WriteU32(static_cast<std::uint32_t>(u)) && WriteU32(static_cast<std::uint32_t>(u >> 32));
}

bool ByteWriter::WriteLength(std::uint64_t n) {
  // The 32-bit form is read as signed: a longer length could only be read back as an error.
  if (n > 0x7FFFFFFFu) return false;
  // A length of 255 cannot use one byte, since FF marks the longer form: it is written as FF FF
  // 00, and 65535 as FF FF FF FF FF 00 00.
  if (n < 0xFF) return WriteU8(static_cast<std::uint8_t>(n));
  if (!WriteU8(0xFF)) return false;
  if (n < 0xFFFF) return WriteU16(static_cast<std::uint16_t>(n));
  return WriteU16(0xFFFF) && WriteU32(static_cast<std::uint32_t>(n));
}

bool ByteWriter::WriteString(const std::string& s) {
  // An empty string writes only its one-byte prefix.
  return WriteLength(s.size()) && (s.empty() || WriteBytes(s.data(), s.size()));
}

MemoryReader::MemoryReader(std::string data) : data_(std::move(data)) {
  // The window points into data_, which is never changed afterwards.
  next_ = reinterpret_cast<const std::uint8_t*>(data_.data());
  limit_ = next_ + data_.size();
}

bool MemoryReader::ReadBytes(void* dst, std::size_t n) {
  // A short read consumes nothing.
  if (n > Buffered()) return false;
  if (n) std::memcpy(dst, next_, n);
  next_ += n;
  return true;
}

bool MemoryWriter::WriteBytes(const void* src, std::size_t n) {
  data_.append(static_cast<const char*>(src), n);
  return true;
}

}  // namespace kv
