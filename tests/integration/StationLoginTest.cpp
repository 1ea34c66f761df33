// The start-up exchanges against a running station, from the version check to the station login,
// with the client's own message connection, catalogue reader and opening-data load.
#include <gtest/gtest.h>

#include "StationHarness.h"
#include "market/Catalogue.h"
#include "feed/DayFile.h"
#include "app/ServerReplies.h"
#include "net/ClientVersion.h"
#include "net/ServerFields.h"
#include "base/StrList.h"
#include "platform/Platform.h"

namespace kv::stationtest {
namespace {

const std::string kClientToken = ProtocolConstants::Builtin().clientToken;

CStrList SplitOn(const std::string& text, char sep) {
  CStrList parts;
  parts.Split(text, sep);
  return parts;
}

TEST(StationLogin, StartUpSequenceFromVersionCheckToStationLogin) {
  StationRig rig;
  ASSERT_TRUE(rig.Started());
  StationClient client(rig, rig.Folder() + "client/");
  CNetMsg msg;
  ASSERT_TRUE(client.ConnectLogin());

  // Step 7: no update offered; the bulletin in its eight parts; five per-connection values, which
  // the next frames must use (the handshake below only works if both ends switched).
  ASSERT_EQ(client.VersionCheck(msg, kClientVersionText), 0) << msg.text;
  const CStrList bulletin = SplitOn(msg.Get(2), '`');
  ASSERT_EQ(bulletin.Count(), 8) << msg.Get(2);
  EXPECT_EQ(bulletin.Get(0), "-12");
  EXPECT_FALSE(bulletin.Get(7).empty());
  EXPECT_EQ(SplitOn(msg.Get(15), ' ').Count(), 5) << msg.Get(15);
  EXPECT_EQ(SplitOn(msg.Get(3), ',').Count(), 6) << "five texts and a number";

  // Step 8: the answer token, web pages, intervals, titles and the two length texts.
  ASSERT_EQ(client.Handshake(msg, kClientToken), 0) << msg.text;
  EXPECT_EQ(msg.Get(7), ProtocolConstants::Builtin().answerToken);
  const CStrList pages = SplitOn(msg.Get(0), ',');
  ASSERT_EQ(pages.Count(), 6);
  for (int i = 0; i < pages.Count(); ++i)
    EXPECT_TRUE(pages.Get(i).rfind("http://", 0) == 0 || pages.Get(i).rfind("https://", 0) == 0) << pages.Get(i);
  EXPECT_NE(msg.Get(2).find('@'), std::string::npos);
  EXPECT_EQ(msg.Get(8), "60");
  EXPECT_EQ(msg.Get(9), "60");
  EXPECT_EQ(msg.Get(10), "180");
  EXPECT_EQ(SplitOn(msg.Get(12), ',').Count(), 3);
  EXPECT_FALSE(msg.Get(13).empty());
  EXPECT_FALSE(msg.Get(20).empty());
  EXPECT_FALSE(msg.Get(21).empty());

  // Step 9: the login and its station list.
  ASSERT_EQ(client.Login(kTrader1.name, kTrader1.password, msg), 0) << msg.text;
  EXPECT_EQ(client.display, kTrader1.display);
  EXPECT_GT(client.loginValue, 0);
  EXPECT_FALSE(client.sessionTicket.empty());
  EXPECT_EQ(client.maxLoad, 500);
  ASSERT_EQ(client.stations.size(), 2u);
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(client.stations[k].load, 0);
    EXPECT_FALSE(client.stations[k].name.empty());
    EXPECT_EQ(client.stations[k].address, "127.0.0.1");
    EXPECT_EQ(client.stations[k].port, rig.Service().DataPort(k));
  }

  // Step 10 and 11: the station data connection, then the codes and the catalogue in one frame.
  ASSERT_TRUE(client.ConnectStation(1));
  bool catalogueRead = false;
  ASSERT_EQ(client.CodeList(msg, &catalogueRead), 0) << msg.text;
  ASSERT_TRUE(catalogueRead);
  EXPECT_EQ(client.store.codesToLoad, rig.Service().Market().Codes());
  ASSERT_EQ(client.store.catalogue.size(), rig.Service().Market().Catalogue().size());
  for (std::size_t i = 0; i < client.store.catalogue.size(); ++i) {
    const WarrantInfo& a = client.store.catalogue[i];
    const WarrantInfo& b = rig.Service().Market().Catalogue()[i];
    EXPECT_EQ(a.code, b.code);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.stockCode, b.stockCode);
    EXPECT_FLOAT_EQ(a.strikePrice, b.strikePrice);
    EXPECT_FLOAT_EQ(a.exerciseRatio, b.exerciseRatio);
    EXPECT_DOUBLE_EQ(a.exerciseEnd, b.exerciseEnd);
  }

  // Step 12: the opening data of every day (the detailed comparison is the data test's).
  ASSERT_EQ(client.LoadOpening(), "");
  EXPECT_EQ(client.store.days.size(), rig.Service().Market().DayTexts().size());
  ASSERT_NE(client.store.dayOnShow, nullptr);
  EXPECT_EQ(client.store.dayOnShow->dateText, kRigDate);

  // Step 13: the login number and the hints; the login connection then closes.
  ASSERT_EQ(client.Hints("", msg), 0) << msg.text;
  EXPECT_NE(client.loginNumber, 0);
  EXPECT_GE(msg.Count(), 5) << "the built-in hints for a client without any";
  client.login.Close();

  // Step 14: the station login gives the push port of the chosen station.
  ASSERT_EQ(client.StationLogin(msg), 0) << msg.text;
  EXPECT_EQ(client.pushPort, rig.Service().PushPort(1));
}

// The station's lists (bulletin, update window, web pages, titles, station entries) read by the
// client's own reading of the replies: every part lands in its place, whatever the texts hold.
TEST(StationLogin, TheClientReadsEveryListOfTheStationInItsPlace) {
  const struct {
    const char* what;
    const char* bulletin;  // GBK; empty: the station's own
    const char* webBase;
    int stations;
    const char* update;  // a control command
  } cases[] = {
      {"built-in texts, two stations", "", "https://www.example.com/kvex/", 2, "update 0"},
      {"a bulletin with commas and blanks", "停牌公告, 明日  恢复交易,,", "http://k.example/base", 1, "update 1 03.09.06.08"},
      {"eight stations, a required update", "公告", "https://k.example/a/b/", 8, "update 2 03.09.06.09"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StationRig rig([&](station::StationOptions& o) {
      o.bulletin = c.bulletin;
      o.webBase = c.webBase;
      o.stations = c.stations;
    });
    ASSERT_TRUE(rig.Started());
    ASSERT_EQ(rig.Service().Execute(c.update).rfind("ok", 0), 0u);
    StationClient client(rig, rig.Folder());
    CNetMsg msg;
    ASSERT_TRUE(client.ConnectLogin());
    ASSERT_GE(client.VersionCheck(msg, kClientVersionText), 0) << msg.text;
    ASSERT_EQ(client.Handshake(msg, kClientToken), 0) << msg.text;
    ASSERT_EQ(client.Login(kTrader1.name, kTrader1.password, msg), 0) << msg.text;

    const Bulletin& b = client.versionInfo.bulletin;
    EXPECT_EQ(b.text, *c.bulletin ? std::string(c.bulletin) : "欢迎使用岚翎权证！本服务的行情由模拟器生成，仅供演示与测试。");
    EXPECT_EQ(b.face, "宋体");
    EXPECT_EQ(b.height, -12);
    EXPECT_EQ(b.weight, 400);
    EXPECT_TRUE(b.hasColour);
    const UpdateOffer offer = MakeUpdateOffer(client.versionInfo, 1);
    EXPECT_EQ(offer.texts[0].rfind("新版本 ", 0), 0u) << offer.texts[0];
    for (const std::string& t : offer.texts) EXPECT_FALSE(t.empty());
    EXPECT_EQ(offer.number, 3);
    EXPECT_EQ(offer.delayMs, 3000);

    std::string base = c.webBase;
    if (base.back() != '/') base += '/';
    const HandshakeSettings& hs = client.handshake;
    EXPECT_EQ(hs.webPages[wire::Handshake::kHomePage], base);
    EXPECT_EQ(hs.webPages[wire::Handshake::kNoticePage], base + "notice.html");
    EXPECT_EQ(hs.webPages[wire::Handshake::kBulletinPage], base + "bulletin.html");
    for (const std::string& page : hs.webPages) EXPECT_EQ(page.rfind(base, 0), 0u) << page;
    EXPECT_EQ(hs.loginTitle, "岚翎权证 - 用户登陆");
    EXPECT_EQ(hs.stationTitle, "岚翎权证 - 选择行情主站");
    EXPECT_EQ(hs.mainTitle, "岚翎权证");
    EXPECT_FALSE(hs.Text(wire::Handshake::kAccountLengthText).empty());

    ASSERT_EQ(client.stations.size(), static_cast<std::size_t>(c.stations));
    for (int k = 0; k < c.stations; ++k) {
      EXPECT_EQ(client.stations[k].address, "127.0.0.1");
      EXPECT_EQ(client.stations[k].port, rig.Service().DataPort(k));
      EXPECT_EQ(client.stations[k].load, 0);
    }
  }
}

TEST(StationLogin, LoginResultsAndTheirTexts) {
  StationRig rig;
  ASSERT_TRUE(rig.Started());
  StationClient client(rig, rig.Folder());
  CNetMsg msg;
  ASSERT_TRUE(client.ConnectLogin());
  ASSERT_EQ(client.VersionCheck(msg, kClientVersionText), 0);
  ASSERT_EQ(client.Handshake(msg, kClientToken), 0);

  struct Case {
    const char* account;
    const char* password;
    int result;
  } cases[] = {
      {"tr\x01x", "pass1234", 1},          // not an account name
      {kTrader1.name, "wrongpass", 2},     // wrong password
      {"nobody99", "pass1234", 2},         // unknown account: the same answer as a wrong password
      {kTrader2.name, "ab", 2},            // a password the client would never send
      {kTrader2.name, kTrader2.password, 0},
  };
  std::string wrongText;
  for (const Case& c : cases) {
    ASSERT_EQ(client.Login(c.account, c.password, msg), c.result) << c.account;
    if (c.result != 0) {
      EXPECT_FALSE(msg.text.empty()) << c.account;
    }
    if (c.result == 2) {
      if (wrongText.empty()) wrongText = msg.text;
      EXPECT_EQ(msg.text, wrongText) << "no hint which of account or password was wrong";
    }
  }
  EXPECT_EQ(client.display, kTrader2.display);
}

TEST(StationLogin, RepeatedFailuresLockTheAccountForAWhile) {
  StationRig rig;
  ASSERT_TRUE(rig.Started());
  CNetMsg msg;
  // Failures spread over connections, as a guesser would reconnect.
  for (int i = 0; i < 5; ++i) {
    StationClient c(rig, rig.Folder());
    ASSERT_TRUE(c.ConnectLogin());
    ASSERT_EQ(c.Handshake(msg, kClientToken), 0);
    ASSERT_EQ(c.Login(kTrader1.name, "guess" + std::to_string(i), msg), 2);
  }
  StationClient c(rig, rig.Folder());
  ASSERT_TRUE(c.ConnectLogin());
  ASSERT_EQ(c.Handshake(msg, kClientToken), 0);
  EXPECT_EQ(c.Login(kTrader1.name, kTrader1.password, msg), 3) << "locked even with the right password";
  EXPECT_FALSE(msg.text.empty());
  EXPECT_EQ(c.Login(kTrader2.name, kTrader2.password, msg), 0) << "other accounts are not affected";
}

TEST(StationLogin, OneConnectionGivesUpAfterFiveFailedLogins) {
  StationRig rig;
  ASSERT_TRUE(rig.Started());
  StationClient c(rig, rig.Folder());
  CNetMsg msg;
  ASSERT_TRUE(c.ConnectLogin());
  ASSERT_EQ(c.Handshake(msg, kClientToken), 0);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(c.Login("nobody" + std::to_string(i) + "x", "pass1234", msg), 2);
  EXPECT_EQ(c.Login(kTrader1.name, kTrader1.password, msg), -2) << "the station hung up";
}

TEST(StationLogin, VersionCheckOffersTheUpdateTheOperatorSet) {
  StationRig rig;
  ASSERT_TRUE(rig.Started());
  struct Case {
    const char* command;
    const char* clientVersion;
    int result;
  } cases[] = {
      {"update 1 03.09.06.08", kClientVersionText, 1},
      {"update 2 03.09.06.08", kClientVersionText, 2},
      {"update 2 03.09.06.08", "03.09.06.08", 0},  // already the offered version
      {"update 0", kClientVersionText, 0},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(rig.Service().Execute(c.command).rfind("ok", 0), 0u) << c.command;
    StationClient client(rig, rig.Folder());
    ASSERT_TRUE(client.ConnectLogin());
    CNetMsg msg;
    ASSERT_EQ(client.VersionCheck(msg, c.clientVersion), c.result) << c.command;
    for (int f : {0, 1, 2, 3, 4, 5}) EXPECT_FALSE(msg.Get(f).empty()) << c.command << " field " << f;
    EXPECT_EQ(SplitOn(msg.Get(3), ',').Count(), 6) << c.command;
    // The per-connection values took effect whatever the result.
    ASSERT_EQ(client.Handshake(msg, kClientToken), 0) << c.command;
  }
}

TEST(StationLogin, BulletinAndHintsFollowTheOperator) {
  StationRig rig;
  ASSERT_TRUE(rig.Started());
  // The operator types UTF-8; the station keeps and sends GBK (this file's plain literals).
  EXPECT_EQ(rig.Service().Execute(u8"bulletin 今日休市安排请见网站公告").rfind("ok", 0), 0u);
  EXPECT_EQ(rig.Service().Execute("bulletin has`backquote").rfind("error", 0), 0u) << "would break the split";
  EXPECT_EQ(rig.Service().Execute(u8"hint 新的提示：F3查看预警窗口").rfind("ok", 0), 0u);

  StationClient client(rig, rig.Folder());
  CNetMsg msg;
  ASSERT_TRUE(client.ConnectLogin());
  ASSERT_EQ(client.VersionCheck(msg, kClientVersionText), 0);
  EXPECT_EQ(SplitOn(msg.Get(2), '`').Get(7), "今日休市安排请见网站公告");
  ASSERT_EQ(client.Handshake(msg, kClientToken), 0);
  ASSERT_EQ(client.Login(kTrader1.name, kTrader1.password, msg), 0);

  // A client with every hint gets none; one with the second newest gets the newest only; an
  // unknown newest (another station's hints) gets them all.
  ASSERT_EQ(client.Hints("", msg), 0);
  const int all = msg.Count() - 4;
  ASSERT_GE(all, 2);
  const std::string newest = msg.Get(4);
  const std::string second = msg.Get(5);
  EXPECT_EQ(newest, "新的提示：F3查看预警窗口");
  const std::uint16_t number = client.loginNumber;

  ASSERT_EQ(client.Hints("  " + newest + " ", msg), 0) << "spaces around the newest are trimmed";
  EXPECT_EQ(msg.Count(), 4);
  ASSERT_EQ(client.Hints(second, msg), 0);
  ASSERT_EQ(msg.Count(), 5);
  EXPECT_EQ(msg.Get(4), newest);
  ASSERT_EQ(client.Hints("some hint this station never had", msg), 0);
  EXPECT_EQ(msg.Count() - 4, all);
  EXPECT_EQ(client.loginNumber, number) << "one login number per session";

  // Keep-alive on the login connection.
  CNetMsg keep(255);
  ASSERT_EQ(client.login.SendMsg(keep), 0);
  EXPECT_EQ(client.login.RecvMsg(keep), 0);
}

TEST(StationLogin, AProtocolFileIsSpokenByTheStationAndItsClients) {
  test::TempDir dir;
  const std::string file = dir.Path() + "protocol.cfg";
  test::WriteBytes(file,
                   "[keytable]\r\n17 34 51 68 85 102 119 136\r\n"
                   "[protocol]\r\nc0 = 1\r\nc1 = 2\r\nc2 = 3\r\nm1 = 4\r\nm2 = 5\r\n"
                   "clienttoken = OUR-CLIENT-0001\r\nanswertoken = OUR-STATION-001\r\n");
  StationRig rig([&](station::StationOptions& o) { o.protocolFile = file; });
  ASSERT_TRUE(rig.Started());
  ProtocolConstants ours = ProtocolConstants::Builtin();
  ASSERT_TRUE(ProtocolConstants::LoadOverride(file, ours));

  StationClient stranger(rig, rig.Folder() + "s/");  // the built-in values
  CNetMsg msg;
  ASSERT_TRUE(stranger.ConnectLogin());
  EXPECT_EQ(stranger.VersionCheck(msg, kClientVersionText), -2);

  StationClient client(rig, rig.Folder() + "c/");
  client.proto = ours;
  ASSERT_TRUE(client.ConnectLogin());
  ASSERT_EQ(client.VersionCheck(msg, kClientVersionText), 0);
  ASSERT_EQ(client.Handshake(msg, ours.clientToken), 0);
  EXPECT_EQ(msg.Get(7), "OUR-STATION-001");
  client.login.Close();
  ASSERT_TRUE(client.StartUp(kTrader1));
}

TEST(StationLogin, EveryLoginGetsItsOwnLoginNumberAndSecrets) {
  StationRig rig;
  ASSERT_TRUE(rig.Started());
  StationClient a(rig, rig.Folder() + "a/");
  StationClient b(rig, rig.Folder() + "b/");
  ASSERT_TRUE(a.StartUp(kTrader1, 0));
  ASSERT_TRUE(b.StartUp(kTrader2, 0));
  EXPECT_NE(a.loginNumber, b.loginNumber);
  EXPECT_NE(a.sessionTicket, b.sessionTicket);
  EXPECT_NE(a.loginValue, b.loginValue);
  EXPECT_EQ(a.pushPort, b.pushPort);
}

}  // namespace
}  // namespace kv::stationtest
