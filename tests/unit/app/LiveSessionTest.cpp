/*
 * Tests LiveSession, which takes quote messages pushed over a link, queues them, and merges them
 * into the market store only when the window calls Drain. Each Drain then runs the registered
 * engines over each merged message's warrants and returns the window requests. FakeLink logs every
 * open, notice, check and close into a shared Log, and the test plays its receive thread by
 * calling Deliver. Rig builds two days with their rows, then creates the session over them with a
 * fake link and a fake new-day opener. The tests pin down call order: the online notice after
 * Open, engines in the order they were registered, a new day among the queued pushes, silence
 * checks only while no prompt is open, and Close sending goodbye before the link goes down and
 * freeing days only after it. The last test uses a real client against a loopback peer.
 */
#include "app/LiveSession.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>

#include "app/Startup.h"
#include "unit/display/QuoteMarket.h"
#include "unit/feed/HqClientPeer.h"

namespace kv {
namespace {

using test::QuoteMarket;

// What the fakes saw, in order, kept beyond the session's life.
using Log = std::vector<std::string>;

// A push link that records what the session asks of it; the test plays its receive thread.
class FakeLink : public PushLink {
 public:
  // All four references belong to the Rig, which outlives the link, so Close can still read the
  // store and the list when the session takes the link down.
  FakeLink(PushSink& sink, Log& log, const MarketStore& store, const HqListModel& list)
      : sink_(sink), log_(log), store_(store), list_(list) {}
  // The test scripts the outcome by setting fails and failText before Open; errorText is written
  // whatever the result.
  bool Open(const PushLinkSetup& setup, std::string& errorText) override {
    log_.push_back("open " + setup.host + ":" + std::to_string(setup.port));
    errorText = failText;
    return !fails;
  }
  // The mode is logged as a number: after a successful Open the tests expect "notice 1", and at
  // Close they expect "notice 0".
  void SendNotice(NoticeMode mode) override { log_.push_back("notice " + std::to_string(static_cast<int>(mode))); }
  // Tests set alive to false to make the session find the link silent on its next tick.
  bool CheckLink() override {
    log_.push_back("check");
    return alive;
  }
  // Whether the day tables and the rows were still there when the link went down.
  void Close() override {
    // The sizes show whether the session freed the tables before or after taking the link down;
    // the tests expect "days=2 rows=2", meaning the tables were still there.
    log_.push_back("close days=" + std::to_string(store_.days.size()) + " rows=" + std::to_string(list_.RowCount()));
  }
  // Stands in for the receive thread: ownership passes to the sink, which only queues the message
  // and calls the wake callback; nothing is merged until Drain.
  void Deliver(std::unique_ptr<HqPush> push) { sink_.OnPush(std::move(push)); }

  // Knobs the tests set directly through Rig::link or LiveSessionTest::link_.
  bool fails = false;
  std::string failText;
  bool alive = true;

 private:
  PushSink& sink_;
  Log& log_;
  const MarketStore& store_;
  const HqListModel& list_;
};

// Opens a day the way the opening-data load does: a new table at the front, shown and bound.
class FakeOpener : public NewDayOpener {
 public:
  // The log is owned by the Rig and must outlive the opener, which the session owns.
  explicit FakeOpener(Log& log) : log_(log) {}
  // Logs the date, then lets build add the table; the new-day test expects the session to show
  // that day and list it first afterwards.
  std::string OpenDay(MarketStore& store, const std::string& date, int spreadMs) override {
    log_.push_back("new day " + date);
    if (build) build(date);
    return std::string();
  }
  std::function<void(const std::string&)> build;

 private:
  Log& log_;
};

// Writes its name and what it was given to the log.
class NamedEngine : public UpdateEngine {
 public:
  NamedEngine(std::string name, Log& log) : name_(std::move(name)), log_(log) {}
  // The logged line shows only the warrants the session passed. In the engine-order test a message
  // naming sz031002, sh580001 and sh600001 logs "sh580001 sz031002", so the stock code never
  // reaches an engine.
  bool ProcessBatch(CHqData& day, const std::vector<CHqSeries*>& warrants) override {
    std::string line = name_ + " " + day.dateText;
    for (CHqSeries* w : warrants) line += " " + w->code;
    log_.push_back(line);
    // The hook runs after logging and before returning, so a test can re-enter the session
    // mid-cycle.
    if (during) during();
    return fires;
  }
  // Returned as the batch's result; when any engine returns true, Drain asks for
  // kLocateFirstWarning.
  bool fires = false;
  std::function<void()> during;

 private:
  std::string name_;
  Log& log_;
};

// Two trading days (2024-03-04 and 2024-03-05, on show), each with two warrants, their stocks and
// the two indices, a record at 9:31 each; the session over them with a fake link and a fake opener.
class Rig {
 public:
  // Two indices, then two warrants, each followed by the stock the catalogue pairs it with.
  static constexpr const char* kCodes[] = {"sh000001", "sz399001", "sh580001", "sh600001", "sz031002", "sz000002"};

  // Builds the data first, then the session over it. FillDayList lists the days newest first, so
  // SelectDay(0) picks 2024-03-05.
  Rig() {
    m.AddCatalogue("sh580001", "Alpha", "sh600001");
    m.AddCatalogue("sz031002", "Beta", "sz000002");
    AddDay("2024-03-04");
    AddDay("2024-03-05");
    // Fills the quote list before the session exists, giving two rows, the "rows=2" that Close
    // later reports.
    list.RefreshRows(false);
    auto opener = std::make_unique<FakeOpener>(log);
    // A day opened by a new-day push gets the same six series, each with its 9:31 record.
    opener->build = [this](const std::string& date) { AddDay(date); };
    session = std::make_unique<LiveSession>(
        m.store, list,
        [this](PushSink& sink) {
          // The session owns the link; link keeps a raw pointer to the newest one. The tests set
          // its fields right after building a Rig, before any Open.
          auto made = std::make_unique<FakeLink>(sink, log, m.store, list);
          link = made.get();
          return made;
        },
        std::move(opener), [this] { ++wakes; });
    session->FillDayList();
    session->SelectDay(0);
  }

  // Each series starts with one 9:31 record, so after one merged push a series holds 2 records.
  void AddDay(const std::string& date) {
    CHqData& day = m.AddDay(date);
    for (const char* code : kCodes)
      QuoteMarket::Merge(QuoteMarket::AddSeries(day, code, code, 1.0f), test::Quote(day.date, 9, 31, 0, 1.0f, 100, 1000));
  }
  // The date must exist, because the result of FindDay is dereferenced without a check.
  CHqData& Day(const std::string& date) { return *m.store.FindDay(date); }

  Log log;
  QuoteMarket m;
  HqListModel list{m.store};
  int wakes = 0;
  FakeLink* link = nullptr;
  // Declared last, so it is destroyed first (members go in reverse order) while log, m and list
  // are still alive for whatever the session does on teardown.
  std::unique_ptr<LiveSession> session;
};

PushLinkSetup StationSetup() {
  PushLinkSetup s;
  s.host = "127.0.0.1";
  s.port = 7390;
  return s;
}

// A message of quotes of that day, one record per code at 10:00 + minute.
std::unique_ptr<HqPush> Quotes(const std::string& day, std::initializer_list<const char*> codes, int minute = 0) {
  auto p = std::make_unique<HqPush>();
  p->day = day;
  const double d = test::DayNumberOf(day);
  // Each minute gives a different turnover, for example 5000 + 100 × 2 = 5200 at minute 2, so
  // successive messages carry distinct records.
  const std::uint32_t turnover = 5000u + 100u * static_cast<std::uint32_t>(minute);
  for (const char* code : codes)
    p->records.push_back(
        {static_cast<std::uint16_t>(WarrantNumberOfCode(code)), test::Quote(d, 10, minute, 0, 1.2f, 500, turnover)});
  return p;
}

// Carries no records, only the kind and the date the opener is asked to build.
std::unique_ptr<HqPush> NewDay(const std::string& day) {
  auto p = std::make_unique<HqPush>();
  p->kind = HqPush::Kind::kNewDay;
  p->day = day;
  return p;
}

// The references bind to rig_'s members, which works because rig_ is declared, and so constructed,
// before them.
class LiveSessionTest : public ::testing::Test {
 protected:
  Rig rig_;
  Log& log_ = rig_.log;
  QuoteMarket& m_ = rig_.m;
  HqListModel& list_ = rig_.list;
  FakeLink*& link_ = rig_.link;
  std::unique_ptr<LiveSession>& session_ = rig_.session;
};

// Each case gets a fresh Rig. Ports 0 and 65536 are refused before the link is touched, leaving an
// empty log; a link failure with no text of its own yields kUnknownErrorText.
TEST(LiveSession, OpenSendsTheOnlineNoticeOrGivesTheTextToShow) {
  struct Case {
    const char* what;
    int port;
    bool fails;
    const char* failText;
    std::string expected;
    Log log;
  } cases[] = {
      {"link up", 7390, false, "", "", {"open 127.0.0.1:7390", "notice 1"}},
      {"the link's own text", 7390, true, "无法解析远程服务器域名！", "无法解析远程服务器域名！", {"open 127.0.0.1:7390"}},
      {"a failure without a text", 7390, true, "", kUnknownErrorText, {"open 127.0.0.1:7390"}},
      {"no push port", 0, false, "", kPushPortRefusedText, {}},
      {"a port beyond 65535", 65536, false, "", kPushPortRefusedText, {}},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.log.clear();
    rig.link->fails = c.fails;
    rig.link->failText = c.failText;
    PushLinkSetup setup = StationSetup();
    setup.port = c.port;
    EXPECT_EQ(rig.session->Open(setup), c.expected) << c.what;
    EXPECT_EQ(rig.session->IsOpen(), c.expected.empty()) << c.what;
    EXPECT_EQ(rig.log, c.log) << c.what;
    // A link that never came up is never asked about silence and never told goodbye.
    rig.log.clear();
    rig.link->alive = false;
    // Only a link that came up is checked; with alive set to false that check reports silence.
    EXPECT_EQ(rig.session->TickFindsSilence(), c.expected.empty()) << c.what;
    rig.session->Close();
    // With the link up, Close runs check (from the tick above), then notice 0, then close with
    // both tables still present; a failed Open logs nothing.
    const Log end = c.expected.empty() ? Log{"check", "notice 0", "close days=2 rows=2"} : Log{};
    EXPECT_EQ(rig.log, end) << c.what;
    // The days are freed even when the link never came up.
    EXPECT_TRUE(rig.m.store.days.empty()) << c.what;
  }
}

TEST(LiveSession, TheSetupComesFromTheSession) {
  ClientSession s;
  s.chosenStation.host = "10.0.0.7";
  s.chosenStation.name = "上海一号";
  s.loginNumber = 4321;
  s.handshake.pushKeepAliveSec = 30;
  s.handshake.pushSilenceSec = 90;
  s.settings.useProxy = true;
  s.settings.proxyHost = "proxy.example";
  s.settings.proxyPort = 1080;
  s.settings.proxyUser = "u";
  s.settings.proxyPassword = "p";
  const struct {
    const char* text;
    int port;
  } ports[] = {{"7390", 7390}, {"1", 1}, {"65535", 65535}, {"0", 0}, {"65536", 0}, {"73x", 0}, {"", 0}, {"-7390", 0}};
  for (const auto& p : ports) {
    s.pushPort = p.text;
    // Only all-digit text within 1..65535 becomes a port; "0", "65536", "73x", "" and "-7390" all
    // give 0, which Open then refuses.
    EXPECT_EQ(PushSetupOf(s).port, p.port) << p.text;
  }
  const PushLinkSetup setup = PushSetupOf(s);
  EXPECT_EQ(setup.host, "10.0.0.7");
  EXPECT_EQ(setup.stationName, "上海一号");
  EXPECT_EQ(setup.loginNumber, 4321);
  EXPECT_EQ(setup.keepAliveSeconds, 30);
  EXPECT_EQ(setup.silenceLimitSeconds, 90);
  // useProxy selects kProxySocks5, and clearing it gives kProxyNone; the other proxy fields are
  // copied as they are.
  EXPECT_EQ(setup.proxyKind, kProxySocks5);
  EXPECT_EQ(setup.proxyHost, "proxy.example");
  EXPECT_EQ(setup.proxyPort, 1080);
  EXPECT_EQ(setup.proxyUser, "u");
  EXPECT_EQ(setup.proxyPassword, "p");
  s.settings.useProxy = false;
  EXPECT_EQ(PushSetupOf(s).proxyKind, kProxyNone);
}

// Two messages queued before one Drain: each message runs every engine in the order registered
// before the next message is merged.
TEST_F(LiveSessionTest, EnginesRunInTheOrderRegisteredOncePerMessage) {
  NamedEngine warnings("warnings", log_), trading("trading", log_);
  session_->AddEngine(warnings);
  session_->AddEngine(trading);
  ASSERT_EQ(session_->Open(StationSetup()), "");
  list_.options.followFirstWarning = true;
  log_.clear();

  link_->Deliver(Quotes("2024-03-05", {"sz031002", "sh580001", "sh600001"}));
  link_->Deliver(Quotes("2024-03-05", {"sz031002"}, 1));
  // Wakes count deliveries, not drains: two pushes give 2 before anything runs.
  EXPECT_EQ(rig_.wakes, 2);
  CycleRequests out = session_->Drain();
  EXPECT_EQ(log_, (Log{"warnings 2024-03-05 sh580001 sz031002", "trading 2024-03-05 sh580001 sz031002",
                       "warnings 2024-03-05 sz031002", "trading 2024-03-05 sz031002"}));
  // followFirstWarning is on, but no engine returned true, so no locate is requested.
  EXPECT_FALSE(out.Has(WindowRequest::kLocateFirstWarning));
  EXPECT_TRUE(out.Has(WindowRequest::kRedrawQuoteList));

  // A warning fired by the last engine counts, and the first one does not keep the next from
  // running.
  log_.clear();
  trading.fires = true;
  link_->Deliver(Quotes("2024-03-05", {"sh580001"}, 2));
  out = session_->Drain();
  EXPECT_EQ(log_, (Log{"warnings 2024-03-05 sh580001", "trading 2024-03-05 sh580001"}));
  EXPECT_TRUE(out.Has(WindowRequest::kLocateFirstWarning));
  warnings.fires = true;
  trading.fires = false;
  log_.clear();
  link_->Deliver(Quotes("2024-03-05", {"sh580001"}, 3));
  EXPECT_TRUE(session_->Drain().Has(WindowRequest::kLocateFirstWarning));
  // Two lines means trading still ran after warnings fired.
  EXPECT_EQ(log_.size(), 2u);

  // Nothing waits: nothing runs.
  log_.clear();
  // Draining an empty queue runs no engine and returns no requests.
  EXPECT_TRUE(session_->Drain().Empty());
  EXPECT_TRUE(log_.empty());
}

// The tick-to-screen measure gets the arrival of every quote message the drain merges, and of no
// other kind.
TEST_F(LiveSessionTest, TheDrainHandsTheMeasureEachQuoteMessagesArrival) {
  // The session, and the measure with it, outlives this body.
  auto lines = std::make_shared<std::vector<std::string>>();
  auto measure = std::make_unique<TickToScreen>([lines](const std::string& l) { lines->push_back(l); });
  // Still valid after the move, because the session now owns the measure.
  TickToScreen* figure = measure.get();
  session_->SetTickToScreen(std::move(measure));
  ASSERT_EQ(session_->Open(StationSetup()), "");
  const TickToScreen::Clock::time_point t0 = TickToScreen::Clock::now();
  for (int i = 0; i < 2; ++i) {
    auto p = Quotes("2024-03-05", {"sh580001"}, i);
    p->arrived = t0 + std::chrono::milliseconds(i);
    link_->Deliver(std::move(p));
  }
  session_->Drain();
  EXPECT_EQ(figure->Waiting(), 2u);
  // Arrivals at t0 and t0 + 1 ms checked at t0 + 4 ms give 4 ms and 3 ms, reported as 4000 and
  // 3000.
  figure->Check(false, false, t0 + std::chrono::milliseconds(4));
  EXPECT_EQ(figure->Figures(), (std::vector<std::int64_t>{4000, 3000}));
  EXPECT_EQ(lines->size(), 2u);
}

// Order matters: the 03-05 quote merges first, the new day is then opened in its turn, the 03-06
// quote lands in the new table, and the late 03-05 quote reaches no engine.
TEST_F(LiveSessionTest, ANewDayTakesItsPlaceAmongThePushes) {
  NamedEngine engine("engine", log_);
  session_->AddEngine(engine);
  ASSERT_EQ(session_->Open(StationSetup()), "");
  log_.clear();
  CHqSeries& oldA = *rig_.Day("2024-03-05").FindByCode("sh580001");

  link_->Deliver(Quotes("2024-03-05", {"sh580001"}));
  link_->Deliver(NewDay("2024-03-06"));
  link_->Deliver(Quotes("2024-03-06", {"sh580001"}, 1));
  link_->Deliver(Quotes("2024-03-05", {"sh580001"}, 2));  // late for a day no longer on show
  const CycleRequests out = session_->Drain();

  EXPECT_EQ(log_, (Log{"engine 2024-03-05 sh580001", "new day 2024-03-06", "engine 2024-03-06 sh580001"}));
  // Two records: the 9:31 one and the first push. The late quote left the old series untouched.
  EXPECT_EQ(oldA.records.size(), 2u);
  const CHqData& fresh = rig_.Day("2024-03-06");
  EXPECT_EQ(m_.store.dayOnShow, &fresh);
  EXPECT_EQ(fresh.FindByCode("sh580001")->records.size(), 2u);
  EXPECT_EQ(session_->Days(), (std::vector<std::string>{"2024-03-06", "2024-03-05", "2024-03-04"}));
  EXPECT_EQ(session_->SelectedDay(), 0);
  EXPECT_TRUE(out.Has(WindowRequest::kDayListChanged));
  // Row 0 is rebound to the new day's series.
  EXPECT_EQ(list_.Row(0).list, fresh.FindByCode(list_.Row(0).warrant->code));

  // A dismissal ends the drain; what came after it waits.
  auto away = std::make_unique<HqPush>();
  away->kind = HqPush::Kind::kSentAway;
  away->text = "行情主站<一>已关闭，请重新运行软件选择其它主站登陆！";
  link_->Deliver(std::move(away));
  link_->Deliver(Quotes("2024-03-06", {"sh580001"}, 3));
  const CycleRequests quit = session_->Drain();
  EXPECT_TRUE(quit.Has(WindowRequest::kQuit));
  EXPECT_EQ(quit.quitText, "行情主站<一>已关闭，请重新运行软件选择其它主站登陆！");
  EXPECT_EQ(fresh.FindByCode("sh580001")->records.size(), 2u);
}

// Three checks in all: ticks while a prompt is open or in offline mode return false without asking
// the link.
TEST_F(LiveSessionTest, SilenceIsAskedOnlyWhileItCanBePrompted) {
  EXPECT_FALSE(session_->TickFindsSilence()) << "no link yet";
  EXPECT_TRUE(log_.empty());
  ASSERT_EQ(session_->Open(StationSetup()), "");
  log_.clear();

  EXPECT_FALSE(session_->TickFindsSilence());
  link_->alive = false;
  ASSERT_TRUE(session_->TickFindsSilence());
  ASSERT_TRUE(session_->OpenPrompt());
  // Only one prompt at a time: a second OpenPrompt fails while the first is open.
  EXPECT_FALSE(session_->OpenPrompt()) << "one prompt at a time";
  EXPECT_FALSE(session_->TickFindsSilence()) << "the open prompt is not asked about";
  // Ignoring for now closes the prompt, so the next tick checks the link and finds silence again.
  session_->ClosePrompt(LinkWatch::kIgnoreForNow);
  EXPECT_TRUE(session_->TickFindsSilence());
  EXPECT_TRUE(session_->OpenPrompt());
  session_->ClosePrompt(LinkWatch::kOfflineMode);
  EXPECT_TRUE(session_->Offline());
  EXPECT_FALSE(session_->TickFindsSilence());
  EXPECT_EQ(log_, (Log{"check", "check", "check"}));
}

TEST_F(LiveSessionTest, CloseSaysGoodbyeThenTakesTheLinkDownThenFreesTheDays) {
  ASSERT_EQ(session_->Open(StationSetup()), "");
  link_->Deliver(Quotes("2024-03-05", {"sh580001"}));
  session_->Drain();
  log_.clear();
  // Left in the queue: Close discards it without merging.
  link_->Deliver(Quotes("2024-03-05", {"sz031002"}, 1));  // never merged

  session_->Close();
  // The goodbye notice goes out before the link closes, and the tables are freed only after the
  // link is down.
  EXPECT_EQ(log_, (Log{"notice 0", "close days=2 rows=2"}));
  EXPECT_TRUE(session_->IsClosed());
  EXPECT_TRUE(m_.store.days.empty());
  EXPECT_EQ(m_.store.dayOnShow, nullptr);
  EXPECT_EQ(m_.store.boundDay, nullptr);
  EXPECT_EQ(list_.RowCount(), 0);

  // A second Close, a Drain, and a tick after Close all do nothing and log nothing.
  log_.clear();
  session_->Close();
  EXPECT_TRUE(session_->Drain().Empty());
  link_->alive = false;
  EXPECT_FALSE(session_->TickFindsSilence());
  EXPECT_TRUE(log_.empty());
}

// An engine's order lets the window run its messages, and 0x414 asks for another drain: the
// message that came meanwhile waits in the queue until the cycle under way is over, then runs
// through a cycle of its own. Taken at once, it would be merged into the day lists the engine is
// reading, and the engines would run inside themselves.
TEST_F(LiveSessionTest, AMessageArrivingDuringACycleWaitsForItsEnd) {
  NamedEngine engine("engine", log_);
  session_->AddEngine(engine);
  ASSERT_EQ(session_->Open(StationSetup()), "");
  CHqSeries& alpha = *rig_.Day("2024-03-05").FindByCode("sh580001");
  std::size_t recordsBefore = 0, recordsAfter = 0;
  std::size_t linesBefore = 0, linesAfter = 0;
  CycleRequests nested;
  bool once = false;
  // Acts only on the first run; otherwise the second cycle would deliver and drain again.
  engine.during = [&] {
    if (once) return;
    once = true;
    recordsBefore = alpha.records.size();
    linesBefore = log_.size();
    link_->Deliver(Quotes("2024-03-05", {"sh580001"}, 5));
    nested = session_->Drain();
    recordsAfter = alpha.records.size();
    linesAfter = log_.size();
  };
  link_->Deliver(Quotes("2024-03-05", {"sh580001"}));
  log_.clear();

  const CycleRequests out = session_->Drain();
  // Asked for while a cycle is under way, Drain returns no requests and leaves the new message
  // queued.
  EXPECT_TRUE(nested.Empty());
  EXPECT_EQ(recordsAfter, recordsBefore) << "the engine's day list changed under it";
  EXPECT_EQ(linesAfter, linesBefore) << "an engine ran inside the cycle";
  EXPECT_EQ(log_, (Log{"engine 2024-03-05 sh580001", "engine 2024-03-05 sh580001"}));
  // The minute-5 quote is merged after the first cycle, as a separate record.
  EXPECT_EQ(alpha.records.size(), recordsBefore + 1) << "merged afterwards, a record of its own";
  EXPECT_TRUE(out.Has(WindowRequest::kRedrawQuoteList));
  EXPECT_FALSE(session_->Draining());
}

TEST_F(LiveSessionTest, ACloseWhileAMessageIsHandledFreesTheDaysAfterwards) {
  NamedEngine engine("engine", log_);
  session_->AddEngine(engine);
  ASSERT_EQ(session_->Open(StationSetup()), "");
  std::size_t daysAfterClose = 0;
  // The engine lets the window run its messages, and the user closes the window.
  engine.during = [&] {
    session_->Close();
    daysAfterClose = m_.store.days.size();
    EXPECT_TRUE(session_->Drain().Empty());
  };
  link_->Deliver(Quotes("2024-03-05", {"sh580001"}));
  link_->Deliver(Quotes("2024-03-05", {"sz031002"}, 1));
  log_.clear();

  EXPECT_TRUE(session_->Drain().Empty()) << "nothing to redraw in a window that has gone";
  EXPECT_EQ(daysAfterClose, 2u) << "the tables were freed under the running cycle";
  // Only one engine line: the close is finished after the engine returns, with both tables present
  // when the link goes down.
  EXPECT_EQ(log_, (Log{"engine 2024-03-05 sh580001", "notice 0", "close days=2 rows=2"}));
  EXPECT_TRUE(m_.store.days.empty());
  EXPECT_EQ(list_.RowCount(), 0);
}

// The program's link on loopback: the online notice reaches the station, a pushed frame wakes the
// window and is merged by the drain, and the offline notice goes out at the end.
TEST_F(LiveSessionTest, TheStationLinkCarriesNoticesAndQuotes) {
  test::PushPeer peer;
  test::TestHqClient* client = nullptr;
  std::mutex mutex;
  std::condition_variable woken;
  int wakes = 0;
  // No opener is given here, and only 2024-03-05 is used, so no new day is opened.
  LiveSession live(
      m_.store, list_,
      [&](PushSink& sink) {
        auto c = std::make_unique<test::TestHqClient>(sink);
        client = c.get();
        return c;
      },
      nullptr,
      [&] {
        std::lock_guard<std::mutex> lock(mutex);
        ++wakes;
        woken.notify_all();
      });
  live.FillDayList();
  live.SelectDay(0);
  PushLinkSetup setup = StationSetup();
  setup.port = peer.Port();
  setup.loginNumber = 4321;
  ASSERT_EQ(live.Open(setup), "");
  // Ties the peer to this client's connection through its local endpoint, so the notices it
  // receives come from this session.
  ASSERT_TRUE(peer.AttachTo(client->LocalEndpoint()));
  EXPECT_TRUE(peer.ReceiveNotice("4321", "1"));

  const auto record = test::Quote(test::DayNumberOf("2024-03-05"), 10, 0, 0, 1.3f, 700, 8000);
  ASSERT_TRUE(peer.SendQuotes("2024-03-05", {{WarrantNumberOfCode("sz031002"), record.get()}}));
  {
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate covers a wake that happened before the wait started, and kPeerWaitMs bounds
    // the wait.
    ASSERT_TRUE(woken.wait_for(lock, std::chrono::milliseconds(test::kPeerWaitMs), [&] { return wakes > 0; }));
  }
  EXPECT_TRUE(live.Drain().Has(WindowRequest::kRedrawQuoteList));
  const CHqSeries& b = *rig_.Day("2024-03-05").FindByCode("sz031002");
  // The 9:31 record plus the pushed 10:00 record at 1.3.
  ASSERT_EQ(b.records.size(), 2u);
  EXPECT_FLOAT_EQ(b.LastRecord()->price, 1.3f);

  live.Close();
  // The offline notice carries the login number, the same as the online one.
  EXPECT_TRUE(peer.ReceiveNotice("4321", "0"));
  EXPECT_TRUE(m_.store.days.empty());
}

}  // namespace
}  // namespace kv
