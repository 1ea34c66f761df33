// A server on loopback that speaks the client's message protocol: every accepted connection is
// attached to a CMsgSocket (the server side of the same framing the client uses) and each request
// is handed to the test's handler, which sends the reply. Connections are served one at a time,
// in the order they arrive. Every request is recorded before the handler runs.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "net/MsgSocket.h"
#include "net/NetMsg.h"
#include "support/FakeSocks5.h"

namespace kv::test {

class MsgPeer {
 public:
  // Sends the reply (or several) for request; false hangs up without a reply.
  using Handler = std::function<bool(CMsgSocket& link, CNetMsg& request)>;

  explicit MsgPeer(Handler handler) : handler_(std::move(handler)) {
    thread_ = std::thread([this] { Run(); });
  }
  ~MsgPeer() {
    stop_ = true;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (open_ != platform::kInvalidSocket) platform::SocketShutdownBoth(open_);
    }
    thread_.join();
  }
  MsgPeer(const MsgPeer&) = delete;
  MsgPeer& operator=(const MsgPeer&) = delete;

  std::uint16_t Port() const { return listener_.Port(); }

  std::vector<CNetMsg> Requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }
  // The requests of one kind, in order.
  std::vector<CNetMsg> Requests(std::uint8_t kind) {
    std::vector<CNetMsg> out;
    for (const CNetMsg& m : Requests())
      if (m.type == kind) out.push_back(m);
    return out;
  }
  std::vector<std::uint8_t> Kinds() {
    std::vector<std::uint8_t> out;
    for (const CNetMsg& m : Requests()) out.push_back(m.type);
    return out;
  }
  int Connections() const { return connections_.load(); }

  // A reply of the request's kind with result and fields.
  static int Reply(CMsgSocket& link, std::uint8_t kind, int result,
                   const std::vector<std::pair<int, std::string>>& fields,
                   const std::string& text = std::string(), bool flush = true) {
    CNetMsg reply(kind);
    reply.result = static_cast<std::uint8_t>(result);
    reply.text = text;
    for (const auto& f : fields) reply.Set(f.first, f.second);
    return link.SendMsg(reply, flush);
  }

 private:
  void Run() {
    while (!stop_) {
      const platform::SocketHandle s = listener_.Accept(50);
      if (s == platform::kInvalidSocket) continue;
      CMsgSocket link;
      if (!link.Attach(s, false, platform::Endpoint())) {
        platform::SocketClose(s);
        continue;
      }
      ++connections_;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = s;
      }
      while (!stop_) {
        CNetMsg request;
        if (link.RecvMsg(request) == -2) break;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          requests_.push_back(request);
        }
        if (!handler_(link, request)) break;
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = platform::kInvalidSocket;
      }
      link.Close();
    }
  }

  Handler handler_;
  TcpListener listener_;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::mutex mutex_;
  platform::SocketHandle open_ = platform::kInvalidSocket;
  std::vector<CNetMsg> requests_;
  std::thread thread_;
};

}  // namespace kv::test
