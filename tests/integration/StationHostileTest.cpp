// Hostile peers against the station: one that claims another client's login number on the push
// port, one that takes connection slots, one that sends a request frame without end, and one that
// tries passwords on someone else's account or floods the login with unknown names. None of them
// gets or changes anything of the others, and the good clients go on being served as before. The
// hostile peers come from other loopback addresses (127.0.0.2 and up) than the good clients
// (127.0.0.1, where the station listens).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "StationHarness.h"
#include "net/ClientVersion.h"
#include "net/CommFile.h"
#include "net/NetSocket.h"
#include "net/ServerFields.h"
#include "platform/Platform.h"
#include "server/TcpServer.h"

namespace kv::stationtest {
namespace {

using Kind = HqPush::Kind;

const std::string kClientToken = ProtocolConstants::Builtin().clientToken;

// Resident memory of this process (the station runs in it), in bytes.
std::size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t total = 0, resident = 0;
  statm >> total >> resident;
  return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// The start of a request frame that would never end: kind 2 with the most fields a record may
// have, each of the longest length, of which the first `bytes` (rounded up to whole chunks) go out
// scrambled as the client's stream would. The bytes actually taken by the connection.
std::size_t SendEndlessFrame(CNetSocket& socket, std::size_t bytes) {
  struct Sink : CommLink {
    explicit Sink(CNetSocket& s) : socket(s) {}
    int Send(const void* data, int len) override { return socket.Send(data, len); }
    int Receive(void*, int) override { return -1; }
    CNetSocket& socket;
  } sink(socket);
  const ProtocolConstants proto = ProtocolConstants::Builtin();
  CCommFile file(sink, proto);
  // Header (bytes 0 to 4 are made by the scramble), kind, result, an empty text, 16383 fields.
  std::string plain{'\0', '\0', '\0', '\0', '\0', static_cast<char>(proto.m1), static_cast<char>(proto.m2),
                    '\x02', '\xFF', '\0', '\xFF', '\xFF', '\x3F'};
  const std::string field = std::string("\xFF\xFF\x0F", 3) + std::string(4095, 'x');
  std::size_t sent = 0;
  while (sent < bytes) {
    while (plain.size() < CCommWriter::kBufferSize) plain += field;
    std::vector<std::uint8_t> chunk(plain.begin(), plain.begin() + CCommWriter::kBufferSize);
    plain.erase(0, chunk.size());
    if (!file.Write(chunk.data(), chunk.size())) break;
    sent += chunk.size();
  }
  return sent;
}

// True when the station ends the connection within 5 s; whatever it sends before is read.
bool HangsUp(CNetSocket& socket) {
  char buf[4096];
  for (;;) {
    if (socket.WaitReadable(5000) <= 0) return false;
    if (socket.Receive(buf, sizeof buf) < 0) return true;
  }
}

CNetMsg LoginRequest(const std::string& account, const std::string& password) {
  CNetMsg msg(wire::AccountLogin::kKind);
  msg.Resize(wire::AccountLogin::kRequestFields);
  msg.Set(wire::AccountLogin::kAccount, account);
  msg.Set(wire::AccountLogin::kPassword, password);
  return msg;
}

TEST(StationHostile, AnotherAddressCannotTakeOverOrDropAClientsPushes) {
  StationRig rig([](station::StationOptions& o) {
    o.market.startSecond = 10 * 3600;
    o.market.speed = 60;
    o.statsSec = 1;
  });
  ASSERT_TRUE(rig.Started());
  station::StationService& service = rig.Service();
  StationClient victim(rig, rig.Folder() + "victim/");
  ASSERT_TRUE(victim.StartUp(kTrader1));
  ClientWindow window(victim);
  ASSERT_TRUE(window.Connect());
  const std::uint16_t number = victim.loginNumber;
  for (int i = 0; i < 100 && !service.Push(0).IsOnline(number); ++i) ASSERT_TRUE(service.WaitTicks(1));
  ASSERT_TRUE(service.Push(0).IsOnline(number));

  // Login numbers do not give each other away: two more logins do not follow the first.
  std::vector<int> numbers{number};
  for (const TestAccount* account : {&kTrader2, &Guest(0)}) {
    StationClient c(rig, rig.Folder());
    CNetMsg msg;
    ASSERT_TRUE(c.ConnectLogin() && c.Handshake(msg, kClientToken) == 0 &&
                c.Login(account->name, account->password, msg) == 0 && c.Hints("", msg) == 0);
    numbers.push_back(c.loginNumber);
  }
  EXPECT_FALSE(numbers[1] == numbers[0] + 1 && numbers[2] == numbers[1] + 1) << "login numbers in sequence";

  // The victim's number from another address, as an online notice (which would move its pushes
  // there) and as an offline notice (which would end them).
  CMsgSocket attacker;
  ASSERT_TRUE(ConnectFrom(attacker, "127.0.0.2", victim.pushPort, true));
  const struct {
    const char* what;
    const char* mode;
  } cases[] = {{"online", "1"}, {"offline", "0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CNetMsg notice(wire::PushNotice::kKind);
    notice.AddSeveral({std::to_string(number), c.mode});
    ASSERT_EQ(attacker.SendMsg(notice), 0);
    ASSERT_TRUE(service.WaitTicks(3));
    EXPECT_TRUE(service.Push(0).IsOnline(number));
    EXPECT_EQ(attacker.WaitReadable(0), 0) << "something was pushed to the attacker";
    while (window.queue.Take(0)) {
    }
    EXPECT_TRUE(window.NextOfKind(Kind::kQuotes, 5000)) << "the victim's pushes stopped";
  }

  // The ignored notices are counted in the periodic line, not logged one by one.
  bool counted = false;
  for (int i = 0; i < 50 && !counted; ++i) {
    ASSERT_TRUE(service.WaitTicks(1));
    const std::string log = rig.LogText();
    for (std::size_t at = log.find(" datagrams ignored"); at != std::string::npos && !counted;
         at = log.find(" datagrams ignored", at + 1))
      counted = log.compare(log.rfind(' ', at - 1), 3, " 0 ") != 0;
  }
  EXPECT_TRUE(counted) << "no log line counts the ignored notices";
  EXPECT_EQ(rig.LogText().find("127.0.0.2"), std::string::npos) << "a line per ignored datagram";
}

TEST(StationHostile, OneAddressCannotTakeEverySlot) {
  StationRig rig([](station::StationOptions& o) {
    o.loginIdleMs = 1000;
    o.dataIdleMs = 60000;
    o.frameMs = 500;
  });
  ASSERT_TRUE(rig.Started());
  station::StationService& service = rig.Service();

  // 300 connections from one address on the login port and on a data port, held open.
  std::vector<std::unique_ptr<station::SocketHandleGuard>> flood;
  for (int port : {service.LoginPort(), service.DataPort(0)}) {
    for (int i = 0; i < 300; ++i) {
      flood.push_back(std::make_unique<station::SocketHandleGuard>(SocketFrom("127.0.0.2", port, false)));
      ASSERT_NE(flood.back()->Get(), platform::kInvalidSocket) << i;
    }
  }
  // A good client from elsewhere is served on both ports.
  StationClient good(rig, rig.Folder());
  CNetMsg msg;
  ASSERT_TRUE(good.ConnectLogin());
  ASSERT_EQ(good.VersionCheck(msg, kClientVersionText), 0) << msg.text;
  ASSERT_EQ(good.Handshake(msg, kClientToken), 0) << msg.text;
  ASSERT_EQ(good.Login(kTrader1.name, kTrader1.password, msg), 0) << msg.text;
  ASSERT_TRUE(good.ConnectStation(0));
  EXPECT_EQ(good.LoadOpening(), "");

  // Keep-alives before a handshake win no time: the connection ends after the idle wait (1 s).
  CMsgSocket keeper;
  ASSERT_TRUE(ConnectFrom(keeper, "127.0.0.3", service.LoginPort(), false));
  bool ended = false;
  for (int i = 0; i < 50 && !ended; ++i) {
    CNetMsg keep(wire::kKeepAliveKind);
    ended = keeper.SendMsg(keep) != 0 || keeper.RecvMsg(keep) != 0;
    if (!ended) platform::SleepMs(100);
  }
  EXPECT_TRUE(ended) << "kept for 5 s by keep-alives alone";
  // After the handshake they do keep the connection, as the login dialog's timer does.
  StationClient dialog(rig, rig.Folder());
  ASSERT_TRUE(dialog.ConnectLogin());
  ASSERT_EQ(dialog.Handshake(msg, kClientToken), 0);
  for (int i = 0; i < 8; ++i) {
    platform::SleepMs(200);
    CNetMsg keep(wire::kKeepAliveKind);
    ASSERT_EQ(dialog.login.SendMsg(keep), 0);
    ASSERT_EQ(dialog.login.RecvMsg(keep), 0) << "dropped after " << (i + 1) * 200 << " ms";
  }

  // A frame a byte at a time ends at the frame's deadline (0.5 s), long before the idle wait of the
  // data port (60 s).
  CNetMsg handshake(wire::Handshake::kKind);
  handshake.AddSeveral({kClientToken, std::string(100, 'x')});
  struct Capture : CommLink {
    int Send(const void* data, int len) override {
      bytes.append(static_cast<const char*>(data), static_cast<std::size_t>(len));
      return len;
    }
    int Receive(void*, int) override { return -1; }
    std::string bytes;
  } capture;
  CMsgStream stream(capture, ProtocolConstants::Builtin());
  ASSERT_EQ(stream.SendMsg(handshake, true, true), 0);
  CNetSocket dripper;
  ASSERT_TRUE(dripper.Attach(SocketFrom("127.0.0.4", service.DataPort(0), false), false, platform::Endpoint{}));
  // The first piece holds the header whole (a shorter one fails the frame at once); the rest
  // follows a byte every 100 ms.
  const std::size_t head = CCommFile::kHeaderSize + 4;
  ASSERT_EQ(dripper.Send(capture.bytes.data(), static_cast<int>(head)), static_cast<int>(head));
  bool hungUp = false;
  for (std::size_t i = head; i < head + 60 && i < capture.bytes.size() && !hungUp; ++i) {
    hungUp = dripper.Send(&capture.bytes[i], 1) < 0 || (dripper.WaitReadable(100) > 0 && HangsUp(dripper));
  }
  EXPECT_TRUE(hungUp) << "a frame kept open a byte at a time";
  EXPECT_NE(rig.LogText().find("dropped: request frame not complete in time"), std::string::npos)
      << "ended for another reason than the frame's deadline";
  CNetMsg keep(wire::kKeepAliveKind);
  ASSERT_EQ(good.data.SendMsg(keep), 0);
  EXPECT_EQ(good.data.RecvMsg(keep), 0) << "the good client is still served";
}

TEST(StationHostile, AnOversizedFrameIsNotHeld) {
  StationRig rig;
  ASSERT_TRUE(rig.Started());
  station::StationService& service = rig.Service();
  const struct {
    const char* what;
    bool loggedIn;
    bool dataPort;
    std::size_t budget;
  } cases[] = {
      {"a stranger on the login port", false, false, station::kStrangerFrameBudget},
      {"a stranger on a data port", false, true, station::kStrangerFrameBudget},
      {"a logged-in client", true, false, station::kMemberFrameBudget},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StationClient peer(rig, rig.Folder());
    CNetMsg msg;
    if (c.loggedIn) {
      ASSERT_TRUE(peer.ConnectLogin());
      ASSERT_EQ(peer.Handshake(msg, kClientToken), 0);
      ASSERT_EQ(peer.Login(kTrader1.name, kTrader1.password, msg), 0);
    }
    CMsgSocket& socket = c.dataPort ? peer.data : peer.login;
    std::string error;
    if (!socket.IsOpen()) {
      ASSERT_EQ(socket.Connect("127.0.0.1", c.dataPort ? service.DataPort(0) : service.LoginPort(), kConnTcp, error),
                0);
    }

    const std::size_t logged = rig.LogText().size();
    const std::size_t before = ResidentBytes();
    SendEndlessFrame(socket, 16 * 1024 * 1024);
    EXPECT_TRUE(HangsUp(socket)) << "the station still reads the frame";
    const std::size_t after = ResidentBytes();
    EXPECT_LT(after, before + c.budget + 1024 * 1024) << "grew by " << (after - before) / 1024 << " KB";
    EXPECT_NE(rig.LogText().find("dropped: request frame over its size budget", logged), std::string::npos)
        << "ended for another reason than the budget";
  }
}

TEST(StationHostile, FailuresAndFloodsFromOneAddressDoNotStopAnother) {
  // Unknown names cost a full password check, as on a real station; the test accounts' own hashes
  // are cheap, so the trader's check is quick.
  StationRig rig([](station::StationOptions& o) { o.hashCost = station::HashCost::kInteractive; });
  ASSERT_TRUE(rig.Started());
  CNetMsg msg;

  // Five wrong passwords from 127.0.0.2 lock the trader's account there, and only there.
  StationClient guesser(rig, rig.Folder());
  guesser.sourceAddress = "127.0.0.2";
  ASSERT_TRUE(guesser.ConnectLogin());
  ASSERT_EQ(guesser.Handshake(msg, kClientToken), 0);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(guesser.Login(kTrader1.name, "guess" + std::to_string(i), msg), 2);
  StationClient again(rig, rig.Folder());
  again.sourceAddress = "127.0.0.2";
  ASSERT_TRUE(again.ConnectLogin());
  ASSERT_EQ(again.Handshake(msg, kClientToken), 0);
  EXPECT_EQ(again.Login(kTrader1.name, kTrader1.password, msg), 3) << "locked from the guesser's address";
  StationClient trader(rig, rig.Folder());
  ASSERT_TRUE(trader.ConnectLogin());
  ASSERT_EQ(trader.Handshake(msg, kClientToken), 0);
  ASSERT_EQ(trader.Login(kTrader1.name, kTrader1.password, msg), 0) << "locked out by a stranger: " << msg.text;

  // Twelve unknown names at once from 127.0.0.3. Each would cost a full check; the address gets
  // its turns and no more, and the trader's next login does not wait behind them.
  constexpr int kFlood = 12;
  std::vector<std::unique_ptr<StationClient>> flood;
  for (int i = 0; i < kFlood; ++i) {
    flood.push_back(std::make_unique<StationClient>(rig, rig.Folder()));
    flood.back()->sourceAddress = "127.0.0.3";
    ASSERT_TRUE(flood.back()->ConnectLogin());
    ASSERT_EQ(flood.back()->Handshake(msg, kClientToken), 0);
  }
  for (int i = 0; i < kFlood; ++i) {
    CNetMsg request = LoginRequest("nobody" + std::to_string(10 + i), "pass1234");
    ASSERT_EQ(flood[static_cast<std::size_t>(i)]->login.SendMsg(request), 0);
  }
  std::vector<int> results(kFlood, -9);
  std::vector<std::string> texts(kFlood);
  const auto collect = [&](int waitMs) {
    for (int i = 0; i < kFlood; ++i) {
      const std::size_t k = static_cast<std::size_t>(i);
      if (results[k] != -9 || flood[k]->login.WaitReadable(waitMs) <= 0) continue;
      CNetMsg reply;
      results[k] = flood[k]->login.RecvMsg(reply);
      texts[k] = reply.text;
    }
  };
  const auto count = [&](int result) {
    int n = 0;
    for (int r : results) n += r == result;
    return n;
  };
  // The refusals without a check come at once; once one has, the address's share is queued.
  for (int i = 0; i < 50 && count(3) == 0; ++i) collect(10);
  ASSERT_GT(count(3), 0) << "every one of the flood's logins waits for a check";

  ASSERT_EQ(trader.Login(kTrader1.name, kTrader1.password, msg), 0) << msg.text;
  collect(0);
  EXPECT_LE(count(2), 1) << "the trader's login waited for the flood's checks";

  for (int i = 0; i < 100 && count(-9) > 0; ++i) collect(100);
  EXPECT_EQ(count(-9), 0) << "the flood's logins are all answered";
  EXPECT_GT(count(2), 0) << "the flood's address had its turns";
  EXPECT_EQ(count(2) + count(3), kFlood);
  for (int i = 0; i < kFlood; ++i) {
    if (results[static_cast<std::size_t>(i)] == 3) {
      EXPECT_FALSE(texts[static_cast<std::size_t>(i)].empty());
    }
  }
}

}  // namespace
}  // namespace kv::stationtest
