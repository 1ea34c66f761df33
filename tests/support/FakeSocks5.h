// Small loopback peers for the socket tests: a scripted SOCKS5 proxy whose every reply is given by
// the test (to reach each refusal of the client), and plain TCP and UDP echo peers that stand
// behind a real proxy.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "platform/Platform.h"

namespace kv::test {

// 127.0.0.1 with a port given in host order, as an endpoint in network order.
platform::Endpoint LoopbackEndpoint(std::uint16_t port);
std::uint16_t HostPort(const platform::Endpoint& e);

// Owns one socket handle.
class ScopedSocket {
 public:
  ScopedSocket() = default;
  explicit ScopedSocket(platform::SocketHandle s) : s_(s) {}
  ~ScopedSocket() { Reset(); }
  ScopedSocket(const ScopedSocket&) = delete;
  ScopedSocket& operator=(const ScopedSocket&) = delete;
  platform::SocketHandle Get() const { return s_; }
  platform::SocketHandle Release() {
    const platform::SocketHandle s = s_;
    s_ = platform::kInvalidSocket;
    return s;
  }
  void Reset(platform::SocketHandle s = platform::kInvalidSocket);
  bool Valid() const { return s_ != platform::kInvalidSocket; }

 private:
  platform::SocketHandle s_ = platform::kInvalidSocket;
};

// A TCP socket listening on 127.0.0.1 at a free port.
class TcpListener {
 public:
  TcpListener();
  std::uint16_t Port() const { return port_; }
  // The next connection, or an invalid handle after timeoutMs.
  platform::SocketHandle Accept(int timeoutMs);

 private:
  ScopedSocket s_;
  std::uint16_t port_ = 0;
};

// A UDP socket bound to 127.0.0.1 at a free port.
class UdpPeer {
 public:
  UdpPeer();
  std::uint16_t Port() const { return port_; }
  platform::SocketHandle Handle() const { return s_.Get(); }
  // One datagram, or false after timeoutMs.
  bool Receive(std::string& bytes, platform::Endpoint& from, int timeoutMs);
  bool Send(const std::string& bytes, const platform::Endpoint& to);

 private:
  ScopedSocket s_;
  std::uint16_t port_ = 0;
};

// Echoes every TCP connection (one at a time) until destroyed.
class TcpEchoPeer {
 public:
  TcpEchoPeer();
  ~TcpEchoPeer();
  std::uint16_t Port() const { return listener_.Port(); }

 private:
  TcpListener listener_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Sends every datagram back to where it came from until destroyed.
class UdpEchoPeer {
 public:
  UdpEchoPeer();
  ~UdpEchoPeer();
  std::uint16_t Port() const { return peer_.Port(); }
  // The address the last datagram came from.
  platform::Endpoint LastSender();

 private:
  UdpPeer peer_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  platform::Endpoint lastSender_;
  std::thread thread_;
};

// A SOCKS5 proxy on 127.0.0.1 that answers each step with the bytes of its script and records what
// the client sent. A reply shorter than the full answer is followed by hanging up. After a
// successful CONNECT it echoes the stream; after a successful UDP ASSOCIATE it keeps the control
// connection open and leaves the relay socket to the test (RelayReceive, RelaySend).
class FakeSocks5 {
 public:
  struct Script {
    std::string methodReply = std::string("\x05\x00", 2);
    std::string authReply = std::string("\x01\x00", 2);
    // Empty: success, naming the relay socket for an association (0.0.0.0:0 for a connect).
    std::string requestReply;
    // The success reply names the relay as 0.0.0.0 (the proxy's own address).
    bool relayUnspecified = false;
    // Sent with the success reply in one write, as a remote server that speaks first.
    std::string afterReply;
  };

  // What the last client sent at each step (raw bytes; empty when the step was not reached).
  struct Seen {
    int connections = 0;
    std::string greeting;
    std::string auth;
    std::string user;
    std::string password;
    std::string request;
  };

  explicit FakeSocks5(Script script);
  ~FakeSocks5();
  FakeSocks5(const FakeSocks5&) = delete;
  FakeSocks5& operator=(const FakeSocks5&) = delete;

  std::uint16_t Port() const { return listener_.Port(); }
  platform::Endpoint RelayEndpoint() const { return LoopbackEndpoint(relay_.Port()); }
  // Waits until `count` connections have ended (the client hung up or was hung up on).
  bool WaitConnectionsDone(int count, int timeoutMs);
  Seen seen();

  bool RelayReceive(std::string& bytes, platform::Endpoint& from, int timeoutMs) {
    return relay_.Receive(bytes, from, timeoutMs);
  }
  bool RelaySend(const std::string& bytes, const platform::Endpoint& to) {
    return relay_.Send(bytes, to);
  }

 private:
  void Run();
  void Serve(platform::SocketHandle c);
  bool ReadExact(platform::SocketHandle c, std::string& out, size_t n);
  bool SendBytes(platform::SocketHandle c, const std::string& bytes);

  Script script_;
  TcpListener listener_;
  UdpPeer relay_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  Seen seen_;
  int done_ = 0;
  std::thread thread_;
};

}  // namespace kv::test
