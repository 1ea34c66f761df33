// The station's side of the push link for tests: a UDP message connection on 127.0.0.1 that
// pushes frames to one client and reads its notices, built on the same CMsgSocket the client
// uses.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "market/RecordCodec.h"
#include "feed/HqClient.h"
#include "net/MsgSocket.h"
#include "platform/Platform.h"
#include "support/FakeSocks5.h"

namespace kv::test {

constexpr int kPeerWaitMs = 5000;

// A push client whose local address the test can hand to the peer.
class TestHqClient : public CHqClient {
 public:
  using CHqClient::CHqClient;
  platform::Endpoint LocalEndpoint() const {
    platform::Endpoint e;
    platform::SocketLocalEndpoint(Handle(), e);
    return LoopbackEndpoint(HostPort(e));
  }
};

class PushPeer {
 public:
  PushPeer() {
    bound_.Reset(platform::SocketCreate(true));
    EXPECT_TRUE(platform::SocketBind(bound_.Get(), LoopbackEndpoint(0)));
    platform::Endpoint local;
    EXPECT_TRUE(platform::SocketLocalEndpoint(bound_.Get(), local));
    port_ = HostPort(local);
  }
  int Port() const { return port_; }

  // Talks to the client at that address from now on.
  bool AttachTo(const platform::Endpoint& client) { return link_.Attach(bound_.Release(), true, client); }
  CMsgSocket& Link() { return link_; }

  // The next message from the client, or false after the wait.
  bool Receive(CNetMsg& msg) {
    if (link_.WaitReadable(kPeerWaitMs) <= 0) return false;
    return link_.RecvMsg(msg) != -2;
  }
  // The next message must be a notice of this mode; false (with a failure) otherwise.
  ::testing::AssertionResult ReceiveNotice(const std::string& loginNumber, const std::string& mode) {
    CNetMsg msg;
    if (!Receive(msg)) return ::testing::AssertionFailure() << "no notice";
    if (msg.type != kPushNotice || msg.Count() != 2 || msg.Get(0) != loginNumber || msg.Get(1) != mode)
      return ::testing::AssertionFailure() << "kind " << int(msg.type) << " fields " << msg.Get(0) << " " << msg.Get(1);
    return ::testing::AssertionSuccess();
  }

  bool Send(CNetMsg& msg) { return link_.SendMsg(msg) == 0; }
  bool Send(std::uint8_t kind, std::initializer_list<std::string> fields) {
    CNetMsg msg(kind);
    msg.AddSeveral(fields);
    return Send(msg);
  }
  // One kind-100 frame: the day, one key per record, then the records (with their levels).
  bool SendQuotes(const std::string& day, const std::vector<std::pair<int, const CHqRecord*>>& records) {
    CNetMsg msg(kPushQuotes);
    std::string keys;
    for (const auto& r : records) {
      std::uint8_t b0 = 0, b1 = 0;
      KeyOfWarrantNumber(r.first, b0, b1);
      keys += static_cast<char>(b0);
      keys += static_cast<char>(b1);
    }
    msg.Add(day);
    msg.Add(keys);
    if (link_.SendMsg(msg, false, true) != 0) return false;
    for (const auto& r : records)
      if (!WriteRecord(*link_.Writer(), *r.second, true)) return false;
    return link_.Flush();
  }
  // Bytes that are no frame at all.
  bool SendRaw(const std::string& bytes) { return link_.Send(bytes.data(), static_cast<int>(bytes.size())) > 0; }

 private:
  ScopedSocket bound_;
  int port_ = 0;
  CMsgSocket link_;
};

}  // namespace kv::test
