// Parts of the platform layer that are the same on every system.
#include <cstdio>

#include "platform/Gbk.h"
#include "platform/Platform.h"

namespace kv::platform {

// Swaps the two bytes whatever the host's order, so 0x1234 becomes 0x3412; a second swap restores
// the value, so NetToHost16 reuses it.
std::uint16_t HostToNet16(std::uint16_t v) {
  return static_cast<std::uint16_t>((v >> 8) | (v << 8));
}
std::uint16_t NetToHost16(std::uint16_t v) { return HostToNet16(v); }

// Prints the four bytes in memory order, so an address held in network byte order prints its first
// octet first.
std::string FormatAddress(std::uint32_t addr) {
  const auto* b = reinterpret_cast<const unsigned char*>(&addr);
  return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." +
         std::to_string(b[3]);
}

bool ReadWholeFile(const std::string& path, std::string& out, std::size_t maxBytes) {
  out.clear();
  std::FILE* f = std::fopen(NativePath(path).c_str(), "rb");
  if (!f) return false;
  char buf[65536];
  bool ok = true;
  std::size_t n;
  while (ok && (n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    // Comparing n with the room left cannot wrap, because out never grows past maxBytes. A file
    // longer than maxBytes fails with out emptied, one of exactly maxBytes succeeds, and an empty
    // file succeeds.
    if (n > maxBytes - out.size()) {
      ok = false;
    } else {
      out.append(buf, n);
    }
  }
  if (std::ferror(f)) ok = false;
  std::fclose(f);
  if (!ok) out.clear();
  return ok;
}

bool WriteFileAtomic(const std::string& path, const std::string& data) {
  std::string tmp;
  if (!WriteTemporaryFile(path, data, tmp)) return false;
  if (RenameOver(tmp, path)) return true;
  RemoveFile(tmp);
  return false;
}

bool IsAtomicTempName(const std::string& name) {
  const std::size_t mark = sizeof kAtomicTempMark - 1;
  // At least one character must come before the mark, and the last kAtomicTempSuffix characters
  // must be ASCII letters or digits.
  if (name.size() < 1 + mark + kAtomicTempSuffix) return false;
  const std::size_t suffix = name.size() - kAtomicTempSuffix;
  if (name.compare(suffix - mark, mark, kAtomicTempMark) != 0) return false;
  for (std::size_t i = suffix; i < name.size(); ++i) {
    const char c = name[i];
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!alnum) return false;
  }
  return true;
}

int RemoveStaleTemporaries(const std::string& dir, std::int64_t beforeMs) {
  std::string base = dir;
  // A backslash is added only to a non-empty folder that does not already end in a separator.
  if (!base.empty() && LastPathSeparator(base) != base.size() - 1) base += '\\';
  int removed = 0;
  for (const std::string& name : ListFiles(dir, std::string("*") + kAtomicTempMark + "*")) {
    // The wildcard also matches names with the mark elsewhere, so each name is checked exactly.
    // Files whose time cannot be read, or is not before beforeMs, are kept.
    if (!IsAtomicTempName(name)) continue;
    std::int64_t written = 0;
    if (!FileModifiedMs(base + name, written) || written >= beforeMs) continue;
    if (RemoveFile(base + name)) ++removed;
  }
  return removed;
}

}  // namespace kv::platform
