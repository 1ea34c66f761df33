/*
 * Tests the replay link, which sends a stored day's records to a push sink as messages grouped by
 * trading second, paced by an injected clock at a chosen speed. Most tests open the link over two
 * warrants, drive it through Play, Pause, Step, PlayTo, Restart and speed changes, and call Pump
 * or CheckLink to send what the clock makes due. The recording sink then shows what was sent. One
 * test runs the replay through a live session and checks that the day on show ends equal to the
 * stored records. The last two read stored day folders and check the problem text for cut files
 * and missing or empty folders.
 */
#include "feed/ReplayLink.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "app/LiveSession.h"
#include "display/HqListModel.h"
#include "platform/Platform.h"
#include "unit/feed/StoredDays.h"

namespace kv {
namespace {

using test::StoredWarrant;

// The tests move this clock by hand through `now`, so pacing is checked to the millisecond without
// waiting.
class FakeClock : public ReplayClock {
 public:
  std::int64_t NowMs() const override { return now; }
  std::int64_t now = 1000;
};

class Recorder : public PushSink {
 public:
  // Counts each call as one burst and takes ownership of its messages, so a test can tell how many
  // deliveries a pump made apart from how many messages they held.
  void OnPushes(std::vector<std::unique_ptr<HqPush>> burst) override {
    ++bursts;
    for (auto& p : burst) pushes.push_back(std::move(p));
  }
  // Per message: the trading second of its first record and the prices of its records.
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const auto& p : pushes) {
      std::string t = p->day + " " + std::to_string(p->records.front().record->tradeSec);
      // substr(0, 5) trims std::to_string's six decimals: 1.01f prints as 1.010000 and keeps
      // "1.010".
      for (const PushedRecord& r : p->records) t += " " + std::to_string(r.number) + "@" + std::to_string(r.record->price).substr(0, 5);
      out.push_back(t);
    }
    return out;
  }
  int bursts = 0;
  std::vector<std::unique_ptr<HqPush>> pushes;
};

// Built once and shared by all tests. Both warrants have records at seconds 30 and 7230, so their
// 7 records fall on 5 distinct trading seconds.
const std::vector<StoredWarrant>& TwoWarrants() {
  static const std::vector<StoredWarrant> w = {
      {"sh580001", "甲CWB1", 1.0f, {{30, 1.01f}, {60, 1.02f}, {7200, 1.03f}, {7230, 1.04f}}},
      {"sz031001", "乙CWB1", 2.0f, {{30, 2.01f}, {90, 2.03f}, {7230, 2.04f}}},
  };
  return w;
}

std::shared_ptr<const ReplayDay> DayOf(const std::vector<StoredWarrant>& warrants) {
  auto day = std::make_shared<CHqData>();
  day->SetDate("2024-03-05");
  for (const StoredWarrant& w : warrants) day->AddSeries(test::StoredSeries("2024-03-05", w));
  return std::make_shared<const ReplayDay>(day);
}

class ReplayLinkTest : public ::testing::Test {
 protected:
  // The link holds clock_ and sink_. They are declared before link_, so they are constructed
  // first. Open's error text is not checked here.
  ReplayLinkTest() : link_(sink_, DayOf(TwoWarrants()), clock_) {
    std::string error;
    link_.Open(PushLinkSetup{}, error);
  }
  FakeClock clock_;
  Recorder sink_;
  ReplayLink link_;
};

TEST_F(ReplayLinkTest, SendsOneMessagePerRecordTimeInTimeOrderWithEveryRecordOfThatTime) {
  link_.SetSpeed(ReplaySpeed::kFastest);
  link_.Play();
  // Seven records give 5 messages, and at the fastest speed they come in one OnPushes call.
  EXPECT_EQ(link_.Pump(), 5);
  EXPECT_EQ(sink_.bursts, 1);
  // Numbers: sh580001 is 30000 + 1, sz031001 20000 + 1001 (the digits from the fifth character on).
  EXPECT_EQ(sink_.Texts(), (std::vector<std::string>{
                               "2024-03-05 30 30001@1.010 21001@2.010",
                               "2024-03-05 60 30001@1.020",
                               "2024-03-05 90 21001@2.030",
                               "2024-03-05 7200 30001@1.030",
                               "2024-03-05 7230 30001@1.040 21001@2.040",
                           }));
  EXPECT_TRUE(link_.AtClose());
  EXPECT_EQ(link_.Pump(), 0);
}

// At each speed a trading second takes 1000 / speed ms of the clock: the record 30 trading
// seconds after the first is due exactly then, not a millisecond before. The lunch break (7200 to
// 7230 is 11:30 to 13:00:30) takes no more than its 30 trading seconds.
TEST_F(ReplayLinkTest, PacesTradingSecondsAtEachSpeed) {
  struct Case {
    ReplaySpeed speed;
    std::int64_t msPer30s;
  };
  // msPer30s is 30 × 1000 / speed; at k20 that is 30000 / 20 = 1500.
  for (const Case c : {Case{ReplaySpeed::k1, 30000}, Case{ReplaySpeed::k5, 6000}, Case{ReplaySpeed::k20, 1500},
                       Case{ReplaySpeed::k100, 300}}) {
    SCOPED_TRACE(static_cast<int>(c.speed));
    FakeClock clock;
    Recorder sink;
    ReplayLink link(sink, DayOf(TwoWarrants()), clock);
    std::string error;
    link.Open(PushLinkSetup{}, error);
    link.SetSpeed(c.speed);
    link.Play();
    EXPECT_TRUE(link.CheckLink());  // the timer's step sends what is due: the first record at once
    EXPECT_EQ(sink.pushes.size(), 1u);
    // One millisecond short of the next record's time must send nothing; the last millisecond must
    // send it.
    clock.now += c.msPer30s - 1;
    link.CheckLink();
    EXPECT_EQ(sink.pushes.size(), 1u);
    clock.now += 1;
    link.CheckLink();
    EXPECT_EQ(sink.pushes.size(), 2u);  // 60
    clock.now += c.msPer30s;
    link.CheckLink();
    EXPECT_EQ(sink.pushes.size(), 3u);  // 90
    // From second 90 to 7200 is 7110 trading seconds, 237 steps of 30; at k1 that is 7110000 ms.
    clock.now += c.msPer30s * (7200 - 90) / 30;
    link.CheckLink();
    EXPECT_EQ(sink.pushes.size(), 4u);  // 11:30
    clock.now += c.msPer30s;
    link.CheckLink();
    EXPECT_EQ(sink.pushes.size(), 5u);  // 13:00:30, 30 trading seconds later
  }
}

TEST_F(ReplayLinkTest, PauseStopsTheClockAndPlayGoesOnFromTheNextRecord) {
  link_.SetSpeed(ReplaySpeed::k1);
  link_.Play();
  link_.Pump();
  link_.Pause();
  // An hour of clock time passes while paused; none of it may count toward the next record.
  clock_.now += 3600000;
  EXPECT_EQ(link_.Pump(), 0);
  link_.Play();  // the next record at once, no burst of what the pause held back
  EXPECT_EQ(link_.Pump(), 1);
  // After Play, the record at 60 is 30 trading seconds on, so at 1x it is due after exactly 30000
  // ms.
  clock_.now += 29999;
  EXPECT_EQ(link_.Pump(), 0);
  clock_.now += 1;
  EXPECT_EQ(link_.Pump(), 1);
}

TEST_F(ReplayLinkTest, StepSendsOneMessageAndPausesRestartGoesBackToTheOpen) {
  link_.Play();
  EXPECT_TRUE(link_.Step());
  EXPECT_FALSE(link_.Playing());
  EXPECT_TRUE(link_.Step());
  clock_.now += 3600000;
  EXPECT_EQ(link_.Pump(), 0);  // paused by the step
  // Two steps sent 30 and 60, leaving 90, 7200 and 7230. ToClose sends those three, and at the
  // close Step returns false.
  EXPECT_EQ(link_.ToClose(), 3);
  EXPECT_FALSE(link_.Step());
  link_.Restart();
  EXPECT_EQ(link_.NextSlot(), 0u);
  EXPECT_TRUE(link_.Step());
  // Five messages before the restart plus the one step after it; the sixth starts again at second
  // 30.
  ASSERT_EQ(sink_.pushes.size(), 6u);
  EXPECT_EQ(sink_.pushes[5]->records.front().record->tradeSec, 30);
}

TEST_F(ReplayLinkTest, PlayToSendsUpToTheClickedMomentAndPlaysOn) {
  // TimeOf(2) is the third message's second, 90, so PlayTo sends the messages at 30, 60 and 90.
  const double at = link_.Day().TimeOf(2);  // 90
  EXPECT_EQ(link_.PlayTo(at), 3);
  EXPECT_TRUE(link_.Playing());
  EXPECT_EQ(link_.PlayTo(link_.Day().TimeOf(0)), 0);  // behind: only a restart goes back
  link_.SetSpeed(ReplaySpeed::k100);
  // At k100, 30 trading seconds take 300 ms, so the 7110 seconds from 90 to 7200 take 71100 ms.
  clock_.now += 300 * (7200 - 90) / 30;
  EXPECT_EQ(link_.Pump(), 1);
}

TEST_F(ReplayLinkTest, ChangingTheSpeedKeepsWhatWasDueAndPacesTheRestAnew) {
  link_.SetSpeed(ReplaySpeed::k1);
  link_.Play();
  link_.Pump();  // 30
  // At 1x, 15000 ms is 15 of the 30 trading seconds to 60. The 15 left are then paced at the new
  // speed.
  clock_.now += 15000;  // half way to 60 at 1x
  link_.SetSpeed(ReplaySpeed::k5);
  clock_.now += 2999;  // 15 trading seconds at 5x is 3000 ms
  EXPECT_EQ(link_.Pump(), 0);
  clock_.now += 1;
  EXPECT_EQ(link_.Pump(), 1);
}

TEST_F(ReplayLinkTest, AClosedOrUnopenedLinkSendsNothing) {
  FakeClock clock;
  Recorder sink;
  ReplayLink link(sink, DayOf(TwoWarrants()), clock);
  // Before Open, Play and Pump send nothing; after Close they send nothing either.
  link.Play();
  EXPECT_EQ(link.Pump(), 0);
  std::string error;
  link.Open(PushLinkSetup{}, error);
  link.Play();
  link.Close();
  EXPECT_EQ(link.Pump(), 0);
  EXPECT_TRUE(sink.pushes.empty());
}

// The replay goes through the live session's own path: its queue, its merge into the day on show
// and its engines; the day lists end as the stored ones, and again after a restart.
TEST(ReplayThroughSession, MergesEveryRecordIntoTheDayOnShowAndAgainAfterARestart) {
  auto day = DayOf(TwoWarrants());
  MarketStore store;
  // The day on show starts as an empty copy of the source day, so only the replay's merge can fill
  // its lists.
  store.days.push_back(EmptyCopyOf(day->Source()));
  store.dayOnShow = store.days.front().get();
  HqListModel list(store);
  FakeClock clock;
  ReplayLink* link = nullptr;
  int wakes = 0;
  // The factory hands the session its own link and keeps a raw pointer, so the test drives the
  // link the session owns. The last callback counts wake-ups.
  LiveSession session(
      store, list,
      [&](PushSink& sink) -> std::unique_ptr<PushLink> {
        auto made = std::make_unique<ReplayLink>(sink, day, clock);
        link = made.get();
        return made;
      },
      nullptr, [&] { ++wakes; });
  struct Count : UpdateEngine {
    bool ProcessBatch(CHqData&, const std::vector<CHqSeries*>& w) override {
      updates += static_cast<int>(w.size());
      return false;
    }
    int updates = 0;
  } engine;
  session.AddEngine(engine);
  PushLinkSetup setup;
  setup.port = 1;
  ASSERT_EQ(session.Open(setup), "");

  auto prices = [&] {
    std::string out;
    for (const auto& s : store.dayOnShow->series)
      for (const auto& r : s->records) out += std::to_string(r->tradeSec) + ":" + std::to_string(r->price).substr(0, 5) + " ";
    return out;
  };
  const std::string stored = "30:1.010 60:1.020 7200:1.030 7230:1.040 30:2.010 90:2.030 7230:2.040 ";
  link->Play();
  link->SetSpeed(ReplaySpeed::kFastest);
  // Two messages: second 30 with both warrants and second 60 with one, three records in all. They
  // are queued with a single wake-up and merged only on Drain.
  link->Pump(2);
  EXPECT_EQ(wakes, 1);
  session.Drain();
  EXPECT_EQ(prices(), "30:1.010 60:1.020 30:2.010 ");
  link->ToClose();
  session.Drain();
  EXPECT_EQ(prices(), stored);
  // The lists handed to the engine total 7 over all batches, one for each record.
  EXPECT_EQ(engine.updates, 7);
  // The merge derived what a load derives: the change against the previous close.
  EXPECT_NEAR(store.dayOnShow->series[0]->LastRecord()->changeRatio, 0.04, 1e-5);

  // Emptying the day on show lets the restarted replay be checked against the stored lists from
  // nothing.
  ClearRecords(*store.dayOnShow);
  link->Restart();
  EXPECT_EQ(prices(), "");
  link->ToClose();
  session.Drain();
  EXPECT_EQ(prices(), stored);
  EXPECT_EQ(store.dayOnShow->series[0]->filePath, "");  // never written over the stored file
}

// ---- Stored days -----------------------------------------------------------------------------

TEST(StoredDay, ReadsEveryDayFileOfTheFolderAndListsOnlyDateFolders) {
  test::TempDir dir;
  ASSERT_TRUE(test::WriteStoredDay(dir.Path(), "2024-03-05", TwoWarrants()));
  ASSERT_TRUE(test::WriteStoredDay(dir.Path(), "2024-03-04", {TwoWarrants()[0]}));
  // The close marker in a date folder and the stray file under db\paper must not add entries. The
  // listing keeps only date folders, in ascending order.
  ASSERT_TRUE(WriteCloseMarker(DayFolder(dir.Path(), "2024-03-05")));
  test::WriteBytes(dir.File("db\\paper\\tradepts.dat"), "");
  EXPECT_EQ(StoredDates(dir.File("db\\")), (std::vector<std::string>{"2024-03-04", "2024-03-05"}));

  StoredDayRead read = ReadStoredDay(dir.File("db\\"), "2024-03-05");
  ASSERT_TRUE(read.day) << read.problem;
  EXPECT_EQ(read.problem, "");
  ASSERT_EQ(read.day->series.size(), 2u);
  EXPECT_EQ(read.day->FindByCode("sz031001")->records.size(), 3u);
  // 4 records of sh580001 plus 3 of sz031001.
  EXPECT_EQ(ReplayDay(std::shared_ptr<const CHqData>(std::move(read.day))).RecordCount(), 7u);
}

TEST(StoredDay, AMissingOrCutDayIsNotReplayedAndNamed) {
  test::TempDir dir;
  ASSERT_TRUE(test::WriteStoredDay(dir.Path(), "2024-03-05", TwoWarrants()));
  const std::string file = DayFolder(dir.Path(), "2024-03-05") + "sh580001_甲CWB1.hq";
  const std::string whole = test::ReadBytes(file);

  struct Case {
    const char* what;
    std::string bytes;
    const char* problem;
  };
  // Dropping the last 3 bytes cuts a record, reported as incomplete. Keeping only 40 bytes cuts
  // the header, reported as damaged. In either case no day is returned.
  for (const Case& c : {Case{"a record cut", whole.substr(0, whole.size() - 3), "2024-03-05: sh580001_甲CWB1.hq 不完整"},
                        Case{"the header cut", whole.substr(0, 40), "2024-03-05: sh580001_甲CWB1.hq 已损坏"}}) {
    SCOPED_TRACE(c.what);
    test::WriteBytes(file, c.bytes);
    const StoredDayRead read = ReadStoredDay(dir.File("db\\"), "2024-03-05");
    EXPECT_FALSE(read.day);
    EXPECT_EQ(read.problem, c.problem);
  }
  EXPECT_EQ(ReadStoredDay(dir.File("db\\"), "2024-03-06").problem, "2024-03-06: 没有该日的行情目录");
  // An existing but empty date folder gets its own problem text, distinct from a missing folder.
  ASSERT_TRUE(platform::CreateFolders(platform::NativePath(DayFolder(dir.Path(), "2024-03-07")), nullptr));
  EXPECT_EQ(ReadStoredDay(dir.File("db\\"), "2024-03-07").problem, "2024-03-07: 该日没有行情文件");
}

}  // namespace
}  // namespace kv
