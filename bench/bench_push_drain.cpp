// Figures of the push link's receive thread on loopback, with a real CHqClient and its queue:
//
// - Drain: a burst of 20 quote datagrams that wait together at the socket, from the moment the
//   receive thread may look to all 20 being in the queue (decoding included). The thread is held
//   in its hand-over of a first message while the burst is sent, so the burst is whole at the
//   socket when the clock starts.
// - IdleWakeups: how often the receive thread of a link that receives nothing wakes, per second
//   (counter wakeups_per_s), over 3 seconds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "feed/HqClient.h"
#include "market/RecordCodec.h"
#include "net/MsgSocket.h"
#include "platform/DateTime.h"
#include "platform/Platform.h"

namespace kv {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBurst = 20;

platform::Endpoint Loopback(std::uint16_t hostPort) {
  platform::Endpoint e;
  platform::ResolveHost("127.0.0.1", e.addr);
  e.port = platform::HostToNet16(hostPort);
  return e;
}

std::uint16_t HostPortOf(platform::SocketHandle s) {
  platform::Endpoint e;
  platform::SocketLocalEndpoint(s, e);
  return platform::NetToHost16(e.port);
}

class Client : public CHqClient {
 public:
  using CHqClient::CHqClient;
  ~Client() override { Close(); }
  std::uint16_t LocalPort() const { return HostPortOf(Handle()); }
};

// Holds the receive thread in the wake of each first message until the bench lets it go.
class Gate {
 public:
  void Wake() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!armed_) return;
    armed_ = false;
    held_ = true;
    cv_.notify_all();
    cv_.wait(lock, [&] { return !held_; });
  }
  void Arm() {
    std::lock_guard<std::mutex> lock(mutex_);
    armed_ = true;
  }
  void WaitHeld() {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [&] { return held_; });
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = false;
    cv_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool armed_ = false;
  bool held_ = false;
};

// The station's side: a UDP message connection that sends one-record quote frames to the client.
class Station {
 public:
  Station() {
    const platform::SocketHandle s = platform::SocketCreate(true);
    platform::SocketBind(s, Loopback(0));
    port_ = HostPortOf(s);
    bound_ = s;
  }
  std::uint16_t Port() const { return port_; }
  bool AttachTo(std::uint16_t clientPort) { return link_.Attach(bound_, true, Loopback(clientPort)); }
  bool SendQuote(float price) {
    double day = 0;
    ParseDate("2024-03-05", day);
    CHqRecord r;
    r.time = day + 10 * 3600 / 86400.0;
    r.price = price;
    r.volume = 100;
    r.turnover = 1000;
    r.SetLevels({{price - 0.001f, 50}}, {{price + 0.001f, 70}});
    CNetMsg msg(kPushQuotes);
    std::uint8_t b0 = 0, b1 = 0;
    KeyOfWarrantNumber(7, b0, b1);
    msg.Add("2024-03-05");
    msg.Add(std::string{static_cast<char>(b0), static_cast<char>(b1)});
    return link_.SendMsg(msg, false, true) == 0 && WriteRecord(*link_.Writer(), r, true) && link_.Flush();
  }

 private:
  platform::SocketHandle bound_ = platform::kInvalidSocket;
  std::uint16_t port_ = 0;
  CMsgSocket link_;
};

void Drain(benchmark::State& state) {
  Gate gate;
  PushQueue queue([&] { gate.Wake(); });
  Client client(queue);
  Station station;
  std::string error;
  if (client.Connect("127.0.0.1", station.Port(), kConnUdp, error) != 0 || !station.AttachTo(client.LocalPort()) ||
      !client.StartThread(CHqClient::kSelectTimeoutMs)) {
    state.SkipWithError("no loopback link");
    return;
  }
  for (auto _ : state) {
    gate.Arm();
    station.SendQuote(1.0f);
    gate.WaitHeld();
    for (int i = 0; i < kBurst; ++i) station.SendQuote(2.0f + i);
    const Clock::time_point t0 = Clock::now();
    gate.Release();
    while (queue.Size() < 1 + kBurst) {
    }
    const Clock::time_point t1 = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    while (queue.TryTake()) {
    }
  }
  state.counters["datagrams"] = kBurst;
}
BENCHMARK(Drain)->UseManualTime()->Unit(benchmark::kMicrosecond);

void IdleWakeups(benchmark::State& state) {
  PushQueue queue;
  Client client(queue);
  Station station;
  std::string error;
  if (client.Connect("127.0.0.1", station.Port(), kConnUdp, error) != 0 ||
      !client.StartThread(CHqClient::kSelectTimeoutMs)) {
    state.SkipWithError("no loopback link");
    return;
  }
  double perSecond = 0;
  for (auto _ : state) {
    const std::uint64_t before = client.Wakeups();
    const Clock::time_point t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    perSecond = static_cast<double>(client.Wakeups() - before) / seconds;
    state.SetIterationTime(seconds);
  }
  state.counters["wakeups_per_s"] = perSecond;
}
BENCHMARK(IdleWakeups)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kv
