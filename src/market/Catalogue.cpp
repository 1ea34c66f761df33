/*
 * Converts warrant catalogue entries between a fixed byte layout and WarrantInfo, and reads or
 * writes whole catalogues as an int32 count followed by the entries. Text fields are zero-padded
 * byte arrays: they are read up to their first zero and written cut at whole GBK characters, with
 * room left for a terminator. Numbers are little-endian 32-bit integers and floats. Each date is
 * 12 bytes, a status followed by a double, and reads as 0 when absent or out of range.
 * ReadCatalogue replaces the caller's catalogue only after every entry has been read.
 */
#include "market/Catalogue.h"

#include <cmath>
#include <cstring>

namespace kv {

namespace {

// Field layout of one entry.
struct TextField {
  std::size_t offset, size;
};
// Offsets and sizes in bytes within one entry; the text fields lie back to back from byte 0 to
// byte 60.
constexpr TextField kCode{0, 10}, kName{10, 10}, kCallPut{20, 8}, kStockCode{28, 10},
    kStockName{38, 10}, kSettlement{48, 6}, kExerciseStyle{54, 6};
constexpr std::size_t kIssueQuantity = 60, kRatio = 64, kStrike = 68;
// Each date takes 12 bytes (a status, then a double), so the date fields start 12 bytes apart.
constexpr std::size_t kIssueDate = 72, kLastTradingDay = 84, kExerciseStart = 96, kExerciseEnd = 108;

// The archive date-time's valid range (years 100 to 9999); anything else, like a status other
// than valid, is no date.
constexpr double kMinArchiveDate = -657434.0;
constexpr double kMaxArchiveDate = 2958465.0;
constexpr std::uint32_t kStatusValid = 0;
constexpr std::uint32_t kStatusNull = 2;

// Little-endian whatever the host's byte order.
std::uint32_t GetU32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void PutU32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

float GetF32(const unsigned char* p) {
  const std::uint32_t u = GetU32(p);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

void PutF32(unsigned char* p, float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  PutU32(p, u);
}

// 0 stands for "no date" in memory.
double GetDate(const unsigned char* p) {
  const std::uint32_t status = GetU32(p);
  // The double's low word comes first: bytes 4 to 7, then bytes 8 to 11.
  const std::uint64_t bits = GetU32(p + 4) | (static_cast<std::uint64_t>(GetU32(p + 8)) << 32);
  double d;
  std::memcpy(&d, &bits, 8);
  // A status other than valid, a NaN or an infinity, and a value outside the range all read as 0.
  if (status != kStatusValid || !std::isfinite(d) || d < kMinArchiveDate || d > kMaxArchiveDate) return 0;
  return d;
}

void PutDate(unsigned char* p, double d) {
  // 0 itself is written with the null status, so a missing date survives a write and a read as 0.
  const bool valid = d != 0 && std::isfinite(d) && d >= kMinArchiveDate && d <= kMaxArchiveDate;
  PutU32(p, valid ? kStatusValid : kStatusNull);
  std::uint64_t bits;
  const double v = valid ? d : 0.0;
  std::memcpy(&bits, &v, 8);
  PutU32(p + 4, static_cast<std::uint32_t>(bits));
  PutU32(p + 8, static_cast<std::uint32_t>(bits >> 32));
}

std::string GetText(const unsigned char* entry, TextField f) {
  return FixedText(reinterpret_cast<const char*>(entry + f.offset), f.size);
}

void PutText(unsigned char* entry, TextField f, const std::string& text) {
  PutFixedText(reinterpret_cast<char*>(entry + f.offset), f.size, text);
}

}  // namespace

std::string FixedText(const char* field, std::size_t size) {
  std::size_t n = 0;
  while (n < size && field[n] != '\0') ++n;
  return std::string(field, n);
}

void PutFixedText(char* field, std::size_t size, const std::string& text) {
  // Cleared first, so unused bytes are zero and a shorter text stays terminated.
  std::memset(field, 0, size);
  if (size == 0) return;
  std::size_t n = 0;  // bytes that fit, whole GBK characters only
  while (n < text.size()) {
    const auto c = static_cast<unsigned char>(text[n]);
    // A byte from 0x81 to 0xFE starts a two-byte GBK character, unless it is the text's last byte,
    // in which case it counts alone.
    const std::size_t len = (c >= 0x81 && c <= 0xFE && n + 1 < text.size()) ? 2 : 1;
    // size - 1 keeps the last byte for the terminator. For example, with size 10 and a text of
    // four ASCII bytes then three two-byte characters, 4+2+2 = 8 bytes fit; the next character
    // would reach 10, so 8 bytes are copied.
    if (n + len > size - 1) break;
    n += len;
  }
  std::memcpy(field, text.data(), n);
}

bool ReadWarrantInfo(ByteReader& in, WarrantInfo& w) {
  unsigned char e[WarrantInfo::kWireSize];
  // The whole entry is read before any decoding, so a short read leaves w untouched.
  if (!in.ReadBytes(e, sizeof e)) return false;
  w.code = GetText(e, kCode);
  w.name = GetText(e, kName);
  w.callPut = GetText(e, kCallPut);
  w.stockCode = GetText(e, kStockCode);
  w.stockName = GetText(e, kStockName);
  w.settlement = GetText(e, kSettlement);
  w.exerciseStyle = GetText(e, kExerciseStyle);
  w.issueQuantity = GetU32(e + kIssueQuantity);
  w.exerciseRatio = GetF32(e + kRatio);
  w.strikePrice = GetF32(e + kStrike);
  w.issueDate = GetDate(e + kIssueDate);
  w.lastTradingDay = GetDate(e + kLastTradingDay);
  w.exerciseStart = GetDate(e + kExerciseStart);
  w.exerciseEnd = GetDate(e + kExerciseEnd);
  return true;
}

bool WriteWarrantInfo(ByteWriter& out, const WarrantInfo& w) {
  // Zero-initialised, so any bytes no field covers are written as zero.
  unsigned char e[WarrantInfo::kWireSize] = {};
  PutText(e, kCode, w.code);
  PutText(e, kName, w.name);
  PutText(e, kCallPut, w.callPut);
  PutText(e, kStockCode, w.stockCode);
  PutText(e, kStockName, w.stockName);
  PutText(e, kSettlement, w.settlement);
  PutText(e, kExerciseStyle, w.exerciseStyle);
  PutU32(e + kIssueQuantity, w.issueQuantity);
  PutF32(e + kRatio, w.exerciseRatio);
  PutF32(e + kStrike, w.strikePrice);
  PutDate(e + kIssueDate, w.issueDate);
  PutDate(e + kLastTradingDay, w.lastTradingDay);
  PutDate(e + kExerciseStart, w.exerciseStart);
  PutDate(e + kExerciseEnd, w.exerciseEnd);
  return out.WriteBytes(e, sizeof e);
}

bool ReadCatalogue(ByteReader& in, std::vector<WarrantInfo>& catalogue) {
  std::int32_t count = 0;
  // The count is bounded before reserve, so a negative or huge count cannot cause a large
  // allocation.
  if (!in.ReadI32(count) || count < 0 || count > kMaxCatalogueEntries) return false;
  std::vector<WarrantInfo> read;
  read.reserve(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) {
    WarrantInfo w;
    if (!ReadWarrantInfo(in, w)) return false;
    read.push_back(std::move(w));
  }
  // Swapped in only after every entry has been read: on any failure the caller's catalogue is
  // unchanged.
  catalogue.swap(read);
  return true;
}

bool WriteCatalogue(ByteWriter& out, const std::vector<WarrantInfo>& catalogue) {
  // Refused before anything is written, so a catalogue this function writes never has a count that
  // ReadCatalogue's bound rejects.
  if (catalogue.size() > static_cast<std::size_t>(kMaxCatalogueEntries)) return false;
  if (!out.WriteI32(static_cast<std::int32_t>(catalogue.size()))) return false;
  for (const auto& w : catalogue)
    if (!WriteWarrantInfo(out, w)) return false;
  return true;
}

}  // namespace kv
