#include "storage/RecFile.h"

#include <cstdio>

#include "base/Number.h"
#include "base/StrList.h"
#include "platform/Gbk.h"
#include "platform/Platform.h"

namespace kv {

namespace {

const std::string kEmptyLine;

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// A line as it will read back: a line ends at its first NUL, a line break would split it and a
// line longer than the reader's limit would continue as a separate line (one starting with '['
// would even end the section), so the line is cut at a NUL, breaks become spaces and the line is
// cut at a whole GBK character within the limit.
std::string ReadableLine(std::string line) {
  const std::size_t nul = line.find('\0');
  if (nul != std::string::npos) line.resize(nul);
  for (char& c : line)
    if (c == '\r' || c == '\n') c = ' ';
  std::size_t end = 0;
  while (end < line.size()) {
    const std::size_t step = (IsGbkLead(line[end]) && end + 1 < line.size()) ? 2 : 1;
    if (end + step > static_cast<std::size_t>(CStrList::kMaxLineLength)) break;
    end += step;
  }
  line.resize(end);
  return line;
}

// How many lines the text-file reader makes of these bytes, without making them.
std::size_t CountTextLines(const std::string& bytes) {
  const std::size_t limit = static_cast<std::size_t>(CStrList::kMaxLineLength);
  std::size_t lines = 0;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t end = bytes.find('\n', pos);
    if (end == std::string::npos) end = bytes.size();
    const std::size_t len = end - pos;
    lines += len == 0 ? 1 : (len + limit - 1) / limit;
    pos = end + 1;
  }
  return lines;
}

// Folder part of a path (without its last separator); a GBK trail byte is never a separator.
std::string FolderOf(const std::string& path) {
  const std::size_t last = LastPathSeparator(path);
  return last == std::string::npos ? std::string() : path.substr(0, last);
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// EqualsNoCase(line.substr(0, key.size()), key) without making the substring: lookups run this
// for every record line and every key read.
bool StartsWithNoCase(const std::string& line, const std::string& key) {
  const std::size_t n = key.size();
  if (line.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (IsGbkLead(line[i]) && i + 1 < n) {
      // A double-byte character compares exactly: its trail byte may look like an ASCII letter.
      if (line[i] != key[i] || line[i + 1] != key[i + 1]) return false;
      ++i;
    } else if (LowerAscii(line[i]) != LowerAscii(key[i])) {
      return false;
    }
  }
  return true;
}

// The key line rule: the whole key (ASCII case ignored), then a tab, space or '='. The line must
// hold an '=' somewhere; a line that merely starts with the key is a plain record. The value
// starts after the line's first '=' and the spaces and tabs behind it.
bool MatchKeyLine(const std::string& line, const std::string& key, std::string* value) {
  if (line.size() <= key.size()) return false;
  const char next = line[key.size()];
  if (next != '\t' && next != ' ' && next != '=') return false;
  if (!StartsWithNoCase(line, key)) return false;
  std::size_t pos = line.find('=');
  if (pos == std::string::npos) return false;
  if (value) {
    ++pos;
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    *value = line.substr(pos);
  }
  return true;
}

}  // namespace

RecFile::RecFile(MessageSink* sink) : RecFile(sink, platform::ExecutableFolder()) {}

RecFile::RecFile(MessageSink* sink, const std::string& programFolder) : sink_(sink) {
  SetProgramFolder(programFolder);
}

void RecFile::SetProgramFolder(const std::string& folder) {
  programFolder_ = platform::NativePath(folder);
  if (!programFolder_.empty() && programFolder_.back() != '\\' && programFolder_.back() != '/') {
#ifdef _WIN32
    programFolder_ += '\\';
#else
    programFolder_ += '/';
#endif
  }
}

std::string RecFile::ResolvePath(const std::string& path) const {
  const std::string native = platform::NativePath(path);
  if (native.find(':') != std::string::npos) return native;
#ifndef _WIN32
  // The POSIX form of a path that names its drive.
  if (!native.empty() && native[0] == '/') return native;
#endif
  return programFolder_ + native;
}

bool RecFile::IsRecordLine(const std::string& line) {
  if (line.empty()) return false;
  switch (line[0]) {
    case '\0':  // what a C reader takes for an empty line
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case ';':
      return false;
    default:
      return true;
  }
}

void RecFile::ResetSelection() {
  section_.clear();
  index_.clear();
}

int RecFile::Open(const std::string& path) {
  const std::string full = ResolvePath(path);
  std::string bytes;
  if (!platform::FileExists(full) || !platform::ReadWholeFile(full, bytes, kMaxFileBytes)) return 0;
  if (!Parse(bytes)) return 0;
  path_ = full;
  return 1;
}

int RecFile::Parse(const std::string& bytes) {
  if (bytes.size() > kMaxFileBytes || CountTextLines(bytes) > kMaxFileLines) return 0;
  std::vector<std::string> lines = SplitTextLines(bytes);
  items_.clear();
  items_.reserve(lines.size());
  for (auto& line : lines) items_.emplace_back(std::move(line));
  SetModified(false);
  // Line numbers of an earlier selection mean nothing in the new lines.
  ResetSelection();
  return 1;
}

std::string RecFile::Serialize() const {
  // Each line is followed by a break except the last one; the signature line writes nothing,
  // not even its break, so a file whose last line is the signature ends with a break.
  std::string bytes;
  for (int i = 0; i < Count(); ++i) {
    const std::string& line = Get(i);
    if (line == kSignature) continue;
    bytes += line;
    if (i + 1 < Count()) bytes += "\r\n";
  }
  return bytes;
}

int RecFile::Save(const std::string& path) { return SaveTo(ResolvePath(path)); }

int RecFile::Save() { return SaveTo(path_); }

int RecFile::SaveTo(const std::string& target) {
  if (target.empty()) return 0;
  const std::string folder = FolderOf(target);
  if (!folder.empty()) {
    std::string failed;
    if (!platform::CreateFolders(folder, &failed)) {
      Show("无法创建目录 " + (failed.empty() ? folder : failed) + " !", MsgIcon::Error);
      return 0;
    }
  }
  if (!platform::WriteFileAtomic(target, Serialize())) {
    Show("写RF文件出错！", MsgIcon::None);
    return 0;
  }
  path_ = target;
  SetModified(false);
  return 1;
}

void RecFile::BuildIndex(int header) {
  index_.assign(1, header);
  for (int i = header + 1; i < Count(); ++i) {
    const std::string& line = Get(i);
    if (IsSectionStart(line)) break;
    if (IsRecordLine(line)) index_.push_back(i);
  }
}

int RecFile::SelectSection(const std::string& name, bool create) {
  if (name.size() > static_cast<std::size_t>(kMaxSectionName) || HasLineBreak(name)) return 0;
  // Reading many keys of one section selects it again and again: keep the index built before.
  if (!name.empty() && name == section_ && !index_.empty()) return 1;
  int header = -1;
  if (!name.empty()) {
    const std::string wanted = "[" + name + "]";
    for (int i = 0; i < Count() && header < 0; ++i) {
      const std::string& line = Get(i);
      if (IsSectionStart(line) && EqualsNoCase(TrimRight(line), wanted)) header = i;
    }
    if (header < 0) {
      if (!create) return 0;
      Add(wanted);
      Add("");
      header = Count() - 2;
    }
  }
  BuildIndex(header);
  section_ = name;
  return 1;
}

int RecFile::FindKey(const std::string& key, std::string* value) const {
  for (int r = 0; r < RecordCount(); ++r) {
    if (MatchKeyLine(Get(LineOfRecord(r)), key, value)) return r;
  }
  return -1;
}

int RecFile::GetInt(const std::string& key, int def) const {
  std::string value;
  return FindKey(key, &value) < 0 ? def : DecimalPrefix(value);
}

int RecFile::GetBool(const std::string& key, int def) const {
  std::string value;
  if (FindKey(key, &value) < 0) return def;
  return (value.empty() || value[0] == '0' || value[0] == 'N' || value[0] == 'n') ? 0 : 1;
}

double RecFile::GetDouble(const std::string& key, double def) const {
  std::string value;
  return FindKey(key, &value) < 0 ? def : RealPrefix(value);
}

std::string RecFile::GetString(const std::string& key, const std::string& def) const {
  std::string value;
  return FindKey(key, &value) < 0 ? def : value;
}

void RecFile::AppendRecordLine(const std::string& text) {
  // Every line the index names lies before pos, so none of them moves; other sections are
  // indexed afresh when they are selected.
  int pos = index_.back() + 1;
  if (pos > Count()) pos = Count();
  Insert(pos, text);
  index_.push_back(pos);
}

void RecFile::SetString(const std::string& key, const std::string& value) {
  if (index_.empty()) return;
  const std::string line = ReadableLine(key + " = " + value);
  const int r = FindKey(key);
  if (r >= 0) {
    Set(LineOfRecord(r), line);
  } else {
    AppendRecordLine(line);
  }
}

void RecFile::SetInt(const std::string& key, int value) { SetString(key, std::to_string(value)); }

void RecFile::SetBool(const std::string& key, bool value) { SetString(key, value ? "1" : "0"); }

void RecFile::SetDouble(const std::string& key, double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g", value);
  SetString(key, buf);
}

int RecFile::GetRecordFields(int index, CStrList& fields) const {
  if (index < 0 || index >= RecordCount()) {
    fields.Clear();
    return 0;
  }
  fields.Split(Get(LineOfRecord(index)), ' ');
  return fields.Count();
}

const std::string& RecFile::GetRecord(int index) const {
  if (index < 0 || index >= RecordCount()) return kEmptyLine;
  return Get(LineOfRecord(index));
}

void RecFile::SetRecord(int index, const std::string& text) {
  if (index_.empty()) return;
  if (index == -1) index = RecordCount();
  if (index < 0) return;
  if (index >= kMaxRecords) {
    Show("RecFile类最大支持100000条记录!", MsgIcon::Error);
    return;
  }
  while (index >= RecordCount()) AppendRecordLine("");
  Set(LineOfRecord(index), ReadableLine(text));
}

void RecFile::Show(const std::string& text, MsgIcon icon) const {
  if (sink_) sink_->ShowMessage(text, kMessageCaption, icon);
}

}  // namespace kv
