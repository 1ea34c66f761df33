// The login and station dialogs' models against a scripted login server on loopback.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/LoginFlow.h"
#include "app/StoredSecret.h"
#include "app/UpdaterCommands.h"
#include "base/Progress.h"
#include "integration/StartupPeer.h"
#include "net/ServerFields.h"

namespace kv {
namespace {

using test::MsgPeer;

// Records each progress call as text, so a test can compare the whole sequence.
class RecordingProgress : public ProgressSink {
 public:
  void SetText(const std::string& text) override { events.push_back("text " + text); }
  void SetRange(int n) override { events.push_back("range " + std::to_string(n)); }
  void SetPos(int pos) override { events.push_back("pos " + std::to_string(pos)); }
  void Hide() override { events.push_back("hide"); }
  std::vector<std::string> events;
};

// The clock and the sleeps of the flows, under the test's control.
struct FakeTiming {
  std::uint32_t now = 1000000;
  std::vector<int> sleeps;
  // The lambdas capture this, so the FakeTiming must outlive any flow given these timings.
  FlowTiming Timing() {
    FlowTiming t;
    t.sleep = [this](int ms) { sleeps.push_back(ms); };
    t.nowMs = [this] { return now; };
    return t;
  }
};

// Answers the login with the next scripted result (the success reply names two stations), and the
// keep-alive with an empty reply.
class LoginServer {
 public:
  std::vector<int> results{0};
  std::size_t next = 0;
  MsgPeer peer{[this](CMsgSocket& link, CNetMsg& request) {
    if (request.type == wire::kKeepAliveKind) return MsgPeer::Reply(link, wire::kKeepAliveKind, 0, {}) == 0;
    if (request.type != wire::AccountLogin::kKind) return false;
    const int result = next < results.size() ? results[next++] : 0;
    if (result != 0) return MsgPeer::Reply(link, 6, result, {}, "服务器说明 " + std::to_string(result)) == 0;
    // The success test reads fields 1, 2, 5 and 8 into displayName, realNumber, sessionTicket and
    // maxStationLoad, and expects two stations from 12 and 13.
    return MsgPeer::Reply(link, 6, 0,
                          {{1, "张三"}, {2, "12.5"}, {5, "77"}, {8, "100"},
                           {12, "150,满载站,127.0.0.1,1"}, {13, "50,空闲站,127.0.0.1,2"}}) == 0;
  }};
};

class LoginFlowTest : public ::testing::Test {
 protected:
  // The two handshake texts are what the length checks return for a bad account and a bad
  // password, and the paths feed MessageCommandLine. The login link is connected to the scripted
  // server before each test.
  void SetUp() override {
    session.paths.folder = "C:\\kvex\\";
    session.paths.updater = "C:\\kvex\\upd.exe";
    session.paths.exePath = "C:\\kvex\\kvex.exe";
    session.handshake.texts = {"帐户长度不对", "密码长度不对"};
    std::string error;
    ASSERT_EQ(session.loginLink.Connect("127.0.0.1", server.peer.Port(), kConnTcp, error), 0) << error;
  }

  // count is the total number of sleeps so far, since sleeps is never cleared; each sleep must lie
  // within the refusal range.
  void ExpectRefusalWaits(std::size_t count) {
    ASSERT_EQ(clock.sleeps.size(), count);
    for (int ms : clock.sleeps) {
      EXPECT_GE(ms, kRefusalWaitMinMs);
      EXPECT_LE(ms, kRefusalWaitMaxMs);
    }
  }

  // server is declared first and so destroyed last, after the session whose link is connected to
  // it.
  LoginServer server;
  ClientSession session;
  FakeTiming clock;
};

// Four ticks from opening: three show the countdown (3, 2, 1) and the fourth asks for the login.
// The clock never moves, so no keep-alive goes out.
TEST_F(LoginFlowTest, RememberedPasswordCountsDownFourTicksToTheLogin) {
  LoginFlow flow(session, clock.Timing());
  flow.form().autoLogin = true;
  ASSERT_TRUE(EncodeStoredSecret("secret1", flow.form().rememberedPassword));
  flow.Open();
  EXPECT_TRUE(flow.CountingDown());
  EXPECT_EQ(flow.OpeningPassword(), "secret1");

  EXPECT_EQ(flow.OnTimer(), TimerAction::kStatusChanged);
  EXPECT_EQ(flow.Status(), "3秒后自动登陆...");
  EXPECT_EQ(flow.OnTimer(), TimerAction::kStatusChanged);
  EXPECT_EQ(flow.OnTimer(), TimerAction::kStatusChanged);
  EXPECT_EQ(flow.Status(), "1秒后自动登陆...");
  EXPECT_EQ(flow.OnTimer(), TimerAction::kLoginNow);
  EXPECT_TRUE(server.peer.Requests().empty());  // no keep-alive was due
}

TEST_F(LoginFlowTest, AutomaticLoginNeedsARememberedPassword) {
  // An empty value and this marked value both turn auto-login off on Open, with no countdown and
  // no password shown.
  for (const std::string& remembered : {std::string(), std::string(kProtectedMarker) + "AAAA"}) {
    LoginFlow flow(session, clock.Timing());
    flow.form().autoLogin = true;
    flow.form().rememberedPassword = remembered;
    flow.Open();
    EXPECT_FALSE(flow.form().autoLogin);
    EXPECT_FALSE(flow.CountingDown());
    EXPECT_EQ(flow.OpeningPassword(), "");
    EXPECT_EQ(flow.OnTimer(), TimerAction::kNone);
  }
}

TEST_F(LoginFlowTest, ClickingAutomaticLoginStopsTheCountdown) {
  LoginFlow flow(session, clock.Timing());
  flow.form().autoLogin = true;
  ASSERT_TRUE(EncodeStoredSecret("secret1", flow.form().rememberedPassword));
  flow.Open();
  flow.OnTimer();
  // After StopCountdown the status is empty and later ticks return kNone.
  flow.StopCountdown();
  EXPECT_FALSE(flow.CountingDown());
  EXPECT_EQ(flow.Status(), "");
  for (int i = 0; i < 5; ++i) EXPECT_EQ(flow.OnTimer(), TimerAction::kNone);
}

TEST_F(LoginFlowTest, KeepAliveGoesOutOnceTheIntervalHasPassed) {
  session.handshake.loginKeepAliveSec = 60;
  LoginFlow flow(session, clock.Timing());
  flow.Open();
  // 59999 ms is one short of the 60 s interval, so nothing goes out; one more millisecond sends a
  // keep-alive with no fields.
  clock.now += 59999;
  flow.OnTimer();
  EXPECT_TRUE(server.peer.Requests().empty());
  clock.now += 1;
  EXPECT_EQ(flow.OnTimer(), TimerAction::kNone);
  ASSERT_EQ(server.peer.Kinds(), (std::vector<std::uint8_t>{wire::kKeepAliveKind}));
  EXPECT_EQ(server.peer.Requests()[0].Count(), 0);
  // The interval restarts at the send, so 800 ms later no second keep-alive goes out.
  clock.now += 800;
  flow.OnTimer();
  EXPECT_EQ(server.peer.Requests().size(), 1u);

  // The station dialog's timer keeps the same connection alive on the same clock.
  RecordingProgress progress;
  // Shares the login link and the clock, so 60000 ms later its timer sends the second keep-alive.
  StationFlow station(session, progress, clock.Timing());
  clock.now += 60000;
  EXPECT_EQ(station.OnTimer(), TimerAction::kNone);
  EXPECT_EQ(server.peer.Requests().size(), 2u);
}

TEST_F(LoginFlowTest, LostConnectionQuitsThroughTheUpdaterWithTheMessage) {
  LoginFlow flow(session, clock.Timing());
  flow.Open();
  session.loginLink.Close();
  // The keep-alive fails on the closed link, so the flow quits, leaving the exit command and
  // message for the updater.
  clock.now += 60000;
  EXPECT_EQ(flow.OnTimer(), TimerAction::kQuit);
  EXPECT_EQ(session.exit.command, MessageCommandLine(session.paths, kConnectionLostText));
  EXPECT_EQ(session.exit.message, kConnectionLostText);
}

TEST_F(LoginFlowTest, LengthsAreCheckedBeforeAnythingIsSent) {
  const struct {
    std::string account;
    std::string password;
    LoginFlow::Outcome outcome;
    const char* text;
  } refused[] = {
      {"abc", "pass", LoginFlow::Outcome::kBadAccount, "帐户长度不对"},
      {"abcdefghijklm", "pass", LoginFlow::Outcome::kBadAccount, "帐户长度不对"},
      {"abcd", "pas", LoginFlow::Outcome::kBadPassword, "密码长度不对"},
      {"abcd", "0123456789abcdefg", LoginFlow::Outcome::kBadPassword, "密码长度不对"},
  };
  LoginFlow flow(session, clock.Timing());
  flow.Open();
  for (const auto& c : refused) {
    const LoginFlow::Answer a = flow.Login(c.account, c.password);
    EXPECT_EQ(a.outcome, c.outcome) << c.account << " " << c.password;
    EXPECT_EQ(a.text, c.text);
  }
  EXPECT_TRUE(server.peer.Requests().empty());
  ExpectRefusalWaits(4);

  server.results = {3, 3, 3, 3};
  // The bounds themselves (4 and 12, 4 and 16) reach the server.
  for (const auto& ok : {std::make_pair("abcd", "pass"), std::make_pair("abcdefghijkl", "0123456789abcdef")})
    EXPECT_EQ(flow.Login(ok.first, ok.second).outcome, LoginFlow::Outcome::kRefused);
  const std::vector<CNetMsg> sent = server.peer.Requests(wire::AccountLogin::kKind);
  ASSERT_EQ(sent.size(), 2u);
  // Four fields: two empty, then the account, then the password.
  EXPECT_EQ(sent[1].Count(), 4);
  EXPECT_EQ(sent[1].Get(0), "");
  EXPECT_EQ(sent[1].Get(1), "");
  EXPECT_EQ(sent[1].Get(2), "abcdefghijkl");
  EXPECT_EQ(sent[1].Get(3), "0123456789abcdef");
}

TEST_F(LoginFlowTest, RefusalsCarryTheServersTextAfterAWait) {
  // Result 9 gives kNothing with no text and no wait; -1 ends the dialog with the server's text as
  // the exit message.
  server.results = {1, 2, 3, 9, -1};
  LoginFlow flow(session, clock.Timing());
  flow.Open();
  const struct {
    LoginFlow::Outcome outcome;
    const char* text;
  } expected[] = {
      {LoginFlow::Outcome::kRefusedAccount, "服务器说明 1"},
      {LoginFlow::Outcome::kRefusedPassword, "服务器说明 2"},
      {LoginFlow::Outcome::kRefused, "服务器说明 3"},
      {LoginFlow::Outcome::kNothing, ""},
  };
  for (const auto& e : expected) {
    const LoginFlow::Answer a = flow.Login("trader", "password");
    EXPECT_EQ(a.outcome, e.outcome);
    EXPECT_EQ(a.text, e.text);
  }
  // Only results 1, 2 and 3 wait, so three sleeps in all.
  ExpectRefusalWaits(3);
  EXPECT_TRUE(session.exit.message.empty());

  const LoginFlow::Answer end = flow.Login("trader", "password");
  EXPECT_EQ(end.outcome, LoginFlow::Outcome::kEnd);
  EXPECT_EQ(session.exit.message, "服务器说明 -1");
  // The ending answer adds no further wait.
  ExpectRefusalWaits(3);

  // A connection that fails mid-exchange ends the dialog with the failure text.
  session.loginLink.Close();
  EXPECT_EQ(flow.Login("trader", "password").outcome, LoginFlow::Outcome::kEnd);
  EXPECT_FALSE(session.exit.message.empty());
}

TEST_F(LoginFlowTest, SuccessTakesTheValuesAndRemembersTheAccount) {
  server.results = {0, 0, 0};
  LoginFlow flow(session, clock.Timing());
  // Four accounts already saved, so the new one pushes the count past the limit.
  flow.form().accounts = {"acct2", "acct3", "acct4", "acct5"};
  flow.form().skipStations = true;
  flow.form().autoLogin = false;
  // A value from an older session is cleared on success when auto-login is off.
  flow.form().rememberedPassword = "cGFzc3dvcmQ=";  // from an older session
  flow.Open();
  const LoginFlow::Answer a = flow.Login("acct1", "password1");
  EXPECT_EQ(a.outcome, LoginFlow::Outcome::kLoggedIn);
  EXPECT_EQ(session.account.displayName, "张三");
  EXPECT_DOUBLE_EQ(session.account.realNumber, 12.5);
  EXPECT_EQ(session.account.sessionTicket, 77);
  EXPECT_EQ(session.account.maxStationLoad, 100);
  EXPECT_EQ(session.account.stations.size(), 2u);
  EXPECT_TRUE(session.account.skipStationPage);
  // A fifth account drops the oldest.
  EXPECT_EQ(flow.form().accounts, (std::vector<std::string>{"acct1", "acct2", "acct3", "acct4"}));
  // Without automatic login no password stays in the form.
  EXPECT_EQ(flow.form().rememberedPassword, "");

  // The same account again moves to the top instead of appearing twice.
  flow.form().autoLogin = true;
  EXPECT_EQ(flow.Login("acct3", "password3").outcome, LoginFlow::Outcome::kLoggedIn);
  EXPECT_EQ(flow.form().accounts, (std::vector<std::string>{"acct3", "acct1", "acct2", "acct4"}));
  std::string remembered;
  // With auto-login on, success stores the password in the protected form, and it decodes back to
  // the one used.
  EXPECT_EQ(DecodeStoredSecret(flow.form().rememberedPassword, remembered), StoredSecretForm::kProtected);
  EXPECT_EQ(remembered, "password3");
  // A successful login waits for nothing.
  EXPECT_TRUE(clock.sleeps.empty());
}

// Sorts by load plus delay using pairwise exchanges, so equal keys are not kept in the order the
// server sent them.
TEST(StationSort, ExchangeRuleOnLoadPlusDelay) {
  auto rows = [](std::vector<std::pair<const char*, int>> v) {
    std::vector<StationEntry> out;
    for (auto& p : v) {
      StationEntry e;
      e.name = p.first;
      e.load = p.second;
      out.push_back(e);
    }
    return out;
  };
  auto names = [](const std::vector<StationEntry>& v) {
    std::string s;
    for (const auto& e : v) s += e.name;
    return s;
  };
  const struct {
    std::vector<std::pair<const char*, int>> in;
    const char* out;
  } cases[] = {
      {{{"A", 3}, {"B", 1}, {"C", 2}}, "BCA"},
      // Equal loads: the exchanges leave C before A although the server sent A first.
      {{{"A", 5}, {"B", 3}, {"C", 5}, {"D", 3}}, "BDCA"},
      {{}, ""},
  };
  for (const auto& c : cases) {
    std::vector<StationEntry> v = rows(c.in);
    StationFlow::SortStations(v);
    EXPECT_EQ(names(v), c.out);
  }
  // The delay counts too.
  std::vector<StationEntry> v = rows({{"A", 10}, {"B", 1}});
  // B's key becomes 1 + 9000 = 9001, more than A's 10, so A comes first.
  v[1].delay = 9000;
  StationFlow::SortStations(v);
  EXPECT_EQ(names(v), "AB");
}

// The full station's load of 150 is over the limit of 100, so it is refused before any connection;
// only the idle station points at a live port.
class StationFlowTest : public LoginFlowTest {
 protected:
  void SetUp() override {
    LoginFlowTest::SetUp();
    session.account.maxStationLoad = 100;
    session.account.stations = {Station("满载站", 150, 1), Station("空闲站", 50, data.Port())};
  }
  static StationEntry Station(const char* name, int load, int port) {
    StationEntry e;
    e.name = name;
    e.load = load;
    e.host = "127.0.0.1";
    e.port = port;
    return e;
  }

  // Only accepts the connection, which is enough for Choose to succeed.
  test::TcpListener data;  // the station's data port; the connection is only opened here
  RecordingProgress progress;
};

TEST_F(StationFlowTest, OpeningSortsAndSelectsTheSavedStation) {
  StationFlow flow(session, progress, clock.Timing());
  // Opening sorts by load, so the idle station moves to row 0 and the saved name selects row 1.
  // Cells give name, load and an empty third column, and a row past the end gives empty text.
  flow.Open("满载站");
  ASSERT_EQ(flow.Rows().size(), 2u);
  EXPECT_EQ(flow.Rows()[0].name, "空闲站");
  EXPECT_EQ(flow.Selected(), 1);
  EXPECT_EQ(flow.SelectedName(), "满载站");
  EXPECT_EQ(flow.CellText(0, 0), "空闲站");
  EXPECT_EQ(flow.CellText(0, 1), "50");
  EXPECT_EQ(flow.CellText(0, 2), "");
  EXPECT_EQ(flow.CellText(2, 0), "");

  flow.Open("");
  EXPECT_EQ(flow.Selected(), -1);
  // An empty name or an unknown name leaves nothing selected.
  flow.Open("没有这个站");
  EXPECT_EQ(flow.Selected(), -1);
}

TEST_F(StationFlowTest, SkipOptionChoosesAtOnceOnlyWithASavedStation) {
  session.account.skipStationPage = true;
  StationFlow flow(session, progress, clock.Timing());
  flow.Open("");
  EXPECT_FALSE(flow.ChooseAtOnce());
  flow.Open("空闲站");
  // Needs both a saved station that was found and skipStationPage, which is read from the session
  // at each call.
  EXPECT_TRUE(flow.ChooseAtOnce());
  session.account.skipStationPage = false;
  EXPECT_FALSE(flow.ChooseAtOnce());
}

TEST_F(StationFlowTest, RefusalsThenConnection) {
  StationFlow flow(session, progress, clock.Timing());
  flow.Open("");
  // Both refusals wait, show no progress, and leave no station chosen.
  StationFlow::Answer a = flow.Choose();
  EXPECT_EQ(a.outcome, StationFlow::Outcome::kNoSelection);
  EXPECT_EQ(a.text, kNoStationText);
  flow.Select(1);
  a = flow.Choose();
  EXPECT_EQ(a.outcome, StationFlow::Outcome::kOverLoad);
  EXPECT_EQ(a.text, kStationFullText);
  ExpectRefusalWaits(2);
  EXPECT_TRUE(progress.events.empty());
  EXPECT_FALSE(session.stationChosen);

  flow.Select(0);
  a = flow.Choose();
  EXPECT_EQ(a.outcome, StationFlow::Outcome::kConnected);
  EXPECT_TRUE(session.stationLink.IsOpen());
  EXPECT_TRUE(session.stationChosen);
  EXPECT_EQ(session.chosenStation.name, "空闲站");
  // Connecting shows a range of 4, the station's name, and the first step.
  EXPECT_EQ(progress.events, (std::vector<std::string>{"range 4", "text 正在连接<空闲站>...", "pos 1"}));
}

TEST_F(StationFlowTest, FailedConnectionLeavesTheUserInTheDialog) {
  std::uint16_t closedPort;
  {
    // The listener closes at the end of this block, so nothing listens on the port when Choose
    // connects.
    test::TcpListener gone;
    closedPort = gone.Port();
  }
  session.account.stations = {Station("断开站", 10, closedPort)};
  StationFlow flow(session, progress, clock.Timing());
  flow.Open("断开站");
  const StationFlow::Answer a = flow.Choose();
  EXPECT_EQ(a.outcome, StationFlow::Outcome::kConnectFailed);
  EXPECT_FALSE(a.text.empty());
  EXPECT_FALSE(session.stationLink.IsOpen());
  EXPECT_FALSE(session.stationChosen);
  // A failed connection hides the progress and leaves the user in the dialog.
  EXPECT_EQ(progress.events.back(), "hide");
}

}  // namespace
}  // namespace kv
