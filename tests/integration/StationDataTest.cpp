// The opening data as the client loads it from a station: several days into a store that must
// hold exactly the station's own data, from nothing and again from the day files.
#include <gtest/gtest.h>

#include "StationHarness.h"
#include "feed/DayFile.h"
#include "feed/OpeningData.h"
#include "net/ClientVersion.h"
#include "platform/Platform.h"
#include "server/DataServer.h"

namespace kv::stationtest {
namespace {

TEST(StationData, SeveralClosedDaysLoadExactlyAsTheStationHasThem) {
  // The clock stands after the close: every day is over.
  StationRig rig([](station::StationOptions& o) {
    o.market.sim.historyDays = 4;
    o.market.sim.warrants = 60;
  });
  ASSERT_TRUE(rig.Started());
  StationClient client(rig, rig.Folder() + "client/");
  ASSERT_TRUE(client.StartUp(kTrader1));

  ASSERT_EQ(client.store.days.size(), 5u);
  EXPECT_EQ(client.store.dayOnShow, client.store.days.front().get());
  ExpectStoreMatchesStation(client.store, rig.Service());
  // Every day was reported closed, so each day folder has its marker; and its files.
  for (const std::string& d : rig.Service().Market().DayTexts()) {
    const std::string folder = DayFolder(client.appFolder, d);
    EXPECT_TRUE(HasCloseMarker(folder)) << d;
    EXPECT_FALSE(platform::ListFiles(platform::NativePath(folder), "sz03*.hq").empty()) << d;
  }
  // The client computed its composite index from the loaded warrants.
  ASSERT_NE(client.store.dayOnShow->composite, nullptr);
  EXPECT_FALSE(client.store.dayOnShow->composite->records.empty());
}

TEST(StationData, ALaterLoadAsksOnlyForWhatTheDayFilesLack) {
  StationRig rig([](station::StationOptions& o) {
    o.market.startSecond = 10 * 3600 + 30 * 60;
    o.market.speed = 600;
  });
  ASSERT_TRUE(rig.Started());
  station::StationService& service = rig.Service();
  const std::string folder = rig.Folder() + "client/";

  // A first client loads the morning so far, then the market moves on.
  service.Execute("pause");
  {
    StationClient first(rig, folder);
    ASSERT_TRUE(first.StartUp(kTrader1));
    EXPECT_FALSE(HasCloseMarker(DayFolder(folder, kRigDate))) << "today is still open";
    ExpectStoreMatchesStation(first.store, service);
  }
  const int pausedAt = service.Market().LastStepSecond();
  service.Execute("resume");
  while (service.Market().LastStepSecond() < pausedAt + 1800) ASSERT_TRUE(service.WaitTicks(1));
  service.Execute("pause");

  // A new run of the client in the same folder: the day files give most of it, the station the
  // records after each file's last record.
  StationClient second(rig, folder);
  ASSERT_TRUE(second.StartUp(kTrader1));
  ExpectStoreMatchesStation(second.store, service);
  const std::string log = rig.LogText();
  const std::string line =
      std::string("day ") + kRigDate + ": " + std::to_string(service.Market().Codes().size()) + " codes (0 whole day lists)";
  EXPECT_NE(log.find(line), std::string::npos)
      << "the second load asked for records after a time only";
}

TEST(StationData, DataPortRefusesRequestsWithoutAValidLogin) {
  StationRig rig;
  ASSERT_TRUE(rig.Started());
  StationClient client(rig, rig.Folder());
  CNetMsg msg;
  ASSERT_TRUE(client.ConnectLogin());
  ASSERT_EQ(client.Handshake(msg, ProtocolConstants::Builtin().clientToken), 0);
  ASSERT_EQ(client.Login(kTrader1.name, kTrader1.password, msg), 0);
  ASSERT_TRUE(client.ConnectStation(0));

  // Day data before the opening-data request.
  msg = CNetMsg(3);
  msg.AddSeveral({kRigDate, "", "sh580002,", ""});
  ASSERT_EQ(client.data.SendMsg(msg), 0);
  EXPECT_EQ(client.data.RecvMsg(msg), -1);

  // The opening-data request with a login value that is not the session's.
  msg = CNetMsg(2);
  msg.AddSeveral({client.display, "", "1234.56789", ""});
  ASSERT_EQ(client.data.SendMsg(msg), 0);
  EXPECT_EQ(client.data.RecvMsg(msg), 1);
  EXPECT_FALSE(msg.text.empty());

  // A station login with the wrong ticket, then with a login number not yet given.
  msg = CNetMsg(4);
  msg.AddSeveral({"12345", "1"});
  ASSERT_EQ(client.data.SendMsg(msg), 0);
  EXPECT_EQ(client.data.RecvMsg(msg), 1);
  msg = CNetMsg(4);
  msg.AddSeveral({client.sessionTicket, "77"});
  ASSERT_EQ(client.data.SendMsg(msg), 0);
  EXPECT_EQ(client.data.RecvMsg(msg), 1);

  // The genuine client still loads everything on the same connection.
  EXPECT_EQ(client.LoadOpening(), "");
}

TEST(StationData, UnknownDaysAndCodesGetNoData) {
  StationRig rig;
  ASSERT_TRUE(rig.Started());
  StationClient client(rig, rig.Folder());
  CNetMsg msg;
  ASSERT_TRUE(client.ConnectLogin());
  ASSERT_EQ(client.Handshake(msg, ProtocolConstants::Builtin().clientToken), 0);
  ASSERT_EQ(client.Login(kTrader1.name, kTrader1.password, msg), 0);
  ASSERT_TRUE(client.ConnectStation(0));
  msg = CNetMsg(2);
  char value[32];
  std::snprintf(value, sizeof value, "%.5f", client.loginValue);
  msg.AddSeveral({client.display, "", value, ""});
  ASSERT_EQ(client.data.SendMsg(msg), 0);
  ASSERT_EQ(client.data.RecvMsg(msg), 0);
  std::uint8_t c[5];
  ASSERT_TRUE(ParseConnectionConstants(msg.Get(3), c));
  client.data.SetConnectionConstants(c[0], c[1], c[2], c[3], c[4]);

  struct Case {
    const char* date;
    const char* request;
    int result;  // of the only message of the reply
  } cases[] = {
      {"2026-12-01", "sh580002,", 1},              // a day the station does not have
      {"2026-13-45", "sh580002,", 1},              // not a date at all
      {kRigDate, "sh589999,sz039999,", 2},         // codes the station does not have: nothing but the end
      {kRigDate, "../../etc,SH580002,x,", 2},      // not codes at all
  };
  for (const Case& k : cases) {
    msg = CNetMsg(3);
    msg.AddSeveral({k.date, "", k.request, ""});
    ASSERT_EQ(client.data.SendMsg(msg), 0);
    EXPECT_EQ(client.data.RecvMsg(msg), k.result) << k.date << " " << k.request;
  }

  // A known warrant with a time after its last record: a count of 0, then the end of the day.
  const std::string warrant = rig.Service().Market().Catalogue().front().code;
  msg = CNetMsg(3);
  msg.AddSeveral({kRigDate, "", warrant + " 15:59:59,", ""});
  ASSERT_EQ(client.data.SendMsg(msg), 0);
  ASSERT_EQ(client.data.RecvMsg(msg, true), 0);
  EXPECT_EQ(msg.Get(0), warrant);
  EXPECT_EQ(msg.Get(2), "0");
  EXPECT_EQ(client.data.RecvMsg(msg, false), 2);
  // Without a time, the whole day list; an entry whose time does not read is left out.
  msg = CNetMsg(3);
  msg.AddSeveral({kRigDate, "", "sz399001 25:00,sh000001,", ""});
  ASSERT_EQ(client.data.SendMsg(msg), 0);
  ASSERT_EQ(client.data.RecvMsg(msg, true), 0);
  EXPECT_EQ(msg.Get(0), "sh000001");
  EXPECT_EQ(msg.Get(2), "-1");
}

TEST(StationData, RequestTextAsksForEachCodeOnce) {
  const auto items = station::ParseDayRequest("sh580002 10:01:02,sz030002,,sh580002,bad,sz030002 11:00:00,");
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].code, "sh580002");
  EXPECT_EQ(items[0].secondOfDay, 10 * 3600 + 62);
  EXPECT_EQ(items[1].code, "sz030002");
  EXPECT_EQ(items[1].secondOfDay, -1) << "the first entry of a code counts";
}

}  // namespace
}  // namespace kv::stationtest
