// Little-endian binary reading and writing over any byte source or sink: the buffered reader and
// writer of a message connection, a day file, or memory in tests. Every read reports failure
// instead of throwing; a failed read leaves the stream unusable for the current frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace kv {

// Bytes the length prefix of n takes (1, 3 or 7; see ByteReader::ReadLength): what a writer of
// frames counts on when it packs records up to a size.
constexpr std::size_t LengthPrefixSize(std::uint64_t n) { return n < 0xFF ? 1 : n < 0xFFFF ? 3 : 7; }

class ByteReader {
 public:
  ByteReader() = default;
  // A reader may point its window into buffers of its own: copying one would share them.
  ByteReader(const ByteReader&) = delete;
  ByteReader& operator=(const ByteReader&) = delete;
  virtual ~ByteReader() = default;
  // Reads exactly n bytes or fails. A reader that keeps a window (below) takes the bytes from it
  // first.
  virtual bool ReadBytes(void* dst, std::size_t n) = 0;

  bool ReadU8(std::uint8_t& v) {
    if (next_ == limit_) return ReadBytes(&v, 1);
    v = *next_++;
    return true;
  }
  bool ReadU16(std::uint16_t& v);
  bool ReadI16(std::int16_t& v);
  bool ReadU32(std::uint32_t& v);
  bool ReadI32(std::int32_t& v);
  bool ReadF32(float& v);
  bool ReadF64(double& v);
  // The archive length prefix: one byte below 0xFF; else 0xFF then 16 bits below 0xFFFF; else
  // 0xFFFF then a signed 32-bit value, negative being an error.
  bool ReadLength(std::int64_t& n);
  // A length-prefixed byte string of at most maxLen bytes; longer fails before allocating.
  bool ReadString(std::string& s, std::int64_t maxLen);
  // The same, read as a C string: the text ends at its first NUL byte, whatever the length
  // prefix says (the bytes after it are read and dropped). What is checked afterwards is then
  // exactly what a C string call would see.
  bool ReadText(std::string& s, std::int64_t maxLen);

  // Bytes buffered in the window and not read yet (0 for a reader without one).
  std::size_t Buffered() const { return static_cast<std::size_t>(limit_ - next_); }

 protected:
  // The window: bytes this reader holds and has not handed out yet. The typed reads take them
  // from here without a call; ReadBytes is called only when the window holds too few. A reader
  // without a buffer leaves both null.
  const std::uint8_t* next_ = nullptr;
  const std::uint8_t* limit_ = nullptr;

 private:
  // The next n bytes (n at most 8): straight from the window when it holds them, else read into
  // scratch. Null on failure.
  const std::uint8_t* Take(std::uint8_t* scratch, std::size_t n) {
    if (Buffered() >= n) {
      const std::uint8_t* p = next_;
      next_ += n;
      return p;
    }
    return ReadBytes(scratch, n) ? scratch : nullptr;
  }
  // Reads the string of length n (already bounded) into s, cut at its first NUL when asked.
  bool ReadStringBytes(std::string& s, std::size_t n, bool cutAtNul);
};

inline bool ByteReader::ReadU16(std::uint16_t& v) {
  std::uint8_t b[2];
  const std::uint8_t* p = Take(b, 2);
  if (!p) return false;
  v = static_cast<std::uint16_t>(p[0] | (p[1] << 8));
  return true;
}

inline bool ByteReader::ReadI16(std::int16_t& v) {
  std::uint16_t u;
  if (!ReadU16(u)) return false;
  v = static_cast<std::int16_t>(u);
  return true;
}

inline bool ByteReader::ReadU32(std::uint32_t& v) {
  std::uint8_t b[4];
  const std::uint8_t* p = Take(b, 4);
  if (!p) return false;
  v = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
      (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
  return true;
}

inline bool ByteReader::ReadI32(std::int32_t& v) {
  std::uint32_t u;
  if (!ReadU32(u)) return false;
  v = static_cast<std::int32_t>(u);
  return true;
}

inline bool ByteReader::ReadF32(float& v) {
  std::uint32_t u;
  if (!ReadU32(u)) return false;
  std::memcpy(&v, &u, 4);
  return true;
}

inline bool ByteReader::ReadF64(double& v) {
  std::uint32_t lo, hi;
  if (!ReadU32(lo) || !ReadU32(hi)) return false;
  const std::uint64_t u = (static_cast<std::uint64_t>(hi) << 32) | lo;
  std::memcpy(&v, &u, 8);
  return true;
}

class ByteWriter {
 public:
  virtual ~ByteWriter() = default;
  virtual bool WriteBytes(const void* src, std::size_t n) = 0;

  bool WriteU8(std::uint8_t v) { return WriteBytes(&v, 1); }
  bool WriteU16(std::uint16_t v);
  bool WriteI16(std::int16_t v) { return WriteU16(static_cast<std::uint16_t>(v)); }
  bool WriteU32(std::uint32_t v);
  bool WriteI32(std::int32_t v) { return WriteU32(static_cast<std::uint32_t>(v)); }
  bool WriteF32(float v);
  bool WriteF64(double v);
  // The archive length prefix (see ReadLength); fails for lengths above 2^31 - 1, which the
  // reader would refuse.
  bool WriteLength(std::uint64_t n);
  bool WriteString(const std::string& s);
};

// Reads from bytes it holds; the whole of them is its window.
class MemoryReader : public ByteReader {
 public:
  explicit MemoryReader(std::string data);
  bool ReadBytes(void* dst, std::size_t n) override;
  std::size_t Remaining() const { return Buffered(); }

 private:
  std::string data_;
};

class MemoryWriter : public ByteWriter {
 public:
  bool WriteBytes(const void* src, std::size_t n) override;
  const std::string& Data() const { return data_; }

 private:
  std::string data_;
};

}  // namespace kv
