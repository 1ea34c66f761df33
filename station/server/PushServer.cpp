/*
 * Runs one station's UDP push port. A receiver thread decodes notices, and those the shared
 * SessionTable accepts add, move, refresh or remove entries in a client map keyed by login number.
 * Deliver, Broadcast and Kick snapshot that map with Targets and pass it to SendAll, which sends
 * every datagram to every target while applying the silence, drop and corruption settings, then
 * adds the results to the counters. Housekeeping expires quiet clients, sends link tests and logs
 * figures. mutex_ guards the clients, counters and times, and sendMutex_ guards the fault settings
 * and their generator; the code never holds both at once.
 */
#include "server/PushServer.h"

#include "net/ServerFields.h"
#include "server/PushFrames.h"
#include "server/Wire.h"

namespace kv::station {

namespace {
using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point t, Clock::time_point now) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(now - t).count();
}
}  // namespace

// The fault generator mixes seed and station index: seed 1 gives 1000003 for index 0 and 1000004
// for index 1. Stations therefore draw differently, but a rerun repeats each station's draws. Both
// timers start now, so the first stats line and the first link test come one full interval after
// construction.
PushServer::PushServer(PushConfig config, const ProtocolConstants& proto, SessionTable& sessions, StationLog& log)
    : config_(config), proto_(proto), sessions_(sessions), log_(log),
      faultRandom_(config.seed * 1000003u + static_cast<std::uint64_t>(config.station)) {
  const auto now = Clock::now();
  lastLog_ = lastOutput_ = now;
  silentUntil_ = now;
}

PushServer::~PushServer() { Stop(); }

std::string PushServer::Tag() const { return "station " + std::to_string(config_.station + 1) + " push"; }

// Start takes over the bound socket. A local port of 0 means unbound, and the receiver thread is
// then not started.
bool PushServer::Start(platform::SocketHandle bound, std::string* error) {
  socket_.Reset(bound);
  port_ = LocalPort(socket_.Get());
  if (port_ == 0) {
    if (error) *error = Tag() + ": socket not bound";
    return false;
  }
  receiver_ = std::thread([this] { ReceiveLoop(); });
  return true;
}

void PushServer::Stop() {
  // exchange makes Stop run once, including the call from the destructor. The socket is reset only
  // after the join, so the receiver never uses a closed handle.
  if (stopping_.exchange(true)) return;
  if (receiver_.joinable()) receiver_.join();
  socket_.Reset();
}

void PushServer::ReceiveLoop() {
  std::vector<std::uint8_t> buffer(kMaxDatagram);
  while (!stopping_) {
    // The timed wait lets the loop recheck stopping_ instead of blocking in a receive.
    if (platform::SocketWaitReadable(socket_.Get(), 200) <= 0) continue;
    platform::Endpoint from;
    // A datagram longer than the buffer fails here whole: no client sends one.
    const int n = platform::SocketRecvFrom(socket_.Get(), buffer.data(), static_cast<int>(buffer.size()), &from);
    if (n <= 0) continue;
    CNetMsg msg;
    // Datagrams that fail to decode, are not PushNotice, or are turned down by OnNotice count as
    // ignored. OnNotice returns true for some notices it does not act on, such as a newcomer to a
    // full station, and those are not counted.
    const bool taken = DecodeDatagram(buffer.data(), static_cast<std::size_t>(n), proto_, msg) &&
                       msg.type == wire::PushNotice::kKind && OnNotice(msg, from);
    if (!taken) {
      std::lock_guard<std::mutex> lock(mutex_);
      ++counters_.ignored;
    }
  }
}

bool PushServer::OnNotice(const CNetMsg& msg, const platform::Endpoint& from) {
  using wire::PushNotice;
  long long number = 0, mode = 0;
  // Login numbers are 1 to 65535, so 0 is never a key and Targets can use it to mean every client.
  if (!ParseDecimal(msg.Get(PushNotice::kLoginNumber), FieldRule(1, 65535), number) ||
      !ParseDecimal(msg.Get(PushNotice::kMode), FieldRule(PushNotice::kOffline, PushNotice::kOnline), mode))
    return false;
  const auto n = static_cast<std::uint16_t>(number);
  if (!sessions_.AcceptsNotice(n, config_.station, from.addr)) return false;
  const auto now = Clock::now();

  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = clients_.find(n);
  if (mode == PushNotice::kOffline) {
    // An offline notice from any endpoint other than the recorded one is accepted but does
    // nothing. A stale notice from an old port therefore cannot drop a client that has moved.
    if (it != clients_.end() && it->second.address == from) {
      clients_.erase(it);
      log_.Printf("%s: login number %u offline (%s)", Tag().c_str(), static_cast<unsigned>(n),
                  FormatEndpoint(from).c_str());
    }
    return true;
  }
  if (it != clients_.end()) {
    // The client moves to the new endpoint and keeps its sent count. Every accepted notice
    // refreshes lastNotice, which Housekeeping uses to expire clients.
    if (!(it->second.address == from)) {
      // The same address on another port: the client opened its push link again.
      log_.Printf("%s: login number %u moved to %s", Tag().c_str(), static_cast<unsigned>(n), FormatEndpoint(from).c_str());
      it->second.address = from;
    }
    it->second.lastNotice = now;
    return true;
  }
  // A full station refuses the newcomer but returns true, so a later notice can take it once there
  // is room.
  if (static_cast<int>(clients_.size()) >= config_.maxClients) {
    log_.Printf("%s: login number %u refused, station full (%d online)", Tag().c_str(), static_cast<unsigned>(n),
                config_.maxClients);
    return true;
  }
  clients_[n] = Client{from, now, 0};
  log_.Printf("%s: login number %u (%s) online from %s, %zu online", Tag().c_str(), static_cast<unsigned>(n),
              sessions_.AccountOf(n).c_str(), FormatEndpoint(from).c_str(), clients_.size());
  return true;
}

// Only number and address are copied, so sending runs without mutex_.
std::vector<PushServer::Target> PushServer::Targets(std::uint16_t only) const {
  std::vector<Target> out;
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& entry : clients_)
    if (only == 0 || entry.first == only) out.push_back(Target{entry.first, entry.second.address});
  return out;
}

void PushServer::SendAll(const std::vector<Target>& targets, const std::vector<std::string>& datagrams) {
  if (targets.empty() || datagrams.empty()) return;
  std::vector<std::uint64_t> sent(targets.size(), 0);
  std::uint64_t dropped = 0, corrupted = 0;
  const auto started = Clock::now();
  {
    std::lock_guard<std::mutex> send(sendMutex_);
    // While silent, nothing is counted and lastOutput_ stays old. Housekeeping keeps sending link
    // tests, and those are swallowed too.
    if (Clock::now() < silentUntil_) return;
    std::uniform_int_distribution<int> percent(0, 99);
    for (const std::string& d : datagrams) {
      for (std::size_t i = 0; i < targets.size(); ++i) {
        // Each datagram-and-target pair draws from 0..99, so 100 percent hits every send.
        if (dropPercent_ > 0 && percent(faultRandom_) < dropPercent_) {
          ++dropped;
          continue;
        }
        const std::string* out = &d;
        std::string spoiled;
        if (corruptPercent_ > 0 && percent(faultRandom_) < corruptPercent_) {
          // A copy is spoiled so that the original stays intact for the other targets. XOR with 1
          // to 255 always changes the byte.
          spoiled = d;
          const std::size_t at = faultRandom_() % spoiled.size();
          spoiled[at] = static_cast<char>(spoiled[at] ^ (1 + faultRandom_() % 255));
          out = &spoiled;
          ++corrupted;
        }
        if (platform::SocketSendTo(socket_.Get(), out->data(), static_cast<int>(out->size()), targets[i].address) ==
            static_cast<int>(out->size()))
          ++sent[i];
      }
    }
  }
  const auto ended = Clock::now();
  std::lock_guard<std::mutex> lock(mutex_);
  // lastOutput_ moves even when every send was dropped or failed.
  lastOutput_ = ended;
  counters_.sendMicros += static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(ended - started).count());
  for (std::size_t i = 0; i < targets.size(); ++i) {
    counters_.datagrams += sent[i];
    // A client removed during the send is skipped here, though its datagrams still count in the
    // totals.
    const auto it = clients_.find(targets[i].number);
    if (it != clients_.end()) it->second.sent += sent[i];
  }
  counters_.dropped += dropped;
  counters_.corrupted += corrupted;
}

void PushServer::Deliver(const std::vector<std::string>& datagrams, std::size_t records) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    counters_.records += records;
  }
  SendAll(Targets(), datagrams);
}

int PushServer::Broadcast(const CNetMsg& msg) {
  const std::string d = EncodeDatagram(msg, proto_);
  if (d.empty()) return 0;
  const std::vector<Target> targets = Targets();
  SendAll(targets, {d});
  return static_cast<int>(targets.size());
}

int PushServer::Kick(int code, std::uint16_t loginNumber) {
  // With loginNumber 0 every client is sent away. The listed clients are removed whatever the
  // send's outcome, so a client needs a new online notice to be served again.
  CNetMsg msg = MakeReply(wire::PushSentAway::kKind, wire::kSuccess);
  msg.Set(wire::PushSentAway::kNoticeCode, std::to_string(code));
  const std::string d = EncodeDatagram(msg, proto_);
  const std::vector<Target> targets = Targets(loginNumber);
  SendAll(targets, {d});
  std::lock_guard<std::mutex> lock(mutex_);
  for (const Target& t : targets) {
    clients_.erase(t.number);
    log_.Printf("%s: login number %u sent away with code %d", Tag().c_str(), static_cast<unsigned>(t.number), code);
  }
  return static_cast<int>(targets.size());
}

void PushServer::Housekeeping() {
  const auto now = Clock::now();
  bool linkTest = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = clients_.begin(); it != clients_.end();) {
      if (MsSince(it->second.lastNotice, now) > config_.expireMs) {
        log_.Printf("%s: login number %u silent too long, dropped", Tag().c_str(), static_cast<unsigned>(it->first));
        it = clients_.erase(it);
      } else {
        ++it;
      }
    }
    // A link test is due only when clients are online and nothing has gone out for linkTestMs. For
    // example, with 10000 ms and the last send 10.2 s ago, one is sent.
    linkTest = !clients_.empty() && MsSince(lastOutput_, now) >= config_.linkTestMs;

    const long long ms = MsSince(lastLog_, now);
    if (ms >= config_.statsMs) {
      // The figures are differences from the last logged snapshot. The snapshot and lastLog_ move
      // on even when no line is written, so a quiet stretch never dilutes later rates.
      const PushCounters d{counters_.datagrams - logged_.datagrams, counters_.dropped - logged_.dropped,
                           counters_.corrupted - logged_.corrupted, counters_.records - logged_.records,
                           counters_.sendMicros - logged_.sendMicros, counters_.ignored - logged_.ignored};
      if (!clients_.empty() || d.datagrams > 0 || d.ignored > 0) {
        const double sec = static_cast<double>(ms) / 1000.0;
        log_.Printf("%s: %zu online, %.1f datagrams/s sent, %.1f records/s, %llu dropped, %llu corrupted, "
                    "%.1f ms/s sending, %llu datagrams ignored",
                    Tag().c_str(), clients_.size(), static_cast<double>(d.datagrams) / sec,
                    static_cast<double>(d.records) / sec, static_cast<unsigned long long>(d.dropped),
                    static_cast<unsigned long long>(d.corrupted), static_cast<double>(d.sendMicros) / 1000.0 / sec,
                    static_cast<unsigned long long>(d.ignored));
      }
      logged_ = counters_;
      lastLog_ = now;
    }
  }
  if (linkTest) {
    // Broadcast runs after mutex_ is released, because Targets and SendAll lock it again and
    // std::mutex is not recursive.
    Broadcast(MakeReply(wire::PushLinkTest::kKind, wire::kSuccess));
    std::lock_guard<std::mutex> lock(mutex_);
    lastOutput_ = now;  // also when silent: the next test comes one interval later
  }
}

void PushServer::SetSilent(int seconds) {
  std::lock_guard<std::mutex> send(sendMutex_);
  // A negative value clamps to 0 and ends silence at once. SetSilent(30) blocks every send for the
  // next 30 s.
  silentUntil_ = Clock::now() + std::chrono::seconds(seconds < 0 ? 0 : seconds);
}

void PushServer::SetDropPercent(int percent) {
  std::lock_guard<std::mutex> send(sendMutex_);
  dropPercent_ = percent < 0 ? 0 : percent > 100 ? 100 : percent;
}

void PushServer::SetCorruptPercent(int percent) {
  std::lock_guard<std::mutex> send(sendMutex_);
  corruptPercent_ = percent < 0 ? 0 : percent > 100 ? 100 : percent;
}

int PushServer::Online() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(clients_.size());
}

bool PushServer::IsOnline(std::uint16_t loginNumber) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return clients_.count(loginNumber) != 0;
}

std::uint64_t PushServer::SentTo(std::uint16_t loginNumber) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = clients_.find(loginNumber);
  return it == clients_.end() ? 0 : it->second.sent;
}

PushCounters PushServer::Counters() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return counters_;
}

}  // namespace kv::station
