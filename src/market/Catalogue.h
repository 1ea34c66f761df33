// The warrant catalogue on the wire: a 32-bit entry count, then 120-byte entries (NUL-padded
// texts, issue quantity, exercise ratio, strike price and four dates in the archive date form:
// 32-bit status, 0 valid, then the day count as a 64-bit real).
#pragma once

#include <cstdint>
#include <vector>

#include "market/HqData.h"
#include "base/ByteStream.h"

namespace kv {

// The catalogue rides in the same frame as the code list reply, whose code list is one field of
// at most 4095 bytes: at most 455 codes of eight characters and a comma, of which the warrants are
// a part. 2048 entries (240 KB) leaves generous room and still refuses a count that could only
// come from a broken or hostile peer before anything is allocated.
constexpr std::int32_t kMaxCatalogueEntries = 2048;

// Replaces catalogue with what the stream holds, only when the count and every entry were read;
// on failure catalogue is left as it was.
bool ReadCatalogue(ByteReader& in, std::vector<WarrantInfo>& catalogue);
// False (and nothing written) for more than kMaxCatalogueEntries entries, which no reader takes.
bool WriteCatalogue(ByteWriter& out, const std::vector<WarrantInfo>& catalogue);

bool ReadWarrantInfo(ByteReader& in, WarrantInfo& w);
bool WriteWarrantInfo(ByteWriter& out, const WarrantInfo& w);

// Text of a NUL-padded field: up to the first NUL, or the whole field when it has none.
std::string FixedText(const char* field, std::size_t size);
// Fills a NUL-padded field, keeping at least one NUL and never cutting a GBK character in two.
void PutFixedText(char* field, std::size_t size, const std::string& text);

}  // namespace kv
