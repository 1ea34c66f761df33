// The push link's receive thread on loopback: it waits on the socket, hands a burst of datagrams
// over whole, leaves silence to the link check and ends promptly when the link is closed.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "HqClientPeer.h"
#include "feed/HqClient.h"
#include "platform/DateTime.h"
#include "support/Latch.h"

namespace kv {
namespace {

using Clock = std::chrono::steady_clock;
using test::PushPeer;

constexpr int kWaitMs = 5000;

long long MsSince(Clock::time_point t0) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
}

// A client that tells the test when its receive thread has left its loop.
class ThreadedClient : public test::TestHqClient {
 public:
  using TestHqClient::TestHqClient;
  ~ThreadedClient() override { Close(); }
  void ThreadLoop() override {
    CHqClient::ThreadLoop();
    loopEnded = true;
  }
  std::atomic<bool> loopEnded{false};
};

// The window's side: counts the wakes; the first one can be held, which holds the receive thread
// inside its hand-over while the test queues more datagrams at the socket.
class Window {
 public:
  void Wake() {
    if (wakes.fetch_add(1) == 0 && holdFirst) {
      firstWake.Set();
      release.Wait(kWaitMs);
    }
  }
  bool holdFirst = false;
  std::atomic<int> wakes{0};
  test::Latch firstWake;
  test::Latch release;
};

class HqReceiveThread : public ::testing::Test {
 protected:
  void Start(int selectTimeoutMs) {
    std::string error;
    ASSERT_EQ(client_.Connect("127.0.0.1", peer_.Port(), kConnUdp, error), 0) << error;
    ASSERT_TRUE(peer_.AttachTo(client_.LocalEndpoint()));
    ASSERT_TRUE(client_.StartThread(selectTimeoutMs));
  }
  // One quote message whose single record carries price as its mark.
  bool SendQuote(float price) {
    double day = 0;
    ParseDate("2024-03-05", day);
    CHqRecord r;
    r.time = day + (10 * 3600) / 86400.0;
    r.price = price;
    r.volume = 100;
    r.turnover = 1000;
    return peer_.SendQuotes("2024-03-05", {{7, &r}});
  }
  // Waits until the queue holds n messages; false after kWaitMs.
  bool QueueReaches(std::size_t n) {
    const Clock::time_point t0 = Clock::now();
    while (queue_.Size() < n) {
      if (MsSince(t0) > kWaitMs) return false;
      std::this_thread::yield();
    }
    return true;
  }

  Window window_;
  PushQueue queue_{[this] { window_.Wake(); }};
  ThreadedClient client_{queue_};
  PushPeer peer_;
};

TEST_F(HqReceiveThread, ABurstIsDrainedWholeInOrderWithOneWake) {
  constexpr int kBurst = 20;
  window_.holdFirst = true;
  Start(CHqClient::kSelectTimeoutMs);
  ASSERT_TRUE(SendQuote(1.0f));
  ASSERT_TRUE(window_.firstWake.Wait(kWaitMs));
  // The receive thread is held in its first hand-over: the burst waits at the socket whole.
  for (int i = 0; i < kBurst; ++i) ASSERT_TRUE(SendQuote(2.0f + i));
  const Clock::time_point released = Clock::now();
  window_.release.Set();
  ASSERT_TRUE(QueueReaches(1 + kBurst));
  const long long drainMs = MsSince(released);

  // The wake follows the hand-over into the queue: it may come a moment after the queue is full.
  const Clock::time_point t0 = Clock::now();
  while (window_.wakes.load() < 2 && MsSince(t0) < kWaitMs) std::this_thread::yield();
  EXPECT_EQ(window_.wakes.load(), 2) << "one wake for the first message, one for the burst";
  // A pause per datagram (a timer tick of 15.6 ms on Windows) takes over 300 ms for the burst; a
  // loaded machine or an emulated one may take a few times the few milliseconds a drain needs.
  EXPECT_LT(drainMs, 250);
  for (int i = 0; i <= kBurst; ++i) {
    std::unique_ptr<HqPush> p = queue_.TryTake();
    ASSERT_TRUE(p);
    ASSERT_EQ(p->records.size(), 1u);
    EXPECT_FLOAT_EQ(p->records[0].record->price, i == 0 ? 1.0f : 1.0f + i) << i;
    EXPECT_NE(p->arrived, Clock::time_point{}) << "the arrival is stamped";
  }
}

TEST_F(HqReceiveThread, AnIdleLinkWakesOnlyAtItsWaitsEnd) {
  Start(CHqClient::kSelectTimeoutMs);
  std::this_thread::sleep_for(std::chrono::milliseconds(2000));
  // The thread wakes once per select timeout (1.5 s), not per millisecond.
  EXPECT_LE(client_.Wakeups(), 2u);
  EXPECT_EQ(window_.wakes, 0);
}

TEST_F(HqReceiveThread, SilenceIsDetectedAcrossTimedOutWaitsAndTrafficKeepsTheLinkAlive) {
  client_.SetSilenceLimit(1);
  Start(100);  // many waits time out within the silence limit
  // Silent for more than a whole second beyond the limit: the timed-out waits are no activity.
  std::this_thread::sleep_for(std::chrono::milliseconds(2200));
  EXPECT_GT(client_.Wakeups(), 5u);
  EXPECT_FALSE(client_.CheckLink());

  // Link tests every 200 ms over the same span: every handled datagram is activity.
  const Clock::time_point t0 = Clock::now();
  while (MsSince(t0) < 2200) {
    ASSERT_TRUE(peer_.Send(kPushLinkTest, {}));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  EXPECT_TRUE(client_.CheckLink());
}

TEST_F(HqReceiveThread, ClosingEndsTheWaitingThreadWellBeforeItsTimeout) {
  Start(CHqClient::kSelectTimeoutMs);
  // Let the thread settle into its wait.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const Clock::time_point t0 = Clock::now();
  client_.Close();
  const long long ms = MsSince(t0);
  EXPECT_TRUE(client_.loopEnded) << "the thread was ended by force";
  EXPECT_LT(ms, CHqClient::kSelectTimeoutMs / 2);
}

}  // namespace
}  // namespace kv
