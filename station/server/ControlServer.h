// The loopback control port: one command per line, one answer line each. It listens on 127.0.0.1
// only, whatever address the other servers use, and serves one controller at a time.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "server/Log.h"
#include "server/TcpServer.h"

namespace kv::station {

class ControlServer {
 public:
  using Executor = std::function<std::string(const std::string& line)>;

  ControlServer(Executor execute, StationLog& log);
  ~ControlServer();
  ControlServer(const ControlServer&) = delete;
  ControlServer& operator=(const ControlServer&) = delete;

  bool Start(int port, std::string* error);
  void Stop();
  int Port() const { return port_; }

  static constexpr std::size_t kMaxLine = 1024;

 private:
  void Loop();
  void Serve(platform::SocketHandle s);

  Executor execute_;
  StationLog& log_;
  SocketHandleGuard listen_;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace kv::station
