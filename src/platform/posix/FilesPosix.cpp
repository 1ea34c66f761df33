/*
 * Implements the file functions with POSIX calls. Each function taking a path first passes it
 * through NativePath, so '\' separators work here. WriteTemporaryFile writes and syncs a mkstemp
 * file for RenameOver to move over the target. ListEntries filters names with fnmatch and sorts
 * them into files or folders by a stat of each.
 */
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/Gbk.h"
#include "platform/Platform.h"

namespace kv::platform {

std::string NativePath(const std::string& path) {
  std::string out = path;
  // Example: bytes 0xB5 0x5C form one character and stay as they are; a 0x5C after an ASCII byte
  // becomes '/'.
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (IsGbkPairAt(out, i)) {
      ++i;  // a GBK character: its trail byte may be 0x5C and is not a separator
    } else if (out[i] == '\\') {
      out[i] = '/';
    }
  }
  return out;
}

std::string ExecutableFolder() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  // readlink adds no terminator, so only the n bytes it returns are used; failure gives the
  // current folder.
  if (n <= 0) return "./";
  std::string p(buf, static_cast<std::size_t>(n));
  return p.substr(0, p.rfind('/') + 1);
}

bool FileExists(const std::string& path) {
  struct stat st{};
  return ::stat(NativePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsReadableRegularFile(const std::string& path) {
  // O_NONBLOCK keeps open from waiting on a FIFO; the type comes from the opened descriptor
  // itself.
  const int fd = ::open(NativePath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st{};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  return regular;
}

bool DirectoryExists(const std::string& path) {
  struct stat st{};
  return ::stat(NativePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ReadWholeFile(const std::string& path, std::string& out) {
  std::FILE* f = std::fopen(NativePath(path).c_str(), "rb");
  if (!f) return false;
  out.clear();
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

bool CreateFolders(const std::string& dir, std::string* failedFolder) {
  const std::string p = NativePath(dir);
  // Tries each prefix that ends before a '/', then the whole path. Example: 'a/b/c' makes 'a',
  // 'a/b', 'a/b/c'.
  for (std::size_t i = 1; i <= p.size(); ++i) {
    if (i == p.size() || p[i] == '/') {
      const std::string part = p.substr(0, i);
      if (part.empty() || part.back() == '/') continue;
      // mkdir also gives EEXIST when a file has that name, so the check below requires a folder.
      if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
        // Cut from dir: NativePath keeps the length, so i marks the same place in both strings.
        if (failedFolder) *failedFolder = dir.substr(0, i);
        return false;
      }
      if (!DirectoryExists(part)) {
        if (failedFolder) *failedFolder = dir.substr(0, i);
        return false;
      }
    }
  }
  return true;
}

bool WriteTemporaryFile(const std::string& path, const std::string& data, std::string& tempPath) {
  const std::string target = NativePath(path);
  static_assert(kAtomicTempSuffix == 6, "mkstemp fills six characters");
  // mkstemp fills the six 'X' and creates the file exclusively, so two writers never share a
  // temporary.
  std::string tmp = target + kAtomicTempMark + "XXXXXX";
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) return false;
  ::fchmod(fd, 0644);
  std::size_t done = 0;
  bool ok = true;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  // Synced before close so the data is on disk before the rename; any failure unlinks the
  // temporary.
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (!ok) {
    ::unlink(tmp.c_str());
    return false;
  }
  tempPath = tmp;
  return true;
}

bool RenameOver(const std::string& from, const std::string& to) {
  return ::rename(NativePath(from).c_str(), NativePath(to).c_str()) == 0;
}

bool RemoveFile(const std::string& path) { return ::unlink(NativePath(path).c_str()) == 0; }

bool FileModifiedMs(const std::string& path, std::int64_t& ms) {
  struct stat st{};
  // lstat does not follow links. Example: 2 s and 500000000 ns give 2500 ms.
  if (::lstat(NativePath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  ms = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
  return true;
}

static std::vector<std::string> ListEntries(const std::string& dir, const std::string& pattern,
                                            bool folders) {
  std::vector<std::string> names;
  DIR* d = ::opendir(NativePath(dir).c_str());
  if (!d) return names;
  std::string base = NativePath(dir);
  if (!base.empty() && base.back() != '/') base += '/';
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    // An empty pattern keeps every name; matching ignores case.
    if (!pattern.empty() && ::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) != 0) continue;
    // A stat of the full path decides: a link to a folder lists as a folder, and a broken link
    // lists as a file.
    const bool isDir = DirectoryExists(base + name);
    if (isDir == folders) names.push_back(name);
  }
  ::closedir(d);
  return names;
}

std::vector<std::string> ListFiles(const std::string& dir, const std::string& pattern) {
  return ListEntries(dir, pattern, false);
}

std::vector<std::string> ListFolders(const std::string& dir) { return ListEntries(dir, "", true); }

}  // namespace kv::platform
