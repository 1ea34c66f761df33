// The push link against a running station: the online notice, quote pushes merged into the
// client's store, a new trading day, being sent away, silence and the link tests.
#include <gtest/gtest.h>

#include <chrono>

#include "StationHarness.h"
#include "market/OpeningData.h"
#include "server/PushFrames.h"

namespace kv::stationtest {
namespace {

using Clock = std::chrono::steady_clock;

// Waits (tick by tick, at most 200 ticks) until the login number is online or not.
bool WaitOnline(station::StationService& service, int station, std::uint16_t number, bool online) {
  for (int i = 0; i < 200; ++i) {
    if (service.Push(station).IsOnline(number) == online) return true;
    if (!service.WaitTicks(1)) return false;
  }
  return false;
}

// Receives the next message of the given kind, skipping link tests; false on anything else.
bool ReceiveKind(PushLink& link, int kind, CNetMsg& msg, int timeoutMs = 5000) {
  for (;;) {
    if (link.Receive(msg, timeoutMs) < 0) return false;
    if (msg.type == kind) return true;
    if (msg.type != station::kPushLinkTest) return false;
  }
}

struct Online {
  explicit Online(StationRig& rig, const TestAccount& account, const std::string& folder, int station = 0)
      : client(rig, folder) {
    ok = client.StartUp(account, station);
    if (!ok) return;
    link = std::make_unique<PushLink>(client.pushPort, client.loginNumber);
    ok = link->Open() && link->Notice(1) && WaitOnline(rig.Service(), station, client.loginNumber, true);
  }
  StationClient client;
  std::unique_ptr<PushLink> link;
  bool ok = false;
};

TEST(StationPush, QuotePushesMergedIntoTheStoreGiveTheStationsDay) {
  StationRig rig([](station::StationOptions& o) {
    o.market.startSecond = 10 * 3600;
    o.market.speed = 60;
  });
  ASSERT_TRUE(rig.Started());
  station::StationService& service = rig.Service();
  service.Execute("pause");  // nothing may happen between the opening data and the notice
  Online me(rig, kTrader1, rig.Folder() + "client/");
  ASSERT_TRUE(me.ok);
  const int from = service.Market().LastStepSecond();
  service.Execute("resume");

  int messages = 0, merged = 0, received = 0;
  CNetMsg msg;
  while (service.Market().LastStepSecond() < from + 300) {
    const int rc = me.link->Receive(msg, 5000);
    ASSERT_GE(rc, 0) << "pushes stopped";
    ++received;
    if (msg.type != station::kPushQuotes) continue;
    ++messages;
    const int n = me.link->MergeQuotes(msg, me.client.store);
    ASSERT_GE(n, 0);
    merged += n;
  }
  service.Execute("pause");
  ASSERT_TRUE(service.WaitTicks(2));  // what was made before the pause has gone out
  const std::uint64_t sent = service.Push(0).SentTo(me.client.loginNumber);
  while (received < static_cast<int>(sent)) {
    ASSERT_GE(me.link->Receive(msg, 5000), 0) << "received " << received << " of " << sent;
    ++received;
    if (msg.type == station::kPushQuotes) {
      ASSERT_GE(me.link->MergeQuotes(msg, me.client.store), 0);
    }
  }
  EXPECT_GT(messages, 10);
  EXPECT_GT(merged, 100);
  EXPECT_EQ(me.link->Receive(msg, 300), -3) << "nothing beyond what the station counted";
  service.Market().Read([&](const sim::MarketSim& sim) { ExpectDayMatches(*me.client.store.dayOnShow, sim.Today()); });
}

TEST(StationPush, NewTradingDayIsAnnouncedAndLoadsLikeAtStartUp) {
  StationRig rig([](station::StationOptions& o) { o.linkTestSec = 1; });
  ASSERT_TRUE(rig.Started());
  station::StationService& service = rig.Service();
  Online me(rig, kTrader1, rig.Folder() + "client/", 1);
  ASSERT_TRUE(me.ok);

  EXPECT_EQ(service.Execute("newday 2000"), "ok: new day 2026-12-11");
  CNetMsg msg;
  ASSERT_TRUE(ReceiveKind(*me.link, station::kPushNewDay, msg));
  EXPECT_EQ(msg.Get(0), "2026-12-11");
  EXPECT_EQ(msg.Get(1), "2000");

  // The client opens the new day over a connection of its own, as its push link does.
  DataPortTarget target;
  target.host = "127.0.0.1";
  target.port = me.client.stations[1].port;
  OpeningSession session{me.client.appFolder, me.client.display, me.client.loginValue};
  NullProgress progress;
  struct NoWindows : NewDayHooks {
    void ClearLiveLists() override {}
    void Wait(int) override {}
  } hooks;
  const std::size_t loaded = me.client.store.days.size();
  ASSERT_EQ(OpenNewDay(me.client.store, 0, target, session, progress, hooks), "");
  ASSERT_EQ(me.client.store.dayOnShow->dateText, "2026-12-11");
  EXPECT_EQ(me.client.store.days.size(), loaded + 1) << "the days loaded before and the new one";
  service.Market().Read([&](const sim::MarketSim& sim) { ExpectDayMatches(*me.client.store.dayOnShow, sim.Today()); });

  // The operator sends the client away with a code.
  EXPECT_EQ(service.Execute("kick 2"), "ok: 1 clients sent away");
  ASSERT_TRUE(ReceiveKind(*me.link, station::kPushKick, msg));
  EXPECT_EQ(msg.Get(0), "2");
  EXPECT_EQ(service.Push(1).Online(), 0);
}

TEST(StationPush, ASecondLoginOfTheAccountSendsTheFirstAway) {
  StationRig rig;
  ASSERT_TRUE(rig.Started());
  Online first(rig, kTrader1, rig.Folder() + "a/");
  ASSERT_TRUE(first.ok);
  Online other(rig, kTrader2, rig.Folder() + "c/");
  ASSERT_TRUE(other.ok);
  Online second(rig, kTrader1, rig.Folder() + "b/");
  ASSERT_TRUE(second.ok);

  CNetMsg msg;
  ASSERT_TRUE(ReceiveKind(*first.link, station::kPushKick, msg));
  EXPECT_EQ(msg.Get(0), "1");
  EXPECT_FALSE(rig.Service().Push(0).IsOnline(first.client.loginNumber));
  EXPECT_TRUE(rig.Service().Push(0).IsOnline(second.client.loginNumber));
  EXPECT_TRUE(rig.Service().Push(0).IsOnline(other.client.loginNumber));
  // The old login number is no longer taken on the push port.
  ASSERT_TRUE(first.link->Notice(1));
  rig.Service().WaitTicks(3);
  EXPECT_FALSE(rig.Service().Push(0).IsOnline(first.client.loginNumber));
}

TEST(StationPush, SilenceStopsEveryPushThenLinkTestsResume) {
  StationRig rig([](station::StationOptions& o) { o.linkTestSec = 1; });
  ASSERT_TRUE(rig.Started());
  Online me(rig, kTrader1, rig.Folder());
  ASSERT_TRUE(me.ok);

  CNetMsg msg;
  ASSERT_TRUE(ReceiveKind(*me.link, station::kPushLinkTest, msg, 3000)) << "a closed market still tests the link";
  ASSERT_EQ(rig.Service().Execute("silent 3"), "ok: silent 3");
  const auto t0 = Clock::now();
  ASSERT_GE(me.link->Receive(msg, 8000), 0) << "the link comes back after the silence";
  const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
  EXPECT_GE(gap, 2900) << "link tests normally come every second";
  EXPECT_EQ(msg.type, station::kPushLinkTest);
}

TEST(StationPush, NoticesOnlyFromLoggedInClientsAndOfflineEndsThePushes) {
  StationRig rig;
  ASSERT_TRUE(rig.Started());
  station::StationService& service = rig.Service();
  Online me(rig, kTrader1, rig.Folder());
  ASSERT_TRUE(me.ok);

  // The same login number on the other station's push port, and a number nobody was given.
  PushLink elsewhere(service.PushPort(1), me.client.loginNumber);
  ASSERT_TRUE(elsewhere.Notice(1));
  PushLink stranger(service.PushPort(0), static_cast<std::uint16_t>(me.client.loginNumber + 100));
  ASSERT_TRUE(stranger.Notice(1));
  service.WaitTicks(3);
  EXPECT_EQ(service.Push(1).Online(), 0);
  EXPECT_EQ(service.Push(0).Online(), 1);

  // Offline from another address does not take the client off; from its own it does.
  PushLink impostor(service.PushPort(0), me.client.loginNumber);
  ASSERT_TRUE(impostor.Notice(0));
  service.WaitTicks(3);
  EXPECT_TRUE(service.Push(0).IsOnline(me.client.loginNumber));
  ASSERT_TRUE(me.link->Notice(0));
  EXPECT_TRUE(WaitOnline(service, 0, me.client.loginNumber, false));
  EXPECT_EQ(service.Execute("status").find("station 1: 0 online") != std::string::npos, true);
}

TEST(StationPush, DroppedAndCorruptedDatagramsAreCounted) {
  StationRig rig([](station::StationOptions& o) {
    o.market.startSecond = 10 * 3600;
    o.market.speed = 60;
  });
  ASSERT_TRUE(rig.Started());
  station::StationService& service = rig.Service();
  Online me(rig, kTrader1, rig.Folder());
  ASSERT_TRUE(me.ok);

  service.Execute("drop 100 1");
  const station::PushCounters before = service.Push(0).Counters();
  ASSERT_TRUE(service.WaitTicks(5));
  const station::PushCounters dropped = service.Push(0).Counters();
  EXPECT_GT(dropped.dropped, before.dropped);
  EXPECT_EQ(dropped.datagrams, before.datagrams) << "every datagram was dropped";

  service.Execute("drop 0 1");
  service.Execute("corrupt 100");
  ASSERT_TRUE(service.WaitTicks(5));
  const station::PushCounters corrupted = service.Push(0).Counters();
  EXPECT_GT(corrupted.corrupted, dropped.corrupted);
  EXPECT_GT(corrupted.datagrams, dropped.datagrams);

  // The client reads what it can (a broken frame is dropped whole); once the station is healthy
  // again, clean quotes arrive and merge.
  service.Execute("corrupt 0");
  service.Execute("pause");
  ASSERT_TRUE(service.WaitTicks(2));
  CNetMsg msg;
  while (me.link->Receive(msg, 500) != -3) {
  }
  service.Execute("resume");
  ASSERT_TRUE(ReceiveKind(*me.link, station::kPushQuotes, msg));
  EXPECT_GE(me.link->MergeQuotes(msg, me.client.store), 0);
}

}  // namespace
}  // namespace kv::stationtest
