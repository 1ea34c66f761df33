// Little-endian binary reading and writing over any byte source or sink: the buffered reader and
// writer of a message connection, a day file, or memory in tests. Every read reports failure
// instead of throwing; a failed read leaves the stream unusable for the current frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kv {

// Bytes the length prefix of n takes (1, 3 or 7; see ByteReader::ReadLength): what a writer of
// frames counts on when it packs records up to a size.
constexpr std::size_t LengthPrefixSize(std::uint64_t n) { return n < 0xFF ? 1 : n < 0xFFFF ? 3 : 7; }

class ByteReader {
 public:
  virtual ~ByteReader() = default;
  // Reads exactly n bytes or fails.
  virtual bool ReadBytes(void* dst, std::size_t n) = 0;

  bool ReadU8(std::uint8_t& v) { return ReadBytes(&v, 1); }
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
};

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

class MemoryReader : public ByteReader {
 public:
  explicit MemoryReader(std::string data) : data_(std::move(data)) {}
  bool ReadBytes(void* dst, std::size_t n) override;
  std::size_t Remaining() const { return data_.size() - pos_; }

 private:
  std::string data_;
  std::size_t pos_ = 0;
};

class MemoryWriter : public ByteWriter {
 public:
  bool WriteBytes(const void* src, std::size_t n) override;
  const std::string& Data() const { return data_; }

 private:
  std::string data_;
};

}  // namespace kv
