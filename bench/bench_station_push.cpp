// Measures the station's push port under load: N push clients on loopback (default 200), each a
// real message connection over UDP with its own receive thread as the client runs it, logged in
// through the login server and the station login, online by notice. The market runs for a while
// at one batch per second; then it is paused, the last batch drains, and every client's received
// datagrams are compared with what the station counted as sent to it. Loss is that difference.
//
//   bench_station_push [--clients N] [--seconds S] [--speed X] [--interval MS]
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "market/RecordCodec.h"
#include "net/ClientVersion.h"
#include "net/MsgSocket.h"
#include "feed/HqClient.h"
#include "platform/DateTime.h"
#include "platform/Platform.h"
#include "server/StationService.h"

namespace {

using kv::CNetMsg;
using kv::CMsgSocket;

// A push connection counting every datagram and decoding what arrives, on its own receive thread
// (the client's CHqClient hands on only what has an effect, so the count is kept here).
class CountingLink : public CMsgSocket {
 public:
  ~CountingLink() override { Close(); }
  int OnReceive(int n) override {
    if (n <= 0) return 0;
    CNetMsg msg;
    if (RecvMsg(msg, true) == -2) {
      if (IsOpen()) ++broken;
      return 0;
    }
    ++datagrams;
    if (msg.type == kv::kPushQuotes) {
      // Decoded as the client's push link decodes it.
      bool sentAway = false;
      const auto push = kv::CHqClient::Decode(msg, *Reader(), "", sentAway);
      const std::size_t keys = msg.Get(1).size() / 2;
      const std::size_t decoded = push ? push->records.size() : 0;
      records += decoded;
      badRecords += keys - decoded;
    }
    return 1;
  }
  std::atomic<std::uint64_t> datagrams{0};
  std::atomic<std::uint64_t> records{0};
  std::atomic<std::uint64_t> broken{0};
  std::atomic<std::uint64_t> badRecords{0};
};

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

bool Exchange(CMsgSocket& s, CNetMsg& msg) { return s.SendMsg(msg) == 0 && s.RecvMsg(msg) == 0; }

// Login, login number and station login, as the client does them (without the opening data).
bool LogIn(kv::station::StationService& service, const std::string& account, std::uint16_t& number, int& pushPort) {
  CMsgSocket login;
  std::string error;
  if (login.Connect("127.0.0.1", service.LoginPort(), kv::kConnTcp, error) != 0) return false;
  CNetMsg msg(5);
  msg.AddSeveral({kv::ProtocolConstants::Builtin().clientToken, ""});
  if (!Exchange(login, msg)) return false;
  msg = CNetMsg(6);
  msg.AddSeveral({"", "", account, "bench-pass"});
  if (!Exchange(login, msg)) return false;
  const std::string ticket = msg.Get(5);
  msg = CNetMsg(16);
  msg.AddSeveral({"", "", "", ""});
  if (!Exchange(login, msg)) return false;
  number = static_cast<std::uint16_t>(std::strtoul(msg.Get(3).c_str(), nullptr, 10));
  CMsgSocket data;
  if (data.Connect("127.0.0.1", service.DataPort(0), kv::kConnTcp, error) != 0) return false;
  msg = CNetMsg(4);
  msg.AddSeveral({ticket, std::to_string(number)});
  if (!Exchange(data, msg)) return false;
  pushPort = std::atoi(msg.Get(1).c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int clients = 200, seconds = 20, interval = 1000;
  double speed = 1;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string opt = argv[i];
    if (opt == "--clients") clients = std::atoi(argv[i + 1]);
    else if (opt == "--seconds") seconds = std::atoi(argv[i + 1]);
    else if (opt == "--speed") speed = std::atof(argv[i + 1]);
    else if (opt == "--interval") interval = std::atoi(argv[i + 1]);
  }
  if (clients < 1 || clients > 5000 || seconds < 1 || speed <= 0 || interval < 50) {
    std::fprintf(stderr, "usage: bench_station_push [--clients N] [--seconds S] [--speed X] [--interval MS]\n");
    return 2;
  }

  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("kvex-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder);

  kv::station::StationOptions o;
  o.loginPort = o.dataPort = o.pushPort = 0;
  o.stations = 1;
  o.maxLoad = clients + 10;
  o.accountsFile = (folder / "accounts.txt").string();
  o.hashCost = kv::station::HashCost::kMinimal;
  o.market.speed = speed;
  o.market.startSecond = 10 * 3600;
  kv::ParseDate("2026-12-10", o.market.sim.date);
  o.pushIntervalMs = interval;
  o.statsSec = 5;
  {
    kv::station::StartCrypto();
    kv::station::AccountBook book(kv::station::HashCost::kMinimal);
    std::string error;
    for (int i = 0; i < clients; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "bench%04d", i);
      if (!book.Put(name, "bench", "bench-pass", &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
      }
    }
    book.Save(o.accountsFile, &error);
  }

  kv::station::StationLog log;
  std::string error;
  auto service = kv::station::StationService::Start(o, log, &error);
  if (!service) {
    std::fprintf(stderr, "station: %s\n", error.c_str());
    return 1;
  }

  std::vector<std::unique_ptr<CountingLink>> links;
  std::vector<std::uint16_t> numbers;
  for (int i = 0; i < clients; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "bench%04d", i);
    std::uint16_t number = 0;
    int port = 0;
    if (!LogIn(*service, name, number, port)) {
      std::fprintf(stderr, "login of %s failed\n", name);
      return 1;
    }
    auto link = std::make_unique<CountingLink>();
    if (link->Connect("127.0.0.1", port, kv::kConnUdp, error) != 0 || !link->StartThread(1500)) {
      std::fprintf(stderr, "push link %d: %s\n", i, error.c_str());
      return 1;
    }
    CNetMsg notice(101);
    notice.AddSeveral({std::to_string(number), "1"});
    link->SendMsg(notice);
    links.push_back(std::move(link));
    numbers.push_back(number);
  }
  while (service->Push(0).Online() < clients) service->WaitTicks(1);
  std::printf("%d clients online; measuring %d s at speed %g, one batch every %d ms\n", clients, seconds, speed, interval);

  // Counting starts now: what each client got before is set aside.
  std::vector<std::uint64_t> sentBefore(static_cast<std::size_t>(clients)), gotBefore(static_cast<std::size_t>(clients));
  service->Execute("pause");
  service->WaitTicks(2);
  for (int i = 0; i < clients; ++i) {
    sentBefore[static_cast<std::size_t>(i)] = service->Push(0).SentTo(numbers[static_cast<std::size_t>(i)]);
  }
  // Let every client catch up with what was sent before the measured run.
  for (int tries = 0; tries < 100; ++tries) {
    bool all = true;
    for (int i = 0; i < clients; ++i)
      all = all && links[static_cast<std::size_t>(i)]->datagrams.load() >= sentBefore[static_cast<std::size_t>(i)];
    if (all) break;
    kv::platform::SleepMs(20);
  }
  for (int i = 0; i < clients; ++i) gotBefore[static_cast<std::size_t>(i)] = links[static_cast<std::size_t>(i)]->datagrams.load();
  const kv::station::PushCounters c0 = service->Push(0).Counters();
  const double cpu0 = CpuSeconds();
  const auto t0 = std::chrono::steady_clock::now();
  service->Execute("resume");
  service->WaitTicks(seconds * 1000 / interval);
  service->Execute("pause");
  service->WaitTicks(2);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double cpu = CpuSeconds() - cpu0;
  const kv::station::PushCounters c1 = service->Push(0).Counters();

  // Wait for the last datagrams to be read (loopback delivers at once; the threads may lag).
  std::uint64_t sent = 0, got = 0;
  for (int tries = 0; tries < 250; ++tries) {
    sent = got = 0;
    for (int i = 0; i < clients; ++i) {
      const std::size_t k = static_cast<std::size_t>(i);
      sent += service->Push(0).SentTo(numbers[k]) - sentBefore[k];
      got += links[k]->datagrams.load() - gotBefore[k];
    }
    if (got >= sent) break;
    kv::platform::SleepMs(20);
  }
  std::uint64_t records = 0, broken = 0, bad = 0;
  int lossy = 0;
  for (int i = 0; i < clients; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    records += links[k]->records.load();
    broken += links[k]->broken.load();
    bad += links[k]->badRecords.load();
    if (links[k]->datagrams.load() - gotBefore[k] < service->Push(0).SentTo(numbers[k]) - sentBefore[k]) ++lossy;
  }

  const double batches = static_cast<double>(seconds * 1000 / interval);
  std::printf("wall %.1f s, %.0f batches per client\n", wall, batches);
  std::printf("datagrams sent %llu (%.0f/s, %.2f per client per batch), received %llu, lost %lld (%d clients short)\n",
              static_cast<unsigned long long>(sent), static_cast<double>(sent) / wall,
              static_cast<double>(sent) / clients / batches, static_cast<unsigned long long>(got),
              static_cast<long long>(sent) - static_cast<long long>(got), lossy);
  std::printf("market records pushed %llu; over the whole run the clients decoded %llu records, broken frames %llu, bad records %llu\n",
              static_cast<unsigned long long>(c1.records - c0.records), static_cast<unsigned long long>(records),
              static_cast<unsigned long long>(broken), static_cast<unsigned long long>(bad));
  std::printf("station send time %.1f ms per second of run; process CPU (station and all clients) %.2f s = %.0f%% of one core\n",
              static_cast<double>(c1.sendMicros - c0.sendMicros) / 1000.0 / wall, cpu, 100.0 * cpu / wall);

  links.clear();
  service->Stop(false);
  fs::remove_all(folder);
  return sent == got ? 0 : 1;
}
