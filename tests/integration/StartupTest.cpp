// The whole start-up through a scripted user, against a scripted login server and quote station on
// loopback that speak the real framing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "analysis/IndicatorParams.h"
#include "app/Hints.h"
#include "app/Startup.h"
#include "app/StoredSecret.h"
#include "app/UpdaterCommands.h"
#include "integration/StartupFakeUi.h"
#include "integration/StartupPeer.h"
#include "market/Catalogue.h"
#include "feed/DayFile.h"
#include "feed/OpeningData.h"
#include "platform/SingleInstance.h"
#include "market/RecordCodec.h"
#include "support/TempDir.h"
#include "unit/feed/Samples.h"
#include "unit/net/StallRescue.h"

namespace kv {
namespace {

using test::FakeStartupUi;
using test::MsgPeer;

// The one day the station offers; the day's folder is expected to carry the close marker
// afterwards.
constexpr char kDay[] = "2026-12-11";
// The station sends day lists only for requested codes that start with this code.
constexpr char kWarrant[] = "sh580001";
constexpr char kStock[] = "sh600000";

// The per-user key of sealed passwords goes to a folder of this run.
class SecretStoreEnvironment : public ::testing::Environment {
 public:
  // Runs once before all tests. XDG_CONFIG_HOME points into a fresh temporary folder for the whole
  // test program, replacing any value already set, because the last argument to setenv is 1.
  void SetUp() override {
    dir_ = std::make_unique<test::TempDir>();
    ::setenv("XDG_CONFIG_HOME", dir_->Path().c_str(), 1);
  }
  // The variable is unset before the folder is removed, so nothing is left pointing at a deleted
  // path.
  void TearDown() override {
    ::unsetenv("XDG_CONFIG_HOME");
    dir_.reset();
  }

 private:
  std::unique_ptr<test::TempDir> dir_;
};
::testing::Environment* const g_secretStore = ::testing::AddGlobalTestEnvironment(new SecretStoreEnvironment);

// Process id plus a counter gives each fixture its own single-instance name, so tests in one
// process, or in parallel processes, never hold each other's guard.
std::string UniqueInstanceName() {
  static std::atomic<int> n{0};
  return "kvex client mutex test " + std::to_string(::getpid()) + "-" + std::to_string(++n);
}

// How a peer's stall ended, told from the peer's thread: the client hung up, or the peer gave up.
class StallEnd {
 public:
  // Called on the peer's thread; it records the end and wakes any waiter in ClientHungUp.
  void Set(bool hungUp) {
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
    hungUp_ = hungUp;
    cv_.notify_all();
  }
  // Must run before each new stall; otherwise ClientHungUp would return at once with the result of
  // the previous stall.
  void Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = hungUp_ = false;
  }
  // Whether the client hung up, once the peer has seen the stall end.
  bool ClientHungUp() {
    std::unique_lock<std::mutex> lock(mutex_);
    // The wait is bounded at twice kRescueMs. If the peer never reports, hungUp_ stays false and
    // the test fails rather than hangs.
    cv_.wait_for(lock, std::chrono::milliseconds(2 * test::kRescueMs), [&] { return ended_; });
    return hungUp_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool ended_ = false;
  bool hungUp_ = false;
};

// The quote station's data port: the opening data of one day holding one warrant's day list, and
// the station login.
class StationPeer {
 public:
  // The result of the station login reply; any non-zero value also sends the refusal text.
  int loginResult = 0;
  // Sent back in the station login reply and shown as the main window's push port.
  std::string pushPort = "7390";
  // Where the station stops sending and holds the connection until the client hangs up.
  enum class Stall { kNone, kInsideADayList, kStationLogin };
  Stall stall = Stall::kNone;
  StallEnd stallEnd;

  // Declared after every field Answer reads. Members are built in declaration order and the peer's
  // thread starts in its constructor, so those fields already exist when the first request
  // arrives.
  MsgPeer peer{[this](CMsgSocket& link, CNetMsg& request) { return Answer(link, request); }};

 private:
  bool Answer(CMsgSocket& link, CNetMsg& request) {
    switch (request.type) {
      case 2:
        // The opening-data reply names kDay as the only day.
        return MsgPeer::Reply(link, 2, 0, {{1, kDay}, {3, ""}}) == 0;
      case 3: {
        if (stall == Stall::kInsideADayList) {
          // A day list announcing five records, two of which come.
          CNetMsg head(3);
          head.result = 0;
          head.AddSeveral({kWarrant, "", "-1"});
          MemoryWriter list;
          WriteDayListTo(list, *test::SampleSeries(kWarrant, "测试认购", kDay, 5));
          // The cut keeps the file header and the first two records, each counted as
          // kRecordFixedBytes plus three 4-byte values. The other three of the five records never
          // arrive, so the client is left waiting in the middle of the list.
          const std::size_t cut = kDayFileHeaderBytes + 2 * (kRecordFixedBytes + 3 * 4);
          // The head goes out unflushed and the partial list is written raw after it; the single
          // Flush sends both together.
          if (link.SendMsg(head, false, true) != 0 || !link.Writer()->WriteBytes(list.Data().data(), cut) ||
              !link.Flush())
            return false;
          // Holds the connection until the client hangs up or the wait gives out, and records
          // which happened.
          stallEnd.Set(test::AwaitHangUp(link));
          // Returning false makes MsgPeer close this connection and go back to accepting.
          return false;
        }
        // Whole day lists for the codes asked for that this station has, then "day closed".
        bool first = true;
        CStrList codes;
        codes.Split(request.Get(2), ',');
        for (int i = 0; i < codes.Count(); ++i) {
          // Codes not starting with kWarrant, such as kStock, are skipped. The client therefore
          // gets one list for the two codes it asks for, which the first test checks as
          // loadedLists 1.
          if (codes.Get(i).rfind(kWarrant, 0) != 0) continue;
          CNetMsg head(3);
          head.result = 0;
          head.Set(0, kWarrant);
          head.Set(2, "-1");
          // first is true only for the first head. If no code matched, it is still true when the
          // end message goes out.
          if (link.SendMsg(head, false, first) != 0) return false;
          first = false;
          auto s = test::SampleSeries(kWarrant, "测试认购", kDay, 5);
          // The list is written straight after its head on the same writer; a failed write ends
          // the connection.
          if (!WriteDayListTo(*link.Writer(), *s)) return false;
        }
        CNetMsg end(3);
        end.result = 2;
        return link.SendMsg(end, true, first) == 0;
      }
      case 4:
        if (stall == Stall::kStationLogin) {
          stallEnd.Set(test::AwaitHangUp(link));
          return false;
        }
        // Field 1 carries the push port; a refusal adds the text the client then shows as its exit
        // message.
        return MsgPeer::Reply(link, 4, loginResult, {{1, pushPort}}, loginResult ? "主站拒绝登陆" : "") == 0;
      default:
        return false;
    }
  }
};

// The login server: every reply is built from these fields, which the tests change.
class LoginPeer {
 public:
  int versionResult = 0;
  bool hangUpOnVersion = false;
  std::string connectionConstants;  // wire::VersionCheck::kConnectionValues
  // Starts as the built-in token so the handshake check passes; tests set another value to make
  // the check fail.
  std::string answerToken = ProtocolConstants::Builtin().answerToken;
  // The results of successive login requests, taken from the front. Once the list is empty, every
  // later login succeeds.
  std::vector<int> loginResults{0};
  std::vector<std::string> stations;
  int maxLoad = 100;
  int codeListResult = 0;
  bool brokenCatalogue = false;
  bool stallOnVersion = false;  // holds the connection without a reply until the client hangs up
  StallEnd stallEnd;
  std::vector<std::string> newHints;
  bool hangUpOnKeepAlive = false;

  MsgPeer peer{[this](CMsgSocket& link, CNetMsg& request) { return Answer(link, request); }};

 private:
  bool Answer(CMsgSocket& link, CNetMsg& request) {
    switch (request.type) {
      case 2: {
        // Hanging up with no reply is what the client sees as a server that is down.
        if (hangUpOnVersion) return false;
        if (stallOnVersion) {
          stallEnd.Set(test::AwaitHangUp(link));
          return false;
        }
        const bool ok = MsgPeer::Reply(link, 2, versionResult,
                                       {{0, "有新版本"}, {1, "必须升级"}, {2, "-12`0`400`0`0`宋体`255`公告"},
                                        {3, "a,b,c,d,e,7"}, {4, "3000"}, {5, "更新后版本仍不对"},
                                        {15, connectionConstants}}) == 0;
        // The reply above is still framed with the old constants. Only then does this end switch,
        // matching a client that changes from the next frame on. An empty or unparsable string
        // leaves the constants as they were.
        std::uint8_t c[5];
        if (ParseConnectionConstants(connectionConstants, c)) link.SetConnectionConstants(c[0], c[1], c[2], c[3], c[4]);
        return ok;
      }
      case 5:
        return MsgPeer::Reply(link, 5, 0,
                              {{0, "http://kvex.example/0,http://kvex.example/1"}, {2, "help@kvex.example"},
                               {7, answerToken}, {8, "60"}, {12, "岚翎登陆,选择主站,岚翎权证"},
                               {13, "欢迎"}, {20, "帐户长度错误"}, {21, "密码长度错误"}}) == 0;
      case 6: {
        const int result = loginResults.empty() ? 0 : loginResults.front();
        if (!loginResults.empty()) loginResults.erase(loginResults.begin());
        if (result != 0) return MsgPeer::Reply(link, 6, result, {}, "密码错误") == 0;
        CNetMsg reply(6);
        reply.result = 0;
        reply.Set(1, "测试用户");
        reply.Set(2, "8.25");
        reply.Set(5, "31");
        reply.Set(8, std::to_string(maxLoad));
        // Stations go into fields 12 and up, one per field, in list order.
        for (std::size_t i = 0; i < stations.size(); ++i) reply.Set(12 + static_cast<int>(i), stations[i]);
        return link.SendMsg(reply) == 0;
      }
      case 15: {
        if (codeListResult != 0) return MsgPeer::Reply(link, 15, codeListResult, {}, "代码表不可用") == 0;
        // Sent unflushed so the catalogue written next follows it in the same flush.
        if (MsgPeer::Reply(link, 15, 0, {{3, std::string(kWarrant) + "," + kStock}}, "", false) != 0) return false;
        WarrantInfo w;
        w.code = kWarrant;
        w.name = "测试认购";
        w.stockCode = kStock;
        w.stockName = "浦发银行";
        if (brokenCatalogue) {
          // Five entries announced, then the server goes away.
          link.Writer()->WriteBytes("\x05\x00\x00\x00", 4);
          link.Flush();
          return false;
        }
        return WriteCatalogue(*link.Writer(), {w}) && link.Flush();
      }
      case 16: {
        CNetMsg reply(16);
        reply.result = 0;
        reply.Set(3, "70001");  // kept as 16 bits
        // Each new hint is added as a further field, in order. With none, the reply carries only
        // the login number.
        for (const auto& h : newHints) reply.Add(h);
        return link.SendMsg(reply) == 0;
      }
      case 255:
        // When hangUpOnKeepAlive is set, the first keep-alive closes the login connection without
        // a reply.
        return !hangUpOnKeepAlive && MsgPeer::Reply(link, 255, 0, {}) == 0;
      default:
        return false;
    }
  }
};

class StartupTest : public ::testing::Test {
 protected:
  // Both stations use the same station peer. The first field of each entry is weighed against
  // maxLoad (100): 500 is over it and 20 is not, which the over-load test relies on.
  void SetUp() override {
    login.stations = {"500,繁忙主站,127.0.0.1," + std::to_string(station.peer.Port()),
                      "20,测试主站,127.0.0.1," + std::to_string(station.peer.Port())};
    ui.login = test::LogInAs("trader01", "secret01");
    ui.station = test::ChooseStation("测试主站");
    // The fake clock starts well above zero, so timers measured from it never begin at zero.
    clockNow = 5000000;
    // Rewritten for every test because the login peer's port is new each time.
    test::WriteBytes(dir.File("ini\\protocol.cfg"), ProtocolFile());
  }
  // The installation's protocol values: the login server's port is the fake server's free one.
  std::string ProtocolFile(const std::string& moreLines = "") const {
    return "[protocol]\r\nloginport = " + std::to_string(login.peer.Port()) + "\r\n" + moreLines;
  }
  // Start-up makes the installation's protocol values the process's; leave the built-in ones.
  void TearDown() override { ProtocolConstants::SetCurrent(ProtocolConstants::Builtin()); }

  // sleep only records its argument instead of waiting, and nowMs reads clockNow. A test moves
  // time by changing clockNow, and sleeps shows every pause start-up made.
  StartupOptions Options(std::vector<std::string> args = {}) {
    StartupOptions o;
    o.appFolder = dir.Path();
    o.exePath = dir.Path() + "kvex.exe";
    o.args = std::move(args);
    o.instanceName = instanceName;
    o.timing.sleep = [this](int ms) { sleeps.push_back(ms); };
    o.timing.nowMs = [this] { return clockNow; };
    return o;
  }

  // Runs start-up; returns the session's exit actions as they were at the end.
  ExitActions Run(std::vector<std::string> args = {}) {
    // A fresh Startup each call; Run is expected to return false, and the session's exit actions
    // are read before it is destroyed.
    Startup startup(ui, Options(std::move(args)));
    EXPECT_FALSE(startup.Run());
    return startup.Session().exit;
  }

  AppPaths Paths() {
    AppPaths p;
    p.folder = dir.Path();
    p.updater = dir.Path() + "upd.exe";
    p.exePath = dir.Path() + "kvex.exe";
    return p;
  }

  // Progress events are matched whole, for example "pos 3".
  bool HasEvent(const std::string& e) { return std::find(ui.events.begin(), ui.events.end(), e) != ui.events.end(); }

  test::TempDir dir;
  // One name per fixture, so Startups run one after another in the same test share the guard and
  // must not overlap.
  std::string instanceName = UniqueInstanceName();
  StationPeer station;
  LoginPeer login;
  FakeStartupUi ui;
  std::vector<int> sleeps;
  std::uint32_t clockNow = 0;
};

TEST_F(StartupTest, ReachesThePushPortAndTheMainWindow) {
  // Old hints whose first line has spaces around it; the trimmed first line is what the client
  // reports as the newest hint it knows.
  test::WriteBytes(dir.File("ini\\hint.cfg"), "  旧提示 \r\n更旧的提示");
  login.connectionConstants = "17 201 88 99 144";  // both ends change from the next frame on
  login.newHints = {"新提示一", "新提示二"};

  const ExitActions exit = Run();
  EXPECT_TRUE(exit.command.empty());
  EXPECT_TRUE(exit.message.empty()) << exit.message;
  EXPECT_TRUE(ui.exitMessages.empty());
  EXPECT_TRUE(ui.programs.empty());

  ASSERT_EQ(ui.mainWindows.size(), 1u);
  const FakeStartupUi::MainWindowView& v = ui.mainWindows[0];
  EXPECT_EQ(v.pushPort, "7390");
  // 70001 does not fit 16 bits: 70001 - 65536 = 4465 is the login number the client keeps.
  EXPECT_EQ(v.loginNumber, 70001 % 65536);
  EXPECT_EQ(v.title, "岚翎权证 - 测试主站 - 岚翎帐户:测试用户");
  EXPECT_EQ(v.stationTitle, "选择主站 - 岚翎帐户:测试用户");
  EXPECT_TRUE(v.newHints);
  EXPECT_EQ(v.catalogue, 1u);
  EXPECT_EQ(v.codes, 2u);
  EXPECT_EQ(v.days, 1u);
  EXPECT_EQ(v.loadedLists, 1u);

  // What the login server was asked, in order.
  EXPECT_EQ(login.peer.Kinds(), (std::vector<std::uint8_t>{2, 5, 6, 15, 16}));
  // In order: version check, handshake, login, code list, hints.
  const std::vector<CNetMsg> sent = login.peer.Requests();
  EXPECT_EQ(sent[0].Get(0), "kvex client mutex");
  EXPECT_EQ(sent[0].Get(1), "03.09.06.07");
  EXPECT_EQ(sent[0].Get(2), "");
  EXPECT_EQ(sent[0].Get(3), "27216");
  EXPECT_EQ(sent[1].Get(0), ProtocolConstants::Builtin().clientToken);
  EXPECT_EQ(sent[2].Get(2), "trader01");
  EXPECT_EQ(sent[2].Get(3), "secret01");
  // The code-list request carries exactly four fields.
  EXPECT_EQ(sent[3].Count(), 4);
  EXPECT_EQ(sent[4].Get(1), "测试主站");
  // The first line of the old hints file, without its leading and trailing spaces.
  EXPECT_EQ(sent[4].Get(3), "旧提示");
  // And the station: the opening data, the day, the station login with the session ticket and the
  // login number.
  EXPECT_EQ(station.peer.Kinds(), (std::vector<std::uint8_t>{2, 3, 4}));
  const CNetMsg stationLogin = station.peer.Requests(4).at(0);
  EXPECT_EQ(stationLogin.Get(0), "31");
  EXPECT_EQ(stationLogin.Get(1), std::to_string(70001 % 65536));
  EXPECT_EQ(station.peer.Requests(2).at(0).Get(0), "测试用户");
  // The 8.25 of the login reply comes back written with five decimals.
  EXPECT_EQ(station.peer.Requests(2).at(0).Get(2), "8.25000");

  // The day's files, the hints and the indicator parameters are on disk.
  EXPECT_TRUE(HasCloseMarker(DayFolder(dir.Path(), kDay)));
  // The new hints come first, then a blank line, then the old file. Its first line keeps its
  // leading spaces but loses the trailing one.
  EXPECT_EQ(test::ReadBytes(dir.File("ini\\hint.cfg")), "新提示一\r\n新提示二\r\n\r\n  旧提示\r\n更旧的提示");
  EXPECT_TRUE(platform::FileExists(dir.File("ini\\indicate.cfg")));

  // The progress window went through its steps and was hidden before the main window.
  for (const char* e : {"range 3", "text 正在连接服务器，请稍等片刻...", "text 正在检测是否有最新版本...",
                        "text 正在取得运行时数据...", "text 正在连接<测试主站>...", "text 正在读取权证数据...",
                        "text 初始化登陆数据...", "pos 3", "hide"})
    EXPECT_TRUE(HasEvent(e)) << e;
  EXPECT_TRUE(ui.boxes.empty());
  // A start-up with no refusals never pauses.
  EXPECT_TRUE(sleeps.empty());
}

TEST_F(StartupTest, ProtocolValuesComeFromTheInstallationsFile) {
  // c0 = 999 is refused, while the tokens and host in the same file still take effect.
  test::WriteBytes(dir.File("ini\\protocol.cfg"),
                   ProtocolFile("clienttoken = KVEX-CLI-OTHER1\r\nanswertoken = KVEX-SRV-OTHER1\r\n"
                                "loginhost = 127.0.0.1\r\nc0 = 999\r\n"));
  login.answerToken = "KVEX-SRV-OTHER1";
  const ExitActions exit = Run();
  EXPECT_TRUE(exit.message.empty()) << exit.message;
  EXPECT_EQ(ui.mainWindows.size(), 1u);
  EXPECT_EQ(login.peer.Requests(5).at(0).Get(0), "KVEX-CLI-OTHER1");
  // The refused value is named; the rest of the file still applies.
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_NE(ui.messages[0].find("c0"), std::string::npos) << ui.messages[0];
}

TEST_F(StartupTest, WrongPasswordIsRefusedAndTheRetryLogsIn) {
  // The first login is refused with result 2 and the second succeeds.
  login.loginResults = {2, 0};
  std::vector<LoginFlow::Answer> answers;
  ui.login = [&](LoginFlow& flow) {
    flow.Open();
    for (const char* password : {"wrongpass", "secret01"}) {
      answers.push_back(flow.Login("trader01", password));
      if (answers.back().outcome == LoginFlow::Outcome::kLoggedIn) return true;
    }
    return false;
  };
  const ExitActions exit = Run();
  EXPECT_TRUE(exit.message.empty()) << exit.message;
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].outcome, LoginFlow::Outcome::kRefusedPassword);
  EXPECT_EQ(answers[0].text, "密码错误");
  // One pause follows the refused password, between 200 and 1199 ms, and the retry comes after it.
  ASSERT_EQ(sleeps.size(), 1u);
  EXPECT_GE(sleeps[0], 200);
  EXPECT_LE(sleeps[0], 1199);
  EXPECT_EQ(login.peer.Requests(6).size(), 2u);
  EXPECT_EQ(ui.mainWindows.size(), 1u);
}

TEST_F(StartupTest, StationOverItsLoadIsRefusedAndAnotherIsTaken) {
  std::vector<StationFlow::Answer> answers;
  ui.station = [&](StationFlow& flow) {
    // The busy station is opened first; its load of 500 exceeds maxLoad.
    flow.Open("繁忙主站");
    answers.push_back(flow.Choose());
    for (std::size_t i = 0; i < flow.Rows().size(); ++i)
      if (flow.Rows()[i].name == "测试主站") flow.Select(static_cast<int>(i));
    answers.push_back(flow.Choose());
    return answers.back().outcome == StationFlow::Outcome::kConnected;
  };
  Run();
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].outcome, StationFlow::Outcome::kOverLoad);
  EXPECT_EQ(answers[0].text, "登陆人数超限，请选择其它主站登陆！");
  // A refusal for over-load is followed by exactly one pause.
  EXPECT_EQ(sleeps.size(), 1u);
  ASSERT_EQ(ui.mainWindows.size(), 1u);
  EXPECT_EQ(ui.mainWindows[0].title, "岚翎权证 - 测试主站 - 岚翎帐户:测试用户");
}

TEST_F(StartupTest, AcceptedUpdateEndsWithTheUpdaterCommand) {
  // Result 1 offers an optional update; UpdateWindowOutcomes shows that 2 makes it required.
  login.versionResult = 1;
  ui.updateChoice = UpdateChoice::kOk;
  const ExitActions exit = Run();
  ASSERT_EQ(ui.offers.size(), 1u);
  EXPECT_EQ(ui.offers[0].text, "有新版本");
  // Field 3 "a,b,c,d,e,7" is split into five texts and the number 7.
  EXPECT_EQ(ui.offers[0].texts, (std::array<std::string, 5>{"a", "b", "c", "d", "e"}));
  EXPECT_EQ(ui.offers[0].number, 7);
  EXPECT_EQ(ui.offers[0].delayMs, 3000);
  EXPECT_FALSE(ui.offers[0].required);
  EXPECT_EQ(ui.bulletins[0].text, "公告");
  EXPECT_EQ(exit.command, UpdateCommandLine(Paths()));
  EXPECT_EQ(ui.programs, (std::vector<std::string>{UpdateCommandLine(Paths())}));
  EXPECT_TRUE(ui.exitMessages.empty());
  EXPECT_EQ(ui.loginDialogs, 0);
  // Accepting the update ends start-up right after the version check.
  EXPECT_EQ(login.peer.Kinds(), (std::vector<std::uint8_t>{2}));

  // Without the updater the user is told instead of the client vanishing without a word.
  FakeStartupUi noUpdater;
  noUpdater.updateChoice = UpdateChoice::kOk;
  noUpdater.programsStart = false;
  // The login peer still answers with result 1, so this client is offered the update too.
  Startup startup(noUpdater, Options());
  startup.Run();
  EXPECT_EQ(noUpdater.programs.size(), 1u);
  EXPECT_EQ(noUpdater.exitMessages, (std::vector<std::string>{"无法启动程序 " + Paths().updater + " !"}));
}

TEST_F(StartupTest, UpdateWindowOutcomes) {
  const struct {
    int result;
    UpdateChoice choice;
    bool required;
    bool reachesLogin;
  } cases[] = {
      {1, UpdateChoice::kCancel, false, false},
      {2, UpdateChoice::kCancel, true, false},
      {2, UpdateChoice::kOther, true, true},
  };
  for (const auto& c : cases) {
    FakeStartupUi fresh;
    fresh.updateChoice = c.choice;
    // Any case that gets past the update window stops at the login dialog.
    fresh.login = [](LoginFlow&) { return false; };
    // The one login peer is shared by all cases, so its result is set anew each time.
    login.versionResult = c.result;
    Startup startup(fresh, Options());
    startup.Run();
    ASSERT_EQ(fresh.offers.size(), 1u);
    EXPECT_EQ(fresh.offers[0].required, c.required);
    EXPECT_EQ(fresh.offers[0].text, c.result == 1 ? "有新版本" : "必须升级");
    EXPECT_EQ(fresh.loginDialogs, c.reachesLogin ? 1 : 0);
    // Declining, or leaving the login dialog, ends without a word.
    EXPECT_TRUE(startup.Session().exit.command.empty());
    EXPECT_TRUE(startup.Session().exit.message.empty());
    EXPECT_TRUE(fresh.exitMessages.empty());
    EXPECT_TRUE(fresh.programs.empty());
  }
}

TEST_F(StartupTest, UpdatedClientToldOfAnUpdateQuitsWithTheServersText) {
  login.versionResult = 1;
  ui.updateChoice = UpdateChoice::kOk;
  // "/up" here and "/UP" below are both taken as started by the updater.
  const ExitActions exit = Run({"/up"});
  EXPECT_TRUE(ui.offers.empty());
  EXPECT_EQ(exit.message, "更新后版本仍不对");
  EXPECT_EQ(ui.exitMessages, (std::vector<std::string>{"更新后版本仍不对"}));
  EXPECT_TRUE(ui.programs.empty());

  // Started by the updater with nothing newer: it goes on as usual.
  FakeStartupUi again;
  again.login = test::LogInAs("trader01", "secret01");
  again.station = test::ChooseStation("测试主站");
  login.versionResult = 0;
  Startup startup(again, Options({"/UP"}));
  startup.Run();
  EXPECT_EQ(again.mainWindows.size(), 1u);
}

TEST_F(StartupTest, WrongAnswerTokenIsAnUnknownError) {
  // The token differs from the client's expected answer token, so the handshake reply is rejected.
  login.answerToken = "KVEX-SRV-IMPOST";
  const ExitActions exit = Run();
  EXPECT_EQ(exit.message, "岚翎权证未知错误！");
  EXPECT_EQ(ui.exitMessages, (std::vector<std::string>{"岚翎权证未知错误！"}));
  EXPECT_EQ(ui.loginDialogs, 0);
  // Start-up stops after the handshake, before any login request.
  EXPECT_EQ(login.peer.Kinds(), (std::vector<std::uint8_t>{2, 5}));
}

TEST_F(StartupTest, HintReplyWithoutNewLinesLeavesTheFileAlone) {
  const std::string before = "最新提示\r\n\r\n旧提示";
  test::WriteBytes(dir.File("ini\\hint.cfg"), before);
  Run();
  ASSERT_EQ(ui.mainWindows.size(), 1u);
  EXPECT_FALSE(ui.mainWindows[0].newHints);
  EXPECT_EQ(ui.mainWindows[0].loginNumber, 70001 % 65536);
  EXPECT_EQ(test::ReadBytes(dir.File("ini\\hint.cfg")), before);
  // Only the first line of the file is sent as the newest known hint.
  EXPECT_EQ(login.peer.Requests(16).at(0).Get(3), "最新提示");
}

TEST_F(StartupTest, FirstHintsAreWrittenWithoutABlankSeparator) {
  login.newHints = {"第一条", "第二条"};
  Run();
  // With no hints file, an empty newest hint is sent and the new hints are written with no blank
  // line after them.
  EXPECT_EQ(login.peer.Requests(16).at(0).Get(3), "");
  EXPECT_EQ(test::ReadBytes(dir.File("ini\\hint.cfg")), "第一条\r\n第二条");
  ASSERT_EQ(ui.mainWindows.size(), 1u);
  EXPECT_TRUE(ui.mainWindows[0].newHints);
}

TEST_F(StartupTest, FailedConnectOffersTheNetworkSettingsAndRetries) {
  // The first alternate server (127.0.0.2) has nothing listening on the port.
  test::WriteBytes(dir.File("ini\\login.cfg"), "[login]\r\nloginserver = 1\r\n");
  // The single box is answered OK, which opens the network settings.
  ui.boxAnswers = {BoxResult::kOk};
  ui.networkSettings = [](LoginSettings& s) {
    // loginserver = 1 in the file reaches the dialog as serverChoice 1.
    EXPECT_EQ(s.serverChoice, 1);
    s.serverChoice = 0;
    s.proxyPassword = "proxy-secret";
    return true;
  };
  const ExitActions exit = Run();
  EXPECT_TRUE(exit.message.empty()) << exit.message;
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_FALSE(ui.boxes[0].text.empty());
  EXPECT_EQ(ui.boxes[0].title, "岚翎权证");
  EXPECT_EQ(ui.boxes[0].captions, "网络设置,退  出");
  EXPECT_EQ(ui.boxes[0].buttons, BoxButtons::kOkCancel);
  EXPECT_EQ(ui.boxes[0].icon, MsgIcon::Warning);
  EXPECT_TRUE(ui.boxes[0].systemModal);
  EXPECT_EQ(ui.networkModes, (std::vector<NetworkDialogMode>{NetworkDialogMode::kAtStartup}));
  EXPECT_EQ(ui.mainWindows.size(), 1u);
  // The settings were saved (the password protected) and read back for the retry.
  LoginSettings saved;
  saved.Read(dir.File("ini\\login.cfg"));
  EXPECT_EQ(saved.serverChoice, 0);
  EXPECT_EQ(saved.proxyPassword, "proxy-secret");
  // The password is read back, yet its plain text appears nowhere in the file.
  EXPECT_EQ(test::ReadBytes(dir.File("ini\\login.cfg")).find("proxy-secret"), std::string::npos);
}

TEST_F(StartupTest, DecliningTheNetworkSettingsEndsSilently) {
  // With boxOk false, boxAnswers stays empty and the box is answered Cancel, so the network dialog
  // never opens.
  for (bool boxOk : {false, true}) {
    test::WriteBytes(dir.File("ini\\login.cfg"), "[login]\r\nloginserver = 2\r\n");
    FakeStartupUi fresh;
    if (boxOk) fresh.boxAnswers = {BoxResult::kOk};
    fresh.networkSettings = [](LoginSettings&) { return false; };
    Startup startup(fresh, Options());
    startup.Run();
    EXPECT_EQ(fresh.boxes.size(), 1u);
    EXPECT_EQ(fresh.networkModes.size(), boxOk ? 1u : 0u);
    EXPECT_TRUE(startup.Session().exit.message.empty());
    EXPECT_TRUE(startup.Session().exit.command.empty());
    EXPECT_TRUE(fresh.exitMessages.empty());
    // loginserver = 2 never points at the fake server, so it sees no connection in either case.
    EXPECT_EQ(login.peer.Connections(), 0);
  }
}

TEST_F(StartupTest, ServerThatDoesNotAnswerTheVersionCheckOffersSettingsThenRestarts) {
  // The server hangs up on the version check without a reply.
  login.hangUpOnVersion = true;
  ui.boxAnswers = {BoxResult::kOk};
  ui.networkSettings = [](LoginSettings& s) {
    s.useProxy = true;
    return true;
  };
  const ExitActions exit = Run();
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, "服务器未开启，或您的网络需要设置！");
  // Saved settings lead to a restart command instead of a retry in the same run.
  EXPECT_EQ(exit.command, RestartCommandLine(Paths()));
  EXPECT_EQ(ui.programs, (std::vector<std::string>{RestartCommandLine(Paths())}));
  LoginSettings saved;
  saved.Read(dir.File("ini\\login.cfg"));
  EXPECT_TRUE(saved.useProxy);
}

// A server that stops answering is given up on after the receive bound of ini\login.cfg, with
// the text of the step that waited.
TEST_F(StartupTest, AServerThatStopsSendingIsGivenUpAtTheBoundOfTheSettings) {
  // Receives give up after 200 ms instead of the default bound.
  test::WriteBytes(dir.File("ini\\login.cfg"), "[login]\r\nrecvwaitms = 200\r\n");
  const struct {
    const char* what;
    bool versionCheck;
    StationPeer::Stall stall;
    const char* exitMessage;
  } cases[] = {
      {"inside a day list of the opening data", false, StationPeer::Stall::kInsideADayList,
       "读取权证数据时出错，服务器未响应！"},
      {"on the station login", false, StationPeer::Stall::kStationLogin, "服务器未响应，连接已被断开！"},
      {"on the version check", true, StationPeer::Stall::kNone, ""},
  };
  for (const auto& c : cases) {
    login.stallOnVersion = c.versionCheck;
    // Both StallEnds are reset so a case never reads the previous case's result.
    login.stallEnd.Reset();
    station.stall = c.stall;
    station.stallEnd.Reset();
    FakeStartupUi user;
    user.login = test::LogInAs("trader01", "secret01");
    user.station = test::ChooseStation("测试主站");
    {
      // The scope destroys the client before the hang-up check and the next case; all cases share
      // one instance name.
      Startup startup(user, Options());
      startup.Run();
      EXPECT_EQ(startup.Session().exit.message, c.exitMessage) << c.what;
    }
    EXPECT_TRUE(user.mainWindows.empty()) << c.what;
    if (c.versionCheck) {
      ASSERT_EQ(user.boxes.size(), 1u) << c.what;
      EXPECT_EQ(user.boxes[0].text, kServerDownText) << c.what;
    }
    // The client gave up and hung up while the server still held the connection.
    EXPECT_TRUE((c.versionCheck ? login.stallEnd : station.stallEnd).ClientHungUp()) << c.what;
  }
}

// Temporaries that saves of an earlier run left behind are gone once the client has started;
// one written since its start is not its to remove.
TEST_F(StartupTest, LeftoversOfEarlierSavesAreRemovedAtStart) {
  namespace fs = std::filesystem;
  // Leftovers in the ini folder, the db folder and a day folder.
  const std::string old[] = {"ini\\hint.cfg.kvtmpAbC123", "db\\tradepts.dat.kvtmp000001",
                             std::string("db\\") + kDay + "\\sh580001_x.hq.kvtmpzzzzzz"};
  const std::string newer = "ini\\146.frm.kvtmpNewOne";
  const auto now = fs::file_time_type::clock::now();
  for (const std::string& name : old) {
    test::WriteBytes(dir.File(name), "left");
    // Ten minutes in the past, so these predate the client's start.
    fs::last_write_time(platform::NativePath(dir.File(name)), now - std::chrono::minutes(10));
  }
  test::WriteBytes(dir.File(newer), "in use");
  // Ten minutes in the future, so this one counts as written after the client started.
  fs::last_write_time(platform::NativePath(dir.File(newer)), now + std::chrono::minutes(10));
  // The user leaves at the login dialog; the leftovers are expected gone by then.
  ui.login = [](LoginFlow&) { return false; };
  Run();
  for (const std::string& name : old) EXPECT_FALSE(platform::FileExists(dir.File(name))) << name;
  EXPECT_TRUE(platform::FileExists(dir.File(newer)));
}

TEST_F(StartupTest, SecondClientShowsTheAlreadyRunningText) {
  platform::InstanceLock first;
  ASSERT_EQ(first.Acquire(instanceName), platform::InstanceLock::Result::kAcquired);
  const ExitActions exit = Run();
  EXPECT_EQ(ui.exitMessages, (std::vector<std::string>{kAlreadyRunningText}));
  // A second client ends before it ever connects to the login server.
  EXPECT_EQ(login.peer.Connections(), 0);
  EXPECT_TRUE(first.Held());
  // Once the first has gone, a client starts.
  first.Release();
  FakeStartupUi later;
  Startup startup(later, Options());
  startup.Run();
  EXPECT_EQ(later.loginDialogs, 1);
}

TEST_F(StartupTest, LostLoginConnectionInTheLoginDialogQuitsThroughTheUpdater) {
  login.hangUpOnKeepAlive = true;
  std::vector<TimerAction> ticks;
  auto waitingUser = [&](LoginFlow& flow) {
    flow.Open();
    ticks.push_back(flow.OnTimer());  // nothing due yet
    // Advancing the clock a minute makes the next tick send a keep-alive (kind 255), and the peer
    // answers it by hanging up.
    clockNow += 60000;
    ticks.push_back(flow.OnTimer());
    return ticks.back() != TimerAction::kQuit;
  };
  ui.login = waitingUser;
  const ExitActions exit = Run();
  EXPECT_EQ(ticks, (std::vector<TimerAction>{TimerAction::kNone, TimerAction::kQuit}));
  EXPECT_EQ(login.peer.Kinds(), (std::vector<std::uint8_t>{2, 5, 255}));
  const std::string command = MessageCommandLine(Paths(), kConnectionLostText);
  EXPECT_EQ(exit.command, command);
  EXPECT_EQ(ui.programs, (std::vector<std::string>{command}));
  EXPECT_TRUE(ui.exitMessages.empty());

  // Without the updater the client shows the message itself.
  FakeStartupUi noUpdater;
  noUpdater.programsStart = false;
  ticks.clear();
  noUpdater.login = waitingUser;
  Startup startup(noUpdater, Options());
  startup.Run();
  EXPECT_EQ(noUpdater.programs.size(), 1u);
  EXPECT_EQ(noUpdater.exitMessages, (std::vector<std::string>{kConnectionLostText}));
}

TEST_F(StartupTest, IndicatorParametersAreKeptWhenTheStationSendsTheClientAway) {
  ui.mainWindow = [&](ClientSession& s) {
    // TheIndicatorParams is shared process state; ResetIndicatorParams at the end keeps the change
    // from reaching other tests.
    TheIndicatorParams().ma1 = 7;
    s.exit.QuitWithMessage(s.paths, "行情主站<测试主站>已关闭");
  };
  const ExitActions exit = Run();
  EXPECT_EQ(exit.command, MessageCommandLine(Paths(), "行情主站<测试主站>已关闭"));
  IndicatorParams saved;
  saved.Load(dir.File("ini\\indicate.cfg"));
  EXPECT_EQ(saved.ma1, 7);
  ResetIndicatorParams();
}

TEST_F(StartupTest, StartupEndsWithTheServersTextWhenALaterStepIsRefused) {
  // The code-list request is refused with the server's text.
  login.codeListResult = 3;
  EXPECT_EQ(Run().message, "代码表不可用");
  EXPECT_EQ(ui.exitMessages, (std::vector<std::string>{"代码表不可用"}));

  // Each client holds the single-instance guard until it is gone, so each runs in its own scope.
  FakeStartupUi second;
  second.login = test::LogInAs("trader01", "secret01");
  second.station = test::ChooseStation("测试主站");
  login.codeListResult = 0;
  // The catalogue announces entries and then the connection drops.
  login.brokenCatalogue = true;
  {
    Startup s2(second, Options());
    s2.Run();
  }
  EXPECT_EQ(second.exitMessages, (std::vector<std::string>{"向服务器发送数据失败，连接已被断开！"}));

  FakeStartupUi third;
  third.login = test::LogInAs("trader01", "secret01");
  third.station = test::ChooseStation("测试主站");
  login.brokenCatalogue = false;
  // The station login is refused, so the main window never opens.
  station.loginResult = 1;
  {
    Startup s3(third, Options());
    s3.Run();
  }
  EXPECT_EQ(third.exitMessages, (std::vector<std::string>{"主站拒绝登陆"}));
  EXPECT_TRUE(third.mainWindows.empty());
}

}  // namespace
}  // namespace kv
