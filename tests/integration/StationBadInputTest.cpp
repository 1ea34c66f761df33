// Bad input at every port: broken frames, wrong tokens, unknown kinds, oversize fields, clients
// that stop or vanish in the middle of an exchange. The station answers or hangs up on the
// offender, and every other client goes on being served.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "StationHarness.h"
#include "net/ClientVersion.h"
#include "feed/OpeningData.h"
#include "net/CommFile.h"
#include "net/NetSocket.h"
#include "net/ServerFields.h"
#include "server/PushFrames.h"
#include "server/TcpServer.h"

namespace kv::stationtest {
namespace {

// The bytes a send of msg as a new frame puts on the wire, with the given protocol values.
std::string FrameBytes(const CNetMsg& msg, const ProtocolConstants& proto) {
  struct Capture : CommLink {
    int Send(const void* data, int len) override {
      bytes.append(static_cast<const char*>(data), static_cast<std::size_t>(len));
      return len;
    }
    int Receive(void*, int) override { return -1; }
    std::string bytes;
  } link;
  CMsgStream stream(link, proto);
  CNetMsg copy(msg);
  stream.SendMsg(copy, true, true);
  return link.bytes;
}

// A peer that writes raw bytes.
struct RawPeer {
  explicit RawPeer(int port) {
    std::string error;
    ok = socket.Connect("127.0.0.1", port, kConnTcp, error) == 0;
  }
  bool Send(const std::string& bytes) { return socket.Send(bytes.data(), static_cast<int>(bytes.size())) >= 0; }
  // True when the station hung up (within 5 s).
  bool HungUp() {
    char buf[256];
    for (;;) {
      if (socket.WaitReadable(5000) <= 0) return false;
      if (socket.Receive(buf, sizeof buf) < 0) return true;
    }
  }
  CNetSocket socket;
  bool ok = false;
};

// A client that must keep being served: the version check and the handshake.
void ExpectServed(StationRig& rig, StationClient& client) {
  CNetMsg msg;
  ASSERT_EQ(client.VersionCheck(msg, kClientVersionText), 0) << msg.text;
  ASSERT_EQ(client.Handshake(msg, ProtocolConstants::Builtin().clientToken), 0) << msg.text;
}

TEST(StationBadInput, LoginServerHangsUpOnBrokenFramesAndServesTheOthers) {
  StationRig rig;
  ASSERT_TRUE(rig.Started());
  const int port = rig.Service().LoginPort();
  const ProtocolConstants proto = ProtocolConstants::Builtin();
  ProtocolConstants otherMarkers = proto;
  otherMarkers.m1 ^= 0x55;

  CNetMsg longField(2);
  longField.Add(std::string(4096, 'x'));
  CNetMsg manyFields(2);
  for (int i = 0; i < 16384; ++i) manyFields.Add("");
  CNetMsg wrongCheck(2);
  wrongCheck.AddSeveral({wire::kClientMutexName, kClientVersionText, "", "12345"});
  CNetMsg stranger(2);
  stranger.AddSeveral({"another program", kClientVersionText, "", std::to_string(VersionCheckNumber(kClientVersionText))});

  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"text that is no frame", "GET / HTTP/1.0\r\nHost: x\r\n\r\n"},
      {"a first chunk shorter than the header", "\x01\x02\x03"},
      {"other markers", FrameBytes(CNetMsg(255), otherMarkers)},
      {"a field of 4096 bytes", FrameBytes(longField, proto)},
      {"16384 fields", FrameBytes(manyFields, proto)},
      {"a version check with the wrong check number", FrameBytes(wrongCheck, proto)},
      {"a version check from another program", FrameBytes(stranger, proto)},
  };

  // A client connected before the trouble, and kept across it.
  StationClient before(rig, rig.Folder());
  ASSERT_TRUE(before.ConnectLogin());
  for (const Case& c : cases) {
    RawPeer peer(port);
    ASSERT_TRUE(peer.ok);
    ASSERT_TRUE(peer.Send(c.bytes)) << c.what;
    EXPECT_TRUE(peer.HungUp()) << c.what;
  }
  ExpectServed(rig, before);
  StationClient after(rig, rig.Folder());
  ASSERT_TRUE(after.ConnectLogin());
  ExpectServed(rig, after);
}

TEST(StationBadInput, RefusedRequestsGetResultsAndTheConnectionStays) {
  StationRig rig;
  ASSERT_TRUE(rig.Started());
  StationClient client(rig, rig.Folder());
  ASSERT_TRUE(client.ConnectLogin());
  CNetMsg msg;

  msg = CNetMsg(77);
  ASSERT_EQ(client.login.SendMsg(msg), 0);
  EXPECT_EQ(client.login.RecvMsg(msg), -1) << "an unknown kind";
  EXPECT_FALSE(msg.text.empty());

  EXPECT_EQ(client.Login(kTrader1.name, kTrader1.password, msg), 3) << "a login before the handshake";
  msg = CNetMsg(15);
  ASSERT_EQ(client.login.SendMsg(msg), 0);
  EXPECT_EQ(client.login.RecvMsg(msg), -1) << "the code list before a login";

  EXPECT_EQ(client.Handshake(msg, "KVEX-WRONG-TOKN"), 1);
  EXPECT_FALSE(msg.text.empty());
  EXPECT_EQ(client.Handshake(msg, ProtocolConstants::Builtin().clientToken), 0);
  EXPECT_EQ(client.Login(kTrader1.name, kTrader1.password, msg), 0);
  bool catalogue = false;
  EXPECT_EQ(client.CodeList(msg, &catalogue), 0);
  EXPECT_TRUE(catalogue);
}

TEST(StationBadInput, StalledAndVanishingClientsDoNotHoldUpTheOthers) {
  StationRig rig([](station::StationOptions& o) {
    o.market.startSecond = 10 * 3600;
    o.market.speed = 300;
  });
  ASSERT_TRUE(rig.Started());
  const ProtocolConstants proto = ProtocolConstants::Builtin();

  // Half a frame on the login port, and then nothing: its thread waits, nobody else does.
  CNetMsg handshake(5);
  handshake.AddSeveral({proto.clientToken, ""});
  const std::string frame = FrameBytes(handshake, proto);
  RawPeer stalled(rig.Service().LoginPort());
  ASSERT_TRUE(stalled.Send(frame.substr(0, frame.size() / 2)));

  // A client that asks for every day list of a day and hangs up before reading the answer.
  for (int i = 0; i < 3; ++i) {
    StationClient quitter(rig, rig.Folder() + "q/");
    CNetMsg msg;
    ASSERT_TRUE(quitter.ConnectLogin());
    ASSERT_EQ(quitter.Handshake(msg, proto.clientToken), 0);
    ASSERT_EQ(quitter.Login(kTrader2.name, kTrader2.password, msg), 0);
    ASSERT_TRUE(quitter.ConnectStation(0));
    msg = CNetMsg(2);
    char value[32];
    std::snprintf(value, sizeof value, "%.5f", quitter.loginValue);
    msg.AddSeveral({quitter.display, "", value, ""});
    ASSERT_EQ(quitter.data.SendMsg(msg), 0);
    ASSERT_EQ(quitter.data.RecvMsg(msg), 0);
    std::uint8_t c[5];
    ASSERT_TRUE(ParseConnectionConstants(msg.Get(3), c));
    quitter.data.SetConnectionConstants(c[0], c[1], c[2], c[3], c[4]);
    std::string all;
    for (const std::string& code : rig.Service().Market().Codes()) all += code + ",";
    msg = CNetMsg(3);
    msg.AddSeveral({kRigDate, "", all, ""});
    ASSERT_EQ(quitter.data.SendMsg(msg), 0);
    quitter.data.Close();
  }

  // Meanwhile several clients start up at once, each on its own account, on both stations.
  std::atomic<int> done{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 6; ++i) {
    threads.emplace_back([&, i] {
      StationClient c(rig, rig.Folder() + "c" + std::to_string(i) + "/");
      if (c.StartUp(Guest(i), i % 2)) ++done;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(done.load(), 6);
}

TEST(StationBadInput, PushPortIgnoresJunkDatagrams) {
  StationRig rig([](station::StationOptions& o) {
    o.market.startSecond = 10 * 3600;
    o.market.speed = 60;
  });
  ASSERT_TRUE(rig.Started());
  station::StationService& service = rig.Service();
  StationClient client(rig, rig.Folder());
  ASSERT_TRUE(client.StartUp(kTrader1));
  const ProtocolConstants proto = ProtocolConstants::Builtin();

  CNetMsg badNumber(101);
  badNumber.AddSeveral({"12x", "1"});
  CNetMsg zero(101);
  zero.AddSeveral({"0", "1"});
  CNetMsg badMode(101);
  badMode.AddSeveral({std::to_string(client.loginNumber), "7"});
  CNetMsg quotes(100);
  quotes.AddSeveral({kRigDate, "\x01\x01"});
  const std::string junk[] = {
      "junk", std::string(5000, 'x'), FrameBytes(badNumber, proto), FrameBytes(zero, proto),
      FrameBytes(badMode, proto), FrameBytes(quotes, proto), std::string(4096, '\xFF'),
  };
  CNetSocket udp;
  std::string error;
  ASSERT_EQ(udp.Connect("127.0.0.1", client.pushPort, kConnUdp, error), 0);
  for (const std::string& d : junk) udp.Send(d.data(), static_cast<int>(d.size()));
  service.WaitTicks(3);
  EXPECT_EQ(service.Push(0).Online(), 0);

  ClientWindow window(client);
  ASSERT_TRUE(window.Connect());
  HqPush::Kind kind;
  ASSERT_TRUE(window.Next(5000, &kind)) << "the genuine client is served";
  EXPECT_EQ(kind, HqPush::Kind::kQuotes);
}

}  // namespace
}  // namespace kv::stationtest
