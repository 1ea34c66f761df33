#include "net/NetSocket.h"

#include <algorithm>
#include <cstring>

#include "platform/DateTime.h"
#include "platform/Random.h"

namespace kv {

namespace {

const char kNotClosedText[] = "建立连接前连接尚未断开！";
const char kProxyEmptyText[] = "代理服务器地址或端口不能为空！";
const char kRemoteResolveText[] = "无法解析远程服务器域名！";
const char kCreateSocketText[] = "创建SOCKET套接字失败！";
const char kBindText[] = "客户端绑定本地端口失败！";
const char kProxyResolveText[] = "无法解析代理服务器域名！";
const char kProxyConnectText[] = "无法与代理服务器建立连接！";
const char kRemoteConnectText[] = "无法与远程服务器建立连接！";
const char kGreetingSendText[] = "向代理服务器发送代理请求失败！";
const char kGreetingReadText[] = "未从代理服务器读取到请求应答！";
const char kProxyRefusedText[] = "代理服务器拒绝远程连接请求！";
const char kAuthSendText[] = "向代理服务器发送用户认证请求失败！";
const char kAuthReadText[] = "未从代理服务器读取到用户认证应答！";
const char kAuthRejectedText[] = "用户名/密码未通过代理服务器验证！";
const char kRequestSendText[] = "向代理服务器发送TCP连接请求失败！";
const char kRequestReadText[] = "未从代理服务器读取到TCP连接应答！";
const char kRemoteUnreachableText[] = "代理服务器无法连接到远程服务器！";

// SOCKS5 (RFC 1928) and its user name and password method (RFC 1929).
constexpr unsigned char kSocksVersion = 5;
constexpr unsigned char kMethodNone = 0;
constexpr unsigned char kMethodUserPassword = 2;
constexpr unsigned char kMethodRefused = 0xFF;
constexpr unsigned char kAuthVersion = 1;
constexpr unsigned char kCmdConnect = 1;
constexpr unsigned char kCmdUdpAssociate = 3;
constexpr unsigned char kAddrIPv4 = 1;
constexpr unsigned char kAddrDomain = 3;
constexpr unsigned char kAddrIPv6 = 4;

// 00 00 (reserved), 00 (fragment), 01 (IPv4), address (4), port (2).
constexpr int kRelayHeaderLen = 10;
// The largest payload an IPv4 datagram can carry.
constexpr int kMaxDatagram = 65507;

// Reads exactly len bytes, allowing the peer kProxyReplyWaitMs for each piece.
bool ReadExact(CNetSocket& channel, unsigned char* buf, int len) {
  int got = 0;
  while (got < len) {
    if (channel.WaitReadable(CNetSocket::kProxyReplyWaitMs) <= 0) return false;
    const int n = channel.Receive(buf + got, len - got);
    if (n <= 0) return false;
    got += n;
  }
  return true;
}

bool SendAll(CNetSocket& channel, const std::vector<unsigned char>& bytes) {
  const int len = static_cast<int>(bytes.size());
  return channel.Send(bytes.data(), len) == len;
}

}  // namespace

CNetSocket::CNetSocket() = default;

CNetSocket::~CNetSocket() { Close(); }

void CNetSocket::SetProxy(int kind, const std::string& host, int port, const std::string& user,
                          const std::string& password) {
  ClearProxy();
  proxyKind_ = kind;
  proxyHost_ = host;
  proxyPort_ = port;
  proxyUser_ = user;
  proxyPassword_ = password;
}

void CNetSocket::ClearProxy() {
  viaRelay_ = false;
  if (relayControl_) {
    relayControl_->Close();
    relayControl_.reset();
  }
  proxyKind_ = kProxyNone;
  proxyHost_.clear();
  proxyPort_ = 0;
  proxyUser_.clear();
  proxyPassword_.clear();
}

const platform::Endpoint* CNetSocket::RelayAddress() const {
  return viaRelay_ && relayControl_ ? &relayControl_->remote_ : nullptr;
}

int CNetSocket::Connect(const std::string& host, int port, int kind, std::string& errorText) {
  errorText.clear();
  // An open connection keeps its kind: the receive thread may be reading it.
  if (IsOpen()) {
    errorText = kNotClosedText;
    return -1;
  }
  const bool bindLocal = kind != kConnTcpNoBind;
  datagram_ = kind == kConnUdp;

  // The settings dialog takes the port as any signed integer; only 1 to 65535 can be used.
  if (proxyKind_ == kProxySocks5 &&
      (proxyHost_.empty() || proxyPort_ <= 0 || proxyPort_ > 65535)) {
    errorText = kProxyEmptyText;
    return 1;
  }

  platform::Endpoint remote;
  if (!platform::ResolveHost(host, remote.addr)) {
    errorText = kRemoteResolveText;
    return 1;
  }
  remote.port = platform::HostToNet16(static_cast<std::uint16_t>(port));

  const platform::SocketHandle s = platform::SocketCreate(datagram_);
  if (s == platform::kInvalidSocket) {
    errorText = kCreateSocketText;
    return -1;
  }
  if (bindLocal && !platform::SocketBindAny(s)) {
    platform::SocketClose(s);
    errorText = kBindText;
    return -1;
  }

  if (!datagram_) {
    platform::Endpoint target = remote;
    if (proxyKind_ != kProxyNone) {
      if (!platform::ResolveHost(proxyHost_, target.addr)) {
        platform::SocketClose(s);
        errorText = kProxyResolveText;
        return 1;
      }
      target.port = platform::HostToNet16(static_cast<std::uint16_t>(proxyPort_));
    }
    if (!platform::SocketConnect(s, target)) {
      platform::SocketClose(s);
      errorText = proxyKind_ != kProxyNone ? kProxyConnectText : kRemoteConnectText;
      return 1;
    }
  }

  remote_ = remote;
  socket_.store(s);
  if (proxyKind_ != kProxySocks5) return 0;

  std::string failure = NegotiateSocks5();
  if (failure.empty()) return 0;
  ClearProxy();
  CloseHandle();
  remote_ = platform::Endpoint{};
  errorText = failure;
  return 1;
}

std::string CNetSocket::NegotiateSocks5() {
  CNetSocket* channel = this;
  if (datagram_) {
    relayControl_ = std::make_unique<CNetSocket>();
    std::string text;
    relayControl_->Connect(proxyHost_, proxyPort_, kConnTcpNoBind, text);
    if (!text.empty()) return kProxyConnectText;
    channel = relayControl_.get();
  }

  if (!SendAll(*channel, {kSocksVersion, 2, kMethodNone, kMethodUserPassword})) {
    return kGreetingSendText;
  }
  unsigned char choice[2];
  if (!ReadExact(*channel, choice, 2)) return kGreetingReadText;
  if (choice[0] != kSocksVersion || choice[1] == kMethodRefused) return kProxyRefusedText;

  if (choice[1] == kMethodUserPassword) {
    // Each field carries a one-byte length; a longer one cannot be sent as it stands.
    if (proxyUser_.size() > 255 || proxyPassword_.size() > 255) return kAuthSendText;
    std::vector<unsigned char> auth;
    auth.push_back(kAuthVersion);
    auth.push_back(static_cast<unsigned char>(proxyUser_.size()));
    auth.insert(auth.end(), proxyUser_.begin(), proxyUser_.end());
    auth.push_back(static_cast<unsigned char>(proxyPassword_.size()));
    auth.insert(auth.end(), proxyPassword_.begin(), proxyPassword_.end());
    const bool sent = SendAll(*channel, auth);
    std::fill(auth.begin(), auth.end(), 0);
    if (!sent) return kAuthSendText;
    unsigned char status[2];
    if (!ReadExact(*channel, status, 2)) return kAuthReadText;
    if (status[1] != 0) return kAuthRejectedText;
  }

  // A datagram association names the local UDP endpoint (any address) the datagrams come from.
  platform::Endpoint target = remote_;
  if (datagram_ && !platform::SocketLocalEndpoint(Handle(), target)) target = platform::Endpoint{};
  std::vector<unsigned char> request{kSocksVersion, datagram_ ? kCmdUdpAssociate : kCmdConnect, 0,
                                     kAddrIPv4};
  const auto* addr = reinterpret_cast<const unsigned char*>(&target.addr);
  const auto* port = reinterpret_cast<const unsigned char*>(&target.port);
  request.insert(request.end(), addr, addr + 4);
  request.insert(request.end(), port, port + 2);
  if (!SendAll(*channel, request)) return kRequestSendText;

  // The reply is read to its exact end: on a TCP connection whatever follows it is the remote
  // server's first data and belongs to the caller.
  unsigned char reply[4 + 1 + 255 + 2];
  if (!ReadExact(*channel, reply, 5)) return kRequestReadText;
  if (reply[0] != kSocksVersion || reply[1] != 0) return kRemoteUnreachableText;
  int rest = 0;
  switch (reply[3]) {
    case kAddrIPv4: rest = 4 + 2 - 1; break;
    case kAddrDomain: rest = reply[4] + 2; break;
    case kAddrIPv6: rest = 16 + 2 - 1; break;
    default: return kRequestReadText;  // no way to tell where the reply ends
  }
  if (!ReadExact(*channel, reply + 5, rest)) return kRequestReadText;

  if (datagram_ && reply[3] == kAddrIPv4) {
    platform::Endpoint& relay = relayControl_->remote_;
    std::uint32_t bound = 0;
    std::memcpy(&bound, reply + 4, 4);
    // An unspecified address means the relay listens on the proxy's own address.
    if (bound != 0) relay.addr = bound;
    std::memcpy(&relay.port, reply + 8, 2);
  }
  if (datagram_) viaRelay_ = true;
  return std::string();
}

bool CNetSocket::CloseHandle() {
  const platform::SocketHandle s = socket_.exchange(platform::kInvalidSocket);
  if (s == platform::kInvalidSocket) return false;
  platform::SocketShutdownBoth(s);
  platform::SocketClose(s);
  return true;
}

void CNetSocket::Close() {
  ClearProxy();
  // A message of this connection is over; the next connection's first reads (a proxy's replies)
  // are not counted against it.
  messageClock_ = false;
  if (CloseHandle()) platform::SleepMs(50);
  // Called from the handlers of the receive thread itself, the thread cannot wait for its own
  // end: it leaves its loop as the socket is closed, and the next Close releases it.
  if (thread_ && !thread_->IsCurrent()) {
    if (!thread_->Join(kThreadJoinMs)) thread_->Terminate(1);
    thread_.reset();
  }
  remote_ = platform::Endpoint{};
}

bool CNetSocket::Attach(platform::SocketHandle s, bool datagram, const platform::Endpoint& remote) {
  if (IsOpen() || s == platform::kInvalidSocket) return false;
  ClearProxy();
  datagram_ = datagram;
  remote_ = remote;
  socket_.store(s);
  return true;
}

int CNetSocket::OnReceive(int /*waitResult*/) { return -1; }

void CNetSocket::OnClose() {}

bool CNetSocket::StartThread(int selectTimeoutMs) {
  selectTimeoutMs_ = selectTimeoutMs;
  if (!IsOpen()) return false;
  if (thread_) {
    // One reader at a time; a thread that has ended is released first.
    if (thread_->Running() || !thread_->Join(0)) return false;
    thread_.reset();
  }
  // The handle is stored before the thread runs, as its handlers may look at it.
  thread_ = std::make_unique<platform::Thread>();
  if (!thread_->Start([this] { ThreadLoop(); })) {
    thread_.reset();
    return false;
  }
  return true;
}

void CNetSocket::ThreadLoop() {
  SeedRandomFromClock();
  lastActivity_ = NowDays();
  while (IsOpen()) {
    const int n = datagram_ ? 1 : WaitReadable(selectTimeoutMs_);
    const int r = OnReceive(n);
    if (n < 0 || r < 0) {
      if (IsOpen()) OnClose();
      break;
    }
    if (r > 0) lastActivity_ = NowDays();
    platform::SleepMs(1);
  }
}

int CNetSocket::WaitReadable(int timeoutMs) const {
  const platform::SocketHandle s = socket_.load();
  return s == platform::kInvalidSocket ? -1 : platform::SocketWaitReadable(s, timeoutMs);
}

int CNetSocket::WaitWritable(int timeoutMs) const {
  const platform::SocketHandle s = socket_.load();
  return s == platform::kInvalidSocket ? -1 : platform::SocketWaitWritable(s, timeoutMs);
}

int CNetSocket::Send(const void* data, int len) {
  const platform::SocketHandle s = socket_.load();
  if (s == platform::kInvalidSocket || len < 0 || (len > 0 && !data)) return -1;
  if (platform::SocketWaitWritable(s, kSendWaitMs) <= 0) return -1;

  if (datagram_) {
    if (relayControl_ && viaRelay_) {
      relayBuffer_.resize(static_cast<size_t>(len) + kRelayHeaderLen);
      unsigned char* p = relayBuffer_.data();
      p[0] = 0;
      p[1] = 0;
      p[2] = 0;
      p[3] = kAddrIPv4;
      std::memcpy(p + 4, &remote_.addr, 4);
      std::memcpy(p + 8, &remote_.port, 2);
      if (len > 0) std::memcpy(p + kRelayHeaderLen, data, static_cast<size_t>(len));
      const int total = len + kRelayHeaderLen;
      return platform::SocketSendTo(s, p, total, relayControl_->remote_) == total ? len : -1;
    }
    // A datagram goes whole or not at all.
    return platform::SocketSendTo(s, data, len, remote_) == len ? len : -1;
  }

  const auto* p = static_cast<const unsigned char*>(data);
  int sent = 0;
  while (sent < len) {
    const int n = platform::SocketSend(s, p + sent, len - sent);
    if (n <= 0) return -1;
    sent += n;
  }
  return len;
}

void CNetSocket::SetReceiveLimits(int idleMs, int messageMs) {
  idleMs_ = idleMs > 0 ? idleMs : 0;
  messageMs_ = messageMs > 0 ? messageMs : 0;
}

void CNetSocket::StartMessageClock() {
  messageStart_ = platform::TickMs();
  messageClock_ = true;
}

int CNetSocket::StreamWaitMs() const {
  int wait = idleMs_ > 0 ? idleMs_ : -1;
  if (messageMs_ > 0 && messageClock_) {
    // The tick counter wraps; the difference of two readings does not.
    const std::uint32_t spent = platform::TickMs() - messageStart_;
    if (spent >= static_cast<std::uint32_t>(messageMs_)) return 0;
    const int left = messageMs_ - static_cast<int>(spent);
    wait = wait < 0 ? left : std::min(wait, left);
  }
  return wait;
}

int CNetSocket::Receive(void* buffer, int capacity) {
  const platform::SocketHandle s = socket_.load();
  if (s == platform::kInvalidSocket || !buffer || capacity <= 0) return -1;

  if (!datagram_) {
    const int wait = StreamWaitMs();
    if (wait == 0) return -1;
    if (wait > 0 && platform::SocketWaitReadable(s, wait) <= 0) return -1;
    const int n = platform::SocketRecv(s, buffer, capacity);
    return n > 0 ? n : -1;
  }
  if (!viaRelay_) {
    // A datagram larger than the buffer is an error, never cut.
    const int n = platform::SocketRecvFrom(s, buffer, capacity, nullptr);
    return n > 0 ? n : -1;
  }

  // Room for a whole datagram of up to capacity bytes plus the relay header.
  const int room = std::min(capacity, kMaxDatagram) + kRelayHeaderLen;
  if (relayInBuffer_.size() < static_cast<size_t>(room)) relayInBuffer_.resize(room);
  const int n = platform::SocketRecvFrom(s, relayInBuffer_.data(), room, nullptr);
  if (n <= 0) return -1;
  const unsigned char* p = relayInBuffer_.data();
  int len = n;
  if (n > kRelayHeaderLen && p[0] == 0 && p[1] == 0) {
    p += kRelayHeaderLen;
    len -= kRelayHeaderLen;
  }
  if (len > capacity) return -1;
  std::memcpy(buffer, p, static_cast<size_t>(len));
  return len;
}

}  // namespace kv
