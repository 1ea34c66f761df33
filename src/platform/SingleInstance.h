// The process-wide guard that keeps a second client from starting: a named lock that the first
// process holds until it ends.
//
// Windows: a named mutex in the session's namespace. POSIX: an exclusive flock on a lock file
// named after the lock in $XDG_RUNTIME_DIR (else /tmp, with the user id in the name), which the
// system drops when the process ends however it ends.
#pragma once

#include <cstdint>
#include <string>

namespace kv::platform {

class InstanceLock {
 public:
  enum class Result {
    kAcquired,        // this process now holds the lock
    kAlreadyRunning,  // another holder exists (another process, or another lock in this one)
    kFailed,          // the lock could not be made at all
  };

  InstanceLock() = default;
  ~InstanceLock() { Release(); }
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // Creates and takes the lock of this name. Taking it twice without Release is refused
  // (kFailed).
  Result Acquire(const std::string& name);
  // Lets the lock go (closes the handle); nothing when not held.
  void Release();
  bool Held() const { return handle_ != kNone; }

 private:
  static constexpr std::intptr_t kNone = -1;
  std::intptr_t handle_ = kNone;
};

}  // namespace kv::platform
