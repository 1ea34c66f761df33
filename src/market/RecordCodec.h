// The byte form of one quote record, shared by the station stream and the day files
// (little-endian):
//   2 bytes  time word: bits 0-5 second, 6-11 minute, 12-15 hour - 8 (hours 8 to 23)
//   1 byte   level counts: low nibble first side, high nibble second side
//   4 bytes  price (32-bit real), 4 bytes cumulative volume, 4 bytes cumulative turnover
//   4 bytes  per level, first side then second side: low 24 bits volume, high 8 bits the signed
//            offset from the record's price in thousandths of a yuan
// The date is not in the encoding: the reader takes it from the day the record belongs to.
#pragma once

#include <cstddef>
#include <cstdint>

#include "market/HqData.h"
#include "base/ByteStream.h"

namespace kv {

constexpr std::size_t kRecordFixedBytes = 15;

// Hours outside 8..23 cannot be encoded; they are clamped to 8:00:00 and 23:59:59.
std::uint16_t EncodeTimeWord(int hour, int minute, int second);
// False when the minute or the second field is above 59 (no real time of day).
bool DecodeTimeWord(std::uint16_t word, int& hour, int& minute, int& second);
// The time word of a date-time (its time of day, rounded to the second).
std::uint16_t TimeWordOf(double dateTime);

enum class RecordRead {
  kOk,
  kBadTime,  // every byte of the record was read, but its time word names no time of day
  kFailed,   // the stream ended inside the record; it holds the runs of fields read before the cut
             // (time and price, then volume and turnover), never a part of its levels
};

// Reads one record dated on day (a whole-day date-time). Levels are kept as read, at most
// CHqRecord::kMaxLevels a side (the nibble cannot say more).
RecordRead ReadRecord(ByteReader& in, double day, CHqRecord& r);

// Writes one record. Without levels (day lists of kKindIndex and kKindStock) both counts are 0. The record
// holds its levels in wire form already (CHqRecord::SetLevels leaves out what cannot be encoded).
bool WriteRecord(ByteWriter& out, const CHqRecord& r, bool withLevels);

// Whether a day list's records are written with their order-book levels.
inline bool KindCarriesLevels(int kind) { return kind != kKindIndex && kind != kKindStock; }

}  // namespace kv
