#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "platform/Platform.h"

namespace kv::platform {

std::string NativePath(const std::string& path) { return path; }

std::string ExecutableFolder() {
  char buf[MAX_PATH * 2];
  DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
  if (n == 0 || n >= sizeof buf) return ".\\";
  std::string p(buf, n);
  return p.substr(0, p.find_last_of("\\/") + 1);
}

bool FileExists(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsReadableRegularFile(const std::string& path) {
  // A device name (CON, NUL, COM1) or a pipe opens too, so the handle's type is asked as well.
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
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

static bool IsLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

bool CreateFolders(const std::string& dir, std::string* failedFolder) {
  // Walk separators from the first folder below the drive; GBK trail bytes are not separators.
  for (std::size_t i = 0; i <= dir.size(); ++i) {
    if (i < dir.size() && IsLeadByte(static_cast<unsigned char>(dir[i]))) {
      ++i;
      continue;
    }
    if (i == dir.size() || dir[i] == '\\' || dir[i] == '/') {
      const std::string part = dir.substr(0, i);
      if (part.empty() || part.back() == ':' || part == "\\" || part.back() == '\\') continue;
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

bool WriteFileAtomic(const std::string& path, const std::string& data) {
  const std::string tmp = path + ".tmp" + std::to_string(GetCurrentProcessId()) + "_" +
                          std::to_string(GetCurrentThreadId());
  HANDLE h = CreateFileA(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  std::size_t done = 0;
  while (done < data.size()) {
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size() - done, 1 << 20));
    DWORD wrote = 0;
    if (!WriteFile(h, data.data() + done, chunk, &wrote, nullptr) || wrote == 0) {
      ok = false;
      break;
    }
    done += wrote;
  }
  if (ok && !FlushFileBuffers(h)) ok = false;
  if (!CloseHandle(h)) ok = false;
  if (ok && !MoveFileExA(tmp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) ok = false;
  if (!ok) DeleteFileA(tmp.c_str());
  return ok;
}

bool RemoveFile(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

static std::vector<std::string> ListEntries(const std::string& dir, const std::string& pattern, bool folders) {
  std::vector<std::string> names;
  std::string base = dir;
  if (!base.empty() && base.back() != '\\' && base.back() != '/') base += '\\';
  WIN32_FIND_DATAA fd{};
  HANDLE h = FindFirstFileA((base + (pattern.empty() ? "*" : pattern)).c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = fd.cFileName;
    if (name == "." || name == "..") continue;
    const bool isDir = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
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
