/*
 * String helpers for one-line GBK texts, and CStrList, a vector of optional strings with a
 * modified flag that every mutator sets. Absent elements are nullopt slots, created when Set or
 * Resize grows the list; Get, Join and Find read them as an empty string. LoadTextFile and
 * SaveTextFile move the list to and from disk. Loading applies the line rule through
 * SplitTextLines; saving joins the lines with CR LF and writes through the platform layer. Both
 * clear the modified flag only when the file operation succeeds.
 */
#include "base/StrList.h"

#include <algorithm>

#include "platform/Gbk.h"
#include "platform/Platform.h"

namespace kv {

namespace {
// The shared empty text that Get returns by reference for absent or out-of-range elements, so the
// returned reference never dangles.
const std::string kEmpty;

// Only A to Z change; bytes above 0x7F pass through unchanged.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// Unlike the blanks of the number scanner, vertical tab and form feed do not count as blanks here.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string Trim(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && IsBlank(text[b])) ++b;
  while (e > b && IsBlank(text[e - 1])) --e;
  return std::string(text.substr(b, e - b));
}

std::string TrimRight(std::string_view text) {
  std::size_t e = text.size();
  while (e > 0 && IsBlank(text[e - 1])) --e;
  return std::string(text.substr(0, e));
}

bool EqualsNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Only a's byte decides whether a pair starts, and b's pair is then compared byte for byte. A
    // lead byte in the last position has no trail byte, so it falls through to the ASCII
    // comparison.
    if (IsGbkLead(a[i]) && i + 1 < a.size()) {
      // A double-byte character compares exactly: its trail byte may look like an ASCII letter.
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
      ++i;
    } else if (LowerAscii(a[i]) != LowerAscii(b[i])) {
      return false;
    }
  }
  return true;
}

const std::string& CStrList::Get(int index) const {
  if (index < 0 || index >= Count() || !items_[static_cast<std::size_t>(index)]) return kEmpty;
  return *items_[static_cast<std::size_t>(index)];
}

bool CStrList::IsAbsent(int index) const {
  return index < 0 || index >= Count() || !items_[static_cast<std::size_t>(index)];
}

void CStrList::Set(int index, const std::string& text) {
  // A negative index means the end. An index past the end pads with absent elements: Set(5, x) on
  // a list of 2 leaves indexes 2 to 4 absent.
  if (index < 0) index = Count();
  if (index >= Count()) items_.resize(static_cast<std::size_t>(index) + 1);
  items_[static_cast<std::size_t>(index)] = text;
  modified_ = true;
}

void CStrList::AddSeveral(std::initializer_list<std::string> texts) {
  for (const auto& t : texts) Add(t);
}

void CStrList::Resize(int n) {
  if (n <= 0) {
    items_.clear();
    // Releases the capacity as well, not only the elements.
    items_.shrink_to_fit();
  } else {
    items_.resize(static_cast<std::size_t>(n));
  }
  modified_ = true;
}

void CStrList::Insert(int index, const std::string& text) {
  if (index < 0 || index >= Count()) {
    // At or past the end this becomes Set, so an index past the end pads with absent elements, as
    // Set does.
    Set(index < 0 ? -1 : index, text);
    return;
  }
  items_.insert(items_.begin() + index, text);
  modified_ = true;
}

void CStrList::Remove(int index) {
  if (index < 0 || index >= Count()) return;
  items_.erase(items_.begin() + index);
  modified_ = true;
}

void CStrList::RemoveRange(int first, int n) {
  if (n <= 0) return;
  // Wide enough that first + n cannot overflow; indexes outside the list are ignored.
  const long long last = std::min<long long>(static_cast<long long>(first) + n - 1, Count() - 1);
  // A negative first stops the loop at index 0.
  for (long long i = last; i >= first && i >= 0; --i) Remove(static_cast<int>(i));
}

void CStrList::Split(const std::string& text, char separator) {
  // Resize(0) already sets modified, and the list is replaced even when the text holds only
  // separators.
  Resize(0);
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == separator) ++i;
    const std::size_t start = i;
    while (i < text.size() && text[i] != separator) ++i;
    if (i > start) items_.emplace_back(text.substr(start, i - start));
  }
  modified_ = true;
}

std::string CStrList::Join(const std::string& separator) const {
  std::string out;
  for (int i = 0; i < Count(); ++i) {
    if (i) out += separator;
    // An absent element adds nothing, but the separator before it is still written.
    out += Get(i);
  }
  return out;
}

int CStrList::Find(const std::string& text, bool ignoreCase, int start) const {
  // A negative start counts as 0; ignoreCase switches the test to EqualsNoCase.
  for (int i = std::max(start, 0); i < Count(); ++i) {
    if (ignoreCase ? EqualsNoCase(Get(i), text) : Get(i) == text) return i;
  }
  return -1;
}

std::vector<std::string> SplitTextLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t end = bytes.find('\n', pos);
    const bool hasBreak = end != std::string::npos;
    if (!hasBreak) end = bytes.size();
    std::string physical = bytes.substr(pos, end - pos);
    // A final LF ends the loop without producing an extra empty line.
    pos = hasBreak ? end + 1 : end;
    // The line break (LF or CR LF) is not part of the line, so a line of exactly the limit stays
    // one element; a physical line longer than the limit comes out as several lines.
    if (!physical.empty() && physical.back() == '\r') physical.pop_back();
    // The do-while emits one element even for an empty physical line. A 1000-byte line becomes
    // pieces of 511 and 489 bytes.
    do {
      std::string piece = physical.substr(0, CStrList::kMaxLineLength);
      physical.erase(0, piece.size());
      // A line is a C string: it ends at its first NUL, and the bytes after it up to the end of
      // the piece are not part of any line.
      const std::size_t nul = piece.find('\0');
      if (nul != std::string::npos) piece.resize(nul);
      while (!piece.empty() && IsBlank(piece.back())) piece.pop_back();
      lines.push_back(std::move(piece));
    } while (!physical.empty());
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

bool CStrList::LoadTextFile(const std::string& path) {
  std::string bytes;
  // On failure, items_ and modified_ are left as they were.
  if (!platform::FileExists(path) || !platform::ReadWholeFile(path, bytes)) return false;
  items_.clear();
  for (auto& line : SplitTextLines(bytes)) items_.emplace_back(std::move(line));
  modified_ = false;
  return true;
}

bool CStrList::SaveTextFile(const std::string& path) {
  const auto slash = LastPathSeparator(path);
  // Folders are created only when the path has a separator after its first byte.
  if (slash != std::string::npos && slash > 0 &&
      !platform::CreateFolders(path.substr(0, slash), nullptr))
    return false;
  std::string bytes;
  for (int i = 0; i < Count(); ++i) {
    // The separator goes between lines only, never after the last one.
    if (i) bytes += "\r\n";
    bytes += Get(i);
  }
  // On failure, modified_ stays as it was.
  if (!platform::WriteFileAtomic(path, bytes)) return false;
  modified_ = false;
  return true;
}

}  // namespace kv
