#include "server/TcpServer.h"

#include <cstdio>

namespace kv::station {

platform::SocketHandle BindSocket(const std::string& host, int port, bool datagram, std::string* error) {
  platform::Endpoint local;
  if (!platform::ResolveHost(host, local.addr)) {
    if (error) *error = "cannot resolve " + host;
    return platform::kInvalidSocket;
  }
  if (port < 0 || port > 65535) {
    if (error) *error = "port out of range: " + std::to_string(port);
    return platform::kInvalidSocket;
  }
  local.port = platform::HostToNet16(static_cast<std::uint16_t>(port));
  SocketHandleGuard s(platform::SocketCreate(datagram));
  if (s.Get() == platform::kInvalidSocket) {
    if (error) *error = "cannot create a socket";
    return platform::kInvalidSocket;
  }
  if (!datagram) platform::SocketSetReuseAddr(s.Get());
  if (!platform::SocketBind(s.Get(), local)) {
    if (error) *error = std::string("cannot bind ") + (datagram ? "UDP " : "TCP ") + host + ":" + std::to_string(port);
    return platform::kInvalidSocket;
  }
  return s.Release();
}

int LocalPort(platform::SocketHandle s) {
  platform::Endpoint e;
  return platform::SocketLocalEndpoint(s, e) ? platform::NetToHost16(e.port) : 0;
}

std::string FormatEndpoint(const platform::Endpoint& e) {
  return platform::FormatAddress(e.addr) + ":" + std::to_string(platform::NetToHost16(e.port));
}

int TimedSocketLink::Send(const void* data, int len) {
  const auto* p = static_cast<const char*>(data);
  int sent = 0;
  while (sent < len) {
    if (platform::SocketWaitWritable(s_, stallMs_) <= 0) return -1;
    const int n = platform::SocketSend(s_, p + sent, len - sent);
    if (n <= 0) return -1;
    sent += n;
  }
  return len;
}

int TimedSocketLink::Receive(void* buffer, int capacity) {
  if (platform::SocketWaitReadable(s_, stallMs_) <= 0) return -1;
  const int n = platform::SocketRecv(s_, buffer, capacity);
  return n > 0 ? n : -1;
}

ServerConnection::ServerConnection(platform::SocketHandle s, const platform::Endpoint& peer,
                                   const ProtocolConstants& proto, int stallMs)
    : s_(s), peer_(peer), link_(s, stallMs), stream_(link_, proto) {}

int ServerConnection::ReadRequest(CNetMsg& msg, int idleMs) {
  const int ready = platform::SocketWaitReadable(s_, idleMs);
  if (ready == 0) return -3;
  if (ready < 0) return -2;
  return stream_.RecvMsg(msg, true);
}

bool ServerConnection::Reply(CNetMsg& msg) { return stream_.SendMsg(msg, true, true) == 0; }

TcpServer::TcpServer(std::string name, const ProtocolConstants& proto, Limits limits)
    : name_(std::move(name)), proto_(proto), limits_(limits) {}

TcpServer::~TcpServer() { Stop(); }

bool TcpServer::Start(platform::SocketHandle bound, Handler handler, std::string* error) {
  listen_.Reset(bound);
  if (!platform::SocketListen(listen_.Get(), 64)) {
    if (error) *error = name_ + ": cannot listen";
    listen_.Reset();
    return false;
  }
  port_ = LocalPort(listen_.Get());
  handler_ = std::move(handler);
  acceptThread_ = std::thread([this] { AcceptLoop(); });
  return true;
}

void TcpServer::AcceptLoop() {
  while (!stopping_) {
    const int ready = platform::SocketWaitReadable(listen_.Get(), 200);
    if (stopping_) break;
    if (ready <= 0) {
      Reap(false);
      continue;
    }
    platform::Endpoint peer;
    const platform::SocketHandle s = platform::SocketAccept(listen_.Get(), &peer);
    if (s == platform::kInvalidSocket) continue;
    Reap(false);
    if (active_.load() >= limits_.maxConnections) {
      platform::SocketClose(s);
      if (log) log(name_ + ": refused " + FormatEndpoint(peer) + " (too many connections)");
      continue;
    }
    auto worker = std::make_unique<Worker>();
    Worker* w = worker.get();
    w->socket = s;
    ++active_;
    {
      std::lock_guard<std::mutex> lock(workersMutex_);
      workers_.push_back(std::move(worker));
    }
    if (log) log(name_ + ": connection from " + FormatEndpoint(peer));
    w->thread = std::thread([this, w, peer] {
      {
        ServerConnection conn(w->socket, peer, proto_, limits_.stallMs);
        handler_(conn);
      }
      if (log) log(name_ + ": " + FormatEndpoint(peer) + " closed");
      --active_;
      w->done = true;
    });
  }
}

// Joins finished workers (all of them when stopping) and closes their sockets.
void TcpServer::Reap(bool all) {
  std::list<std::unique_ptr<Worker>> finished;
  {
    std::lock_guard<std::mutex> lock(workersMutex_);
    for (auto it = workers_.begin(); it != workers_.end();) {
      if (all || (*it)->done) {
        finished.push_back(std::move(*it));
        it = workers_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& w : finished) {
    if (w->thread.joinable()) w->thread.join();
    platform::SocketClose(w->socket);
  }
}

void TcpServer::Stop() {
  if (stopping_.exchange(true)) return;
  if (acceptThread_.joinable()) acceptThread_.join();
  listen_.Reset();
  {
    // Wake every connection thread: its next wait sees the shut-down socket.
    std::lock_guard<std::mutex> lock(workersMutex_);
    for (auto& w : workers_) platform::SocketShutdownBoth(w->socket);
  }
  Reap(true);
}

}  // namespace kv::station
