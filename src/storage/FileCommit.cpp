/*
 * Carries out the header's commit protocol. CommitFiles writes each new file to a temporary, then
 * writes each temporary, its target and the log line into a mark written atomically. Finish then
 * renames the files and appends the line, and the mark is removed. FinishCommits reads each mark
 * left in the folder, checks it with ParseMark and runs the same Finish, so a commit stopped at
 * any point is completed by the same steps. ParseMark reads what MarkBytes writes and rejects
 * anything else.
 */
#include "storage/FileCommit.h"

#include <cstdio>

#include "platform/Platform.h"

namespace kv {

namespace {

constexpr char kMarkFirstLine[] = "kvcommit 1";
constexpr char kMarkLastLine[] = "end";
constexpr std::size_t kMaxMarkBytes = 64 * 1024;
// What a temporary adds to its target's name.
constexpr std::size_t kTempTail = sizeof platform::kAtomicTempMark - 1 + platform::kAtomicTempSuffix;

// A bare name in the folder: no separator, no line break, not "." or "..".
bool IsBareName(const std::string& name) {
  // Names over 255 bytes are refused, as is any control byte, including the tab and line breaks
  // that would split the mark's tab-separated lines.
  if (name.empty() || name == "." || name == ".." || name.size() > 255) return false;
  for (const char c : name)
    if (c == '\\' || c == '/' || c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
  return true;
}

bool IsTemporaryOf(const std::string& temp, const std::string& target) {
  // The temporary must be exactly the target's name followed by the temporary tail, so a mark can
  // only rename a file onto the name it was made for.
  return IsBareName(temp) && platform::IsAtomicTempName(temp) &&
         temp.size() == target.size() + kTempTail &&
         temp.compare(0, target.size(), target) == 0;
}

// Adds the line with one write unless the log ends with it already.
bool AppendLineOnce(const std::string& path, const std::string& line) {
  const std::string text = line + "\r\n";
  std::FILE* f = std::fopen(platform::NativePath(path).c_str(), "a+b");
  if (!f) return false;
  std::string tail(text.size(), '\0');
  // A log shorter than the line fails the seek or the read, and the line is then written.
  const bool there = std::fseek(f, -static_cast<long>(text.size()), SEEK_END) == 0 &&
                     std::fread(tail.data(), 1, tail.size(), f) == tail.size() && tail == text;
  // C streams need a seek between a read and a write. In append mode the write lands at the end
  // anyway.
  const bool ok = there || (std::fseek(f, 0, SEEK_END) == 0 && std::fwrite(text.data(), 1, text.size(), f) == text.size());
  return std::fclose(f) == 0 && ok;
}

struct Mark {
  std::vector<std::pair<std::string, std::string>> renames;  // temporary, target
  CommitLogLine log;
};

std::string MarkBytes(const Mark& mark) {
  std::string out = std::string(kMarkFirstLine) + "\n";
  // One line per rename: the kind, then two fields separated by tabs.
  for (const auto& [temp, target] : mark.renames) out += "file\t" + temp + "\t" + target + "\n";
  if (!mark.log.logName.empty()) out += "log\t" + mark.log.logName + "\t" + mark.log.line + "\n";
  return out + kMarkLastLine + "\n";
}

bool ParseMark(const std::string& bytes, Mark& mark) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t end = bytes.find('\n', at);
    if (end == std::string::npos) return false;  // every line ends with its break
    lines.push_back(bytes.substr(at, end - at));
    at = end + 1;
  }
  // The first and last lines must be the exact markers, so a mark cut short fails here.
  if (lines.size() < 2 || lines.front() != kMarkFirstLine || lines.back() != kMarkLastLine) return false;
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    const std::string& l = lines[i];
    const std::size_t a = l.find('\t');
    // b is npos when either tab is missing, so a line with fewer than three fields is rejected.
    const std::size_t b = a == std::string::npos ? a : l.find('\t', a + 1);
    if (b == std::string::npos) return false;
    const std::string kind = l.substr(0, a), first = l.substr(a + 1, b - a - 1), rest = l.substr(b + 1);
    if (kind == "file" && IsBareName(rest) && IsTemporaryOf(first, rest)) {
      mark.renames.emplace_back(first, rest);
    } else if (kind == "log" && IsBareName(first) && mark.log.logName.empty()) {
      mark.log = {first, rest};
    } else {
      return false;
    }
  }
  return true;
}

bool Finish(const std::string& folder, const Mark& mark) {
  for (const auto& [temp, target] : mark.renames)
    if (platform::FileExists(folder + temp) && !platform::RenameOver(folder + temp, folder + target)) return false;
  return mark.log.logName.empty() || AppendLineOnce(folder + mark.log.logName, mark.log.line);
}

}  // namespace

bool CommitFiles(const std::string& folder, const std::string& markName, const std::vector<FileWrite>& files,
                 const CommitLogLine& log, std::string* error) {
  Mark mark;
  mark.log = log;
  // Line breaks become spaces so the log line stays a single line, both in the mark and in the
  // log.
  for (std::size_t i = 0; i < mark.log.line.size(); ++i)
    if (mark.log.line[i] == '\r' || mark.log.line[i] == '\n') mark.log.line[i] = ' ';
  const auto removeTemporaries = [&] {
    // Removes only the temporaries recorded so far; nothing has been renamed at this point.
    for (const auto& rename : mark.renames) platform::RemoveFile(folder + rename.first);
  };
  for (const FileWrite& f : files) {
    std::string temp;
    if (!IsBareName(f.name) || !platform::WriteTemporaryFile(folder + f.name, f.bytes, temp)) {
      removeTemporaries();
      if (error) *error = "无法写入 " + f.name;
      return false;
    }
    // The bare temporary name is the target's name plus the tail of the full path that was
    // returned.
    mark.renames.emplace_back(f.name + temp.substr(temp.size() - kTempTail), f.name);
  }
  const std::string markPath = folder + markName + kCommitMarkSuffix;
  if (!platform::WriteFileAtomic(markPath, MarkBytes(mark))) {
    removeTemporaries();
    if (error) *error = "无法写入 " + markName + kCommitMarkSuffix;
    return false;
  }
  // From here the mark exists, so a failure leaves it and its temporaries for FinishCommits.
  if (!Finish(folder, mark)) {
    if (error) *error = "文件未能全部替换，下次启动时完成";
    return false;
  }
  // If removal fails, the next start finishes the mark again: it renames nothing and appends the
  // line only if the log does not already end with it.
  platform::RemoveFile(markPath);
  return true;
}

bool FinishCommits(const std::string& folder) {
  bool all = true;
  for (const std::string& name : platform::ListFiles(folder, std::string("*") + kCommitMarkSuffix)) {
    const std::string path = folder + name;
    std::string bytes;
    Mark mark;
    // Checked first so that a mark which exists but cannot be opened now is kept, instead of being
    // deleted as unreadable below.
    if (!platform::IsReadableRegularFile(path)) {
      all = false;  // there but not readable now: finished at a later start
      continue;
    }
    if (!platform::ReadWholeFile(path, bytes, kMaxMarkBytes) || !ParseMark(bytes, mark)) {
      platform::RemoveFile(path);  // not a mark this system finished writing: the old files stand
      continue;
    }
    if (Finish(folder, mark)) {
      platform::RemoveFile(path);
    } else {
      all = false;
    }
  }
  return all;
}

}  // namespace kv
