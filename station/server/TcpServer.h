// The request-and-reply servers' transport: a listening TCP socket and one thread per accepted
// connection, each exchanging CNetMsg records through the same frame stream as the client.
//
// Why a thread per connection: the exchanges are strict request and reply, some replies are large
// (a day of opening data is megabytes) and the frame stream reads and writes by blocking calls;
// a thread per connection keeps each exchange a straight sequence, and a slow or vanished client
// blocks only its own thread. Because a thread is a slot a stranger can take, every slot is
// bounded: the connections at once and per address, the idle time between requests (a connection
// that has not yet made its first real exchange gets no credit for keep-alives), one deadline for
// the whole of a request frame, and the bytes of one request frame, which are never buffered past
// that budget. Stopping the server shuts every socket down so that each thread returns at once.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "net/CommFile.h"
#include "net/NetMsg.h"
#include "net/ProtocolConstants.h"
#include "platform/Platform.h"

namespace kv::station {

// Owns a socket handle and closes it.
class SocketHandleGuard {
 public:
  explicit SocketHandleGuard(platform::SocketHandle s = platform::kInvalidSocket) : s_(s) {}
  ~SocketHandleGuard() { Reset(); }
  SocketHandleGuard(const SocketHandleGuard&) = delete;
  SocketHandleGuard& operator=(const SocketHandleGuard&) = delete;
  platform::SocketHandle Get() const { return s_; }
  // Gives the handle up without closing it.
  platform::SocketHandle Release() {
    const platform::SocketHandle s = s_;
    s_ = platform::kInvalidSocket;
    return s;
  }
  void Reset(platform::SocketHandle s = platform::kInvalidSocket) {
    if (s_ != platform::kInvalidSocket) platform::SocketClose(s_);
    s_ = s;
  }

 private:
  platform::SocketHandle s_;
};

// Binds a listening TCP or a UDP socket to host:port (port 0: the system picks a free one).
// Invalid handle with *error on failure.
platform::SocketHandle BindSocket(const std::string& host, int port, bool datagram, std::string* error);
// The port a bound socket got.
int LocalPort(platform::SocketHandle s);
std::string FormatEndpoint(const platform::Endpoint& e);

// A connection as the frame stream sees it. Outside a request frame every read and write waits at
// most stallMs. Inside one (BeginFrame to EndFrame) the reads share one deadline, and more bytes
// than the frame's budget fail the read before they are taken from the socket.
class TimedSocketLink : public CommLink {
 public:
  TimedSocketLink(platform::SocketHandle s, int stallMs) : s_(s), stallMs_(stallMs) {}
  int Send(const void* data, int len) override;
  int Receive(void* buffer, int capacity) override;

  void BeginFrame(std::chrono::steady_clock::time_point deadline, std::size_t budget);
  void EndFrame() { inFrame_ = false; }
  bool Overdue() const { return overdue_; }
  bool OverBudget() const { return overBudget_; }

 private:
  platform::SocketHandle s_;
  int stallMs_;
  bool inFrame_ = false;
  std::chrono::steady_clock::time_point deadline_;
  std::size_t budget_ = 0;
  std::size_t received_ = 0;
  bool overdue_ = false;
  bool overBudget_ = false;
};

// Request frames of a stranger and of a client that has proved a session. Real requests are well
// under 1 KB; the budgets only keep a peer from making the station hold what it sends.
constexpr std::size_t kStrangerFrameBudget = 64 * 1024;
constexpr std::size_t kMemberFrameBudget = 1024 * 1024;

class ServerConnection {
 public:
  // ReadRequest's failures besides a result byte (>= -1).
  static constexpr int kBroken = -2;      // a broken frame or a client that has gone
  static constexpr int kIdle = -3;        // no request began within the idle wait
  static constexpr int kOverBudget = -4;  // the request frame passed its budget
  static constexpr int kOverdue = -5;     // the request frame did not arrive whole in time

  ServerConnection(platform::SocketHandle s, const platform::Endpoint& peer, const ProtocolConstants& proto,
                   int frameMs);

  // The next request: its result byte as the frame stream gives it (>= -1), or one of the
  // failures above. Until MarkEstablished the idle wait counts from the connection's start, so
  // requests that prove nothing (keep-alives, refused requests) do not extend it.
  int ReadRequest(CNetMsg& msg, int idleMs);
  // The first real exchange took place: from now on every request restarts the idle wait.
  void MarkEstablished() { established_ = true; }
  // The client proved a session: its request frames get kMemberFrameBudget.
  void MarkMember() { budget_ = kMemberFrameBudget; }
  // Sends a reply frame; false when the client has gone.
  bool Reply(CNetMsg& msg);
  CMsgStream& Stream() { return stream_; }
  const platform::Endpoint& Peer() const { return peer_; }
  std::string PeerText() const { return FormatEndpoint(peer_); }
  // Why ReadRequest's failure ended the connection, for a log line; empty for kBroken.
  static std::string FailureText(int rc);

 private:
  platform::SocketHandle s_;
  platform::Endpoint peer_;
  int frameMs_;
  std::chrono::steady_clock::time_point opened_;
  bool established_ = false;
  std::size_t budget_ = kStrangerFrameBudget;
  TimedSocketLink link_;
  CMsgStream stream_;
};

class TcpServer {
 public:
  using Handler = std::function<void(ServerConnection&)>;

  struct Limits {
    int maxConnections = 256;
    int maxPerAddress = 16;  // connections one address may hold at once
    int frameMs = 30000;     // a request frame arrives whole within this; a send waits at most this
  };

  TcpServer(std::string name, const ProtocolConstants& proto, Limits limits);
  ~TcpServer();
  TcpServer(const TcpServer&) = delete;
  TcpServer& operator=(const TcpServer&) = delete;

  // Takes over a bound socket, listens and starts accepting; each connection runs handler on a
  // thread of its own and is closed when the handler returns.
  bool Start(platform::SocketHandle bound, Handler handler, std::string* error);
  // Stops accepting, shuts every connection down and waits for every thread.
  void Stop();
  int Port() const { return port_; }
  int Connections() const { return active_.load(); }

  // Log hooks (connections opened and closed, refusals; refusals are summed per second).
  std::function<void(const std::string&)> log;

 private:
  struct Worker {
    std::thread thread;
    platform::SocketHandle socket = platform::kInvalidSocket;
    std::uint32_t address = 0;
    std::atomic<bool> done{false};
  };

  void AcceptLoop();
  void Reap(bool all);
  // Counts a refused connection; LogRefusals writes what was counted, at most once a second.
  void NoteRefusal(std::uint32_t address, bool perAddress);
  void LogRefusals(bool now);

  const std::string name_;
  const ProtocolConstants proto_;
  const Limits limits_;
  Handler handler_;
  SocketHandleGuard listen_;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> active_{0};
  std::thread acceptThread_;
  std::mutex workersMutex_;
  std::list<std::unique_ptr<Worker>> workers_;
  std::map<std::uint32_t, int> perAddress_;  // open connections of each address

  // Accept thread only.
  std::map<std::uint32_t, int> refusedPerAddress_;
  int refusedFull_ = 0;
  std::chrono::steady_clock::time_point lastRefusalLog_;
};

}  // namespace kv::station
