/*
 * Writes and reads CNetMsg records over the byte streams in the order type, result, text, field
 * count, fields.
 */
#include "net/NetMsg.h"

#include <optional>
#include <utility>
#include <vector>

namespace kv {

bool CNetMsg::Encode(ByteWriter& out) const {
  if (!out.WriteU8(type) || !out.WriteU8(result) || !out.WriteString(text)) return false;
  if (!out.WriteLength(static_cast<std::uint64_t>(Count()))) return false;
  for (const auto& field : items_) {
    // An absent field and an empty one are written alike, so both come back as empty strings.
    if (!(field ? out.WriteString(*field) : out.WriteLength(0))) return false;
  }
  return true;
}

bool CNetMsg::Decode(ByteReader& in) {
  std::uint8_t newType = 0;
  std::uint8_t newResult = 0;
  std::string newText;
  if (!in.ReadU8(newType) || !in.ReadU8(newResult) || !in.ReadText(newText, kMaxText))
    return false;
  std::int64_t count = 0;
  if (!in.ReadLength(count) || count > kMaxFields) return false;
  // Grown field by field: each one must actually arrive before the next is made room for.
  std::vector<std::optional<std::string>> fields;
  for (std::int64_t i = 0; i < count; ++i) {
    std::string field;
    if (!in.ReadText(field, kMaxField)) return false;
    fields.emplace_back(std::move(field));
  }
  // The members are assigned only after the last field has arrived, so a decode that fails at any
  // step leaves the record unchanged; every field read back is present.
  type = newType;
  result = newResult;
  text = std::move(newText);
  items_ = std::move(fields);
  modified_ = true;
  return true;
}

}  // namespace kv
