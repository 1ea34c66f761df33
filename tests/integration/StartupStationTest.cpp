// The whole start-up against the real kvex-station, started in-process on free loopback ports:
// the version check, the handshake and its token, the login, the station list, the code list with
// the catalogue, the opening data of every day the station names, the hints and the station login.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include "StationHarness.h"
#include "app/Startup.h"
#include "integration/StartupFakeUi.h"
#include "support/TempDir.h"

namespace kv {
namespace {

using stationtest::kTrader1;
using test::FakeStartupUi;

std::string InstanceName() {
  static std::atomic<int> n{0};
  return "kvex client mutex station test " + std::to_string(::getpid()) + "-" + std::to_string(++n);
}

// The user picks the first row of the list: the station with the smallest load.
bool ChooseFirstRow(StationFlow& flow) {
  flow.Open("");
  flow.Select(0);
  return flow.Choose().outcome == StationFlow::Outcome::kConnected;
}

class StartupStationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig.Started());
    ui.login = test::LogInAs(kTrader1.name, kTrader1.password);
    ui.station = ChooseFirstRow;
    // The installation names the login server's port: the station's free one.
    test::WriteBytes(app.File("ini\\protocol.cfg"),
                     "[protocol]\r\nloginport = " + std::to_string(rig.Service().LoginPort()) + "\r\n");
  }
  // Start-up makes the installation's protocol values the process's; leave the built-in ones.
  void TearDown() override { ProtocolConstants::SetCurrent(ProtocolConstants::Builtin()); }

  ExitActions Run(FakeStartupUi& user, std::vector<std::string> args = {}) {
    StartupOptions o;
    o.appFolder = app.Path();
    o.exePath = app.Path() + "kvex.exe";
    o.args = std::move(args);
    o.instanceName = InstanceName();
    o.timing.sleep = [this](int ms) { sleeps.push_back(ms); };
    o.timing.nowMs = [] { return 1000u; };
    Startup startup(user, o);
    EXPECT_FALSE(startup.Run());
    return startup.Session().exit;
  }

  // The index of the station whose data port the session chose.
  int StationOf(const ClientSession& s) {
    for (int i = 0; i < rig.Service().Stations(); ++i)
      if (rig.Service().DataPort(i) == s.chosenStation.port) return i;
    return -1;
  }

  stationtest::StationRig rig;
  test::TempDir app;
  FakeStartupUi ui;
  std::vector<int> sleeps;
};

TEST_F(StartupStationTest, LogsInLoadsTheMarketAndReachesThePushPort) {
  int mainWindows = 0;
  ui.mainWindow = [&](ClientSession& s) {
    ++mainWindows;
    const int station = StationOf(s);
    ASSERT_GE(station, 0);
    EXPECT_EQ(s.pushPort, std::to_string(rig.Service().PushPort(station)));
    EXPECT_EQ(s.account.displayName, kTrader1.display);
    EXPECT_EQ(s.mainTitle, s.handshake.mainTitle + " - " + s.chosenStation.name + " - 岚翎帐户:" + kTrader1.display);
    EXPECT_FALSE(s.store.catalogue.empty());
    EXPECT_FALSE(s.store.codesToLoad.empty());
    ASSERT_FALSE(s.store.days.empty());
    EXPECT_EQ(s.store.dayOnShow, s.store.days.front().get());
    // Every day the station has, as the station has it.
    stationtest::ExpectStoreMatchesStation(s.store, rig.Service());
    // The station's web pages are kept; its texts for the login dialog are there.
    EXPECT_EQ(s.handshake.webPages[0].rfind("https://", 0), 0u) << s.handshake.webPages[0];
    EXPECT_FALSE(s.handshake.Text(wire::Handshake::kAccountLengthText).empty());
  };
  const ExitActions exit = Run(ui);
  EXPECT_TRUE(exit.message.empty()) << exit.message;
  EXPECT_TRUE(exit.command.empty());
  EXPECT_EQ(mainWindows, 1);
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_TRUE(ui.offers.empty());
  EXPECT_TRUE(ui.exitMessages.empty());
  // The station's hints came with the login number and were kept.
  CStrList hints;
  ASSERT_TRUE(hints.LoadTextFile(app.File("ini\\hint.cfg")));
  EXPECT_GT(hints.Count(), 0);
  ASSERT_EQ(ui.mainWindows.size(), 1u);
  EXPECT_TRUE(ui.mainWindows[0].newHints);
  EXPECT_NE(ui.mainWindows[0].loginNumber, 0);
}

TEST_F(StartupStationTest, WrongPasswordIsRefusedAndTheRetryLogsIn) {
  std::vector<LoginFlow::Answer> answers;
  ui.login = [&](LoginFlow& flow) {
    flow.Open();
    for (const char* password : {"wrong-pass", kTrader1.password}) {
      answers.push_back(flow.Login(kTrader1.name, password));
      if (answers.back().outcome == LoginFlow::Outcome::kLoggedIn) return true;
    }
    return false;
  };
  const ExitActions exit = Run(ui);
  EXPECT_TRUE(exit.message.empty()) << exit.message;
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].outcome, LoginFlow::Outcome::kRefusedPassword);
  EXPECT_FALSE(answers[0].text.empty());
  ASSERT_EQ(sleeps.size(), 1u);
  EXPECT_GE(sleeps[0], 200);
  EXPECT_LE(sleeps[0], 1199);
  EXPECT_EQ(ui.mainWindows.size(), 1u);
}

TEST_F(StartupStationTest, UpdateOfferedByTheStation) {
  station::UpdateOffer offer;
  offer.level = 2;
  offer.version = "03.09.06.08";
  rig.Service().Login().SetUpdateOffer(offer);

  FakeStartupUi accepting;
  accepting.updateChoice = UpdateChoice::kOk;
  const ExitActions update = Run(accepting);
  ASSERT_EQ(accepting.offers.size(), 1u);
  EXPECT_TRUE(accepting.offers[0].required);
  EXPECT_FALSE(accepting.offers[0].text.empty());
  EXPECT_EQ(accepting.programs, (std::vector<std::string>{update.command}));
  EXPECT_NE(update.command.find(" /UG "), std::string::npos);
  EXPECT_EQ(accepting.loginDialogs, 0);

  // Restarted by the updater and still not current: the station's text, no second offer.
  FakeStartupUi updated;
  updated.updateChoice = UpdateChoice::kOk;
  const ExitActions again = Run(updated, {"/UP"});
  EXPECT_TRUE(updated.offers.empty());
  EXPECT_FALSE(again.message.empty());
  EXPECT_EQ(updated.exitMessages, (std::vector<std::string>{again.message}));
  EXPECT_TRUE(updated.programs.empty());
}

TEST_F(StartupStationTest, HintsArriveOnlyWhenNew) {
  Run(ui);
  const std::string first = test::ReadBytes(app.File("ini\\hint.cfg"));
  ASSERT_FALSE(first.empty());

  FakeStartupUi second;
  second.login = test::LogInAs(kTrader1.name, kTrader1.password);
  second.station = ChooseFirstRow;
  Run(second);
  ASSERT_EQ(second.mainWindows.size(), 1u);
  EXPECT_FALSE(second.mainWindows[0].newHints);
  EXPECT_EQ(test::ReadBytes(app.File("ini\\hint.cfg")), first);

  ASSERT_TRUE(rig.Service().Login().Hints().Add("新的提示"));
  FakeStartupUi third;
  third.login = test::LogInAs(kTrader1.name, kTrader1.password);
  third.station = ChooseFirstRow;
  Run(third);
  ASSERT_EQ(third.mainWindows.size(), 1u);
  EXPECT_TRUE(third.mainWindows[0].newHints);
  EXPECT_EQ(test::ReadBytes(app.File("ini\\hint.cfg")), "新的提示\r\n\r\n" + first);
}

}  // namespace
}  // namespace kv
