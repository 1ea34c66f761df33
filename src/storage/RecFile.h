// The sectioned record file in which the client keeps its settings, form files and small day files.
//
// A file is a list of lines (one CStrList element each) grouped into sections headed "[name]".
// Inside a section a line is a key line ("KEY = value") or a free record line whose fields are
// separated by spaces; empty lines and lines starting with a blank or ';' are kept but never found.
// The whole file is read, looked up and edited in memory, and written back whole.
//
// Usage: construct, Open (or not, for a file written from scratch), SelectSection, read or write,
// Save. Key and record operations act on the current section; before one is selected, reads give
// their defaults and writes are not made.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "base/StrList.h"
#include "storage/MessageSink.h"

namespace kv {

class RecFile : public CStrList {
 public:
  static constexpr int kMaxSectionName = 63;
  // Record indexes accepted by SetRecord: 0 to kMaxRecords - 1.
  static constexpr int kMaxRecords = 100000;
  // A file bigger than this, or that would read as more lines, is refused by Open: no file of
  // this system comes near it, and the limit keeps a stray file from exhausting memory.
  static constexpr std::size_t kMaxFileBytes = 64u << 20;
  static constexpr std::size_t kMaxFileLines = 1000000;
  // The format's signature line; never written.
  static constexpr char kSignature[] = "<RF3.0>";

  // Relative paths are taken under the folder of the running program; messages go to sink
  // (nullptr: nothing is shown).
  explicit RecFile(MessageSink* sink = nullptr);
  RecFile(MessageSink* sink, const std::string& programFolder);

  void SetMessageSink(MessageSink* sink) { sink_ = sink; }
  // The folder relative paths are resolved against; a missing trailing separator is added.
  void SetProgramFolder(const std::string& folder);
  const std::string& ProgramFolder() const { return programFolder_; }

  // A path containing ':' (or, on POSIX, starting with '/') is used as it is; any other path is
  // taken relative to the program folder.
  std::string ResolvePath(const std::string& path) const;

  // 1 if the file was read (the selection is dropped), 0 if it is missing, unreadable or too big
  // (the lines stay as they were). Reads the bytes and hands them to Parse.
  int Open(const std::string& path);
  // Takes the lines of a file's bytes, as Open does: 1 (the selection is dropped), or 0 when the
  // bytes are more than a file may hold (the lines stay as they were). The path is not changed.
  int Parse(const std::string& bytes);
  // The bytes Save writes: every line followed by CR LF but the last, a signature line left out.
  std::string Serialize() const;
  // Writes every line followed by CR LF, but for the last line, which has no break; a signature
  // line writes nothing, not even its break (so a file whose last line is the signature ends in
  // a break). The write goes through a temporary file in the target's folder, creating missing
  // folders first. 1 on success (the target becomes the remembered path); 0 after telling the
  // user, with the old file, the lines and the remembered path unchanged.
  int Save(const std::string& path);
  int Save();  // to the path last opened or saved
  // The file last opened or saved successfully (resolved); empty before that.
  const std::string& Path() const { return path_; }

  // Makes the named section current (ASCII case ignored; the first of equal names wins). The
  // empty name is the area before the first header. A missing section is appended (header and
  // an empty line) when create is set, else the result is 0 and the selection stays. Names over
  // kMaxSectionName bytes or holding a line break are refused (0).
  int SelectSection(const std::string& name, bool create = false);
  const std::string& SectionName() const { return section_; }

  // Record index of the first key line of the current section for key, or -1. A key line starts
  // with the whole key (ASCII case ignored) followed by a tab, space or '=' and holds an '='; the
  // value starts after the first '=' and the blanks that follow it.
  int FindKey(const std::string& key, std::string* value = nullptr) const;

  int GetInt(const std::string& key, int def) const;
  // 0 for an empty value or one starting with '0', 'N' or 'n'; 1 otherwise.
  int GetBool(const std::string& key, int def) const;
  double GetDouble(const std::string& key, double def) const;
  std::string GetString(const std::string& key, const std::string& def) const;

  // Replaces the key's line by "KEY = value", or inserts it after the section's last record line
  // so that blank lines and comments closing the section stay behind it. Line breaks in the
  // value become spaces and the line is kept within the readable line length, so the file reads
  // back with the same lines.
  void SetString(const std::string& key, const std::string& value);
  void SetInt(const std::string& key, int value);
  void SetBool(const std::string& key, bool value);
  void SetDouble(const std::string& key, double value);  // "%g"

  // Record lines of the current section; -1 when none is selected.
  int RecordCount() const { return static_cast<int>(index_.size()) - 1; }
  // Splits the record's line at spaces into fields; returns their number (0 out of range).
  int GetRecordFields(int index, CStrList& fields) const;
  // The record's whole line (empty out of range).
  const std::string& GetRecord(int index) const;
  // Sets record index (-1: append). Indexes past the end add empty records up to it; an index of
  // kMaxRecords or more is refused with a message. The text is kept as SetString keeps values.
  void SetRecord(int index, const std::string& text);

  // Line rules shared by the reader and the fuzz target.
  static bool IsRecordLine(const std::string& line);
  static bool IsSectionStart(const std::string& line) { return !line.empty() && line[0] == '['; }

 private:
  void ResetSelection();
  void BuildIndex(int header);
  int LineOfRecord(int index) const { return index_[static_cast<std::size_t>(index) + 1]; }
  // Inserts after the current section's last record line and indexes the new line as a record.
  void AppendRecordLine(const std::string& text);
  int SaveTo(const std::string& target);
  void Show(const std::string& text, MsgIcon icon) const;

  MessageSink* sink_ = nullptr;
  std::string programFolder_;
  std::string path_;
  std::string section_;
  // Line of the header (-1 for the unnamed area), then the lines of the section's records.
  std::vector<int> index_;
};

}  // namespace kv
