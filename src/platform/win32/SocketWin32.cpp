/*
 * Maps the platform socket layer onto Winsock for IPv4 TCP and UDP. Addresses and ports travel in
 * Endpoint already in network byte order. ToSockaddr copies them in without conversion, and
 * accept, getsockname and recvfrom copy them back out the same way. Every wrapper turns
 * SOCKET_ERROR into -1 or false. As Winsock requires, SocketsStartup must succeed before any other
 * call, and SocketsCleanup pairs with it.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/Platform.h"

namespace kv::platform {

StartupResult SocketsStartup() {
  StartupResult r;
  WSADATA data{};
  const WORD wanted = MAKEWORD(2, 2);
  if (WSAStartup(wanted, &data) != 0) {
    // Winsock reports the version it would offer even when it refuses; only a library that does
    // not speak 2.x earns the version text.
    if (LOBYTE(data.wVersion) != 2) {
      r.text = "Incorrect version of WS2_32.dll found";
      r.caption = "Error";
    }
    WSACleanup();
    return r;
  }
  // Startup succeeded but granted a version other than 2.x, so that startup is released again
  // before failing.
  if (LOBYTE(data.wVersion) != 2) {
    r.text = "Incorrect version of WS2_32.dll found";
    r.caption = "Error";
    WSACleanup();
    return r;
  }
  // r.ok stays false on every earlier return.
  r.ok = true;
  return r;
}

void SocketsCleanup() { WSACleanup(); }

bool ResolveHost(const std::string& host, std::uint32_t& addrOut) {
  if (host.empty()) {
    // An empty host means any local address, INADDR_ANY in network order.
    addrOut = htonl(INADDR_ANY);
    return true;
  }
  // The broadcast address parses to INADDR_NONE, the same value inet_addr returns for text it
  // cannot read, so it is refused outright instead of going to name lookup.
  if (host == "255.255.255.255") return false;
  const unsigned long a = inet_addr(host.c_str());
  if (a != INADDR_NONE) {
    addrOut = static_cast<std::uint32_t>(a);
    return true;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* res = nullptr;
  // Only IPv4 results are requested, and the first one is taken.
  if (getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0 || !res) return false;
  addrOut = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr.s_addr;
  freeaddrinfo(res);
  return true;
}

static sockaddr_in ToSockaddr(const Endpoint& e) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = e.addr;
  sa.sin_port = e.port;
  return sa;
}

static SOCKET S(SocketHandle s) { return static_cast<SOCKET>(s); }

SocketHandle SocketCreate(bool datagram) {
  SOCKET s = ::socket(AF_INET, datagram ? SOCK_DGRAM : SOCK_STREAM, datagram ? IPPROTO_UDP : IPPROTO_TCP);
  if (s == INVALID_SOCKET) return kInvalidSocket;
  // Child processes do not inherit the socket handle.
  SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
  return static_cast<SocketHandle>(s);
}

bool SocketBindAny(SocketHandle s) { return SocketBind(s, Endpoint{}); }

bool SocketBind(SocketHandle s, const Endpoint& local) {
  sockaddr_in sa = ToSockaddr(local);
  return ::bind(S(s), reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
}

bool SocketConnect(SocketHandle s, const Endpoint& remote) {
  sockaddr_in sa = ToSockaddr(remote);
  return ::connect(S(s), reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
}

bool SocketListen(SocketHandle s, int backlog) { return ::listen(S(s), backlog) == 0; }

SocketHandle SocketAccept(SocketHandle s, Endpoint* peer) {
  sockaddr_in sa{};
  // accept and getsockname read the buffer length from len and write back the length they used.
  int len = sizeof sa;
  SOCKET c = ::accept(S(s), reinterpret_cast<sockaddr*>(&sa), &len);
  if (c == INVALID_SOCKET) return kInvalidSocket;
  if (peer) *peer = Endpoint{sa.sin_addr.s_addr, sa.sin_port};
  return static_cast<SocketHandle>(c);
}

bool SocketLocalEndpoint(SocketHandle s, Endpoint& out) {
  sockaddr_in sa{};
  int len = sizeof sa;
  if (::getsockname(S(s), reinterpret_cast<sockaddr*>(&sa), &len) != 0) return false;
  out = Endpoint{sa.sin_addr.s_addr, sa.sin_port};
  return true;
}

int SocketSend(SocketHandle s, const void* data, int len) {
  int n = ::send(S(s), static_cast<const char*>(data), len, 0);
  return n == SOCKET_ERROR ? -1 : n;
}

int SocketSendTo(SocketHandle s, const void* data, int len, const Endpoint& to) {
  sockaddr_in sa = ToSockaddr(to);
  int n = ::sendto(S(s), static_cast<const char*>(data), len, 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  return n == SOCKET_ERROR ? -1 : n;
}

int SocketRecv(SocketHandle s, void* buf, int cap) {
  int n = ::recv(S(s), static_cast<char*>(buf), cap, 0);
  return n == SOCKET_ERROR ? -1 : n;
}

int SocketRecvFrom(SocketHandle s, void* buf, int cap, Endpoint* from) {
  sockaddr_in sa{};
  int len = sizeof sa;
  // An oversize datagram fails with WSAEMSGSIZE: reported as an error, never cut.
  int n = ::recvfrom(S(s), static_cast<char*>(buf), cap, 0, reinterpret_cast<sockaddr*>(&sa), &len);
  if (n == SOCKET_ERROR) return -1;
  if (from) *from = Endpoint{sa.sin_addr.s_addr, sa.sin_port};
  return n;
}

static int WaitFor(SocketHandle s, bool write, int timeoutMs) {
  if (s == kInvalidSocket) return -1;
  fd_set set;
  FD_ZERO(&set);
  FD_SET(S(s), &set);
  // Winsock ignores select's first argument. A negative timeout passes no timeval, so the wait is
  // unbounded; 2500 ms becomes {2, 500000}. With one socket the result is 1 when ready, 0 on
  // timeout and -1 on error.
  timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  const int rc = ::select(0, write ? nullptr : &set, write ? &set : nullptr, nullptr,
                          timeoutMs < 0 ? nullptr : &tv);
  return rc == SOCKET_ERROR ? -1 : rc;
}

int SocketWaitReadable(SocketHandle s, int timeoutMs) { return WaitFor(s, false, timeoutMs); }
int SocketWaitWritable(SocketHandle s, int timeoutMs) { return WaitFor(s, true, timeoutMs); }

void SocketShutdownBoth(SocketHandle s) { ::shutdown(S(s), SD_BOTH); }
void SocketClose(SocketHandle s) { ::closesocket(S(s)); }

bool SocketSetReuseAddr(SocketHandle s) {
  BOOL one = TRUE;
  // Winsock's SO_REUSEADDR lets this socket bind a port that another socket already holds.
  return ::setsockopt(S(s), SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&one), sizeof one) == 0;
}

}  // namespace kv::platform
