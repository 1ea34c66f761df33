// A quote station's push port (UDP). Clients announce themselves with notices (wire::PushNotice:
// login number and mode, online repeated as keep-alive); the table of online clients holds each
// login number with the address its notices come from. A notice counts only when it comes from the
// address that made the station login of its login number (SessionTable::AcceptsNotice); the
// other notices, like any other datagram, are ignored and summed in the periodic log line, never
// logged one by one. Everything the station pushes goes to every
// online client: the quote frames of each market tick (wire::PushQuotes), link tests
// (wire::PushLinkTest) when nothing else went out for a while, the new trading day
// (wire::PushNewDay) and the send-away notice (wire::PushSentAway).
//
// Faults for testing a client: a silent spell sends nothing at all; a share of datagrams can be
// dropped or have one byte corrupted.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "net/NetMsg.h"
#include "net/ProtocolConstants.h"
#include "platform/Platform.h"
#include "server/Log.h"
#include "server/Sessions.h"
#include "server/TcpServer.h"

namespace kv::station {

struct PushConfig {
  int station = 0;          // index of the quote station (0-based)
  int maxClients = 500;
  int linkTestMs = 10000;   // a link test goes out when nothing else did for this long
  int expireMs = 240000;    // a client without a notice for this long is dropped
  int statsMs = 10000;      // how often the push figures are logged
  std::uint64_t seed = 1;   // of the fault draws
};

struct PushCounters {
  std::uint64_t datagrams = 0;  // sent to clients (after drops)
  std::uint64_t dropped = 0;
  std::uint64_t corrupted = 0;
  std::uint64_t records = 0;    // quote records taken by the ticks delivered
  std::uint64_t sendMicros = 0; // time spent handing datagrams to the socket
  std::uint64_t ignored = 0;    // datagrams received and not taken: junk, or notices for a login
                                // number unknown here or from another address
};

class PushServer {
 public:
  PushServer(PushConfig config, const ProtocolConstants& proto, SessionTable& sessions, StationLog& log);
  ~PushServer();
  PushServer(const PushServer&) = delete;
  PushServer& operator=(const PushServer&) = delete;

  // Takes over a bound UDP socket and starts receiving notices.
  bool Start(platform::SocketHandle bound, std::string* error);
  void Stop();
  int Port() const { return port_; }

  // The quote datagrams of one market tick, to every online client.
  void Deliver(const std::vector<std::string>& datagrams, std::size_t records);
  // Link tests, expiry of silent clients and the periodic log line; called by the market thread.
  void Housekeeping();
  // One message to every online client; the number of clients it went to.
  int Broadcast(const CNetMsg& msg);
  // Sends wire::PushSentAway with the code (a wire::PushSentAway::Code) to the client with that
  // login number (0: every client) and drops it from the table; the number of clients sent away.
  int Kick(int code, std::uint16_t loginNumber);

  void SetSilent(int seconds);
  void SetDropPercent(int percent);
  void SetCorruptPercent(int percent);

  int Online() const;
  bool IsOnline(std::uint16_t loginNumber) const;
  // Datagrams sent to one client since it came online; 0 when it is not online.
  std::uint64_t SentTo(std::uint16_t loginNumber) const;
  PushCounters Counters() const;

 private:
  struct Client {
    platform::Endpoint address;
    std::chrono::steady_clock::time_point lastNotice;
    std::uint64_t sent = 0;
  };
  struct Target {
    std::uint16_t number;
    platform::Endpoint address;
  };

  void ReceiveLoop();
  // False when the notice is not taken (malformed, or not from its login number's address).
  bool OnNotice(const CNetMsg& msg, const platform::Endpoint& from);
  std::vector<Target> Targets(std::uint16_t only = 0) const;
  // Sends the datagrams to the targets with the faults in force; counts what went out.
  void SendAll(const std::vector<Target>& targets, const std::vector<std::string>& datagrams);
  std::string Tag() const;

  const PushConfig config_;
  const ProtocolConstants proto_;
  SessionTable& sessions_;
  StationLog& log_;
  SocketHandleGuard socket_;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread receiver_;

  mutable std::mutex mutex_;  // the client table and the counters
  std::map<std::uint16_t, Client> clients_;
  PushCounters counters_;
  PushCounters logged_;  // counters at the last log line
  std::chrono::steady_clock::time_point lastLog_;
  std::chrono::steady_clock::time_point lastOutput_;

  std::mutex sendMutex_;  // one sender at a time; guards the fault settings and their generator
  std::mt19937_64 faultRandom_;
  int dropPercent_ = 0;
  int corruptPercent_ = 0;
  std::chrono::steady_clock::time_point silentUntil_;
};

}  // namespace kv::station
