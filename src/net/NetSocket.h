// The one socket class: an IPv4 TCP or UDP client connection, optionally through a SOCKS5 proxy
// (no authentication or user name and password; CONNECT for TCP, UDP ASSOCIATE for datagrams),
// with an optional receive thread that calls a virtual handler whenever data may be read.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace kv {

// Connection kinds for Connect.
enum : int {
  kConnTcp = 1,
  kConnUdp = 2,
  kConnTcpNoBind = 6,  // the control connection of a UDP association only
};

enum : int { kProxyNone = 0, kProxySocks5 = 3 };

class CNetSocket {
 public:
  CNetSocket();
  virtual ~CNetSocket();
  CNetSocket(const CNetSocket&) = delete;
  CNetSocket& operator=(const CNetSocket&) = delete;

  // Stores the proxy; an existing relay control connection is closed and freed.
  void SetProxy(int kind, const std::string& host, int port, const std::string& user,
                const std::string& password);

  // 0 on success; 1 for failures the user can mend in the network settings; -1 for failures of
  // the local machine or of the connection's state. errorText is empty on success.
  virtual int Connect(const std::string& host, int port, int kind, std::string& errorText);
  virtual void Close();
  // Server side (the station, test peers): adopts an accepted TCP socket, or a bound UDP socket
  // with its peer, as an open connection. False if this object is already open.
  virtual bool Attach(platform::SocketHandle s, bool datagram, const platform::Endpoint& remote);
  // Called on the receive thread with the result of the readiness wait; returns a signed count
  // (> 0 data handled, 0 nothing, < 0 leave the loop).
  virtual int OnReceive(int waitResult);
  virtual void OnClose();
  virtual void ThreadLoop();

  // True if the receive thread runs. On failure the caller is told through the returned false;
  // the window layer shows "监听端口失败！".
  bool StartThread(int selectTimeoutMs);

  int Send(const void* data, int len);        // the length, or -1
  int Receive(void* buffer, int capacity);    // bytes read (>= 1), or -1
  int WaitReadable(int timeoutMs) const;
  int WaitWritable(int timeoutMs) const;

  bool IsOpen() const { return socket_.load() != platform::kInvalidSocket; }
  bool IsDatagram() const { return datagram_; }
  const platform::Endpoint& RemoteAddress() const { return remote_; }
  // Date-time (days) of the last activity seen by the receive thread.
  double LastActivity() const { return lastActivity_.load(); }
  void SetLastActivity(double days) { lastActivity_.store(days); }
  int ProxyKind() const { return proxyKind_; }
  // The relay address of a UDP association (valid while associated through a proxy).
  const platform::Endpoint* RelayAddress() const;

  static constexpr int kSendWaitMs = 40000;
  static constexpr int kThreadJoinMs = 10000;

 protected:
  platform::SocketHandle Handle() const { return socket_.load(); }

 private:
  // Returns an empty text on success, else the failure text.
  std::string NegotiateSocks5();
  void ClearProxy();

  platform::Endpoint remote_;
  std::atomic<platform::SocketHandle> socket_{platform::kInvalidSocket};
  bool datagram_ = false;
  int selectTimeoutMs_ = 1000;
  std::atomic<double> lastActivity_{0.0};
  std::unique_ptr<platform::Thread> thread_;

  int proxyKind_ = kProxyNone;
  std::string proxyHost_;
  int proxyPort_ = 0;
  std::string proxyUser_;
  std::string proxyPassword_;
  std::vector<unsigned char> relayBuffer_;
  std::unique_ptr<CNetSocket> relayControl_;
};

}  // namespace kv
