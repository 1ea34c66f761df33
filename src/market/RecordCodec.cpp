#include "market/RecordCodec.h"

#include <cmath>

namespace kv {

namespace {

constexpr int kLevelOffsetMin = -128;
constexpr int kLevelOffsetMax = 127;

std::uint32_t EncodeLevelWord(int offset, std::uint32_t volume) {
  if (volume > kMaxLevelVolume) volume = kMaxLevelVolume;
  return (static_cast<std::uint32_t>(static_cast<std::uint8_t>(static_cast<std::int8_t>(offset))) << 24) | volume;
}

// The levels of one side that can be encoded, at most 15.
std::vector<std::uint32_t> EncodableLevels(float price, const std::vector<OrderLevel>& side) {
  std::vector<std::uint32_t> words;
  for (const OrderLevel& l : side) {
    if (static_cast<int>(words.size()) == CHqRecord::kMaxLevels) break;
    int offset = 0;
    if (LevelOffset(price, l.price, offset)) words.push_back(EncodeLevelWord(offset, l.volume));
  }
  return words;
}

bool ReadSide(ByteReader& in, float price, int count, std::vector<OrderLevel>& side) {
  side.clear();
  side.reserve(static_cast<std::size_t>(count));  // at most 15: a nibble
  for (int i = 0; i < count; ++i) {
    std::uint32_t word = 0;
    if (!in.ReadU32(word)) return false;
    side.push_back(DecodeLevel(price, word));
  }
  return true;
}

}  // namespace

std::uint16_t EncodeTimeWord(int hour, int minute, int second) {
  if (hour < 8) {
    hour = 8;
    minute = second = 0;
  } else if (hour > 23) {
    hour = 23;
    minute = second = 59;
  }
  return static_cast<std::uint16_t>(((hour - 8) << 12) | ((minute & 0x3F) << 6) | (second & 0x3F));
}

bool DecodeTimeWord(std::uint16_t word, int& hour, int& minute, int& second) {
  second = word & 0x3F;
  minute = (word >> 6) & 0x3F;
  hour = (word >> 12) + 8;
  return minute < 60 && second < 60;
}

std::uint16_t TimeWordOf(double dateTime) {
  // The time of day alone, so that 23:59:59.7 stays on its own day instead of rounding to the
  // next midnight.
  const double fraction = dateTime - std::floor(dateTime);
  long long secs = std::isfinite(fraction) ? std::llround(fraction * 86400.0) : 0;
  if (secs > 86399) secs = 86399;
  const int s = static_cast<int>(secs);
  return EncodeTimeWord(s / 3600, s / 60 % 60, s % 60);
}

bool LevelOffset(float recordPrice, float levelPrice, int& offset) {
  const double scaled = (static_cast<double>(levelPrice) - static_cast<double>(recordPrice)) * 1000.0;
  if (!std::isfinite(scaled)) return false;
  const double rounded = std::round(scaled);  // half away from zero
  if (rounded < kLevelOffsetMin || rounded > kLevelOffsetMax) return false;
  offset = static_cast<int>(rounded);
  return true;
}

OrderLevel DecodeLevel(float recordPrice, std::uint32_t word) {
  OrderLevel l;
  const int offset = static_cast<std::int8_t>(static_cast<std::uint8_t>(word >> 24));
  l.price = static_cast<float>(static_cast<double>(recordPrice) + offset * 0.001);
  l.volume = word & kMaxLevelVolume;
  return l;
}

RecordRead ReadRecord(ByteReader& in, double day, CHqRecord& r) {
  std::uint16_t word = 0;
  std::uint8_t counts = 0;
  if (!in.ReadU16(word)) return RecordRead::kFailed;
  int hour = 0, minute = 0, second = 0;
  const bool timeOk = DecodeTimeWord(word, hour, minute, second);
  r.time = std::floor(day) + (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
  if (!in.ReadU8(counts) || !in.ReadF32(r.price) || !in.ReadI32(r.volume) || !in.ReadU32(r.turnover))
    return RecordRead::kFailed;
  if (!ReadSide(in, r.price, counts & 0x0F, r.first) || !ReadSide(in, r.price, counts >> 4, r.second))
    return RecordRead::kFailed;
  return timeOk ? RecordRead::kOk : RecordRead::kBadTime;
}

bool WriteRecord(ByteWriter& out, const CHqRecord& r, bool withLevels) {
  std::vector<std::uint32_t> first, second;
  if (withLevels) {
    first = EncodableLevels(r.price, r.first);
    second = EncodableLevels(r.price, r.second);
  }
  const auto counts = static_cast<std::uint8_t>(first.size() | (second.size() << 4));
  if (!out.WriteU16(TimeWordOf(r.time)) || !out.WriteU8(counts) || !out.WriteF32(r.price) ||
      !out.WriteI32(r.volume) || !out.WriteU32(r.turnover))
    return false;
  for (const auto* side : {&first, &second})
    for (std::uint32_t w : *side)
      if (!out.WriteU32(w)) return false;
  return true;
}

}  // namespace kv
