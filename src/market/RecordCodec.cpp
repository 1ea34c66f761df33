#include "market/RecordCodec.h"

#include <cmath>

namespace kv {

namespace {

// Reads one side's level words into place; at most 15 (a nibble).
bool ReadSide(ByteReader& in, int count, std::uint32_t* words) {
  for (int i = 0; i < count; ++i)
    if (!in.ReadU32(words[i])) return false;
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

RecordRead ReadRecord(ByteReader& in, double day, CHqRecord& r) {
  std::uint16_t word = 0;
  std::uint8_t counts = 0;
  if (!in.ReadU16(word)) return RecordRead::kFailed;
  int hour = 0, minute = 0, second = 0;
  const bool timeOk = DecodeTimeWord(word, hour, minute, second);
  r.time = std::floor(day) + (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
  if (!in.ReadU8(counts) || !in.ReadF32(r.price) || !in.ReadI32(r.volume) || !in.ReadU32(r.turnover))
    return RecordRead::kFailed;
  std::uint32_t firstWords[15], secondWords[15];
  const int nFirst = counts & 0x0F, nSecond = counts >> 4;
  if (!ReadSide(in, nFirst, firstWords) || !ReadSide(in, nSecond, secondWords)) {
    r.book.Clear();
    return RecordRead::kFailed;
  }
  r.book.Assign(firstWords, nFirst, secondWords, nSecond);
  return timeOk ? RecordRead::kOk : RecordRead::kBadTime;
}

bool WriteRecord(ByteWriter& out, const CHqRecord& r, bool withLevels) {
  const int nFirst = withLevels ? r.LevelCount(kFirstSide) : 0;
  const int nSecond = withLevels ? r.LevelCount(kSecondSide) : 0;
  const auto counts = static_cast<std::uint8_t>(nFirst | (nSecond << 4));
  if (!out.WriteU16(TimeWordOf(r.time)) || !out.WriteU8(counts) || !out.WriteF32(r.price) ||
      !out.WriteI32(r.volume) || !out.WriteU32(r.turnover))
    return false;
  for (int i = 0; i < nFirst; ++i)
    if (!out.WriteU32(r.book.Word(kFirstSide, i))) return false;
  for (int i = 0; i < nSecond; ++i)
    if (!out.WriteU32(r.book.Word(kSecondSide, i))) return false;
  return true;
}

}  // namespace kv
