#include "support/FakeSocks5.h"

#include <chrono>
#include <vector>

namespace kv::test {

namespace {

// This bounds how long any peer thread takes to notice stop_ and how long a blocked read waits
// between checks.
constexpr int kPollMs = 50;

// The resolve result is not checked; on failure the address stays 0.
std::uint32_t LoopbackAddr() {
  std::uint32_t a = 0;
  platform::ResolveHost("127.0.0.1", a);
  return a;
}

// Passes what arrives on c back to it (echo) or drops it, until the peer hangs up or stop is set.
void Drain(platform::SocketHandle c, const std::atomic<bool>& stop, bool echo) {
  std::vector<char> buf(4096);
  while (!stop) {
    const int w = platform::SocketWaitReadable(c, kPollMs);
    // A negative wait is a socket error and ends the drain. A zero wait is a timeout, which loops
    // back to check stop.
    if (w < 0) return;
    if (w == 0) continue;
    const int n = platform::SocketRecv(c, buf.data(), static_cast<int>(buf.size()));
    if (n <= 0) return;
    // Sends may be partial, so the loop continues until all n bytes are echoed; it does nothing
    // when echo is false.
    for (int sent = 0; echo && sent < n;) {
      const int k = platform::SocketSend(c, buf.data() + sent, n - sent);
      if (k <= 0) return;
      sent += k;
    }
  }
}

}  // namespace

platform::Endpoint LoopbackEndpoint(std::uint16_t port) {
  return platform::Endpoint{LoopbackAddr(), platform::HostToNet16(port)};
}

std::uint16_t HostPort(const platform::Endpoint& e) { return platform::NetToHost16(e.port); }

// Closes the handle held now before taking the new one; calling it with no argument just closes.
void ScopedSocket::Reset(platform::SocketHandle s) {
  if (s_ != platform::kInvalidSocket) platform::SocketClose(s_);
  s_ = s;
}

// Binding port 0 lets the system pick a free port, which is read back from the local endpoint. If
// any step fails, port_ stays 0.
TcpListener::TcpListener() {
  s_.Reset(platform::SocketCreate(false));
  platform::Endpoint local;
  if (s_.Valid() && platform::SocketBind(s_.Get(), LoopbackEndpoint(0)) &&
      platform::SocketListen(s_.Get(), 8) && platform::SocketLocalEndpoint(s_.Get(), local)) {
    port_ = HostPort(local);
  }
}

platform::SocketHandle TcpListener::Accept(int timeoutMs) {
  // Waiting first means Accept never blocks longer than timeoutMs; a timeout or error gives an
  // invalid handle.
  if (platform::SocketWaitReadable(s_.Get(), timeoutMs) <= 0) return platform::kInvalidSocket;
  return platform::SocketAccept(s_.Get(), nullptr);
}

UdpPeer::UdpPeer() {
  s_.Reset(platform::SocketCreate(true));
  platform::Endpoint local;
  if (s_.Valid() && platform::SocketBind(s_.Get(), LoopbackEndpoint(0)) &&
      platform::SocketLocalEndpoint(s_.Get(), local)) {
    port_ = HostPort(local);
  }
}

bool UdpPeer::Receive(std::string& bytes, platform::Endpoint& from, int timeoutMs) {
  if (platform::SocketWaitReadable(s_.Get(), timeoutMs) <= 0) return false;
  // 65536 bytes holds any UDP datagram, so none is cut short.
  std::vector<char> buf(65536);
  const int n = platform::SocketRecvFrom(s_.Get(), buf.data(), static_cast<int>(buf.size()), &from);
  // An empty datagram is accepted and gives empty bytes.
  if (n < 0) return false;
  bytes.assign(buf.data(), static_cast<size_t>(n));
  return true;
}

bool UdpPeer::Send(const std::string& bytes, const platform::Endpoint& to) {
  const int len = static_cast<int>(bytes.size());
  // A partial send counts as failure.
  return platform::SocketSendTo(s_.Get(), bytes.data(), len, to) == len;
}

TcpEchoPeer::TcpEchoPeer() {
  // The next connection is accepted only after Drain returns, so a second client waits in the
  // backlog.
  thread_ = std::thread([this] {
    while (!stop_) {
      ScopedSocket c(listener_.Accept(kPollMs));
      if (c.Valid()) Drain(c.Get(), stop_, true);
    }
  });
}

TcpEchoPeer::~TcpEchoPeer() {
  // The thread sees stop_ within one kPollMs wait; join must come before the members it uses are
  // destroyed.
  stop_ = true;
  thread_.join();
}

UdpEchoPeer::UdpEchoPeer() {
  thread_ = std::thread([this] {
    std::string bytes;
    platform::Endpoint from;
    while (!stop_) {
      if (!peer_.Receive(bytes, from, kPollMs)) continue;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // The sender is stored before the echo goes out, so a test that has received the echo
        // reads the right endpoint.
        lastSender_ = from;
      }
      peer_.Send(bytes, from);
    }
  });
}

UdpEchoPeer::~UdpEchoPeer() {
  stop_ = true;
  thread_.join();
}

platform::Endpoint UdpEchoPeer::LastSender() {
  std::lock_guard<std::mutex> lock(mutex_);
  return lastSender_;
}

FakeSocks5::FakeSocks5(Script script) : script_(std::move(script)) {
  // thread_ is declared last, so the listener, relay and mutex already exist when the thread
  // starts.
  thread_ = std::thread([this] { Run(); });
}

FakeSocks5::~FakeSocks5() {
  stop_ = true;
  thread_.join();
}

FakeSocks5::Seen FakeSocks5::seen() {
  std::lock_guard<std::mutex> lock(mutex_);
  return seen_;
}

bool FakeSocks5::WaitConnectionsDone(int count, int timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate is checked under mutex_, so a count reached before the call returns at once;
  // this gives false on timeout.
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return done_ >= count; });
}

void FakeSocks5::Run() {
  while (!stop_) {
    ScopedSocket c(listener_.Accept(kPollMs));
    if (!c.Valid()) continue;
    Serve(c.Get());
    // The socket is closed before done_ counts it, so a waiter that is woken knows the client has
    // been hung up on.
    c.Reset();
    std::lock_guard<std::mutex> lock(mutex_);
    ++done_;
    changed_.notify_all();
  }
}

// Appends what arrived to out even when the read fails partway. It fails on stop, a socket error
// or the peer closing.
bool FakeSocks5::ReadExact(platform::SocketHandle c, std::string& out, size_t n) {
  std::vector<char> buf(n);
  size_t got = 0;
  while (got < n && !stop_) {
    const int w = platform::SocketWaitReadable(c, kPollMs);
    if (w < 0) return false;
    if (w == 0) continue;
    const int k = platform::SocketRecv(c, buf.data() + got, static_cast<int>(n - got));
    if (k <= 0) return false;
    got += static_cast<size_t>(k);
  }
  out.append(buf.data(), got);
  return got == n;
}

bool FakeSocks5::SendBytes(platform::SocketHandle c, const std::string& bytes) {
  const int len = static_cast<int>(bytes.size());
  // An empty scripted reply sends nothing and counts as sent; the size checks after each send then
  // hang up.
  return len == 0 || platform::SocketSend(c, bytes.data(), len) == len;
}

void FakeSocks5::Serve(platform::SocketHandle c) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Each connection starts a fresh record, but the connection count carries over.
    const int connections = seen_.connections + 1;
    seen_ = Seen{};
    seen_.connections = connections;
  }

  std::string greeting;
  if (!ReadExact(c, greeting, 2) ||
      !ReadExact(c, greeting, static_cast<unsigned char>(greeting[1]))) {
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    seen_.greeting = greeting;
  }
  // The scripted reply is always sent, even a short one, and then a reply under 2 bytes ends the
  // connection.
  if (!SendBytes(c, script_.methodReply) || script_.methodReply.size() < 2) return;

  // Method 2 is username/password: a version byte, the user length and user, then the password
  // length and password. auth keeps all of them in their raw order.
  if (static_cast<unsigned char>(script_.methodReply[1]) == 2) {
    std::string auth, user, password;
    if (!ReadExact(c, auth, 2)) return;
    if (!ReadExact(c, user, static_cast<unsigned char>(auth[1]))) return;
    std::string plen;
    if (!ReadExact(c, plen, 1) || !ReadExact(c, password, static_cast<unsigned char>(plen[0]))) {
      return;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      seen_.auth = auth + user + plen + password;
      seen_.user = user;
      seen_.password = password;
    }
    if (!SendBytes(c, script_.authReply) || script_.authReply.size() < 2) return;
  }

  std::string request;
  if (!ReadExact(c, request, 4)) return;
  // Address type 1 carries an IPv4 address and port, 6 more bytes; for other types only the 4-byte
  // header is read.
  if (request[3] == 1 && !ReadExact(c, request, 6)) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    seen_.request = request;
  }
  const bool associate = request[1] == 3;

  std::string reply = script_.requestReply;
  if (reply.empty()) {
    reply = std::string("\x05\x00\x00\x01", 4);
    platform::Endpoint bound{};
    if (associate) {
      bound = RelayEndpoint();
      if (script_.relayUnspecified) bound.addr = 0;
    }
    reply.append(reinterpret_cast<const char*>(&bound.addr), 4);
    reply.append(reinterpret_cast<const char*>(&bound.port), 2);
  }
  // Only a full reply of at least 10 bytes with status 0 counts as success, and only then is
  // afterReply sent in the same write.
  const bool success = reply.size() >= 10 && reply[1] == 0;
  if (success) reply += script_.afterReply;
  if (!SendBytes(c, reply) || reply.size() < 10) return;
  // An association lives as long as its control connection; a connection echoes its stream.
  Drain(c, stop_, success && !associate);
}

}  // namespace kv::test
