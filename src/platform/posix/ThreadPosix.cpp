/*
 * Runs one body per Thread object on a POSIX thread, and supplies the platform's sleep and clock
 * readings. Start hands the heap Impl to ThreadMain, which runs the body and then clears running.
 * started records that a thread exists to be reaped; Join, Terminate and the destructor each wait
 * for that thread before the Impl can go away, except when the destructor runs on the thread
 * itself. Each clock function reads clock_gettime once: the monotonic clock for intervals, and the
 * real-time clock for calendar values and seeds.
 */
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>

#include "platform/Platform.h"

namespace kv::platform {

struct Thread::Impl {
  pthread_t tid{};
  bool started = false;
  // Set by Start and cleared by the thread as its last step, so it is read across threads; Running
  // also requires started.
  std::atomic<bool> running{false};
  std::function<void()> body;
};

namespace {
void* ThreadMain(void* arg) {
  auto* impl = static_cast<Thread::Impl*>(arg);
  impl->body();
  impl->running = false;
  return nullptr;
}
}  // namespace

Thread::Thread() : impl_(std::make_unique<Impl>()) {}

Thread::~Thread() {
  if (impl_->started && !IsCurrent()) pthread_join(impl_->tid, nullptr);
}

bool Thread::Start(std::function<void()> body) {
  // A second Start is refused even after the first body has finished, because started stays true
  // until Join or Terminate reaps the thread.
  if (impl_->started) return false;
  impl_->body = std::move(body);
  // Set before pthread_create so that Running reads true right after Start, even if the body has
  // not begun yet.
  impl_->running = true;
  if (pthread_create(&impl_->tid, nullptr, ThreadMain, impl_.get()) != 0) {
    impl_->running = false;
    return false;
  }
  impl_->started = true;
  return true;
}

bool Thread::Running() const { return impl_->started && impl_->running; }

bool Thread::IsCurrent() const { return impl_->started && pthread_equal(impl_->tid, pthread_self()); }

bool Thread::Join(int timeoutMs) {
  if (!impl_->started) return true;
  timespec deadline{};
  // pthread_timedjoin_np takes an absolute deadline on the real-time clock, so the timeout is
  // added to now. For example, 2500 ms adds 2 s and 500000000 ns, and nanoseconds that pass one
  // second carry into tv_sec.
  clock_gettime(CLOCK_REALTIME, &deadline);
  deadline.tv_sec += timeoutMs / 1000;
  deadline.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
  if (deadline.tv_nsec >= 1000000000L) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1000000000L;
  }
  if (pthread_timedjoin_np(impl_->tid, nullptr, &deadline) != 0) return false;
  // Only a successful join clears started, so after a timeout the thread can still be joined later
  // or by the destructor.
  impl_->started = false;
  return true;
}

void Thread::Terminate(unsigned /*exitCode*/) {
  if (!impl_->started) return;
  // Blocking socket calls are cancellation points, so a thread stuck in one ends here.
  pthread_cancel(impl_->tid);
  pthread_join(impl_->tid, nullptr);
  impl_->started = false;
  impl_->running = false;
}

void SleepMs(int ms) {
  if (ms <= 0) return;
  // For example, 1500 ms gives {1, 500000000}. nanosleep writes the time left back into ts, so a
  // sleep cut short by a signal resumes for the remainder.
  timespec ts{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

std::uint32_t TickMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Milliseconds from an unspecified monotonic start, cut to 32 bits, so the value wraps after
  // about 49.7 days.
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                                    static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u);
}

std::int64_t MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + static_cast<std::int64_t>(ts.tv_nsec / 1000000);
}

double NowDays() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::time_t t = ts.tv_sec;
  std::tm lt{};
  localtime_r(&t, &lt);
  // Local wall time expressed as if it were UTC, then shifted to the 1899-12-30 origin.
  const double localSecs = static_cast<double>(t + lt.tm_gmtoff) + ts.tv_nsec / 1e9;
  // 25569 is the number of days from 1899-12-30 to 1970-01-01. For example, local noon on
  // 1970-01-02 gives 1.5 + 25569 = 25570.5.
  return localSecs / 86400.0 + 25569.0;
}

std::int64_t EpochMs() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::uint32_t ClockSeed() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  // Seconds and nanoseconds are mixed by XOR, so two calls with the same clock reading give the
  // same seed.
  return static_cast<std::uint32_t>(ts.tv_sec) ^ static_cast<std::uint32_t>(ts.tv_nsec);
}

}  // namespace kv::platform
