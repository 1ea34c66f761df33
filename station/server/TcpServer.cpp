/*
 * Listens for TCP connections and runs a handler for each one on a thread of its own, within the
 * bounds set by Limits. The accept thread waits on the listening socket in short slices. Between
 * slices it checks stopping_, writes out the refusal counts and reaps finished workers. Each
 * accepted socket is counted against the total and against its address under workersMutex_ before
 * its Worker and thread are made. A connection thread wraps its socket in a ServerConnection,
 * whose TimedSocketLink bounds each request frame in time and size. When the handler returns, the
 * thread gives its counts back and sets done so that Reap can join it. Stop joins the accept
 * thread first, then shuts every socket down and reaps all workers.
 */
#include "server/TcpServer.h"

#include <cstdio>
#include <utility>

namespace kv::station {

namespace {
using Clock = std::chrono::steady_clock;
}  // namespace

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
  // The guard closes the new socket on each failure return below. Only Release, on success, hands
  // the handle to the caller.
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
  // Returns 0 when the local endpoint cannot be read.
  return platform::SocketLocalEndpoint(s, e) ? platform::NetToHost16(e.port) : 0;
}

std::string FormatEndpoint(const platform::Endpoint& e) {
  return platform::FormatAddress(e.addr) + ":" + std::to_string(platform::NetToHost16(e.port));
}

// Loops because one send may take only part of the buffer. Each part waits at most stallMs_ for
// room. A timeout, an error or a zero-byte send fails the whole call with -1, even after some
// bytes have gone out.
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

// Inside a frame, the wait is what is left of the shared deadline, and capacity is cut to budget
// minus received plus one. Example: budget 65536, received 65500, capacity 4096 gives room 37.
// Reading those 37 bytes brings received_ to 65537, past the budget, so overBudget_ is set and -1
// is returned.
int TimedSocketLink::Receive(void* buffer, int capacity) {
  int waitMs = stallMs_;
  if (inFrame_) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
    if (left <= 0) {
      overdue_ = true;
      return -1;
    }
    waitMs = static_cast<int>(left);
    // One byte past the budget is enough to know it was passed; nothing more is taken.
    const std::size_t room = budget_ - received_ + 1;
    if (room < static_cast<std::size_t>(capacity)) capacity = static_cast<int>(room);
  }
  const int ready = platform::SocketWaitReadable(s_, waitMs);
  // A timeout inside a frame is marked as overdue so that ReadRequest can tell it apart from a
  // peer that has gone. Outside a frame it is only -1.
  if (ready == 0 && inFrame_) overdue_ = true;
  if (ready <= 0) return -1;
  const int n = platform::SocketRecv(s_, buffer, capacity);
  if (n <= 0) return -1;
  if (inFrame_) {
    received_ += static_cast<std::size_t>(n);
    if (received_ > budget_) {
      overBudget_ = true;
      return -1;
    }
  }
  return n;
}

// Clears the count and both flags for each frame, so Overdue and OverBudget describe the latest
// frame only.
void TimedSocketLink::BeginFrame(Clock::time_point deadline, std::size_t budget) {
  inFrame_ = true;
  deadline_ = deadline;
  budget_ = budget;
  received_ = 0;
  overdue_ = overBudget_ = false;
}

ServerConnection::ServerConnection(platform::SocketHandle s, const platform::Endpoint& peer,
                                   const ProtocolConstants& proto, int frameMs)
    : s_(s), peer_(peer), frameMs_(frameMs), opened_(Clock::now()), link_(s, frameMs), stream_(link_, proto) {}

int ServerConnection::ReadRequest(CNetMsg& msg, int idleMs) {
  int waitMs = idleMs;
  // Before MarkEstablished, the wait is what remains of idleMs counted from opened_, and never
  // less than 0. Example: idleMs 60000 with the connection opened 45 s ago gives a 15000 ms wait;
  // with nothing readable this returns kIdle.
  if (!established_) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(opened_ + std::chrono::milliseconds(idleMs) -
                                                                            Clock::now()).count();
    waitMs = left > 0 ? static_cast<int>(left) : 0;
  }
  const int ready = platform::SocketWaitReadable(s_, waitMs);
  if (ready == 0) return kIdle;
  if (ready < 0) return kBroken;
  // The frame's deadline and budget start only once the first byte is readable, so idle time never
  // eats into frameMs_.
  link_.BeginFrame(Clock::now() + std::chrono::milliseconds(frameMs_), budget_);
  const int rc = stream_.RecvMsg(msg, true);
  link_.EndFrame();
  // RecvMsg reports both limits as kBroken. The link's flags recover which limit ended the frame,
  // and the budget is checked first.
  if (rc == kBroken && link_.OverBudget()) return kOverBudget;
  if (rc == kBroken && link_.Overdue()) return kOverdue;
  return rc;
}

std::string ServerConnection::FailureText(int rc) {
  switch (rc) {
    case kIdle:
      return "idle";
    case kOverBudget:
      return "request frame over its size budget";
    case kOverdue:
      return "request frame not complete in time";
    default:
      return std::string();
  }
}

bool ServerConnection::Reply(CNetMsg& msg) { return stream_.SendMsg(msg, true, true) == 0; }

TcpServer::TcpServer(std::string name, const ProtocolConstants& proto, Limits limits)
    : name_(std::move(name)), proto_(proto), limits_(limits) {}

TcpServer::~TcpServer() { Stop(); }

bool TcpServer::Start(platform::SocketHandle bound, Handler handler, std::string* error) {
  // listen_ owns the socket from here on. A failed listen closes it through Reset, so the caller
  // must not close it again.
  listen_.Reset(bound);
  // A deep queue: during a burst of connections (a flood from one address, most of it refused at
  // once) a good client's connection waits in it instead of being dropped and retried a second later.
  if (!platform::SocketListen(listen_.Get(), 1024)) {
    if (error) *error = name_ + ": cannot listen";
    listen_.Reset();
    return false;
  }
  // Read back after listening, so that a socket bound to port 0 reports the port the system chose.
  port_ = LocalPort(listen_.Get());
  handler_ = std::move(handler);
  // The thread uses this. Stop, which the destructor also calls, joins the thread before the
  // members go away.
  acceptThread_ = std::thread([this] { AcceptLoop(); });
  return true;
}

void TcpServer::AcceptLoop() {
  while (!stopping_) {
    // The 200 ms slice bounds how long Stop waits to join this thread. It also bounds how late
    // refusal logs and reaping run when no connections arrive.
    const int ready = platform::SocketWaitReadable(listen_.Get(), 200);
    if (stopping_) break;
    LogRefusals(false);
    if (ready <= 0) {
      Reap(false);
      continue;
    }
    platform::Endpoint peer;
    const platform::SocketHandle s = platform::SocketAccept(listen_.Get(), &peer);
    if (s == platform::kInvalidSocket) continue;
    // Reaping first frees the per-address and total counts of threads that have already finished,
    // before this connection is counted.
    Reap(false);
    auto worker = std::make_unique<Worker>();
    Worker* w = worker.get();
    w->socket = s;
    w->address = peer.addr;
    bool full = false, crowded = false;
    {
      std::lock_guard<std::mutex> lock(workersMutex_);
      // operator[] inserts a zero entry for a new address. If the connection is refused while the
      // entry is still zero, the entry is erased so that refused addresses do not stay in the map.
      int& mine = perAddress_[peer.addr];
      full = active_.load() >= limits_.maxConnections;
      crowded = mine >= limits_.maxPerAddress;
      if (!full && !crowded) {
        ++mine;
        ++active_;
        workers_.push_back(std::move(worker));
      } else if (mine == 0) {
        perAddress_.erase(peer.addr);
      }
    }
    if (full || crowded) {
      platform::SocketClose(s);
      NoteRefusal(peer.addr, crowded);
      continue;
    }
    if (log) log(name_ + ": connection from " + FormatEndpoint(peer));
    // The thread keeps the raw Worker pointer. The Worker stays in workers_ until Reap moves it
    // out, and Reap joins the thread before the unique_ptr is destroyed.
    w->thread = std::thread([this, w, peer] {
      {
        // Scoped so that the ServerConnection is destroyed before the counts are given back. The
        // socket itself is closed only by Reap, after the join.
        ServerConnection conn(w->socket, peer, proto_, limits_.frameMs);
        handler_(conn);
      }
      if (log) log(name_ + ": " + FormatEndpoint(peer) + " closed");
      {
        std::lock_guard<std::mutex> lock(workersMutex_);
        const auto it = perAddress_.find(w->address);
        if (it != perAddress_.end() && --it->second <= 0) perAddress_.erase(it);
      }
      --active_;
      // done is set last, after the counts are returned, and Reap uses it to pick the workers it
      // may join.
      w->done = true;
    });
  }
  // A final write with now set ignores the one-second spacing, so counts gathered since the last
  // log are not lost.
  LogRefusals(true);
}

// Once the map holds 64 entries, refusals from addresses not yet in it are summed under key 0.
// This keeps a flood from many addresses from growing the map.
void TcpServer::NoteRefusal(std::uint32_t address, bool perAddress) {
  if (!perAddress) {
    ++refusedFull_;
  } else if (refusedPerAddress_.size() < 64 || refusedPerAddress_.count(address)) {
    ++refusedPerAddress_[address];
  } else {
    ++refusedPerAddress_[0];  // the addresses past the first 64 of a second, summed
  }
  LogRefusals(false);
}

void TcpServer::LogRefusals(bool now) {
  if (refusedFull_ == 0 && refusedPerAddress_.empty()) return;
  const auto t = Clock::now();
  // Without now, writes happen at most once a second, timed from the previous write. The counts
  // are cleared only when written, so refusals in between add up.
  if (!now && t - lastRefusalLog_ < std::chrono::seconds(1)) return;
  lastRefusalLog_ = t;
  if (log) {
    if (refusedFull_ > 0)
      log(name_ + ": refused " + std::to_string(refusedFull_) + " connections (" +
          std::to_string(limits_.maxConnections) + " at once at most)");
    for (const auto& entry : refusedPerAddress_)
      log(name_ + ": refused " + std::to_string(entry.second) + " connections from " +
          (entry.first == 0 ? std::string("other addresses") : platform::FormatAddress(entry.first)) + " (" +
          std::to_string(limits_.maxPerAddress) + " per address at most)");
  }
  refusedFull_ = 0;
  refusedPerAddress_.clear();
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
  // Joins and closes happen outside the mutex, because a finishing thread locks workersMutex_
  // itself. Joining it while holding the lock would block both threads.
  for (auto& w : finished) {
    if (w->thread.joinable()) w->thread.join();
    platform::SocketClose(w->socket);
  }
}

void TcpServer::Stop() {
  // exchange lets only the first call proceed, so the destructor's call after an explicit Stop
  // returns at once.
  if (stopping_.exchange(true)) return;
  // The accept thread is joined before the shutdown pass, so no new worker can be added after its
  // socket would have been shut down.
  if (acceptThread_.joinable()) acceptThread_.join();
  listen_.Reset();
  {
    // Wake every connection thread: its next wait sees the shut-down socket.
    std::lock_guard<std::mutex> lock(workersMutex_);
    for (auto& w : workers_) platform::SocketShutdownBoth(w->socket);
  }
  // With all set, every thread is joined whether or not it has finished.
  Reap(true);
}

}  // namespace kv::station
