#include <windows.h>
#include <process.h>

#include <atomic>

#include "platform/Platform.h"

namespace kv::platform {

struct Thread::Impl {
  HANDLE handle = nullptr;
  DWORD id = 0;
  std::atomic<bool> running{false};
  std::function<void()> body;
};

namespace {
unsigned __stdcall ThreadMain(void* arg) {
  auto* impl = static_cast<Thread::Impl*>(arg);
  impl->body();
  impl->running = false;
  return 0;
}
}  // namespace

Thread::Thread() : impl_(std::make_unique<Impl>()) {}

Thread::~Thread() {
  if (impl_->handle) {
    if (!IsCurrent()) WaitForSingleObject(impl_->handle, INFINITE);
    CloseHandle(impl_->handle);
  }
}

bool Thread::Start(std::function<void()> body) {
  if (impl_->handle) return false;
  impl_->body = std::move(body);
  impl_->running = true;
  unsigned id = 0;
  // Created suspended so the handle is stored before the body can look at it.
  auto h = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, ThreadMain, impl_.get(), CREATE_SUSPENDED, &id));
  if (!h) {
    impl_->running = false;
    return false;
  }
  impl_->handle = h;
  impl_->id = id;
  ResumeThread(h);
  return true;
}

bool Thread::Running() const { return impl_->handle && impl_->running; }

bool Thread::IsCurrent() const { return impl_->handle && impl_->id == GetCurrentThreadId(); }

bool Thread::Join(int timeoutMs) {
  if (!impl_->handle) return true;
  if (WaitForSingleObject(impl_->handle, timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs)) != WAIT_OBJECT_0)
    return false;
  CloseHandle(impl_->handle);
  impl_->handle = nullptr;
  return true;
}

void Thread::Terminate(unsigned exitCode) {
  if (!impl_->handle) return;
  TerminateThread(impl_->handle, exitCode);
  WaitForSingleObject(impl_->handle, INFINITE);
  CloseHandle(impl_->handle);
  impl_->handle = nullptr;
  impl_->running = false;
}

void SleepMs(int ms) {
  if (ms > 0) ::Sleep(static_cast<DWORD>(ms));
}

std::uint32_t TickMs() { return GetTickCount(); }

// The performance counter is 64 bits wide and present on every supported Windows, so the reading
// never wraps (GetTickCount64 would need Vista). Whole seconds and the remainder are scaled apart
// so the product cannot overflow.
std::int64_t MonotonicMs() {
  LARGE_INTEGER freq{};
  LARGE_INTEGER count{};
  if (!QueryPerformanceFrequency(&freq) || freq.QuadPart <= 0 || !QueryPerformanceCounter(&count))
    return static_cast<std::int64_t>(GetTickCount());
  const std::int64_t f = freq.QuadPart;
  const std::int64_t c = count.QuadPart;
  return (c / f) * 1000 + (c % f) * 1000 / f;
}

double NowDays() {
  SYSTEMTIME st{};
  GetLocalTime(&st);
  FILETIME ft{};
  SystemTimeToFileTime(&st, &ft);
  ULARGE_INTEGER u{};
  u.LowPart = ft.dwLowDateTime;
  u.HighPart = ft.dwHighDateTime;
  // FILETIME counts 100 ns from 1601-01-01; 1899-12-30 is 109205 days later.
  return static_cast<double>(u.QuadPart) / 864000000000.0 - 109205.0;
}

std::int64_t EpochMs() {
  FILETIME ft{};
  GetSystemTimeAsFileTime(&ft);
  ULARGE_INTEGER u{};
  u.LowPart = ft.dwLowDateTime;
  u.HighPart = ft.dwHighDateTime;
  // FILETIME counts 100 ns from 1601-01-01, 11644473600 s before 1970-01-01.
  return static_cast<std::int64_t>(u.QuadPart / 10000) - 11644473600000LL;
}

std::uint32_t ClockSeed() {
  LARGE_INTEGER c{};
  QueryPerformanceCounter(&c);
  return static_cast<std::uint32_t>(GetTickCount()) ^ static_cast<std::uint32_t>(c.LowPart);
}

}  // namespace kv::platform
