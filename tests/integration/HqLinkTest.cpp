// The push link end to end on loopback: a station's push port and data port speak to a client
// whose receive thread decodes and hands over; the test's thread plays the window, which takes
// each message from the queue and runs the update cycle on it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "StationHarness.h"
#include "app/UpdateCycle.h"
#include "feed/DayFile.h"
#include "market/RecordCodec.h"
#include "feed/HqClient.h"
#include "platform/Random.h"
#include "support/Latch.h"
#include "support/TempDir.h"
#include "unit/display/QuoteMarket.h"
#include "unit/feed/HqClientPeer.h"

namespace kv {
namespace {

using test::PushPeer;
using test::QuoteMarket;

constexpr int kWaitMs = 5000;
const char* const kCodes[] = {"sh000001", "sz399001", "sh580001", "sh600001", "sz031002", "sz000002"};

using test::Latch;

// A client that tells the test when its receive thread has left its loop.
class WatchedClient : public test::TestHqClient {
 public:
  using TestHqClient::TestHqClient;
  ~WatchedClient() override { Close(); }
  void OnClose() override { loopEnded.Set(); }
  Latch loopEnded;
};

// The station's data port for one new-day load: the days to load, then whole day lists of the
// new day for every code asked.
class DataPortPeer {
 public:
  DataPortPeer(std::string days, std::string newDay) {
    listen_.Reset(platform::SocketCreate(false));
    EXPECT_TRUE(platform::SocketBind(listen_.Get(), test::LoopbackEndpoint(0)));
    EXPECT_TRUE(platform::SocketListen(listen_.Get(), 1));
    platform::Endpoint local;
    EXPECT_TRUE(platform::SocketLocalEndpoint(listen_.Get(), local));
    port_ = test::HostPort(local);
    thread_ = std::thread([this, days, newDay] { Serve(days, newDay); });
  }
  ~DataPortPeer() {
    if (thread_.joinable()) thread_.join();
  }
  int Port() const { return port_; }
  std::vector<std::string> asked;  // the days requested

 private:
  void Serve(const std::string& days, const std::string& newDay) {
    if (platform::SocketWaitReadable(listen_.Get(), kWaitMs) <= 0) return;
    platform::Endpoint peer;
    const platform::SocketHandle s = platform::SocketAccept(listen_.Get(), &peer);
    CMsgSocket station;
    if (!station.Attach(s, false, peer)) return;
    // Every read is bounded, so a client that fails early cannot hang the test.
    CNetMsg req;
    if (station.WaitReadable(kWaitMs) <= 0 || station.RecvMsg(req) == -2 || req.type != 2) return;
    CNetMsg reply(2);
    reply.result = 0;
    reply.AddSeveral({"", days, "", ""});
    if (station.SendMsg(reply) != 0) return;
    CNetMsg day;
    if (station.WaitReadable(kWaitMs) <= 0 || station.RecvMsg(day) == -2 || day.type != 3) return;
    asked.push_back(day.Get(0));
    double date = 0;
    ParseDate(newDay, date);
    bool first = true;
    for (const char* code : kCodes) {
      CHqSeries s;
      s.SetCode(code);
      s.name = std::string("N") + (code + 4);
      s.day = newDay;
      s.prevClose = 1.0f;
      s.openPrice = 1.0f;
      s.records.push_back(test::Quote(date, 9, 30, 10, 1.0f, 10, 100));
      CNetMsg m(3);
      m.result = 0;
      m.AddSeveral({code, "", "-1"});
      if (station.SendMsg(m, false, first) != 0 || !WriteDayListTo(*station.Writer(), s)) return;
      first = false;
    }
    CNetMsg end(3);
    end.result = 1;
    station.SendMsg(end, true, false);
  }

  test::ScopedSocket listen_;
  int port_ = 0;
  std::thread thread_;
};

class RecordingHooks : public NewDayHooks {
 public:
  void ClearLiveLists() override { ++cleared; }
  void Wait(int ms) override { waits.push_back(ms); }
  int cleared = 0;
  std::vector<int> waits;
};

class RecordingProgress : public ProgressSink {
 public:
  void SetText(const std::string&) override {}
  void SetRange(int n) override { ranges.push_back(n); }
  void SetPos(int) override {}
  std::vector<int> ranges;
};

class HqLink : public ::testing::Test {
 protected:
  void SetUp() override {
    m_.AddCatalogue("sh580001", "Alpha", "sh600001");
    m_.AddCatalogue("sz031002", "Beta", "sz000002");
    for (const char* c : kCodes) m_.store.codesToLoad.push_back(c);
    CHqData& day = m_.AddDay("2024-03-05");
    for (const char* code : kCodes) {
      CHqSeries& s = QuoteMarket::AddSeries(day, code, std::string("N") + (code + 4), 1.0f);
      QuoteMarket::Merge(s, test::Quote(day.date, 9, 31, 0, 1.0f, 100, 1000));
    }
    today_ = &day;
    cycle_.FillDayList();
    cycle_.SelectDay(0);

    client_.SetLoginNumber(77);
    client_.SetStationName("测试主站");
    std::string error;
    ASSERT_EQ(client_.Connect("127.0.0.1", push_.Port(), kConnUdp, error), 0) << error;
    ASSERT_TRUE(push_.AttachTo(client_.LocalEndpoint()));
    ASSERT_TRUE(client_.StartThread(CHqClient::kSelectTimeoutMs));
    client_.SendNotice(NoticeMode::kOnline);
    ASSERT_TRUE(push_.ReceiveNotice("77", "1"));
  }
  void TearDown() override {
    client_.SendNotice(NoticeMode::kOffline);
    client_.Close();
  }

  // The window's side of 0x414: the next message handed over, through the update cycle.
  CycleRequests NextCycle() {
    std::unique_ptr<HqPush> p = queue_.Take(kWaitMs);
    EXPECT_TRUE(p) << "nothing was handed over";
    return p ? cycle_.OnPush(std::move(p)) : CycleRequests();
  }
  std::unique_ptr<CHqRecord> At(const CHqData& day, int mm, float price, std::uint32_t turnover) {
    return test::Quote(day.date, 10, mm, 0, price, static_cast<int>(turnover / 4), turnover);
  }
  static int Number(const char* code) { return static_cast<std::uint16_t>(WarrantNumberOfCode(code)); }

  test::TempDir dir_;
  QuoteMarket m_;
  CHqData* today_ = nullptr;
  HqListModel list_{m_.store};
  RecordingHooks hooks_;
  RecordingProgress progress_;
  UpdateCycle cycle_{m_.store, list_, nullptr};
  PushQueue queue_;
  PushPeer push_;
  WatchedClient client_{queue_};
};

TEST_F(HqLink, PushesAreMergedOnTheWindowThread) {
  auto a = At(*today_, 0, 1.25f, 5000);
  auto b = At(*today_, 0, 0.75f, 6000);
  auto s = At(*today_, 0, 9.5f, 7000);
  // A message without keys puts nothing in the queue: the first message the window gets is the
  // next one.
  ASSERT_TRUE(push_.Send(kPushQuotes, {"2024-03-05", ""}));
  ASSERT_TRUE(push_.SendQuotes("2024-03-05", {{Number("sh580001"), a.get()},
                                              {Number("sz031002"), b.get()},
                                              {Number("sh600001"), s.get()},
                                              {12345, a.get()}}));
  CycleRequests out = NextCycle();
  EXPECT_TRUE(out.Has(WindowRequest::kRedrawQuoteList));
  EXPECT_EQ(cycle_.UpdatedWarrants().size(), 2u);
  for (const char* code : {"sh580001", "sz031002", "sh600001"}) {
    const CHqSeries& l = *today_->FindByCode(code);
    EXPECT_TRUE(l.updated) << code;
    EXPECT_EQ(l.records.size(), 2u) << code;
  }
  EXPECT_FLOAT_EQ(today_->FindByCode("sh580001")->LastRecord()->price, 1.25f);
  ASSERT_TRUE(today_->composite);

  // A link test, then quotes of another day: the window gets that message and drops it.
  auto c = At(*today_, 1, 1.3f, 9000);
  ASSERT_TRUE(push_.Send(kPushLinkTest, {}));
  ASSERT_TRUE(push_.SendQuotes("2024-03-04", {{Number("sh580001"), c.get()}}));
  ASSERT_TRUE(push_.SendQuotes("2024-03-05", {{Number("sh580001"), c.get()}}));
  EXPECT_TRUE(NextCycle().Empty());
  EXPECT_EQ(today_->FindByCode("sh580001")->records.size(), 2u);
  out = NextCycle();
  EXPECT_EQ(today_->FindByCode("sh580001")->records.size(), 3u);
  EXPECT_FALSE(today_->FindByCode("sz031002")->updated);
  EXPECT_TRUE(client_.CheckLink());
}

TEST_F(HqLink, ANewTradingDayIsOpenedAndShown) {
  DataPortPeer station("2024-03-05,2024-03-06", "2024-03-06");
  DataPortTarget target;
  target.host = "127.0.0.1";
  target.port = station.Port();
  OpeningSession session;
  session.appFolder = dir_.Path();
  session.displayName = "trader";
  StationNewDayOpener opener(target, session, progress_, hooks_);
  UpdateCycle cycle(m_.store, list_, &opener);
  cycle.FillDayList();
  cycle.SelectDay(0);
  list_.FindRow(std::string("sz031002"), std::nullopt);

  ASSERT_TRUE(push_.Send(kPushNewDay, {"2024-03-06", "2000"}));
  std::unique_ptr<HqPush> p = queue_.Take(kWaitMs);
  ASSERT_TRUE(p);
  // The spread's share is drawn on the window thread: k = random(0..1999) / 500 steps, then
  // k - 1 waits of 500 ms before the load. This seed draws the longest share, k = 3.
  SeedRandom(2);
  const int k = RandomBetween(0, 1999) / 500;
  ASSERT_EQ(k, 3);
  SeedRandom(2);
  const CycleRequests out = cycle.OnPush(std::move(p));

  ASSERT_FALSE(progress_.ranges.empty());
  EXPECT_EQ(progress_.ranges.front(), k);
  EXPECT_EQ(hooks_.waits, (std::vector<int>{500, 500}));
  EXPECT_EQ(hooks_.cleared, 1);
  EXPECT_EQ(station.asked, std::vector<std::string>{"2024-03-06"});

  ASSERT_EQ(m_.store.days.size(), 2u);
  const CHqData* fresh = m_.store.dayOnShow;
  EXPECT_EQ(fresh->dateText, "2024-03-06");
  EXPECT_EQ(m_.store.days[0].get(), fresh);
  EXPECT_EQ(cycle.Days().front(), "2024-03-06");
  EXPECT_EQ(cycle.SelectedDay(), 0);
  EXPECT_TRUE(out.Has(WindowRequest::kDayListChanged));
  ASSERT_EQ(list_.RowCount(), 2);
  EXPECT_EQ(list_.SelectedRow()->list, fresh->FindByCode("sz031002"));

  // The new day's quotes go into the new table.
  auto r = At(*fresh, 0, 1.1f, 900);
  ASSERT_TRUE(push_.SendQuotes("2024-03-06", {{Number("sz031002"), r.get()}}));
  p = queue_.Take(kWaitMs);
  ASSERT_TRUE(p);
  cycle.OnPush(std::move(p));
  EXPECT_EQ(fresh->FindByCode("sz031002")->records.size(), 2u);
  EXPECT_EQ(today_->FindByCode("sz031002")->records.size(), 1u);
}

TEST_F(HqLink, TheStationSendsTheClientAwayAndTheThreadEnds) {
  ASSERT_TRUE(push_.Send(kPushSentAway, {"2"}));
  const CycleRequests out = NextCycle();
  EXPECT_TRUE(out.Has(WindowRequest::kQuit));
  EXPECT_EQ(out.quitText, "行情主站<测试主站>出现故障，请重新运行软件选择其它主站登陆！");
  EXPECT_TRUE(client_.loopEnded.Wait(kWaitMs));
  EXPECT_EQ(client_.LastNotice(), NoticeMode::kOffline);
  // Closing after a dismissal says nothing to the station: the next notice is the one sent now.
  client_.SendNotice(NoticeMode::kOffline);
  client_.SendNotice(NoticeMode::kOnline);
  EXPECT_TRUE(push_.ReceiveNotice("77", "1"));
}

TEST_F(HqLink, AnUnknownDismissalEndsTheThreadSilently) {
  ASSERT_TRUE(push_.Send(kPushSentAway, {"5"}));
  EXPECT_TRUE(client_.loopEnded.Wait(kWaitMs));
  EXPECT_EQ(queue_.Size(), 0u);
  EXPECT_EQ(client_.LastNotice(), NoticeMode::kOffline);
}

// Against the station: its batches, several datagrams each at this speed, reach the queue whole
// through the receive thread, never more than one wake of the window per message; closing the
// link while the station keeps pushing ends the receive thread at once, not after its wait.
TEST(HqLinkStation, TheStationsBatchesReachTheQueueWholeAndClosingEndsTheThreadAtOnce) {
  using namespace stationtest;
  StationRig rig([](station::StationOptions& o) {
    o.market.startSecond = 10 * 3600;
    o.market.speed = 60;
  });
  ASSERT_TRUE(rig.Started());
  station::StationService& service = rig.Service();
  service.Execute("pause");
  StationClient client(rig, rig.Folder() + "client/");
  ASSERT_TRUE(client.StartUp(kTrader1));
  std::atomic<int> wakes{0};
  PushQueue queue([&] { ++wakes; });
  WatchedClient link(queue);
  link.SetProtocol(client.proto);
  link.SetLoginNumber(client.loginNumber);
  std::string error;
  const Listing& st = client.stations[static_cast<std::size_t>(client.station)];
  ASSERT_EQ(link.Connect(st.address, client.pushPort, kConnUdp, error), 0) << error;
  ASSERT_TRUE(link.StartThread(CHqClient::kSelectTimeoutMs));
  link.SendNotice(NoticeMode::kOnline);
  for (int i = 0; i < 200 && !service.Push(0).IsOnline(client.loginNumber); ++i) ASSERT_TRUE(service.WaitTicks(1));
  ASSERT_TRUE(service.Push(0).IsOnline(client.loginNumber));

  const station::PushCounters before = service.Push(0).Counters();
  service.Execute("resume");
  int messages = 0;
  std::uint64_t records = 0;
  const auto t0 = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - t0 < std::chrono::seconds(3)) {
    std::unique_ptr<HqPush> p = queue.Take(kWaitMs);
    ASSERT_TRUE(p) << "pushes stopped";
    ++messages;
    records += p->records.size();
  }
  service.Execute("pause");
  ASSERT_TRUE(service.WaitTicks(2));  // what was made before the pause has gone out
  const station::PushCounters after = service.Push(0).Counters();
  while (records < after.records - before.records) {
    std::unique_ptr<HqPush> p = queue.Take(kWaitMs);
    ASSERT_TRUE(p) << records << " of " << after.records - before.records << " records";
    ++messages;
    records += p->records.size();
  }
  EXPECT_EQ(records, after.records - before.records);
  EXPECT_EQ(static_cast<std::uint64_t>(messages), after.datagrams - before.datagrams) << "one message a datagram";
  EXPECT_GT(messages, 3);
  EXPECT_GE(wakes, 1);
  EXPECT_LE(wakes, messages);

  service.Execute("resume");
  ASSERT_TRUE(queue.Take(kWaitMs)) << "pushes go on while the link closes";
  const auto closing = std::chrono::steady_clock::now();
  link.Close();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - closing);
  EXPECT_LT(ms.count(), CHqClient::kSelectTimeoutMs / 2);
  EXPECT_FALSE(link.loopEnded.Wait(0)) << "closing from outside is not the link dropping";
}

}  // namespace
}  // namespace kv
