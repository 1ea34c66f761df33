/*
 * Implements the socket functions with BSD sockets, each SocketHandle being a plain descriptor.
 * Endpoint values are already in network byte order and pass into sockaddr_in unchanged. Connect,
 * send, receive and wait calls repeat on EINTR, so a signal does not surface as an error. Both
 * sends use MSG_NOSIGNAL, so a closed peer yields -1 instead of SIGPIPE.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Platform.h"

namespace kv::platform {

// POSIX needs no library start; text stays empty, so nothing is shown.
StartupResult SocketsStartup() {
  StartupResult r;
  r.ok = true;
  return r;
}
void SocketsCleanup() {}

bool ResolveHost(const std::string& host, std::uint32_t& addrOut) {
  if (host.empty()) {
    // htonl keeps the result in network order like the other branches.
    addrOut = htonl(INADDR_ANY);
    return true;
  }
  // Refused before inet_pton, which would accept it as a dotted address.
  if (host == "255.255.255.255") return false;
  in_addr a{};
  if (inet_pton(AF_INET, host.c_str(), &a) == 1) {
    addrOut = a.s_addr;
    return true;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* res = nullptr;
  // Only IPv4 is asked for, so the first result's address is a sockaddr_in.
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

SocketHandle SocketCreate(bool datagram) {
  int s = ::socket(AF_INET, datagram ? SOCK_DGRAM : SOCK_STREAM, datagram ? IPPROTO_UDP : IPPROTO_TCP);
  if (s < 0) return kInvalidSocket;
  ::fcntl(s, F_SETFD, FD_CLOEXEC);
  return s;
}

// A default Endpoint binds any address at port 0, so the system picks the port.
bool SocketBindAny(SocketHandle s) { return SocketBind(s, Endpoint{}); }

bool SocketBind(SocketHandle s, const Endpoint& local) {
  sockaddr_in sa = ToSockaddr(local);
  return ::bind(static_cast<int>(s), reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
}

bool SocketConnect(SocketHandle s, const Endpoint& remote) {
  sockaddr_in sa = ToSockaddr(remote);
  int rc;
  do {
    rc = ::connect(static_cast<int>(s), reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  } while (rc != 0 && errno == EINTR);
  return rc == 0;
}

bool SocketListen(SocketHandle s, int backlog) { return ::listen(static_cast<int>(s), backlog) == 0; }

SocketHandle SocketAccept(SocketHandle s, Endpoint* peer) {
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  int c = ::accept(static_cast<int>(s), reinterpret_cast<sockaddr*>(&sa), &len);
  if (c < 0) return kInvalidSocket;
  ::fcntl(c, F_SETFD, FD_CLOEXEC);
  // peer is written only after a successful accept.
  if (peer) *peer = Endpoint{sa.sin_addr.s_addr, sa.sin_port};
  return c;
}

bool SocketLocalEndpoint(SocketHandle s, Endpoint& out) {
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  if (::getsockname(static_cast<int>(s), reinterpret_cast<sockaddr*>(&sa), &len) != 0) return false;
  out = Endpoint{sa.sin_addr.s_addr, sa.sin_port};
  return true;
}

int SocketSend(SocketHandle s, const void* data, int len) {
  ssize_t n;
  do {
    n = ::send(static_cast<int>(s), data, static_cast<size_t>(len), MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  return n < 0 ? -1 : static_cast<int>(n);
}

int SocketSendTo(SocketHandle s, const void* data, int len, const Endpoint& to) {
  sockaddr_in sa = ToSockaddr(to);
  ssize_t n;
  do {
    n = ::sendto(static_cast<int>(s), data, static_cast<size_t>(len), MSG_NOSIGNAL,
                 reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  } while (n < 0 && errno == EINTR);
  return n < 0 ? -1 : static_cast<int>(n);
}

int SocketRecv(SocketHandle s, void* buf, int cap) {
  ssize_t n;
  do {
    n = ::recv(static_cast<int>(s), buf, static_cast<size_t>(cap), 0);
  } while (n < 0 && errno == EINTR);
  return n < 0 ? -1 : static_cast<int>(n);
}

// recvmsg is used rather than recvfrom because its msg_flags reports MSG_TRUNC. Example: a
// 1500-byte datagram read with cap 512 returns -1, not 512 cut bytes.
int SocketRecvFrom(SocketHandle s, void* buf, int cap, Endpoint* from) {
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  msghdr mh{};
  iovec iov{buf, static_cast<size_t>(cap)};
  mh.msg_name = &sa;
  mh.msg_namelen = len;
  mh.msg_iov = &iov;
  mh.msg_iovlen = 1;
  ssize_t n;
  do {
    n = ::recvmsg(static_cast<int>(s), &mh, 0);
  } while (n < 0 && errno == EINTR);
  if (n < 0 || (mh.msg_flags & MSG_TRUNC)) return -1;
  if (from) *from = Endpoint{sa.sin_addr.s_addr, sa.sin_port};
  return static_cast<int>(n);
}

static int WaitFor(SocketHandle s, short events, int timeoutMs) {
  // An invalid handle fails before poll is called.
  if (s == kInvalidSocket) return -1;
  pollfd p{static_cast<int>(s), events, 0};
  int rc;
  do {
    // A negative timeout becomes poll's -1, waiting without limit; after EINTR the full timeout
    // starts again.
    rc = ::poll(&p, 1, timeoutMs < 0 ? -1 : timeoutMs);
  } while (rc < 0 && errno == EINTR);
  // poll reports a descriptor that is not open as ready with POLLNVAL, so that case becomes an
  // error.
  if (rc > 0 && (p.revents & POLLNVAL)) return -1;
  return rc;
}

int SocketWaitReadable(SocketHandle s, int timeoutMs) { return WaitFor(s, POLLIN, timeoutMs); }
int SocketWaitWritable(SocketHandle s, int timeoutMs) { return WaitFor(s, POLLOUT, timeoutMs); }

// Ends both directions but keeps the descriptor, which SocketClose frees.
void SocketShutdownBoth(SocketHandle s) { ::shutdown(static_cast<int>(s), SHUT_RDWR); }
void SocketClose(SocketHandle s) { ::close(static_cast<int>(s)); }

bool SocketSetReuseAddr(SocketHandle s) {
  int one = 1;
  // SO_REUSEADDR lets a port be bound again while old connections on it are in TIME_WAIT.
  return ::setsockopt(static_cast<int>(s), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) == 0;
}

}  // namespace kv::platform
