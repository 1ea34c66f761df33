#include "app/UpdateCycle.h"

#include <gtest/gtest.h>

#include <functional>

#include "unit/display/QuoteMarket.h"

namespace kv {
namespace {

using test::QuoteMarket;

std::uint16_t NumberOf(const std::string& code) {
  return static_cast<std::uint16_t>(WarrantNumberOfCode(code));
}

class RecordingEngine : public UpdateEngine {
 public:
  bool ProcessBatch(CHqData& day, const std::vector<CHqSeries*>& warrants) override {
    ++batches;
    for (CHqSeries* w : warrants) {
      seen.push_back(w->code);
      EXPECT_TRUE(w->updated) << w->code;
      EXPECT_EQ(day.FindByCode(w->code), w) << "a day list of another day";
    }
    if (during) during(*warrants.front());
    return fires;
  }
  int batches = 0;
  std::vector<std::string> seen;
  bool fires = false;
  std::function<void(CHqSeries&)> during;
};

// Opens a day the way the opening-data load does: a new table at the front, shown and bound.
class FakeOpener : public NewDayOpener {
 public:
  std::string OpenDay(MarketStore& store, const std::string& date, int spreadMs) override {
    calls.push_back(date + "/" + std::to_string(spreadMs));
    if (!error.empty()) return error;
    if (build) build(date);
    return std::string();
  }
  std::vector<std::string> calls;
  std::string error;
  std::function<void(const std::string&)> build;
};

// Two trading days (2024-03-04 and 2024-03-05, on show) with two warrants, their stocks and the
// two indices, three records each from 9:31 on.
class UpdateCycleTest : public ::testing::Test {
 protected:
  static constexpr const char* kCodes[] = {"sh000001", "sz399001", "sh580001", "sh600001", "sz031002", "sz000002"};

  void SetUp() override {
    m_.AddCatalogue("sh580001", "Alpha", "sh600001");
    m_.AddCatalogue("sz031002", "Beta", "sz000002");
    FillDay(m_.AddDay("2024-03-04"));
    FillDay(m_.AddDay("2024-03-05"));
    today_ = m_.store.dayOnShow;
    list_.RefreshRows(false);
    cycle_.AddEngine(engine_);
    cycle_.FillDayList();
  }

  void FillDay(CHqData& day) {
    const CHqData* prev = m_.store.DayBefore(&day);
    for (const char* code : kCodes) {
      CHqSeries& s = QuoteMarket::AddSeries(day, code, code, 1.0f);
      for (int i = 0; i < 3; ++i)
        QuoteMarket::Merge(s, test::Quote(day.date, 9, 31 + i, 0, 1.0f + 0.01f * i, 100 * (i + 1), 1000u * (i + 1)),
                           prev ? prev->FindByCode(code) : nullptr);
    }
  }

  // A pushed message of a day with one record per (code, price, turnover), at 10:00.
  static std::unique_ptr<HqPush> Push(const std::string& day,
                                      std::initializer_list<std::tuple<std::string, float, std::uint32_t>> records) {
    auto p = std::make_unique<HqPush>();
    p->day = day;
    double d = 0;
    EXPECT_TRUE(ParseDate(day, d));
    for (const auto& [code, price, turnover] : records)
      p->records.push_back({NumberOf(code), test::Quote(d, 10, 0, 0, price, static_cast<int>(turnover / 5), turnover)});
    return p;
  }

  CHqSeries& Series(const std::string& code) { return *today_->FindByCode(code); }
  void SelectCode(const std::string& code) { list_.FindRow(code, std::nullopt); }

  QuoteMarket m_;
  CHqData* today_ = nullptr;
  HqListModel list_{m_.store};
  FakeOpener opener_;
  UpdateCycle cycle_{m_.store, list_, &opener_};
  RecordingEngine engine_;
};

TEST_F(UpdateCycleTest, APushIsMergedIntoTheDayOnShowAndTheCycleRuns) {
  SelectCode("sh580001");
  const std::size_t ticksBefore = Series("sh580001").ticks.size();
  CycleRequests out = cycle_.OnPush(Push("2024-03-05", {{"sh580001", 1.5f, 9000}, {"sh600001", 2.0f, 9000}}));

  CHqSeries& a = Series("sh580001");
  EXPECT_EQ(a.records.size(), 4u);
  EXPECT_EQ(a.currentPos, 3);
  EXPECT_FLOAT_EQ(a.LastRecord()->price, 1.5f);
  EXPECT_TRUE(a.updated);
  EXPECT_TRUE(Series("sh600001").updated);
  EXPECT_FALSE(Series("sz031002").updated);
  EXPECT_EQ(a.ticks.size(), ticksBefore + 1);
  // The composite index is brought up to the new slot.
  ASSERT_TRUE(today_->composite);
  EXPECT_EQ(today_->composite->LastRecord()->tradeSec, SlotEnd(a.LastRecord()->tradeSec));
  // Engines see the updated warrants only, not their stocks.
  EXPECT_EQ(engine_.seen, std::vector<std::string>{"sh580001"});
  ASSERT_EQ(cycle_.UpdatedWarrants().size(), 1u);

  for (WindowRequest r : {WindowRequest::kRepaintQuoteHeaders, WindowRequest::kRedrawQuoteList, WindowRequest::kRedrawChart,
                          WindowRequest::kRedrawSidePanel, WindowRequest::kRefreshTradePrice, WindowRequest::kRefreshTimeSales})
    EXPECT_TRUE(out.Has(r)) << static_cast<int>(r);
  EXPECT_FALSE(out.Has(WindowRequest::kSelectionChanged));
  EXPECT_EQ(out.timeSalesLines, static_cast<int>(a.ticks.size()));

  // The next message clears the marks of the last one; the current warrant did not change now.
  out = cycle_.OnPush(Push("2024-03-05", {{"sz031002", 1.2f, 9000}}));
  EXPECT_FALSE(a.updated);
  EXPECT_TRUE(Series("sz031002").updated);
  EXPECT_TRUE(out.Has(WindowRequest::kRedrawQuoteList));
  EXPECT_FALSE(out.Has(WindowRequest::kRedrawSidePanel));
  EXPECT_FALSE(out.Has(WindowRequest::kRefreshTimeSales));

  // One engine call per message with every warrant it updated, in table order; a message that
  // updated no warrant calls no engine.
  engine_.seen.clear();
  const int batches = engine_.batches;
  cycle_.OnPush(Push("2024-03-05", {{"sz031002", 1.3f, 10000}, {"sh580001", 1.6f, 10000}}));
  EXPECT_EQ(engine_.batches, batches + 1);
  EXPECT_EQ(engine_.seen, (std::vector<std::string>{"sh580001", "sz031002"}));
  cycle_.OnPush(Push("2024-03-05", {{"sh600001", 2.1f, 10000}}));
  EXPECT_EQ(engine_.batches, batches + 1);
}

TEST_F(UpdateCycleTest, AListHeldAtAnEarlierMomentStaysThereWhileItsRecordsAreMerged) {
  CHqSeries& a = Series("sh580001");
  CHqSeries& b = Series("sz031002");
  a.SetCurrentPos(0);  // browsed back
  cycle_.OnPush(Push("2024-03-05", {{"sh580001", 1.5f, 9000}, {"sz031002", 1.2f, 9000}}));
  EXPECT_EQ(a.records.size(), 4u);
  EXPECT_FLOAT_EQ(a.LastRecord()->price, 1.5f);
  EXPECT_EQ(a.currentPos, 0);
  EXPECT_EQ(b.currentPos, 3);  // at its newest record: it follows
}

TEST_F(UpdateCycleTest, WhatTheDayOnShowCannotTakeIsDropped) {
  // Another day: dropped whole, nothing runs.
  CycleRequests out = cycle_.OnPush(Push("2024-03-04", {{"sh580001", 1.5f, 9000}}));
  EXPECT_TRUE(out.Empty());
  EXPECT_EQ(Series("sh580001").records.size(), 3u);
  EXPECT_EQ(m_.store.days[1]->FindByCode("sh580001")->records.size(), 3u);
  EXPECT_TRUE(engine_.seen.empty());
  EXPECT_FALSE(today_->composite && today_->composite->records.size() > 3);

  // A number of no security drops its record; a record without new turnover is refused; the rest
  // is merged and the cycle runs.
  auto push = Push("2024-03-05", {{"sh580001", 1.5f, 3004}, {"sz031002", 1.3f, 9000}});
  push->records.push_back({12345, test::Quote(today_->date, 10, 0, 0, 9.9f, 1, 99999)});
  out = cycle_.OnPush(std::move(push));
  EXPECT_FALSE(Series("sh580001").updated);
  EXPECT_EQ(Series("sh580001").records.size(), 3u);
  EXPECT_TRUE(Series("sz031002").updated);
  EXPECT_EQ(Series("sz031002").records.size(), 4u);
  EXPECT_EQ(engine_.seen, std::vector<std::string>{"sz031002"});
  EXPECT_TRUE(out.Has(WindowRequest::kRedrawQuoteList));
}

TEST_F(UpdateCycleTest, ThePushBindsTheDayOnShow) {
  CHqData* older = m_.store.days[1].get();
  m_.store.boundDay = older;
  list_.Rebind(*older);
  ASSERT_EQ(list_.Row(0).list, older->FindByCode("sh580001"));
  cycle_.OnPush(Push("2024-03-05", {{"sz031002", 1.2f, 9000}}));
  EXPECT_EQ(m_.store.boundDay, today_);
  EXPECT_EQ(list_.Row(0).list, &Series("sh580001"));
  EXPECT_EQ(list_.Row(1).stock, &Series("sz000002"));
}

TEST_F(UpdateCycleTest, TheQuoteListFollowsItsOptions) {
  struct Case {
    const char* what;
    bool followRow, followWarning, fires;
    int sortColumn;
    bool selectionChanged, locateWarning;
  };
  // B (sz031002) is selected; the push lifts A's change above B's, so A becomes row 0 by change.
  const Case cases[] = {
      {"no option", false, false, false, HqListModel::kColChange, false, false},
      {"first row, by change", true, false, false, HqListModel::kColChange, true, false},
      {"first row, by code", true, false, false, HqListModel::kColCode, false, false},
      {"first row, by name", true, false, false, HqListModel::kColName, false, false},
      {"first warning, fired", true, true, true, HqListModel::kColChange, false, true},
      {"first warning, nothing fired", true, true, false, HqListModel::kColChange, true, false},
  };
  float price = 1.5f;
  std::uint32_t turnover = 9000;
  for (const Case& c : cases) {
    list_.options.followFirstRow = c.followRow;
    list_.options.followFirstWarning = c.followWarning;
    engine_.fires = c.fires;
    list_.SetSort(c.sortColumn, true);
    // B leads before the push.
    cycle_.OnPush(Push("2024-03-05", {{"sz031002", price + 1.0f, turnover}}));
    SelectCode("sz031002");
    price += 2.0f;
    turnover += 1000;
    const CycleRequests out = cycle_.OnPush(Push("2024-03-05", {{"sh580001", price, turnover}}));
    EXPECT_EQ(out.Has(WindowRequest::kSelectionChanged), c.selectionChanged) << c.what;
    EXPECT_EQ(out.Has(WindowRequest::kLocateFirstWarning), c.locateWarning) << c.what;
    EXPECT_EQ(list_.CurrentCode(), c.selectionChanged ? "sh580001" : "sz031002") << c.what;
    turnover += 1000;
  }
}

TEST_F(UpdateCycleTest, ADismissalAsksTheWindowToQuit) {
  auto p = std::make_unique<HqPush>();
  p->kind = HqPush::Kind::kSentAway;
  p->text = "已经与行情主站<一>失去连接，请重新运行软件选择其它主站登陆！";
  const CycleRequests out = cycle_.OnPush(std::move(p));
  EXPECT_EQ(out.list, std::vector<WindowRequest>{WindowRequest::kQuit});
  EXPECT_EQ(out.quitText, "已经与行情主站<一>失去连接，请重新运行软件选择其它主站登陆！");
}

TEST_F(UpdateCycleTest, ANewDayIsOpenedAndPutOnShow) {
  EXPECT_EQ(cycle_.Days(), (std::vector<std::string>{"2024-03-05", "2024-03-04"}));
  cycle_.SelectDay(0);
  SelectCode("sz031002");
  opener_.build = [&](const std::string& date) {
    CHqData& d = m_.AddDay(date);
    for (const char* code : kCodes) {
      CHqSeries& s = QuoteMarket::AddSeries(d, code, code, 1.0f);
      QuoteMarket::Merge(s, test::Quote(d.date, 9, 30, 5, 1.1f, 10, 100));
    }
  };
  auto p = std::make_unique<HqPush>();
  p->kind = HqPush::Kind::kNewDay;
  p->day = "2024-03-06";
  p->spreadMs = 1500;
  const CycleRequests out = cycle_.OnPush(std::move(p));

  EXPECT_EQ(opener_.calls, std::vector<std::string>{"2024-03-06/1500"});
  EXPECT_EQ(cycle_.Days(), (std::vector<std::string>{"2024-03-06", "2024-03-05", "2024-03-04"}));
  EXPECT_EQ(cycle_.SelectedDay(), 0);
  ASSERT_EQ(m_.store.dayOnShow, m_.store.days[0].get());
  const CHqData& fresh = *m_.store.dayOnShow;
  EXPECT_EQ(fresh.dateText, "2024-03-06");
  // The rows are the new day's, and the same warrant is current again.
  ASSERT_EQ(list_.RowCount(), 2);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(list_.Row(i).list, fresh.FindByCode(list_.Row(i).warrant->code));
  EXPECT_EQ(list_.CurrentCode(), "sz031002");
  EXPECT_TRUE(out.Has(WindowRequest::kDayListChanged));
  EXPECT_TRUE(out.Has(WindowRequest::kSelectionChanged));

  // Quotes of the old day are no longer taken; the new day's are.
  EXPECT_TRUE(cycle_.OnPush(Push("2024-03-05", {{"sh580001", 1.5f, 9000}})).Empty());
  cycle_.OnPush(Push("2024-03-06", {{"sh580001", 1.2f, 900}}));
  EXPECT_EQ(fresh.FindByCode("sh580001")->records.size(), 2u);

  // The same day again is ignored.
  p = std::make_unique<HqPush>();
  p->kind = HqPush::Kind::kNewDay;
  p->day = "2024-03-06";
  EXPECT_TRUE(cycle_.OnPush(std::move(p)).Empty());
  EXPECT_EQ(opener_.calls.size(), 1u);
}

TEST_F(UpdateCycleTest, ANewDayThatFailsToOpenEndsTheClient) {
  cycle_.SelectDay(0);
  opener_.error = "无法与行情服务器建立连接！";
  auto p = std::make_unique<HqPush>();
  p->kind = HqPush::Kind::kNewDay;
  p->day = "2024-03-06";
  const CycleRequests out = cycle_.OnPush(std::move(p));
  EXPECT_TRUE(out.Has(WindowRequest::kQuit));
  EXPECT_EQ(out.quitText, "无法与行情服务器建立连接！");
  EXPECT_EQ(cycle_.Days().size(), 2u);
  EXPECT_EQ(m_.store.dayOnShow, today_);

  // Without a station to ask, a new day changes nothing.
  UpdateCycle offline(m_.store, list_, nullptr);
  p = std::make_unique<HqPush>();
  p->kind = HqPush::Kind::kNewDay;
  p->day = "2024-03-07";
  EXPECT_TRUE(offline.OnPush(std::move(p)).Empty());
}

TEST_F(UpdateCycleTest, ChoosingAnOlderDayShowsItsRows) {
  SelectCode("sh580001");
  CycleRequests out = cycle_.SelectDay(1);
  CHqData* older = m_.store.days[1].get();
  EXPECT_EQ(m_.store.dayOnShow, older);
  EXPECT_EQ(m_.store.boundDay, older);
  ASSERT_EQ(list_.RowCount(), 2);
  EXPECT_EQ(list_.SelectedRow()->list, older->FindByCode("sh580001"));
  EXPECT_TRUE(out.Has(WindowRequest::kSelectionChanged));
  // Today's quotes wait for today to be on show again.
  EXPECT_TRUE(cycle_.OnPush(Push("2024-03-05", {{"sh580001", 1.5f, 9000}})).Empty());
  cycle_.SelectDay(0);
  EXPECT_EQ(list_.SelectedRow()->list, &Series("sh580001"));
  EXPECT_TRUE(cycle_.SelectDay(7).Empty());
}

// ---- The timer's link check and the disconnection prompt ---------------------------------------

class StepClock : public LinkClock {
 public:
  double Now() const override { return now; }
  void Advance(int seconds) { now += seconds / 86400.0; }
  double now = 45356.4;
};

TEST(LinkWatchTest, OneSilencePromptsOnceAndOfflineModeEndsThePrompts) {
  PushQueue queue;
  StepClock clock;
  CHqClient link(queue, &clock);  // never connected: its notices go nowhere
  link.SetLastActivity(clock.now);
  LinkWatch watch;

  clock.Advance(180);
  EXPECT_FALSE(watch.TickFindsSilence(link));
  clock.Advance(1);
  ASSERT_TRUE(watch.TickFindsSilence(link));  // 181 s: the window posts 0x3545
  ASSERT_TRUE(watch.OpenPrompt());
  // While the prompt is open the ticks ask nothing, however long the silence lasts.
  clock.Advance(1000);
  EXPECT_FALSE(watch.TickFindsSilence(link));
  EXPECT_FALSE(watch.OpenPrompt());  // a second 0x3545 shows nothing
  watch.ClosePrompt(LinkWatch::kIgnoreForNow);
  EXPECT_FALSE(watch.Offline());
  // The silence clock restarted when the loss was found, so the prompt comes back.
  EXPECT_TRUE(watch.TickFindsSilence(link));
  ASSERT_TRUE(watch.OpenPrompt());
  watch.ClosePrompt(LinkWatch::kOfflineMode);
  EXPECT_TRUE(watch.Offline());
  for (int i = 0; i < 3; ++i) {
    clock.Advance(10000);
    EXPECT_FALSE(watch.TickFindsSilence(link));
  }
  // Data arriving again changes nothing: offline mode stays.
  link.SetLastActivity(clock.now);
  clock.Advance(200);
  EXPECT_FALSE(watch.TickFindsSilence(link));
}

}  // namespace
}  // namespace kv
