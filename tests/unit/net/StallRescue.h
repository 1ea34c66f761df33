// The peer's side of a stall test: a peer that stops sending keeps its connection open until the
// client under test gives up and hangs up. A client that never gives up would hang the run, so
// after a generous bound the peer gives up instead, and the test sees that it had to.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "net/NetSocket.h"
#include "platform/Platform.h"
#include "support/Latch.h"

namespace kv::test {

// Far above every receive bound the tests set, far below the test runner's timeout.
constexpr int kRescueMs = 10000;

// On the peer's side: waits until the client has hung up (true) or ms have passed (false). The
// client sends nothing while it waits for the peer, so anything readable is its hang-up.
inline bool AwaitHangUp(CNetSocket& peer, int ms = kRescueMs) {
  const std::uint32_t start = platform::TickMs();
  for (;;) {
    const int left = ms - static_cast<int>(platform::TickMs() - start);
    if (left <= 0 || peer.WaitReadable(left) <= 0) return false;
    char byte;
    if (peer.Receive(&byte, 1) < 0) return true;
  }
}

// For a client and a peer on one thread: unless Done comes within kRescueMs, the peer is closed
// from a thread of its own, which ends the client's wait, and Rescued() tells the test.
class StallRescue {
 public:
  explicit StallRescue(CNetSocket& peer)
      : thread_([this, &peer] {
          if (!done_.Wait(kRescueMs)) {
            rescued_ = true;
            peer.Close();
          }
        }) {}
  ~StallRescue() {
    Done();
    thread_.join();
  }
  StallRescue(const StallRescue&) = delete;
  StallRescue& operator=(const StallRescue&) = delete;

  void Done() { done_.Set(); }
  bool Rescued() const { return rescued_; }

 private:
  Latch done_;
  std::atomic<bool> rescued_{false};
  std::thread thread_;
};

}  // namespace kv::test
