// Figures of the main window's update cycle: one pushed message that updates every one of 60
// warrants, taken from the moment the window thread has it (merge into the day on show, composite
// index and signals, refresh and sort of the quote-list model), by the update cycle alone and by
// the live session's drain of its queue (what the window runs on 0x414). Decoding on the receive
// thread and painting are not part of it.
//
// The market: 60 warrants, their 60 stocks and the two indices, two trading days, 11:00 on the
// second day (180 records per day list so far). The list is sorted by change, so most pushes
// move rows.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "market/TradingClock.h"
#include "app/LiveSession.h"
#include "app/UpdateCycle.h"
#include "display/HqListModel.h"
#include "analysis/Composite.h"
#include "market/HqData.h"
#include "analysis/Merge.h"
#include "market/RecordCodec.h"
#include "platform/DateTime.h"
#include "BenchWarnings.h"
#include "trade/AutoTrader.h"
#include "trade/OrderGate.h"
#include "warn/WarnEngine.h"

namespace kv {
namespace {

constexpr int kWarrants = 60;
constexpr int kSlots = 180;  // 9:30 to 11:00

std::string Code(const char* format, int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, format, i);
  return buf;
}

class Market {
 public:
  Market() {
    for (int i = 0; i < kWarrants; ++i) {
      WarrantInfo w;
      w.code = Code("sh58%04d", i);
      w.name = Code("W%04d", i);
      w.stockCode = Code("sh60%04d", i);
      w.issueQuantity = 5000;
      store.catalogue.push_back(w);
    }
    AddDay("2024-03-04");
    AddDay("2024-03-05");
  }

  // A pushed message with a new quote for every warrant, in the slot of its last record.
  std::unique_ptr<HqPush> NextPush() {
    auto p = std::make_unique<HqPush>();
    p->day = store.dayOnShow->dateText;
    for (int i = 0; i < kWarrants; ++i) {
      CHqSeries& s = *store.dayOnShow->FindByCode(store.catalogue[static_cast<std::size_t>(i)].code);
      const CHqRecord& last = *s.LastRecord();
      // As the station sends a quote: its inputs only, none of the derived values found yet.
      auto r = std::make_unique<CHqRecord>();
      r->time = last.time;
      r->book = last.book;
      state_ = state_ * 1664525u + 1013904223u;
      r->price = last.price * (1.0f + static_cast<float>(static_cast<int>(state_ >> 24) - 128) / 5000.0f);
      r->volume = last.volume + 10;
      r->turnover = last.turnover + 20;
      p->records.push_back({static_cast<std::uint16_t>(s.warrantNumber), std::move(r)});
    }
    return p;
  }

  // What a long run would pile up and a real day does not: the records each push replaced.
  void Trim() {
    for (auto& s : store.dayOnShow->series) {
      s->replaced.clear();
      if (s->ticks.size() > 1000) s->ticks.clear();
    }
  }

  MarketStore store;

 private:
  void AddDay(const std::string& text) {
    auto day = std::make_unique<CHqData>();
    day->SetDate(text);
    TheTradingClock().SetDate(day->date);
    const CHqData* prev = store.days.empty() ? nullptr : store.days.front().get();
    for (const std::string& code : {std::string("sh000001"), std::string("sz399001")}) AddSeries(*day, prev, code, 3000.0f);
    for (const WarrantInfo& w : store.catalogue) {
      AddSeries(*day, prev, w.code, 1.0f);
      AddSeries(*day, prev, w.stockCode, 10.0f);
    }
    UpdateComposite(*day, true, prev ? prev->composite.get() : nullptr);
    store.days.insert(store.days.begin(), std::move(day));
    store.dayOnShow = store.boundDay = store.days.front().get();
  }

  void AddSeries(CHqData& day, const CHqData* prev, const std::string& code, float base) {
    auto s = std::make_unique<CHqSeries>();
    s->SetCode(code);
    s->name = code;
    s->prevClose = base;
    CHqSeries& list = *day.AddSeries(std::move(s));
    const CHqSeries* prevList = prev ? prev->FindByCode(code) : nullptr;
    float price = base;
    for (int slot = 0; slot < kSlots; ++slot) {
      state_ = state_ * 1664525u + 1013904223u;
      price *= 1.0f + static_cast<float>(static_cast<int>(state_ >> 24) - 128) / 20000.0f;
      auto r = std::make_unique<CHqRecord>();
      r->time = TradingClock::TimeOfIndex(day.date, slot * 30 + 10);
      r->price = price;
      r->volume = 100 * (slot + 1);
      r->turnover = static_cast<std::uint32_t>(100.0f * (slot + 1) * price) + 10u * static_cast<std::uint32_t>(slot);
      if (KindCarriesLevels(list.kind)) {
        std::vector<OrderLevel> bids, asks;
        for (int l = 0; l < 5; ++l) {
          bids.push_back({price - 0.001f * static_cast<float>(l + 1), 100u});
          asks.push_back({price + 0.001f * static_cast<float>(l + 1), 100u});
        }
        r->SetLevels(bids, asks);
      }
      MergeRecord(list, std::move(r), prevList);
    }
    list.currentPos = static_cast<int>(list.records.size()) - 1;
  }

  std::uint32_t state_ = 12345;
};

void BM_UpdateCycleAfterPushOf60Warrants(benchmark::State& state) {
  Market market;
  HqListModel list(market.store);
  list.options.followFirstRow = true;
  list.SetSortText("涨幅");
  UpdateCycle cycle(market.store, list, nullptr);
  cycle.FillDayList();
  cycle.SelectDay(0);
  for (auto _ : state) {
    state.PauseTiming();
    market.Trim();
    std::unique_ptr<HqPush> push = market.NextPush();
    state.ResumeTiming();
    CycleRequests out = cycle.OnPush(std::move(push));
    benchmark::DoNotOptimize(out);
  }
  if (cycle.UpdatedWarrants().size() != kWarrants || list.RowCount() != kWarrants)
    state.SkipWithError("the push did not update every warrant");
}
BENCHMARK(BM_UpdateCycleAfterPushOf60Warrants)->Unit(benchmark::kMicrosecond);

// A link that hands the bench's messages to the session's queue as the receive thread would.
class BenchLink : public PushLink {
 public:
  explicit BenchLink(PushSink& sink) : sink_(sink) {}
  bool Open(const PushLinkSetup&, std::string&) override { return true; }
  void SendNotice(NoticeMode) override {}
  bool CheckLink() override { return true; }
  void Close() override {}
  void Deliver(std::unique_ptr<HqPush> push) { sink_.OnPush(std::move(push)); }

 private:
  PushSink& sink_;
};

// An engine that looks at every warrant it is given, as the warnings do.
class TouchingEngine : public UpdateEngine {
 public:
  bool ProcessBatch(CHqData&, const std::vector<CHqSeries*>& warrants) override {
    for (CHqSeries* w : warrants) seen += w->records.size();
    return false;
  }
  std::size_t seen = 0;
};

// The quote list and a live session over the bench's market, its link handing the session the
// bench's messages; the engines given run in that order once the session is open.
class DrainRig {
 public:
  explicit DrainRig(Market& market)
      : market_(market),
        list_(market.store),
        session_(
            market.store, list_,
            [this](PushSink& sink) {
              auto made = std::make_unique<BenchLink>(sink);
              link_ = made.get();
              return made;
            },
            nullptr, nullptr) {
    list_.options.followFirstRow = true;
    list_.SetSortText("涨幅");
  }

  bool Open(std::initializer_list<UpdateEngine*> engines) {
    for (UpdateEngine* e : engines) session_.AddEngine(*e);
    session_.FillDayList();
    session_.SelectDay(0);
    PushLinkSetup setup;
    setup.port = 7383;
    return session_.Open(setup).empty();
  }
  // Outside the timing: the market trimmed and its next message queued.
  void Queue() {
    market_.Trim();
    link_->Deliver(market_.NextPush());
  }
  CycleRequests Drain() { return session_.Drain(); }
  HqListModel& List() { return list_; }

 private:
  Market& market_;
  HqListModel list_;
  BenchLink* link_ = nullptr;
  LiveSession session_;
};

void BM_LiveSessionDrainOfOnePush60(benchmark::State& state) {
  Market market;
  DrainRig rig(market);
  TouchingEngine warnings, trading;
  if (!rig.Open({&warnings, &trading})) state.SkipWithError("the session did not open");
  for (auto _ : state) {
    state.PauseTiming();
    rig.Queue();
    state.ResumeTiming();
    CycleRequests out = rig.Drain();
    benchmark::DoNotOptimize(out);
  }
  if (warnings.seen == 0 || rig.List().RowCount() != kWarrants) state.SkipWithError("the drain did not reach the engines");
}
BENCHMARK(BM_LiveSessionDrainOfOnePush60)->Unit(benchmark::kMicrosecond);

// The warnings' own engine (4 system and 30 user warnings of mixed kinds) over the rig's market
// and quote list, on the bench's clock; every warning is free to fire again at the next moment.
struct WarnRig {
  WarnRig(Market& market, HqListModel& list) : engine(warnings, market.store, lines, tray, alarms) {
    ok = bench::LoadUserWarnings(warnings) && warnings.Count() == 34;
    engine.SetClock([this] { return now; });
    engine.SetWatchFilter([&list](const std::string& code) { return list.Watched(code); });
  }
  // Outside the timing: the clock moves past the spacing, the lines and alarms of the last push go.
  void NextMoment() {
    now += kFireSpacingMs;
    lines.Clear();
    alarms.TakeAll();
  }

  WarnDefList warnings;
  WarnLines lines;
  TrayFlash tray;
  AlarmQueue alarms;
  WarnEngine engine;
  std::int64_t now = 0;
  bool ok = false;
};

// The same drain with the warnings' own engine registered in front of a stand-in for the trading
// engine.
void BM_LiveSessionDrainOfOnePush60WithWarnings(benchmark::State& state) {
  Market market;
  DrainRig rig(market);
  WarnRig warn(market, rig.List());
  if (!warn.ok) state.SkipWithError("no 34 warnings");
  TouchingEngine trading;
  if (!rig.Open({&warn.engine, &trading})) state.SkipWithError("the session did not open");
  for (auto _ : state) {
    state.PauseTiming();
    rig.Queue();
    warn.NextMoment();
    state.ResumeTiming();
    CycleRequests out = rig.Drain();
    benchmark::DoNotOptimize(out);
  }
  if (trading.seen == 0 || rig.List().RowCount() != kWarrants) state.SkipWithError("the drain did not reach the engines");
}
BENCHMARK(BM_LiveSessionDrainOfOnePush60WithWarnings)->Unit(benchmark::kMicrosecond);

// A broker that takes every order at once, behind the order gate as the client's, and a window whose
// switches are both on: what the trading engine costs itself, without the seconds a replay into a
// real broker's program takes.
class BenchWindow : public AutoTradeHost, public TradeDesk {
 public:
  class Entry0 : public OrderEntry {
   public:
    OrderOutcome Enter(const OrderRequest&) override { return {OrderResult::kDone, "", true}; }
  };
  bool AutoTradingOn() const override { return true; }
  bool StrategySellOn() const override { return true; }
  StrategySettings Strategy() const override { return strategy; }
  OrderEntry& Entry() override { return gate; }
  void AutoTradeNotice(const CHqSeries&, const std::string&, std::uint32_t) override { ++notices; }
  void OpenPanel(const CHqSeries&, OrderSide, float, int) override {}
  void TradeBooked() override { ++booked; }

  StrategySettings strategy;
  Entry0 entry;
  OrderGate gate{entry};
  int notices = 0;
  int booked = 0;
};

// The drain with the warnings' engine and the trading engine registered, and 20 open positions
// under the strategy sell with every rule ticked (limits the bench's market does not reach, so the
// positions stay and every rule is tested on every push); 5 of them wait with pending shares
// below the market, so the fill is tested too.
void BM_LiveSessionDrainOfOnePush60WithWarningsAndTrading(benchmark::State& state) {
  Market market;
  DrainRig rig(market);
  WarnRig warn(market, rig.List());
  if (!warn.ok) state.SkipWithError("no 34 warnings");

  TradeBook book;
  BenchWindow window;
  window.strategy = {true, 60.0, true, 60.0, true, 60.0, true};
  std::vector<const CHqSeries*> held;
  for (int i = 0; i < 20; ++i)
    held.push_back(market.store.dayOnShow->FindByCode(market.store.catalogue[static_cast<std::size_t>(i)].code));
  // The market wanders far over many pushes, so now and then a rule sells: the position is taken
  // again at the newest price before the next push, and there are always 20.
  auto openPositions = [&] {
    for (std::size_t i = 0; i < held.size(); ++i) {
      const CHqSeries& w = *held[i];
      Position& p = book.PositionOf(w.code);
      if (p.Open()) continue;
      p.Buy(w.LastRecord()->price, 1000, 100, w.day, false);
      if (i % 4 == 0) p.Buy(w.LastRecord()->price * 0.5f, 500, 100, w.day, true);
    }
  };
  openPositions();
  AutoTrader trading(warn.engine, book, window, window);
  trading.SetClock([&warn] { return warn.now; });
  if (!rig.Open({&warn.engine, &trading})) state.SkipWithError("the session did not open");
  for (auto _ : state) {
    state.PauseTiming();
    rig.Queue();  // queued only: the drain merges it, after the positions are open
    openPositions();
    warn.NextMoment();
    state.ResumeTiming();
    CycleRequests out = rig.Drain();
    benchmark::DoNotOptimize(out);
  }
  state.counters["sells"] = window.booked;
  if (rig.List().RowCount() != kWarrants) state.SkipWithError("the drain did not reach the engines");
}
BENCHMARK(BM_LiveSessionDrainOfOnePush60WithWarningsAndTrading)->Unit(benchmark::kMicrosecond);

// The quote-list part alone: refresh and re-sort of 60 rows by change.
void BM_QuoteListRefreshAndSort60(benchmark::State& state) {
  Market market;
  HqListModel list(market.store);
  list.SetSortText("涨幅");
  list.RefreshRows(false);
  for (auto _ : state) {
    state.PauseTiming();
    // Reverse the order, so every refresh has to sort the whole list.
    list.SetSort(HqListModel::kColChange, !list.Descending());
    state.ResumeTiming();
    benchmark::DoNotOptimize(list.RefreshRows(false));
  }
}
BENCHMARK(BM_QuoteListRefreshAndSort60)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kv
