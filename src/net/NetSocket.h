// The one socket class: an IPv4 TCP or UDP client connection, optionally through a SOCKS5 proxy
// (no authentication or user name and password; CONNECT for TCP, UDP ASSOCIATE for datagrams),
// with an optional receive thread that calls a virtual handler whenever data may be read.
//
// Threads: the receive thread reads the socket handle and calls OnReceive; the owner's thread
// sends and closes. There is no lock: Close marks the socket closed before shutting it down, so
// the thread leaves its loop once its current call fails, and Close then waits for it
// (kThreadJoinMs at most, after which the thread is ended by force). A class that overrides OnReceive must call
// Close in its own destructor, so that the thread is gone before the derived part is.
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
  // StartThread returns false instead of showing a box: the caller shows this text in a message
  // box with this caption.
  static constexpr const char* kStartThreadFailedText = "监听端口失败！";
  static constexpr const char* kStartThreadFailedCaption = "岚翎权证";

  static constexpr int kSendWaitMs = 40000;
  static constexpr int kThreadJoinMs = 10000;
  // How long the proxy may take for each of its replies before the negotiation gives up.
  static constexpr int kProxyReplyWaitMs = 40000;
  // The client's bounds on a server that stops sending (see SetReceiveLimits).
  static constexpr int kDefaultReceiveIdleMs = 30000;
  static constexpr int kDefaultReceiveMessageMs = 120000;

  CNetSocket();
  virtual ~CNetSocket();
  CNetSocket(const CNetSocket&) = delete;
  CNetSocket& operator=(const CNetSocket&) = delete;

  // Stores the proxy; an existing relay control connection is closed and freed. Close and a
  // failed negotiation clear these settings, so callers set them again before every Connect.
  void SetProxy(int kind, const std::string& host, int port, const std::string& user,
                const std::string& password);

  // 0 on success; 1 for failures the user can mend in the network settings; -1 for failures of
  // the local machine or of the connection's state. errorText is empty on success.
  virtual int Connect(const std::string& host, int port, int kind, std::string& errorText);
  virtual void Close();
  // Server side (the station, test peers): adopts an accepted TCP socket, or a bound UDP socket
  // with its peer, as an open connection that then owns the handle. False (the caller keeps the
  // handle) if this object is already open or the handle is invalid.
  virtual bool Attach(platform::SocketHandle s, bool datagram, const platform::Endpoint& remote);
  // Called on the receive thread with the result of the readiness wait (always 1 for UDP, whose
  // handler blocks in Receive); returns a signed count (> 0 data handled, 0 nothing, < 0 leave
  // the loop). The base has nothing to read for and returns -1, which ends the loop.
  virtual int OnReceive(int waitResult);
  // Called on the receive thread when the loop ends while the socket is still open.
  virtual void OnClose();
  virtual void ThreadLoop();

  // Starts the receive thread; true if it runs. False when the socket is closed, a receive thread
  // still runs, or the thread cannot be created: the caller then shows kStartThreadFailedText
  // captioned kStartThreadFailedCaption. selectTimeoutMs -1 waits without limit.
  bool StartThread(int selectTimeoutMs);

  int Send(const void* data, int len);        // the length, or -1
  // Bytes read (>= 1), or -1. On a stream connection the wait is bounded by the receive limits.
  int Receive(void* buffer, int capacity);

  // Bounds on receiving from a stream connection, so that a peer that stops sending cannot hold
  // the caller for ever: a receive fails when no byte has come for idleMs, or when messageMs have
  // passed since StartMessageClock. A value below 1 leaves that bound out; both start out so.
  // The limits belong to the object and outlive Close; the message clock stops at Close.
  // Datagram connections are not bounded: their reader waits for each datagram on a thread of
  // its own.
  void SetReceiveLimits(int idleMs, int messageMs);
  int ReceiveIdleMs() const { return idleMs_; }
  int ReceiveMessageMs() const { return messageMs_; }
  // Starts the time of one message: what is received from now on counts against messageMs.
  void StartMessageClock();
  // Readiness of the socket: > 0 ready, 0 timed out, < 0 error or closed.
  int WaitReadable(int timeoutMs) const;
  int WaitWritable(int timeoutMs) const;

  bool IsOpen() const { return socket_.load() != platform::kInvalidSocket; }
  bool IsDatagram() const { return datagram_; }
  const platform::Endpoint& RemoteAddress() const { return remote_; }
  // Date-time (days) of the last activity seen by the receive thread.
  double LastActivity() const { return lastActivity_.load(); }
  void SetLastActivity(double days) { lastActivity_.store(days); }
  int ProxyKind() const { return proxyKind_; }
  // The relay address of a UDP association (null unless associated through a proxy).
  const platform::Endpoint* RelayAddress() const;

 protected:
  platform::SocketHandle Handle() const { return socket_.load(); }
  // The readiness wait StartThread was given.
  int SelectTimeoutMs() const { return selectTimeoutMs_; }

 private:
  // Returns an empty text on success, else the failure text.
  std::string NegotiateSocks5();
  void ClearProxy();
  // Marks the socket closed, then shuts it down and closes it. False if it was not open.
  bool CloseHandle();
  // How long a stream receive may wait now: -1 without limit, 0 when the message's time is up.
  int StreamWaitMs() const;

  platform::Endpoint remote_;
  std::atomic<platform::SocketHandle> socket_{platform::kInvalidSocket};
  bool datagram_ = false;
  int selectTimeoutMs_ = 1000;
  int idleMs_ = 0;
  int messageMs_ = 0;
  // TickMs at StartMessageClock; Close, on another thread than the receiving one, stops it.
  std::atomic<std::uint32_t> messageStart_{0};
  std::atomic<bool> messageClock_{false};
  std::atomic<double> lastActivity_{0.0};
  std::unique_ptr<platform::Thread> thread_;

  int proxyKind_ = kProxyNone;
  std::string proxyHost_;
  int proxyPort_ = 0;
  std::string proxyUser_;
  std::string proxyPassword_;
  // Datagrams go out with the relay header built here (owner's thread only).
  std::vector<unsigned char> relayBuffer_;
  std::unique_ptr<CNetSocket> relayControl_;
  // Set while datagrams travel through the relay. The receive thread reads this flag and never
  // relayControl_, which Close frees before the thread has ended.
  std::atomic<bool> viaRelay_{false};
  // Incoming relayed datagrams with their header (receiving thread only).
  std::vector<unsigned char> relayInBuffer_;
};

}  // namespace kv
