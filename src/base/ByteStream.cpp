#include "base/ByteStream.h"

#include <cstring>

namespace kv {

bool ByteReader::ReadU16(std::uint16_t& v) {
  unsigned char b[2];
  if (!ReadBytes(b, 2)) return false;
  v = static_cast<std::uint16_t>(b[0] | (b[1] << 8));
  return true;
}

bool ByteReader::ReadI16(std::int16_t& v) {
  std::uint16_t u;
  if (!ReadU16(u)) return false;
  v = static_cast<std::int16_t>(u);
  return true;
}

bool ByteReader::ReadU32(std::uint32_t& v) {
  unsigned char b[4];
  if (!ReadBytes(b, 4)) return false;
  v = static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
      (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
  return true;
}

bool ByteReader::ReadI32(std::int32_t& v) {
  std::uint32_t u;
  if (!ReadU32(u)) return false;
  v = static_cast<std::int32_t>(u);
  return true;
}

bool ByteReader::ReadF32(float& v) {
  std::uint32_t u;
  if (!ReadU32(u)) return false;
  std::memcpy(&v, &u, 4);
  return true;
}

bool ByteReader::ReadF64(double& v) {
  std::uint32_t lo, hi;
  if (!ReadU32(lo) || !ReadU32(hi)) return false;
  const std::uint64_t u = (static_cast<std::uint64_t>(hi) << 32) | lo;
  std::memcpy(&v, &u, 8);
  return true;
}

bool ByteReader::ReadLength(std::int64_t& n) {
  std::uint8_t b;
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
  if (!ReadI32(d) || d < 0) return false;
  n = d;
  return true;
}

bool ByteReader::ReadString(std::string& s, std::int64_t maxLen) {
  std::int64_t n;
  if (!ReadLength(n) || n > maxLen) return false;
  s.resize(static_cast<std::size_t>(n));
  return n == 0 || ReadBytes(s.data(), static_cast<std::size_t>(n));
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
  return WriteU32(static_cast<std::uint32_t>(u)) && WriteU32(static_cast<std::uint32_t>(u >> 32));
}

bool ByteWriter::WriteLength(std::uint64_t n) {
  // The 32-bit form is read as signed: a longer length could only be read back as an error.
  if (n > 0x7FFFFFFFu) return false;
  if (n < 0xFF) return WriteU8(static_cast<std::uint8_t>(n));
  if (!WriteU8(0xFF)) return false;
  if (n < 0xFFFF) return WriteU16(static_cast<std::uint16_t>(n));
  return WriteU16(0xFFFF) && WriteU32(static_cast<std::uint32_t>(n));
}

bool ByteWriter::WriteString(const std::string& s) {
  return WriteLength(s.size()) && (s.empty() || WriteBytes(s.data(), s.size()));
}

bool MemoryReader::ReadBytes(void* dst, std::size_t n) {
  if (n > data_.size() - pos_) return false;
  if (n) std::memcpy(dst, data_.data() + pos_, n);
  pos_ += n;
  return true;
}

bool MemoryWriter::WriteBytes(const void* src, std::size_t n) {
  data_.append(static_cast<const char*>(src), n);
  return true;
}

}  // namespace kv
