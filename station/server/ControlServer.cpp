/*
 * Runs one thread that accepts loopback connections and serves them one after another. Each
 * received line goes to the executor, and its text is sent back with a newline. Both loops check
 * the stop flag at least every 200 ms, so Stop can join the thread before it closes the listening
 * socket.
 */
#include "server/ControlServer.h"

namespace kv::station {

ControlServer::ControlServer(Executor execute, StationLog& log) : execute_(std::move(execute)), log_(log) {}

ControlServer::~ControlServer() { Stop(); }

bool ControlServer::Start(int port, std::string* error) {
  listen_.Reset(BindSocket("127.0.0.1", port, false, error));
  if (listen_.Get() == platform::kInvalidSocket) return false;
  if (!platform::SocketListen(listen_.Get(), 4)) {
    if (error) *error = "control: cannot listen";
    return false;
  }
  // The port is read back from the socket, so Port gives the port actually bound.
  port_ = LocalPort(listen_.Get());
  thread_ = std::thread([this] { Loop(); });
  return true;
}

void ControlServer::Stop() {
  // Only the first call joins the thread. Later calls, such as the destructor's after an explicit
  // Stop, return at once.
  if (stopping_.exchange(true)) return;
  if (thread_.joinable()) thread_.join();
  listen_.Reset();
}

void ControlServer::Loop() {
  while (!stopping_) {
    if (platform::SocketWaitReadable(listen_.Get(), 200) <= 0) continue;
    platform::Endpoint peer;
    SocketHandleGuard s(platform::SocketAccept(listen_.Get(), &peer));
    if (s.Get() == platform::kInvalidSocket) continue;
    log_.Line("control: connection from " + FormatEndpoint(peer));
    Serve(s.Get());
    log_.Line("control: " + FormatEndpoint(peer) + " closed");
  }
}

void ControlServer::Serve(platform::SocketHandle s) {
  TimedSocketLink link(s, 5000);
  std::string pending;
  char buf[512];
  while (!stopping_) {
    const int ready = platform::SocketWaitReadable(s, 200);
    if (ready < 0) return;
    if (ready == 0) continue;
    const int n = platform::SocketRecv(s, buf, sizeof buf);
    if (n <= 0) return;
    pending.append(buf, static_cast<std::size_t>(n));
    std::size_t eol;
    while ((eol = pending.find('\n')) != std::string::npos) {
      std::string line = pending.substr(0, eol);
      pending.erase(0, eol + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const std::string answer = execute_(line) + "\n";
      if (link.Send(answer.data(), static_cast<int>(answer.size())) < 0) return;
    }
    // This is checked after the complete lines are taken out, so only an unfinished line over 1024
    // bytes gets the error and ends the connection.
    if (pending.size() > kMaxLine) {
      const std::string answer = "error: line too long\n";
      link.Send(answer.data(), static_cast<int>(answer.size()));
      return;
    }
  }
}

}  // namespace kv::station
