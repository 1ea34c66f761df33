// The request-and-reply servers' transport: a listening TCP socket and one thread per accepted
// connection, each exchanging CNetMsg records through the same frame stream as the client.
//
// Why a thread per connection: the exchanges are strict request and reply, some replies are large
// (a day of opening data is megabytes) and the frame stream reads and writes by blocking calls;
// a thread per connection keeps each exchange a straight sequence, and a slow or vanished client
// blocks only its own thread. Every wait is bounded (idle time between requests, stall time inside
// a frame or a send), the number of connections is capped, and stopping the server shuts every
// socket down so that each thread returns at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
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

// A connection as the frame stream sees it: every read and write waits at most stallMs.
class TimedSocketLink : public CommLink {
 public:
  TimedSocketLink(platform::SocketHandle s, int stallMs) : s_(s), stallMs_(stallMs) {}
  int Send(const void* data, int len) override;
  int Receive(void* buffer, int capacity) override;

 private:
  platform::SocketHandle s_;
  int stallMs_;
};

class ServerConnection {
 public:
  ServerConnection(platform::SocketHandle s, const platform::Endpoint& peer, const ProtocolConstants& proto,
                   int stallMs);

  // The next request: its result byte as the frame stream gives it (>= -1), -2 when the frame is
  // broken or the client has gone, -3 when no request began within idleMs.
  int ReadRequest(CNetMsg& msg, int idleMs);
  // Sends a reply frame; false when the client has gone.
  bool Reply(CNetMsg& msg);
  CMsgStream& Stream() { return stream_; }
  const platform::Endpoint& Peer() const { return peer_; }
  std::string PeerText() const { return FormatEndpoint(peer_); }

 private:
  platform::SocketHandle s_;
  platform::Endpoint peer_;
  TimedSocketLink link_;
  CMsgStream stream_;
};

class TcpServer {
 public:
  using Handler = std::function<void(ServerConnection&)>;

  struct Limits {
    int maxConnections = 256;
    int stallMs = 30000;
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

  // Log hooks (connections opened and closed, refusals).
  std::function<void(const std::string&)> log;

 private:
  struct Worker {
    std::thread thread;
    platform::SocketHandle socket = platform::kInvalidSocket;
    std::atomic<bool> done{false};
  };

  void AcceptLoop();
  void Reap(bool all);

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
};

}  // namespace kv::station
