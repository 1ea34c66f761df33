/*
 * Drives WarnEngine::ProcessBatch over a fixture store of two trading days and checks what each
 * batch fires: system warnings from new signals, and the first holding user warning per warrant.
 * It also checks what each firing leaves in the warn lines, the tray counters and the alarm queue.
 * The tests read system warnings at list positions 0 to 3 and the two user warnings at 4 and 5.
 * The engine's clock is a lambda over now_, so a test moves time by editing now_. Firings() holds
 * only the last batch's firings, so each batch is read back on its own.
 */
#include "warn/WarnEngine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "unit/warn/WarnFixture.h"

namespace kv {
namespace {

// Yesterday and today (on show), each with warrants A and B; today A and B have two records
// (10:00:00, 10:00:30) with a change of 6 %. User warnings: 4 "涨5" (change above 5 %, WAV),
// 5 "涨4" (change above 4 %, speaker 1200 Hz twice).
class WarnEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto yesterday = test::NewDay("2024-03-04");
    for (const char* code : {"sh580001", "sh580002"}) {
      CHqSeries& y = test::AddWarrant(*yesterday, code, "昨");
      test::AddRecord(y, yesterday->date, 600, 1.2f);
    }
    auto today = test::NewDay("2024-03-05");
    a_ = &test::AddWarrant(*today, "sh580001", "招行CWB1");
    b_ = &test::AddWarrant(*today, "sh580002", "招行CWB2");
    for (CHqSeries* w : {a_, b_}) {
      test::AddRecord(*w, today->date, 1800, 1.0f);
      test::AddRecord(*w, today->date, 1830, 1.1f).changeRatio = 0.06f;
    }
    today_ = today.get();
    store_.days.push_back(std::move(today));
    store_.days.push_back(std::move(yesterday));
    store_.dayOnShow = today_;

    auto up5 = std::make_unique<WarnDef>();
    up5->name = "涨5";
    up5->changeMode = 1;
    up5->changeThreshold = 0.05f;
    up5->wavOn = 1;
    up5->wavPath = "C:\\up.wav";
    up5->colour = 0x00FF00FF;
    list_.Add(std::move(up5));
    auto up4 = std::make_unique<WarnDef>();
    up4->name = "涨4";
    up4->changeMode = 1;
    up4->changeThreshold = 0.04f;
    up4->speakerOn = 1;
    up4->speakerHz = 1200;
    up4->speakerRepeats = 2;
    list_.Add(std::move(up4));

    // Engine time comes from now_, so a test can step past the firing spacing without waiting.
    engine_.SetClock([this] { return now_; });
  }

  // Evaluates the given warrants against today_ and returns whether any warning fired.
  bool Batch(std::vector<CHqSeries*> warrants) { return engine_.ProcessBatch(*today_, warrants); }

  std::vector<std::string> Fired() const {
    std::vector<std::string> out;
    // Renders each firing as code and warning name in firing order, so a whole batch compares as
    // one vector.
    for (const WarningFiring& f : engine_.Firings()) out.push_back(f.warrant->code + " " + f.name);
    return out;
  }

  MarketStore store_;
  CHqData* today_ = nullptr;
  CHqSeries* a_ = nullptr;
  CHqSeries* b_ = nullptr;
  WarnDefList list_;
  WarnLines lines_;
  TrayFlash tray_;
  AlarmQueue alarms_;
  std::int64_t now_ = 1000000;
  // Declared after the objects it is built from, since members initialise in declaration order.
  WarnEngine engine_{list_, store_, lines_, tray_, alarms_};
};

TEST_F(WarnEngineTest, SystemWarningsFromTheFourSignals) {
  const struct {
    std::int8_t code;
    const char* name;
    int direction;
    std::uint32_t hz;
  } cases[] = {{kSignalEntry, "信号_入！", 1, 3500},
               {kSignalChase, "信号_追！", 1, 3500},
               {kSignalExit, "信号_出！", -1, 800},
               {kSignalEscape, "信号_逃！", -1, 800}};
  for (const auto& c : cases) {
    // Switches off the user warnings at 4 and up, so only the system warning for this signal can
    // fire.
    for (int i = 4; i < list_.Count(); ++i) list_.At(i).inUse = 0;
    a_->signals = {SignalEntry{c.code, 1, true}};
    lines_.Clear();
    alarms_.TakeAll();
    tray_ = TrayFlash();
    EXPECT_TRUE(Batch({a_})) << c.name;
    EXPECT_EQ(Fired(), std::vector<std::string>{std::string("sh580001 ") + c.name});
    EXPECT_EQ(engine_.Firings()[0].signalDirection, c.direction) << c.name;
    EXPECT_EQ(tray_.SignalCounter(), c.direction) << c.name;
    EXPECT_EQ(tray_.UserCounter(), 0) << c.name;
    ASSERT_EQ(lines_.Count(), 1);
    EXPECT_EQ(WarnLines::Parse(lines_.Line(0)).text, c.name);
    // One speaker request: the case's pitch, three repeats and no WAV path.
    EXPECT_EQ(alarms_.TakeAll(), (std::vector<AlarmRequest>{{c.hz, 3, ""}})) << c.name;
    EXPECT_FALSE(a_->signals.back().isNew) << "looked at once";
    // The signal was marked seen by the first batch, so the same vector fires nothing the second
    // time.
    EXPECT_FALSE(Batch({a_})) << "an old signal fires nothing";
  }
}

TEST_F(WarnEngineTest, SystemAndUserWarningOnOneUpdate) {
  a_->signals = {SignalEntry{kSignalEntry, 1, true}};
  EXPECT_TRUE(Batch({a_, b_}));
  // The first user warning that holds fires, once per warning: B gets the second one.
  EXPECT_EQ(Fired(), (std::vector<std::string>{"sh580001 信号_入！", "sh580001 涨5", "sh580002 涨4"}));
  EXPECT_EQ(list_.At(4).lastFired, now_);
  EXPECT_EQ(list_.At(5).lastFired, now_);
  EXPECT_EQ(list_.At(0).lastFired, WarnDef::kNeverFired) << "system warnings have no spacing";
  EXPECT_EQ(tray_.SignalCounter(), 1);
  EXPECT_EQ(tray_.UserCounter(), 1);
  // Alarms queue in firing order: the signal's speaker, then 涨5's WAV with no pitch, then 涨4's
  // speaker at 1200 Hz twice.
  EXPECT_EQ(alarms_.TakeAll(), (std::vector<AlarmRequest>{{3500, 3, ""}, {0, 0, "C:\\up.wav"}, {1200, 2, ""}}));
  ASSERT_EQ(lines_.Count(), 3);
  EXPECT_EQ(lines_.Line(0), "10:00 招行 涨4 33023 sh580002") << "newest first";
  // 16711935 is 0x00FF00FF, the colour set on 涨5, written in decimal.
  EXPECT_EQ(lines_.Line(1), "10:00 招行 涨5 16711935 sh580001");
  EXPECT_EQ(lines_.Blink().Counter(), 1);

  // One millisecond short of the spacing: a_'s signal is no longer new and both user warnings are
  // still spaced out.
  now_ += kFireSpacingMs - 1;
  EXPECT_FALSE(Batch({a_, b_})) << "both warnings are silent for 20 s";
  EXPECT_TRUE(engine_.Firings().empty());
  now_ += 1;
  // At exactly the spacing 涨5 holds again and, as the first in the list, takes b_.
  EXPECT_TRUE(Batch({b_}));
  EXPECT_EQ(Fired(), std::vector<std::string>{"sh580002 涨5"});
}

TEST_F(WarnEngineTest, AFiringKeepsTheOrdersItsWarningHadWhenItFired) {
  WarnDef& up5 = list_.At(4);
  up5.autoBuy = 1, up5.buyThenStrategy = 0, up5.buyQuantity = 3000, up5.buyUnit = 1, up5.rebuySeconds = 90;
  up5.autoSell = 1, up5.sellPercent = 40;
  EXPECT_TRUE(Batch({a_}));
  up5.autoBuy = 0, up5.buyQuantity = 1, up5.autoSell = 0, up5.name = "改";  // edited after the firing
  // The firing copied the name and orders when it fired, so the edits above do not show through.
  ASSERT_EQ(engine_.Firings().size(), 1u);
  const WarningFiring& f = engine_.Firings()[0];
  EXPECT_EQ(f.warrant, a_);
  EXPECT_EQ(f.name, "涨5");
  EXPECT_EQ(f.signalDirection, 0);
  EXPECT_EQ(f.clockMs, now_);
  EXPECT_TRUE(f.orders.buy);
  EXPECT_FALSE(f.orders.buyThenStrategy);
  EXPECT_EQ(f.orders.buyQuantity, 3000);
  // A buyUnit of 1 comes out as buyInYuan.
  EXPECT_TRUE(f.orders.buyInYuan);
  EXPECT_EQ(f.orders.rebuySeconds, 90);
  EXPECT_TRUE(f.orders.sell);
  EXPECT_EQ(f.orders.sellPercent, 40.0f);
}

TEST_F(WarnEngineTest, UntickedWarrantsAndSwitchedOffWarnings) {
  // The filter reports sh580001 as unticked, so its exit signal fires nothing while b_ still gets
  // 涨5.
  engine_.SetWatchFilter([](const std::string& code) { return code != "sh580001"; });
  a_->signals = {SignalEntry{kSignalExit, 1, true}};
  EXPECT_TRUE(Batch({a_, b_}));
  EXPECT_EQ(Fired(), std::vector<std::string>{"sh580002 涨5"});
  EXPECT_FALSE(a_->signals.back().isNew) << "the signal is looked at even when unticked";

  engine_.SetWatchFilter(nullptr);
  // Position 1 is the exit system warning; with it and both user warnings off, b_'s new exit
  // signal fires nothing yet is still marked seen.
  list_.At(1).inUse = 0;
  b_->signals = {SignalEntry{kSignalExit, 1, true}};
  // Stepping past the spacing leaves only inUse to keep the user warnings silent.
  now_ += kFireSpacingMs;
  list_.At(4).inUse = 0;
  list_.At(5).inUse = 0;
  EXPECT_FALSE(Batch({b_}));
  EXPECT_FALSE(b_->signals.back().isNew);
}

TEST_F(WarnEngineTest, OnlyUpdatedWarrantsAreEvaluated) {
  // b_ is not updated and a_ is not a warrant kind, so neither is evaluated and no line is
  // written.
  b_->updated = false;
  a_->kind = kKindStock;
  EXPECT_FALSE(Batch({a_, b_}));
  EXPECT_EQ(lines_.Count(), 0);
}

TEST_F(WarnEngineTest, TheTradingDayBeforeIsTheStoresNext) {
  // New high of today and yesterday: today's 1.1 lies under yesterday's 1.2, then above it.
  for (int i = 4; i < list_.Count(); ++i) list_.At(i).inUse = 0;
  // Mode 0 over window 5 is a new high against today and the trading day before. store_ lists
  // today first and yesterday after it, which the test's name relies on.
  auto d = std::make_unique<WarnDef>();
  d->extremeMode = 0;
  d->extremeWindow = 5;
  list_.Add(std::move(d));
  EXPECT_FALSE(Batch({a_}));
  // Raising both the newest price and the warrant's day high to 1.25 puts it above yesterday's
  // 1.2.
  a_->records.back()->price = 1.25f;
  a_->dayHigh = 1.25f;
  EXPECT_TRUE(Batch({a_}));
}

}  // namespace
}  // namespace kv
