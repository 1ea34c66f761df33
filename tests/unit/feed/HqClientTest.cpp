/*
 * Tests the push client against a PushPeer on loopback UDP. It covers the notices the client
 * sends, the link checks driven by a fake clock, how frames are decoded into HqPush items on a
 * PushQueue, and the texts shown when the station sends the client away. The HqClientLink fixture
 * connects the client first and only then attaches the peer to the client's local address. Each
 * test calls OnReceive itself after waiting for a datagram, so no receive thread runs. Separate
 * tests cover Decode on a built byte stream, the key-to-number mapping, whole-second truncation
 * and the queue's order and wake-ups.
 */
#include "feed/HqClient.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "HqClientPeer.h"
#include "market/RecordCodec.h"
#include "platform/DateTime.h"

namespace kv {
namespace {

using test::PushPeer;
using test::TestHqClient;

// Time is in days as a double: SetSeconds puts now s seconds after base, so 60 s adds 60/86400 of
// a day.
class FakeClock : public LinkClock {
 public:
  double Now() const override { return now; }
  void SetSeconds(double s) { now = base + s / 86400.0; }
  double base = 45356.4;  // a morning in March 2024
  double now = base;
};

// Day value of a date text; a text ParseDate refuses fails the test and gives 0.
double DayOf(const std::string& text) {
  double d = 0;
  EXPECT_TRUE(ParseDate(text, d));
  return d;
}

// Builds a record at hh:mm of day as a day fraction (10:01 adds 36060/86400), with one level on
// each side, 0.001 below and above the price.
std::unique_ptr<CHqRecord> Record(double day, int hh, int mm, float price, int volume, std::uint32_t turnover) {
  auto r = std::make_unique<CHqRecord>();
  r->time = day + (hh * 3600 + mm * 60) / 86400.0;
  r->price = price;
  r->volume = volume;
  r->turnover = turnover;
  r->SetLevels({{price - 0.001f, 50}}, {{price + 0.001f, 70}});
  return r;
}

// A client connected to a push peer on loopback. The tests call the receive handler themselves,
// on their own thread, once a datagram is there.
class HqClientLink : public ::testing::Test {
 protected:
  // Connect comes first because the peer can only attach once the client's socket has its local
  // port.
  void SetUp() override {
    client_.SetLoginNumber(4321);
    client_.SetStationName("上海一号");
    std::string error;
    ASSERT_EQ(client_.Connect("127.0.0.1", peer_.Port(), kConnUdp, error), 0) << error;
    ASSERT_TRUE(peer_.AttachTo(client_.LocalEndpoint()));
  }
  // Handles one datagram as the receive thread would. The cases below show 1 for a handled kind, 0
  // for an unknown kind or bytes that are no frame, and -1 when the station sends the client away.
  int ReceiveOne() {
    EXPECT_GT(client_.WaitReadable(test::kPeerWaitMs), 0) << "nothing arrived";
    return client_.OnReceive(1);
  }
  void GoOnline() {
    client_.SendNotice(NoticeMode::kOnline);
    ASSERT_TRUE(peer_.ReceiveNotice("4321", "1"));
  }

  FakeClock clock_;
  PushQueue queue_;
  TestHqClient client_{queue_, &clock_};
  PushPeer peer_;
};

TEST_F(HqClientLink, OfflineIsNeverSentWithoutOnline) {
  // Offline before any online notice sends nothing, yet LastNotice still records offline.
  client_.SendNotice(NoticeMode::kOffline);
  client_.SendNotice(NoticeMode::kLastSent);  // repeats offline: nothing either
  EXPECT_EQ(client_.LastNotice(), NoticeMode::kOffline);
  client_.SendNotice(NoticeMode::kOnline);
  // The first thing on the wire is the online notice.
  EXPECT_TRUE(peer_.ReceiveNotice("4321", "1"));
  EXPECT_EQ(client_.LastNotice(), NoticeMode::kOnline);
  // kLastSent repeats the last mode that went out, here online.
  client_.SendNotice(NoticeMode::kLastSent);
  EXPECT_TRUE(peer_.ReceiveNotice("4321", "1"));
  client_.SendNotice(NoticeMode::kOffline);
  EXPECT_TRUE(peer_.ReceiveNotice("4321", "0"));
  // Once offline has gone out, neither another offline nor kLastSent sends anything: the next
  // notice the peer sees is the online one below.
  client_.SendNotice(NoticeMode::kOffline);
  client_.SendNotice(NoticeMode::kLastSent);
  // A new login number shows in the next notice.
  client_.SetLoginNumber(65535);
  client_.SendNotice(NoticeMode::kOnline);
  EXPECT_TRUE(peer_.ReceiveNotice("65535", "1"));
}

TEST_F(HqClientLink, SilenceLimitCountsWholeSeconds) {
  client_.SetKeepAliveInterval(100000);  // no keep-alive in the way
  struct Case {
    int limit;
    double silent;  // seconds
    bool alive;
  };
  // Alive while the whole seconds of silence do not exceed the limit: 180.9 s truncates to 180 and
  // passes a 180 s limit, while 181 does not.
  const Case cases[] = {
      {180, 0, true},   {180, 179, true},   {180, 180, true},  {180, 180.9, true},
      {180, 181, false}, {180, 3600, false}, {30, 30, true},    {30, 31, false},
  };
  for (const Case& c : cases) {
    client_.SetSilenceLimit(c.limit);
    // Each case measures silence from base.
    client_.SetLastActivity(clock_.base);
    clock_.SetSeconds(c.silent);
    EXPECT_EQ(client_.CheckLink(), c.alive) << c.limit << " s limit, silent " << c.silent << " s";
    if (!c.alive) {
      // The silence clock restarts: the next loss comes only a full limit later.
      EXPECT_EQ(client_.LastActivity(), clock_.now);
      clock_.SetSeconds(c.silent + c.limit);
      EXPECT_TRUE(client_.CheckLink());
      clock_.SetSeconds(c.silent + c.limit + 1);
      EXPECT_FALSE(client_.CheckLink());
    }
  }
}

TEST_F(HqClientLink, KeepAliveRepeatsTheNoticeEveryInterval) {
  GoOnline();
  client_.SetSilenceLimit(100000);
  // The keep-alive clock started at the connect (second 0).
  clock_.SetSeconds(59);
  EXPECT_TRUE(client_.CheckLink());
  clock_.SetSeconds(60);
  EXPECT_TRUE(client_.CheckLink());
  clock_.SetSeconds(61);
  EXPECT_TRUE(client_.CheckLink());
  clock_.SetSeconds(119);
  EXPECT_TRUE(client_.CheckLink());
  client_.SetKeepAliveInterval(10);  // from the handshake
  // At 130, 70 s after the last keep-alive, the 10 s interval is due and one notice goes out, not
  // one per missed interval.
  clock_.SetSeconds(130);
  EXPECT_TRUE(client_.CheckLink());
  // Exactly two keep-alives went out (at 60 and 130), and nothing else: the next notice on the
  // wire is the one sent now.
  EXPECT_TRUE(peer_.ReceiveNotice("4321", "1"));
  EXPECT_TRUE(peer_.ReceiveNotice("4321", "1"));
  client_.SendNotice(NoticeMode::kOffline);
  EXPECT_TRUE(peer_.ReceiveNotice("4321", "0"));
  // Values below a second are not taken.
  client_.SetKeepAliveInterval(0);
  client_.SetSilenceLimit(-5);
  EXPECT_EQ(client_.KeepAliveInterval(), 10);
  EXPECT_EQ(client_.SilenceLimit(), 100000);
}

TEST_F(HqClientLink, QuotesAreDecodedWholeAndHandedOver) {
  const double day = DayOf("2024-03-05");
  auto a = Record(day, 10, 1, 1.234f, 100, 5000);
  auto b = Record(day, 10, 2, 0.5f, 300, 9000);
  // Three keys and three records in one frame; one record goes out under two numbers, and 0 and
  // 65024 are the ends of the key range tested below.
  ASSERT_TRUE(peer_.SendQuotes("2024-03-05", {{30001, a.get()}, {0, b.get()}, {65024, a.get()}}));
  // One frame gives one push that holds all its records in key order.
  EXPECT_EQ(ReceiveOne(), 1);
  std::unique_ptr<HqPush> push = queue_.TryTake();
  ASSERT_TRUE(push);
  EXPECT_EQ(push->kind, HqPush::Kind::kQuotes);
  EXPECT_EQ(push->day, "2024-03-05");
  ASSERT_EQ(push->records.size(), 3u);
  EXPECT_EQ(push->records[0].number, 30001);
  EXPECT_EQ(push->records[1].number, 0);
  EXPECT_EQ(push->records[2].number, 65024);
  const CHqRecord& got = *push->records[1].record;
  EXPECT_FLOAT_EQ(got.price, 0.5f);
  EXPECT_EQ(got.volume, 300);
  EXPECT_EQ(got.turnover, 9000u);
  // The time survives the trip to within 1e-8 of a day.
  EXPECT_NEAR(got.time, b->time, 1e-8);
  ASSERT_EQ(got.LevelCount(kFirstSide), 1);
  EXPECT_EQ(got.Level(kSecondSide, 0).volume, 70u);
  EXPECT_FALSE(queue_.TryTake());
}

TEST_F(HqClientLink, MessagesWithoutEffectHandOverNothing) {
  struct Case {
    const char* what;
    std::function<bool(PushPeer&)> send;
    int result;
  };
  const double day = DayOf("2024-03-05");
  auto r = Record(day, 10, 1, 1.0f, 1, 1);
  // Known kinds report 1 even when nothing is handed over, as with an empty key list, a day text
  // in another form, a key with no record bytes after it, or a new day that is no date. Only an
  // unknown kind and raw bytes report 0.
  const Case cases[] = {
      {"link test", [](PushPeer& p) { return p.Send(kPushLinkTest, {}); }, 1},
      {"quotes without keys", [](PushPeer& p) { return p.Send(kPushQuotes, {"2024-03-05", ""}); }, 1},
      {"quotes of no date", [&](PushPeer& p) { return p.SendQuotes("2024-3-5", {{30001, r.get()}}); }, 1},
      {"a key without its record", [](PushPeer& p) { return p.Send(kPushQuotes, {"2024-03-05", "\x01\x01"}); }, 1},
      {"a new day that is no date", [](PushPeer& p) { return p.Send(kPushNewDay, {"..\\2024", "0"}); }, 1},
      {"an unknown kind", [](PushPeer& p) { return p.Send(42, {"x"}); }, 0},
      {"no frame at all", [](PushPeer& p) { return p.SendRaw("hello station"); }, 0},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.send(peer_)) << c.what;
    EXPECT_EQ(ReceiveOne(), c.result) << c.what;
    EXPECT_FALSE(queue_.TryTake()) << c.what;
  }
}

TEST_F(HqClientLink, ANewDayIsHandedOverWithItsSpread) {
  struct Case {
    std::string spread;
    int ms;
  };
  // The spread text becomes a number only when all of it is one: empty and 12ab give 0, and -5 is
  // kept as is.
  const Case cases[] = {{"2000", 2000}, {"0", 0}, {"", 0}, {"12ab", 0}, {"-5", -5}};
  for (const Case& c : cases) {
    ASSERT_TRUE(peer_.Send(kPushNewDay, {"2024-03-06", c.spread}));
    EXPECT_EQ(ReceiveOne(), 1);
    std::unique_ptr<HqPush> push = queue_.TryTake();
    ASSERT_TRUE(push) << c.spread;
    EXPECT_EQ(push->kind, HqPush::Kind::kNewDay);
    EXPECT_EQ(push->day, "2024-03-06");
    EXPECT_EQ(push->spreadMs, c.ms) << c.spread;
  }
}

TEST_F(HqClientLink, TheStationSendsTheClientAway) {
  struct Case {
    std::string code;
    std::string text;  // empty: nothing is shown
  };
  // Codes 0 to 3 each have a text, three of them naming the station set in SetUp; other codes and
  // an empty code show nothing.
  const Case cases[] = {
      {"0", "行情主站<上海一号>已关闭，请重新运行软件选择其它主站登陆！"},
      {"1", "您的帐号在异地登陆，可能密码已泄露，请重新登陆软件并修改密码！"},
      {"2", "行情主站<上海一号>出现故障，请重新运行软件选择其它主站登陆！"},
      {"3", "已经与行情主站<上海一号>失去连接，请重新运行软件选择其它主站登陆！"},
      {"5", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    // Each case goes online first; ReceiveNotice would fail here if the previous case had left an
    // offline notice on the wire.
    GoOnline();
    ASSERT_TRUE(peer_.Send(kPushSentAway, {c.code}));
    // -1 ends the receive thread whatever the code.
    EXPECT_EQ(ReceiveOne(), -1) << c.code;
    // Being sent away leaves LastNotice at offline.
    EXPECT_EQ(client_.LastNotice(), NoticeMode::kOffline) << c.code;
    std::unique_ptr<HqPush> push = queue_.TryTake();
    if (c.text.empty()) {
      EXPECT_FALSE(push) << c.code;
    } else {
      ASSERT_TRUE(push) << c.code;
      EXPECT_EQ(push->kind, HqPush::Kind::kSentAway);
      EXPECT_EQ(push->text, c.text);
    }
    // The station has let the client go: closing sends no offline notice.
    client_.SendNotice(NoticeMode::kOffline);
  }
  GoOnline();  // the first notice on the wire after all of that
}

TEST(HqClientTexts, AStationNameIsTextNotAFormat) {
  // The station name goes in as plain text, so % sequences stay as they are; codes outside 0 to 3
  // give an empty text.
  EXPECT_EQ(SentAwayText(0, "%s%n<>"), "行情主站<%s%n<>>已关闭，请重新运行软件选择其它主站登陆！");
  EXPECT_EQ(SentAwayText(4, "x"), "");
  EXPECT_EQ(SentAwayText(-1, "x"), "");
}

TEST(HqClientDecode, ARecordThatFailsIsDroppedAndTheRestStaysInStep) {
  const double day = DayOf("2024-03-05");
  MemoryWriter out;
  auto ok1 = Record(day, 9, 31, 1.1f, 10, 100);
  auto ok2 = Record(day, 9, 32, 1.2f, 20, 200);
  ASSERT_TRUE(WriteRecord(out, *ok1, true));
  // A record whose time word says minute 60: every byte is read, the record is dropped.
  out.WriteU16(static_cast<std::uint16_t>((10 - 8) << 12 | 60 << 6));
  out.WriteU8(0);
  out.WriteF32(9.9f);
  out.WriteU32(1);
  out.WriteU32(1);
  ASSERT_TRUE(WriteRecord(out, *ok2, true));
  // The frame ends inside the fourth record.
  MemoryWriter cut;
  ASSERT_TRUE(WriteRecord(cut, *ok2, true));
  // Only the first 9 bytes of the fourth record are appended.
  std::string bytes = out.Data() + cut.Data().substr(0, 9);

  CNetMsg msg(kPushQuotes);
  // Nine key bytes make four two-byte keys and a lone byte. The dropped second record and the cut
  // fourth leave no entry, yet the third still comes out under its own number 3.
  msg.AddSeveral({"2024-03-05", std::string("\x01\x02\x01\x03\x01\x04\x01\x05\x01", 9)});
  MemoryReader in(bytes);
  // sentAway starts true so the test sees Decode clear it; the empty text is the station name.
  bool sentAway = true;
  std::unique_ptr<HqPush> push = CHqClient::Decode(msg, in, "", sentAway);
  EXPECT_FALSE(sentAway);
  ASSERT_TRUE(push);
  ASSERT_EQ(push->records.size(), 2u);
  EXPECT_EQ(push->records[0].number, 1);
  EXPECT_FLOAT_EQ(push->records[0].record->price, 1.1f);
  EXPECT_EQ(push->records[1].number, 3);
  EXPECT_FLOAT_EQ(push->records[1].record->price, 1.2f);
}

TEST(HqClientDecode, KeysNameWarrantNumbers) {
  struct Case {
    int b0, b1, number;
  };
  // The cases fit number = (b0 - 1) * 255 + (b1 - 1): (2,1) gives 255 and (255,255) gives 254 *
  // 255 + 254 = 65024, while a 0 byte gives -1.
  const Case cases[] = {{1, 1, 0}, {2, 1, 255}, {255, 255, 65024}, {1, 255, 254}, {0, 1, -1}, {1, 0, -1}};
  for (const Case& c : cases)
    EXPECT_EQ(WarrantNumberOfKey(static_cast<std::uint8_t>(c.b0), static_cast<std::uint8_t>(c.b1)), c.number)
        << c.b0 << "," << c.b1;
  // The station's side and the client's agree on every number, and no key byte is 0.
  for (int n = 0; n <= 65024; ++n) {
    std::uint8_t b0 = 0, b1 = 0;
    KeyOfWarrantNumber(n, b0, b1);
    ASSERT_NE(b0, 0) << n;
    ASSERT_NE(b1, 0) << n;
    ASSERT_EQ(WarrantNumberOfKey(b0, b1), n);
  }
}

TEST(HqClientDecode, WholeSecondsAreTruncated) {
  const double t = 45356.4;
  // Differences are cut to whole seconds: 180.99 s counts as 180.
  EXPECT_EQ(WholeSecondsBetween(t, t + 180 / 86400.0), 180);
  EXPECT_EQ(WholeSecondsBetween(t, t + 180.99 / 86400.0), 180);
  EXPECT_EQ(WholeSecondsBetween(t, t + 181 / 86400.0), 181);
  EXPECT_EQ(WholeSecondsBetween(t, t), 0);
}

TEST(PushQueueTest, KeepsOrderAndWakesTheWindow) {
  int wakes = 0;
  // The callback runs once per queued push.
  PushQueue q([&] { ++wakes; });
  for (int i = 0; i < 3; ++i) {
    auto p = std::make_unique<HqPush>();
    p->spreadMs = i;
    q.OnPush(std::move(p));
  }
  // A null push is neither queued nor signalled, so wakes stays at 3.
  q.OnPush(nullptr);
  EXPECT_EQ(wakes, 3);
  EXPECT_EQ(q.Size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(q.TryTake()->spreadMs, i);
  EXPECT_FALSE(q.TryTake());
  // Take with a wait of 10 on an empty queue returns nothing.
  EXPECT_FALSE(q.Take(10));
}

}  // namespace
}  // namespace kv
