/*
 * Implements the platform file layer on Windows with the ANSI API: existence and type tests,
 * whole-file reads, folder creation, listings, and the write-then-rename pieces used for atomic
 * replacement. WriteTemporaryFile creates a uniquely named sibling with CREATE_NEW, writes and
 * flushes it, and hands back its name. RenameOver then moves that file over the target in one
 * call. Paths reach Windows unchanged, since NativePath returns its argument.
 */
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "platform/Gbk.h"
#include "platform/Platform.h"

namespace kv::platform {

std::string NativePath(const std::string& path) { return path; }

std::string ExecutableFolder() {
  char buf[MAX_PATH * 2];
  // A result of 0, or one that fills the buffer and may be cut, falls back to the current folder.
  DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
  if (n == 0 || n >= sizeof buf) return ".\\";
  std::string p(buf, n);
  // Keeps the trailing separator, so C:\kv\kv.exe gives C:\kv\. With no separator, find_last_of
  // gives npos, npos + 1 is 0, and the result is empty.
  return p.substr(0, p.find_last_of("\\/") + 1);
}

bool FileExists(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  // A path that exists as a folder counts as absent here.
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsReadableRegularFile(const std::string& path) {
  // A device name (CON, NUL, COM1) or a pipe opens too, so the handle's type is asked as well.
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  // GetFileType is checked first, so a device or pipe handle is never asked for file information.
  const bool regular = GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info) &&
                       !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  CloseHandle(h);
  return regular;
}

bool DirectoryExists(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool ReadWholeFile(const std::string& path, std::string& out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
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
  // Walk separators from the first folder below the drive; GBK trail bytes are not separators.
  for (std::size_t i = 0; i <= dir.size(); ++i) {
    if (IsGbkPairAt(dir, i)) {
      ++i;
      continue;
    }
    if (i == dir.size() || dir[i] == '\\' || dir[i] == '/') {
      const std::string part = dir.substr(0, i);
      // Skips the empty prefix before a leading separator, the drive itself, the root, and any
      // prefix that ends in a separator, as a doubled separator produces.
      if (part.empty() || part.back() == ':' || part == "\\" || part.back() == '\\') continue;
      // CreateDirectory also reports ERROR_ALREADY_EXISTS when a file holds the name, so the
      // folder test below turns that case into a failure.
      if (!CreateDirectoryA(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        if (failedFolder) *failedFolder = part;
        return false;
      }
      if (!DirectoryExists(part)) {
        if (failedFolder) *failedFolder = part;
        return false;
      }
    }
  }
  return true;
}

namespace {

// Six letters or digits that differ between the calls of all threads of all processes most of the
// time; CREATE_NEW settles the rest.
std::string TempSuffix() {
  static std::atomic<std::uint32_t> counter{0};
  static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::uint64_t x = (static_cast<std::uint64_t>(GetCurrentProcessId()) << 32) ^ GetCurrentThreadId() ^
                    (static_cast<std::uint64_t>(GetTickCount()) << 16) ^
                    (static_cast<std::uint64_t>(counter.fetch_add(1)) * 0x9E3779B97F4A7C15ull);
  // A round of splitmix64 spreads the inputs over every digit.
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBull;
  x ^= x >> 31;
  std::string out;
  // Each digit is the remainder mod 62 of what is left of x. The counter keeps calls from one
  // thread apart within a single tick.
  for (std::size_t i = 0; i < kAtomicTempSuffix; ++i) {
    out += kDigits[x % 62];
    x /= 62;
  }
  return out;
}

}  // namespace

bool WriteTemporaryFile(const std::string& path, const std::string& data, std::string& tempPath) {
  std::string tmp;
  HANDLE h = INVALID_HANDLE_VALUE;
  // CREATE_NEW with no sharing fails when the name exists, so two writers never share a temporary;
  // at most 100 names are drawn.
  for (int attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
    tmp = path + kAtomicTempMark + TempSuffix();
    h = CreateFileA(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) break;
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return false;  // a name taken: draw again
  }
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  std::size_t done = 0;
  while (done < data.size()) {
    // WriteFile takes a DWORD length, so the data goes in pieces of at most 1 MiB. A write of 0
    // bytes counts as failure, since the loop would otherwise never advance.
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size() - done, 1 << 20));
    DWORD wrote = 0;
    if (!WriteFile(h, data.data() + done, chunk, &wrote, nullptr) || wrote == 0) {
      ok = false;
      break;
    }
    done += wrote;
  }
  // Flushed before close so the bytes are on disk before a rename can make this file the target.
  // On any failure the temporary is deleted and tempPath is left as it was.
  if (ok && !FlushFileBuffers(h)) ok = false;
  if (!CloseHandle(h)) ok = false;
  if (!ok) {
    DeleteFileA(tmp.c_str());
    return false;
  }
  tempPath = tmp;
  return true;
}

bool RenameOver(const std::string& from, const std::string& to) {
  // REPLACE_EXISTING lets the move take the target's place, and WRITE_THROUGH returns only after
  // the move has been flushed to disk.
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool RemoveFile(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

bool FileModifiedMs(const std::string& path, std::int64_t& ms) {
  WIN32_FILE_ATTRIBUTE_DATA a{};
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &a)) return false;
  // Folders and reparse points give no time.
  if (a.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) return false;
  ULARGE_INTEGER u{};
  u.LowPart = a.ftLastWriteTime.dwLowDateTime;
  u.HighPart = a.ftLastWriteTime.dwHighDateTime;
  // FILETIME counts 100 ns ticks from 1601-01-01. Dividing by 10000 gives milliseconds, and
  // 11644473600000 ms is the span from 1601-01-01 to 1970-01-01.
  ms = static_cast<std::int64_t>(u.QuadPart / 10000) - 11644473600000LL;
  return true;
}

static std::vector<std::string> ListEntries(const std::string& dir, const std::string& pattern, bool folders) {
  std::vector<std::string> names;
  std::string base = dir;
  // A separator is added only when dir lacks one; an empty dir searches the current folder.
  if (!base.empty() && base.back() != '\\' && base.back() != '/') base += '\\';
  WIN32_FIND_DATAA fd{};
  HANDLE h = FindFirstFileA((base + (pattern.empty() ? "*" : pattern)).c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = fd.cFileName;
    if (name == "." || name == "..") continue;
    const bool isDir = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // The pattern is matched by FindFirstFileA itself, so its wildcard rules apply; only entries
    // of the requested kind are kept.
    if (isDir == folders) names.push_back(name);
  } while (FindNextFileA(h, &fd));
  FindClose(h);
  return names;
}

std::vector<std::string> ListFiles(const std::string& dir, const std::string& pattern) {
  return ListEntries(dir, pattern, false);
}

std::vector<std::string> ListFolders(const std::string& dir) { return ListEntries(dir, "", true); }

}  // namespace kv::platform
