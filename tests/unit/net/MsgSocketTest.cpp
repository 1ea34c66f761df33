#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "base/ByteStream.h"
#include "net/MsgSocket.h"
#include "net/NetMsg.h"
#include "net/ProtocolConstants.h"
#include "platform/Platform.h"
#include "ScriptedLink.h"
#include "StallRescue.h"
#include "support/Latch.h"

namespace kv {
namespace {

CNetMsg Reply(std::uint8_t type, std::uint8_t result, std::initializer_list<std::string> fields) {
  CNetMsg msg(type);
  msg.result = result;
  msg.AddSeveral(fields);
  return msg;
}

class Listener {
 public:
  explicit Listener(bool datagram = false) {
    s_ = platform::SocketCreate(datagram);
    platform::Endpoint ep;
    platform::ResolveHost("127.0.0.1", ep.addr);
    ok_ = s_ != platform::kInvalidSocket && platform::SocketBind(s_, ep) &&
          (datagram || platform::SocketListen(s_, 4)) && platform::SocketLocalEndpoint(s_, ep);
    port_ = platform::NetToHost16(ep.port);
  }
  ~Listener() {
    if (s_ != platform::kInvalidSocket) platform::SocketClose(s_);
  }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  bool Ok() const { return ok_; }
  int Port() const { return port_; }
  // Gives up the socket (for a datagram server that attaches it).
  platform::SocketHandle Release() {
    auto s = s_;
    s_ = platform::kInvalidSocket;
    return s;
  }
  platform::SocketHandle Handle() const { return s_; }

 private:
  platform::SocketHandle s_ = platform::kInvalidSocket;
  bool ok_ = false;
  int port_ = 0;
};

// Exposes the socket so a datagram test can learn the client's port.
class TestMsgSocket : public CMsgSocket {
 public:
  using CNetSocket::Handle;
};

class LoopbackPair : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(listener_.Ok());
    std::string error;
    ASSERT_EQ(client_.Connect("127.0.0.1", listener_.Port(), kConnTcp, error), 0) << error;
    EXPECT_TRUE(error.empty());
    platform::Endpoint peer;
    const auto accepted = platform::SocketAccept(listener_.Handle(), &peer);
    ASSERT_NE(accepted, platform::kInvalidSocket);
    ASSERT_TRUE(server_.Attach(accepted, false, peer));
    ASSERT_NE(client_.Reader(), nullptr);
    ASSERT_NE(server_.Writer(), nullptr);
  }

  Listener listener_;
  CMsgSocket client_;
  CMsgSocket server_;
};

TEST_F(LoopbackPair, RequestAndReplyBothWays) {
  for (int round = 0; round < 3; ++round) {
    CNetMsg request(5);
    request.AddSeveral({ProtocolConstants::Builtin().clientToken, ""});
    ASSERT_EQ(client_.SendMsg(request), 0);

    CNetMsg got(0);
    ASSERT_EQ(server_.RecvMsg(got), -1);  // a request still carries the initial result 255
    EXPECT_EQ(got.type, 5);
    EXPECT_EQ(got.Get(0), ProtocolConstants::Builtin().clientToken);
    EXPECT_EQ(got.Count(), 2);

    CNetMsg reply = Reply(5, 0, {"http://example.invalid/", "", "", "", "", "", "",
                                 ProtocolConstants::Builtin().answerToken});
    reply.text = "\xBB\xB6\xD3\xAD";
    ASSERT_EQ(server_.SendMsg(reply), 0);
    ASSERT_EQ(client_.RecvMsg(request), 0);
    EXPECT_EQ(request.Get(7), ProtocolConstants::Builtin().answerToken);
    EXPECT_EQ(request.text, "\xBB\xB6\xD3\xAD");
  }
}

TEST_F(LoopbackPair, MultiRecordReplyWithDataSpanningManyChunks) {
  CNetMsg request(3);
  ASSERT_EQ(client_.SendMsg(request), 0);
  CNetMsg got(0);
  ASSERT_EQ(server_.RecvMsg(got), -1);

  CNetMsg head = Reply(3, 0, {"2026-12-14", "", "", "500"});
  ASSERT_EQ(server_.SendMsg(head, false, true), 0);
  for (int i = 0; i < 500; ++i) {
    CNetMsg rec = Reply(3, 0, {"sz03" + std::to_string(8000 + i), std::string(100, 'q')});
    ASSERT_EQ(server_.SendMsg(rec, false, false), 0);
    ASSERT_TRUE(server_.Writer()->WriteF32(static_cast<float>(i) / 4));
  }
  ASSERT_TRUE(server_.Flush());

  ASSERT_EQ(client_.RecvMsg(request), 0);
  EXPECT_EQ(request.Get(3), "500");
  for (int i = 0; i < 500; ++i) {
    CNetMsg rec(0);
    ASSERT_EQ(client_.RecvMsg(rec, false), 0) << i;
    ASSERT_EQ(rec.Get(0), "sz03" + std::to_string(8000 + i));
    float f = 0;
    ASSERT_TRUE(client_.Reader()->ReadF32(f));
    ASSERT_EQ(f, static_cast<float>(i) / 4);
  }
}

TEST_F(LoopbackPair, PerConnectionConstantsAtBothEnds) {
  CNetMsg request(2);
  ASSERT_EQ(client_.SendMsg(request), 0);
  CNetMsg got(0);
  ASSERT_EQ(server_.RecvMsg(got), -1);
  CNetMsg reply = Reply(2, 0, {"", "", "", "17 201 99 3 250"});
  ASSERT_EQ(server_.SendMsg(reply), 0);
  ASSERT_EQ(client_.RecvMsg(request), 0);

  CStrList values;
  values.Split(request.Get(3), ' ');
  ASSERT_EQ(values.Count(), 5);
  auto v = [&](int i) { return static_cast<std::uint8_t>(std::stoi(values.Get(i))); };
  client_.SetConnectionConstants(v(0), v(1), v(2), v(3), v(4));
  server_.SetConnectionConstants(17, 201, 99, 3, 250);

  CNetMsg next(4);
  ASSERT_EQ(client_.SendMsg(next), 0);
  ASSERT_EQ(server_.RecvMsg(got), -1);
  EXPECT_EQ(got.type, 4);
  CNetMsg answer = Reply(4, 0, {"", "7382"});
  ASSERT_EQ(server_.SendMsg(answer), 0);
  ASSERT_EQ(client_.RecvMsg(next), 0);
  EXPECT_EQ(next.Get(1), "7382");

  // A connection opened afterwards starts again from the protocol's own values.
  CMsgSocket fresh;
  std::string error;
  ASSERT_EQ(fresh.Connect("127.0.0.1", listener_.Port(), kConnTcp, error), 0);
  platform::Endpoint peer;
  CMsgSocket freshServer;
  ASSERT_TRUE(freshServer.Attach(platform::SocketAccept(listener_.Handle(), &peer), false, peer));
  CNetMsg ping(255);
  ASSERT_EQ(fresh.SendMsg(ping), 0);
  EXPECT_EQ(freshServer.RecvMsg(got), -1);
  EXPECT_EQ(got.type, 255);

  // An end still on the old header constants cannot read the other's frames.
  client_.SetConnectionConstants(18, 201, 99, 3, 250);
  ASSERT_EQ(client_.SendMsg(next), 0);
  got.text.clear();
  EXPECT_EQ(server_.RecvMsg(got), -2);
  EXPECT_EQ(got.text, kMsgRecvFailedText);
}

TEST_F(LoopbackPair, PeerClosingMidFrameFailsTheReceive) {
  CNetMsg request(15);
  ASSERT_EQ(client_.SendMsg(request), 0);
  CNetMsg got(0);
  ASSERT_EQ(server_.RecvMsg(got), -1);

  // The first 4096 bytes go out; the close drops the rest unsent.
  CNetMsg big = Reply(15, 0, {std::string(4000, 'a'), std::string(4000, 'b')});
  ASSERT_EQ(server_.SendMsg(big, false, true), 0);
  server_.Close();
  EXPECT_EQ(server_.Reader(), nullptr);
  EXPECT_EQ(server_.Writer(), nullptr);

  request.text.clear();
  EXPECT_EQ(client_.RecvMsg(request), -2);
  EXPECT_EQ(request.text, kMsgRecvFailedText);
}

TEST_F(LoopbackPair, MarkersOfAnotherPeerAreRefusedWithoutText) {
  server_.SetConnectionConstants(ProtocolConstants::Builtin().c1, 1, ProtocolConstants::Builtin().c2,
                                 2, ProtocolConstants::Builtin().c0);
  CNetMsg request(2);
  ASSERT_EQ(client_.SendMsg(request), 0);
  CNetMsg got(0);
  got.text = "untouched";
  EXPECT_EQ(server_.RecvMsg(got), -2);
  EXPECT_EQ(got.text, "untouched");
}

TEST(MsgSocket, ClosedConnectionFailsWithTheTexts) {
  CMsgSocket socket;
  EXPECT_EQ(socket.Reader(), nullptr);
  EXPECT_EQ(socket.Writer(), nullptr);
  EXPECT_FALSE(socket.Flush());
  CNetMsg msg(5);
  EXPECT_EQ(socket.SendMsg(msg), -2);
  EXPECT_EQ(msg.text, kMsgSendFailedText);
  EXPECT_EQ(socket.RecvMsg(msg), -2);
  EXPECT_EQ(msg.text, kMsgRecvFailedText);
  CNetMsg none(0);
  EXPECT_EQ(socket.SendMsg(none), 0);
}

TEST(MsgSocket, DatagramFramesOnePerDatagram) {
  Listener udp(true);
  ASSERT_TRUE(udp.Ok());
  TestMsgSocket client;
  std::string error;
  ASSERT_EQ(client.Connect("127.0.0.1", udp.Port(), kConnUdp, error), 0) << error;
  platform::Endpoint clientEp;
  ASSERT_TRUE(platform::SocketLocalEndpoint(client.Handle(), clientEp));
  platform::ResolveHost("127.0.0.1", clientEp.addr);
  CMsgSocket station;
  ASSERT_TRUE(station.Attach(udp.Release(), true, clientEp));

  CNetMsg notice = Reply(101, 255, {"7", "1"});
  ASSERT_EQ(client.SendMsg(notice), 0);
  CNetMsg got(0);
  ASSERT_EQ(station.RecvMsg(got), -1);
  EXPECT_EQ(got.Join(","), "7,1");

  // Two records in the first datagram; the client reads only one of them before the next frame.
  CNetMsg day = Reply(100, 0, {"2026-12-14", "\x01\x01"});
  CNetMsg extra = Reply(100, 0, {"dropped"});
  CNetMsg test = Reply(255, 0, {});
  ASSERT_EQ(station.SendMsg(day, false, true), 0);
  ASSERT_EQ(station.SendMsg(extra, true, false), 0);
  ASSERT_EQ(station.SendMsg(test), 0);
  ASSERT_EQ(client.RecvMsg(got), 0);
  EXPECT_EQ(got.Get(0), "2026-12-14");
  ASSERT_EQ(client.RecvMsg(got), 0);
  EXPECT_EQ(got.type, 255);
}

// ---- A peer that stops sending ------------------------------------------------------------------

// Connects client to the listener and attaches the accepted end to server.
void ConnectPair(Listener& listener, CMsgSocket& client, CMsgSocket& server) {
  std::string error;
  ASSERT_EQ(client.Connect("127.0.0.1", listener.Port(), kConnTcp, error), 0) << error;
  platform::Endpoint peer;
  ASSERT_TRUE(server.Attach(platform::SocketAccept(listener.Handle(), &peer), false, peer));
}

// The records of one frame as a peer puts them on the wire, one byte string per record (the first
// with the frame's header).
std::vector<std::string> FrameChunks(std::vector<CNetMsg> records) {
  test::ScriptedLink link;
  CMsgStream stream(link, ProtocolConstants::Current());
  for (std::size_t i = 0; i < records.size(); ++i) EXPECT_EQ(stream.SendMsg(records[i], true, i == 0), 0);
  return link.sent;
}

TEST(MsgSocketLimits, APeerThatStopsSendingIsGivenUpAtTheIdleBound) {
  const std::vector<std::string> frame =
      FrameChunks({Reply(3, 0, {"sz031001", "", "-1"}), Reply(3, 0, {"sz031002", "", "-1"})});
  struct Case {
    const char* what;
    std::string sent;     // what the peer sends before it stops
    int recordsFirst;     // records the client reads before the one that stalls
  };
  const Case cases[] = {
      {"before the frame", "", 0},
      {"inside the frame header", frame[0].substr(0, 3), 0},
      {"inside the first record", frame[0].substr(0, CCommFile::kHeaderSize + 4), 0},
      {"before the next record of the frame", frame[0], 1},
      {"inside the next record", frame[0] + frame[1].substr(0, 5), 1},
  };
  Listener listener;
  ASSERT_TRUE(listener.Ok());
  for (const Case& c : cases) {
    CMsgSocket client, server;
    ConnectPair(listener, client, server);
    client.SetReceiveLimits(150, 0);
    if (!c.sent.empty()) {
      ASSERT_EQ(server.Send(c.sent.data(), static_cast<int>(c.sent.size())), static_cast<int>(c.sent.size()));
    }
    test::StallRescue rescue(server);
    CNetMsg got(0);
    for (int i = 0; i < c.recordsFirst; ++i) ASSERT_EQ(client.RecvMsg(got, i == 0), 0) << c.what;
    got.text.clear();
    EXPECT_EQ(client.RecvMsg(got, c.recordsFirst == 0), -2) << c.what;
    rescue.Done();
    EXPECT_EQ(got.text, kMsgRecvFailedText) << c.what;
    EXPECT_FALSE(rescue.Rescued()) << c.what << ": the client waited until the peer gave up";
  }
}

// A peer that sends one byte now and then never leaves the idle bound, but a message has a bound
// of its own.
TEST(MsgSocketLimits, AMessageThatTricklesInIsGivenUpAtTheMessageBound) {
  Listener listener;
  ASSERT_TRUE(listener.Ok());
  CMsgSocket client, server;
  ConnectPair(listener, client, server);
  client.SetReceiveLimits(200, 500);
  const std::string bytes = FrameChunks({Reply(15, 0, {std::string(3000, 'x')})})[0];
  test::Latch done;
  std::atomic<bool> rescued{false};
  std::thread trickle([&] {
    // The header and the record's start at once (a frame's first chunk is never a byte alone),
    // then one byte every 20 ms, which would take a minute; the peer gives up long before.
    const std::size_t first = CCommFile::kHeaderSize + 8;
    if (server.Send(bytes.data(), static_cast<int>(first)) != static_cast<int>(first)) return;
    const std::uint32_t start = platform::TickMs();
    for (std::size_t i = first; i < bytes.size() && !done.Wait(20); ++i) {
      if (platform::TickMs() - start > static_cast<std::uint32_t>(test::kRescueMs)) {
        rescued = true;
        break;
      }
      if (server.Send(&bytes[i], 1) != 1) break;
    }
    server.Close();
  });
  CNetMsg got(0);
  EXPECT_EQ(client.RecvMsg(got), -2);
  done.Set();
  trickle.join();
  EXPECT_EQ(got.text, kMsgRecvFailedText);
  EXPECT_FALSE(rescued);
}

// The time of a message ends with its connection: the next connection's first bytes (a proxy's
// replies come before any message) are read however long ago the last message began.
TEST(MsgSocketLimits, TheMessageClockStopsWithTheConnection) {
  Listener listener;
  ASSERT_TRUE(listener.Ok());
  CMsgSocket client;
  client.SetReceiveLimits(0, 50);
  {
    CMsgSocket server;
    ConnectPair(listener, client, server);
    CNetMsg reply = Reply(2, 0, {"x"});
    ASSERT_EQ(server.SendMsg(reply), 0);
    ASSERT_EQ(client.RecvMsg(reply), 0);
  }
  platform::SleepMs(100);  // the message's time runs out
  client.Close();
  CMsgSocket server;
  ConnectPair(listener, client, server);
  ASSERT_EQ(server.Send("\x05\x00", 2), 2);
  char reply[2];
  EXPECT_EQ(client.Receive(reply, 2), 2);
}

// The bounds are per message: a long frame whose records each come in time is read whole, and a
// peer that answers within the idle bound is waited for.
TEST(MsgSocketLimits, EveryMessageOfAFrameHasItsOwnBound) {
  Listener listener;
  ASSERT_TRUE(listener.Ok());
  CMsgSocket client, server;
  ConnectPair(listener, client, server);
  client.SetReceiveLimits(300, 300);
  std::vector<CNetMsg> records;
  for (int i = 0; i < 10; ++i) records.push_back(Reply(3, 0, {"sz03100" + std::to_string(i)}));
  const std::vector<std::string> chunks = FrameChunks(records);
  std::thread peer([&] {
    // 40 ms between records: the frame takes longer than one message may.
    for (const std::string& chunk : chunks) {
      platform::SleepMs(40);
      if (server.Send(chunk.data(), static_cast<int>(chunk.size())) < 0) break;
    }
  });
  for (int i = 0; i < 10; ++i) {
    CNetMsg got(0);
    ASSERT_EQ(client.RecvMsg(got, i == 0), 0) << i << ": " << got.text;
    EXPECT_EQ(got.Get(0), "sz03100" + std::to_string(i));
  }
  peer.join();
}

}  // namespace
}  // namespace kv
