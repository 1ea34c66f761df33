#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/SingleInstance.h"

namespace kv::platform {

namespace {

// A file name made of the lock's name: letters, digits, '.', '-' and '_' stay, the rest is '_'.
std::string LockFileName(const std::string& name) {
  std::string out = "kvex-";
  for (char c : name) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '.' || c == '-' || c == '_';
    out += keep ? c : '_';
  }
  return out;
}

std::string LockFilePath(const std::string& name) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat st{};
  if (runtime && runtime[0] == '/' && ::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode))
    return std::string(runtime) + "/" + LockFileName(name) + ".lock";
  // The shared folder: the user id in the name keeps one user's lock from blocking another's.
  return "/tmp/" + LockFileName(name) + "-" + std::to_string(::geteuid()) + ".lock";
}

}  // namespace

InstanceLock::Result InstanceLock::Acquire(const std::string& name) {
  if (Held()) return Result::kFailed;
  const std::string path = LockFilePath(name);
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return Result::kFailed;
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
    ::close(fd);
    return Result::kFailed;
  }
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const bool busy = errno == EWOULDBLOCK;
    ::close(fd);
    return busy ? Result::kAlreadyRunning : Result::kFailed;
  }
  handle_ = fd;
  return Result::kAcquired;
}

void InstanceLock::Release() {
  if (!Held()) return;
  // The file stays: removing it would let a second process lock a new file of the same name
  // while a third still waits on the old one.
  ::close(static_cast<int>(handle_));
  handle_ = kNone;
}

}  // namespace kv::platform
