/*
 * Validates station texts before they enter file or folder names: a code's exact shape, a date
 * through ParseDate, and a name byte by byte, taking a GBK lead and its trail as one character.
 * FolderOf cuts a path after the separator that LastPathSeparator reports.
 */
#include "market/SafeNames.h"

#include "platform/Gbk.h"

#include <cstring>

#include "platform/DateTime.h"

namespace kv {

namespace {

// 0x5C lies in this range, so a backslash trail is stepped over with its lead and never reaches
// the reserved-character check.
bool IsGbkTrail(unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }

}  // namespace

bool IsValidCode(const std::string& code) {
  if (code.size() != 8) return false;
  for (std::size_t i = 0; i < 2; ++i)
    if (code[i] < 'a' || code[i] > 'z') return false;
  for (std::size_t i = 2; i < 8; ++i)
    if (code[i] < '0' || code[i] > '9') return false;
  return true;
}

bool IsValidDateText(const std::string& text) {
  double days = 0;
  return ParseDate(text, days);
}

bool IsSafeName(const std::string& name, std::size_t maxBytes) {
  if (name.empty() || name.size() > maxBytes) return false;
  if (name.find("..") != std::string::npos) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (IsGbkLead(c)) {
      if (i + 1 >= name.size() || !IsGbkTrail(static_cast<unsigned char>(name[i + 1]))) return false;
      ++i;
      continue;
    }
    // A high byte that is not a GBK lead is refused here.
    if (c < 0x20 || c >= 0x7F) return false;  // control bytes, DEL, stray high bytes
    if (std::strchr("<>:\"/\\|?*", static_cast<char>(c)) != nullptr) return false;
  }
  // Windows drops a trailing dot or space from a name, so such a name would not stay the one
  // checked.
  const char last = name.back();
  return last != '.' && last != ' ';
}

std::string FolderOf(const std::string& path) {
  const std::size_t last = LastPathSeparator(path);
  return last == std::string::npos ? std::string() : path.substr(0, last + 1);
}

}  // namespace kv
