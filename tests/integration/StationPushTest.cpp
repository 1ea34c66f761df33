// The push link against a running station, with the client's own push link (receive thread and
// decoding) and update cycle (merge, new day, dismissal): quote pushes, a new trading day, being
// sent away, silence seen by the link check, faults.
#include <gtest/gtest.h>

#include <chrono>

#include "StationHarness.h"
#include "feed/OpeningData.h"
#include "platform/Platform.h"

namespace kv::stationtest {
namespace {

using Kind = HqPush::Kind;

// Waits (tick by tick, at most 200 ticks) until the login number is online or not.
bool WaitOnline(station::StationService& service, int station, std::uint16_t number, bool online) {
  for (int i = 0; i < 200; ++i) {
    if (service.Push(station).IsOnline(number) == online) return true;
    if (!service.WaitTicks(1)) return false;
  }
  return false;
}

// A client started up and online on its push link.
struct Online {
  Online(StationRig& rig, const TestAccount& account, const std::string& folder, int station = 0,
         NewDayOpener* opener = nullptr)
      : client(rig, folder) {
    if (!client.StartUp(account, station)) return;
    window = std::make_unique<ClientWindow>(client, opener);
    ok = window->Connect() && WaitOnline(rig.Service(), station, client.loginNumber, true);
  }
  StationClient client;
  std::unique_ptr<ClientWindow> window;
  bool ok = false;
};

class NoWindows : public NewDayHooks {
 public:
  void ClearLiveLists() override { ++cleared; }
  void Wait(int) override {}
  int cleared = 0;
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
  const std::uint64_t pushedBefore = service.Push(0).Counters().records;
  const int from = service.Market().LastStepSecond();
  service.Execute("resume");

  int messages = 0;
  while (service.Market().LastStepSecond() < from + 300) {
    ASSERT_TRUE(me.window->NextOfKind(Kind::kQuotes, 5000)) << "pushes stopped";
    ++messages;
  }
  service.Execute("pause");
  ASSERT_TRUE(service.WaitTicks(2));  // what was made before the pause has gone out
  const std::uint64_t pushed = service.Push(0).Counters().records - pushedBefore;
  while (me.window->recordsTaken < pushed)
    ASSERT_TRUE(me.window->Next(5000)) << me.window->recordsTaken << " of " << pushed << " records";
  EXPECT_EQ(me.window->recordsTaken, pushed);
  EXPECT_GT(messages, 10);
  EXPECT_GT(pushed, 500u);
  EXPECT_TRUE(me.window->link.CheckLink());
  service.Market().Read([&](const sim::MarketSim& sim) { ExpectDayMatches(*me.client.store.dayOnShow, sim.Today()); });
  // The client's composite index followed the pushes.
  ASSERT_NE(me.client.store.dayOnShow->composite, nullptr);
  const CHqRecord* last = me.client.store.dayOnShow->composite->LastRecord();
  ASSERT_NE(last, nullptr);
  EXPECT_GE(station::SecondOfDay(*last), from);
}

TEST(StationPush, NewTradingDayIsAnnouncedAndOpenedLikeAtStartUp) {
  StationRig rig;
  ASSERT_TRUE(rig.Started());
  station::StationService& service = rig.Service();
  StationClient client(rig, rig.Folder() + "client/");
  ASSERT_TRUE(client.StartUp(kTrader1, 1));
  // The new day is opened the client's way: over a connection of its own to the station's data
  // port, after its share of the spread time (the waits are skipped here).
  DataPortTarget target;
  target.host = client.stations[1].address;
  target.port = client.stations[1].port;
  OpeningSession session{client.appFolder, client.display, client.loginValue};
  NullProgress progress;
  NoWindows hooks;
  StationNewDayOpener opener(target, session, progress, hooks);
  ClientWindow window(client, &opener);
  ASSERT_TRUE(window.Connect());
  ASSERT_TRUE(WaitOnline(service, 1, client.loginNumber, true));
  const std::size_t loaded = client.store.days.size();

  EXPECT_EQ(service.Execute("newday 2000"), "ok: new day 2026-12-11");
  std::unique_ptr<HqPush> p;
  while ((p = window.queue.Take(5000)) && p->kind != Kind::kNewDay) {
  }
  ASSERT_TRUE(p) << "no new day came";
  EXPECT_EQ(p->day, "2026-12-11");
  EXPECT_EQ(p->spreadMs, 2000);
  const CycleRequests out = window.cycle.OnPush(std::move(p));
  EXPECT_TRUE(out.Has(WindowRequest::kDayListChanged));
  EXPECT_EQ(hooks.cleared, 1);
  ASSERT_EQ(client.store.dayOnShow->dateText, "2026-12-11");
  EXPECT_EQ(client.store.days.size(), loaded + 1) << "the days loaded before and the new one";
  EXPECT_EQ(window.cycle.Days().front(), "2026-12-11");
  service.Market().Read([&](const sim::MarketSim& sim) { ExpectDayMatches(*client.store.dayOnShow, sim.Today()); });
}

TEST(StationPush, TheOperatorSendsClientsAwayWithACode) {
  StationRig rig;
  ASSERT_TRUE(rig.Started());
  Online me(rig, kTrader1, rig.Folder(), 1);
  ASSERT_TRUE(me.ok);
  EXPECT_EQ(rig.Service().Execute("kick 2"), "ok: 1 clients sent away");
  CycleRequests out;
  ASSERT_TRUE(me.window->NextOfKind(Kind::kSentAway, 5000, &out));
  EXPECT_TRUE(out.Has(WindowRequest::kQuit));
  EXPECT_EQ(out.quitText, SentAwayText(2, me.client.stations[1].name));
  EXPECT_EQ(me.window->link.LastNotice(), NoticeMode::kOffline);
  EXPECT_EQ(rig.Service().Push(1).Online(), 0);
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

  CycleRequests out;
  ASSERT_TRUE(first.window->NextOfKind(Kind::kSentAway, 5000, &out));
  EXPECT_EQ(out.quitText, SentAwayText(1, first.client.stations[0].name));
  EXPECT_FALSE(rig.Service().Push(0).IsOnline(first.client.loginNumber));
  EXPECT_TRUE(rig.Service().Push(0).IsOnline(second.client.loginNumber));
  EXPECT_TRUE(rig.Service().Push(0).IsOnline(other.client.loginNumber));
  // The old login number is no longer taken on the push port.
  ASSERT_TRUE(SendNotice(first.client.pushPort, std::to_string(first.client.loginNumber), "1"));
  rig.Service().WaitTicks(3);
  EXPECT_FALSE(rig.Service().Push(0).IsOnline(first.client.loginNumber));
}

TEST(StationPush, TheLinkCheckSeesTheStationGoSilentAndComeBack) {
  StationRig rig([](station::StationOptions& o) { o.linkTestSec = 1; });
  ASSERT_TRUE(rig.Started());
  Online me(rig, kTrader1, rig.Folder());
  ASSERT_TRUE(me.ok);
  CHqClient& link = me.window->link;
  link.SetSilenceLimit(1);  // link tests come every second: more than a second of nothing is silence

  // The main window's 500 ms timer, run faster: the check holds while link tests arrive.
  const auto checkFor = [&](int ms, bool want) {
    for (int waited = 0; waited <= ms; waited += 100) {
      if (link.CheckLink() == want) return true;
      platform::SleepMs(100);
    }
    return false;
  };
  EXPECT_FALSE(checkFor(2500, false)) << "silence reported while the station tests the link";
  ASSERT_EQ(rig.Service().Execute("silent 4"), "ok: silent 4");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(checkFor(4000, false)) << "the silence went unnoticed";

  // A report restarts the silence clock (last activity = now); a message arriving moves it on
  // without a report. The first such move is the station back after its silent spell.
  double mark = link.LastActivity();
  bool back = false;
  for (int waited = 0; waited < 8000 && !back; waited += 100) {
    platform::SleepMs(100);
    if (!link.CheckLink()) mark = link.LastActivity();
    else back = link.LastActivity() != mark;
  }
  ASSERT_TRUE(back) << "the link tests did not resume";
  const auto silentMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  EXPECT_GE(silentMs.count(), 3500) << "nothing at all came during the silent spell";
  EXPECT_FALSE(checkFor(2500, false)) << "the check holds again";
}

TEST(StationPush, NoticesOnlyFromLoggedInClientsAndOfflineEndsThePushes) {
  StationRig rig;
  ASSERT_TRUE(rig.Started());
  station::StationService& service = rig.Service();
  Online me(rig, kTrader1, rig.Folder());
  ASSERT_TRUE(me.ok);
  const std::string number = std::to_string(me.client.loginNumber);

  // The same login number on the other station's push port, and a number nobody was given.
  ASSERT_TRUE(SendNotice(service.PushPort(1), number, "1"));
  ASSERT_TRUE(SendNotice(service.PushPort(0), std::to_string(me.client.loginNumber + 100), "1"));
  // Offline from another address does not take the client off.
  ASSERT_TRUE(SendNotice(service.PushPort(0), number, "0"));
  service.WaitTicks(3);
  EXPECT_EQ(service.Push(1).Online(), 0);
  EXPECT_EQ(service.Push(0).Online(), 1);
  EXPECT_TRUE(service.Push(0).IsOnline(me.client.loginNumber));

  // From its own address it does: the client's offline notice at the window's end.
  me.window->link.SendNotice(NoticeMode::kOffline);
  EXPECT_TRUE(WaitOnline(service, 0, me.client.loginNumber, false));
  EXPECT_NE(service.Execute("status").find("station 1: 0 online"), std::string::npos);
}

TEST(StationPush, DroppedAndCorruptedDatagramsAreCountedAndTheClientCarriesOn) {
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

  // The client drops what does not decode; once the station is healthy again quotes merge.
  service.Execute("corrupt 0");
  service.Execute("pause");
  ASSERT_TRUE(service.WaitTicks(2));
  while (me.window->queue.Take(300)) {
  }
  service.Execute("resume");
  CycleRequests out;
  ASSERT_TRUE(me.window->NextOfKind(Kind::kQuotes, 5000, &out));
  EXPECT_TRUE(out.Has(WindowRequest::kRedrawQuoteList));
}

}  // namespace
}  // namespace kv::stationtest
