#include "market/RecordCodec.h"

#include <cmath>
#include <cstring>

namespace kv {

namespace {

std::uint16_t LoadU16(const unsigned char* b) { return static_cast<std::uint16_t>(b[0] | (b[1] << 8)); }

std::uint32_t LoadU32(const unsigned char* b) {
  return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
         (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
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
  // A few reads of whole runs of fields rather than one per field: a record is read many thousands
  // of times while a day loads. Time, counts and price come first, so a record cut short after
  // them still holds them.
  unsigned char head[7];
  if (!in.ReadBytes(head, sizeof head)) return RecordRead::kFailed;
  int hour = 0, minute = 0, second = 0;
  const bool timeOk = DecodeTimeWord(LoadU16(head), hour, minute, second);
  r.time = std::floor(day) + (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
  const std::uint8_t counts = head[2];
  const std::uint32_t priceBits = LoadU32(head + 3);
  std::memcpy(&r.price, &priceBits, sizeof r.price);

  unsigned char totals[kRecordFixedBytes - sizeof head];
  if (!in.ReadBytes(totals, sizeof totals)) return RecordRead::kFailed;
  r.volume = static_cast<std::int32_t>(LoadU32(totals));
  r.turnover = LoadU32(totals + 4);

  const int nFirst = counts & 0x0F, nSecond = counts >> 4;
  const std::size_t levels = static_cast<std::size_t>(nFirst + nSecond);
  unsigned char levelBytes[2 * CHqRecord::kMaxLevels * 4];
  if (!in.ReadBytes(levelBytes, levels * 4)) {
    r.book.Clear();
    return RecordRead::kFailed;
  }
  std::uint32_t words[2 * CHqRecord::kMaxLevels];
  for (std::size_t i = 0; i < levels; ++i) words[i] = LoadU32(levelBytes + 4 * i);
  r.book.Assign(words, nFirst, words + nFirst, nSecond);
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
