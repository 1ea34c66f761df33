// An ordered list of owned byte strings (GBK texts). Base of the message record and of the record
// file. An element may be absent, which reads as empty and is distinct only to the encoder.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

class CStrList {
 public:
  CStrList() = default;
  virtual ~CStrList() = default;
  CStrList(const CStrList&) = default;
  CStrList& operator=(const CStrList&) = default;

  int Count() const { return static_cast<int>(items_.size()); }
  // The element's text; an absent element or an index out of range reads as empty.
  const std::string& Get(int index) const;
  bool IsAbsent(int index) const;

  // Replaces the element; a negative index appends. Indexes past the end grow the list with
  // absent elements.
  void Set(int index, const std::string& text);
  void Add(const std::string& text) { Set(-1, text); }
  void AddSeveral(std::initializer_list<std::string> texts);
  // Shrinking drops elements; growing adds absent elements; 0 frees everything.
  void Resize(int n);
  // Shifts the elements at and after index up by one; at or past the end it sets (appends).
  void Insert(int index, const std::string& text);
  void Remove(int index);                 // out of range: ignored
  void RemoveRange(int first, int n);     // elements first+n-1 down to first
  void Clear() { Resize(0); }

  // Clears, then cuts text at every separator byte; runs of separators count as one and leading
  // and trailing separators are ignored, so no element is ever empty.
  void Split(const std::string& text, char separator);
  std::string Join(const std::string& separator) const;
  // First index at or after start whose element equals text, else -1.
  int Find(const std::string& text, bool ignoreCase = false, int start = 0) const;

  // False when the file does not exist. Otherwise one element per line of at most
  // kMaxLineLength bytes (longer lines continue in the next element), each ending at its first NUL byte, trailing
  // blanks/CR/LF cut, trailing empty elements dropped. Clears modified.
  bool LoadTextFile(const std::string& path);
  // Lines joined by CR LF with no break after the last; missing folders are created. The write
  // goes through a temporary file, so a failure keeps the old file. Clears modified on success.
  bool SaveTextFile(const std::string& path);

  bool Modified() const { return modified_; }
  void SetModified(bool m) { modified_ = m; }

  static constexpr int kMaxLineLength = 511;

 protected:
  std::vector<std::optional<std::string>> items_;
  bool modified_ = false;
};

// Splits loaded file bytes into lines by the text-file rule above (shared with the record file).
std::vector<std::string> SplitTextLines(const std::string& bytes);
// ASCII case-insensitive equality; a GBK double-byte character (lead byte 0x81-0xFE with its
// trail byte) compares exactly, so two different characters never match.
bool EqualsNoCase(const std::string& a, const std::string& b);

// A blank of a one-line text: space, tab, or a line break, which a one-line text never holds as
// content (what is left of a CR LF pair, a value typed or read with its line's end). No GBK trail
// byte is one, so cutting blanks never splits a character.
bool IsBlank(char c);
// The text without its blanks at both ends.
std::string Trim(std::string_view text);
// The text without its blanks at the end.
std::string TrimRight(std::string_view text);

}  // namespace kv
