#include <windows.h>

#include "platform/SingleInstance.h"

namespace kv::platform {

InstanceLock::Result InstanceLock::Acquire(const std::string& name) {
  if (Held()) return Result::kFailed;
  HANDLE h = CreateMutexA(nullptr, TRUE, name.c_str());
  const DWORD error = GetLastError();
  if (!h) {
    // A mutex of that name made by another user of this session cannot be opened: it is there.
    return error == ERROR_ACCESS_DENIED ? Result::kAlreadyRunning : Result::kFailed;
  }
  if (error == ERROR_ALREADY_EXISTS) {
    CloseHandle(h);
    return Result::kAlreadyRunning;
  }
  // Only the name guards; ownership is not kept, so no thread ever waits on it.
  ReleaseMutex(h);
  handle_ = reinterpret_cast<std::intptr_t>(h);
  return Result::kAcquired;
}

void InstanceLock::Release() {
  if (!Held()) return;
  CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = kNone;
}

}  // namespace kv::platform
