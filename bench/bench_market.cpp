// Figures of the market data store: what one quote record costs in memory, how fast records are
// encoded and decoded, and how fast a full store of day files loads (5 days of some 170
// securities with a record per 30-second slot, the most the client ever holds).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "feed/DayFile.h"
#include "market/HqData.h"
#include "market/RecordCodec.h"
#include "platform/DateTime.h"
#include "platform/Platform.h"

namespace kv {
namespace {

constexpr int kDays = 5;
constexpr int kSecurities = 170;
constexpr int kSlots = 480;     // 14400 trading seconds / 30
constexpr int kWarrants = 110;  // the rest are underlying stocks and the two indices
constexpr int kLevels = 5;      // per side, as the exchanges publish them

std::string CodeOf(int i) {
  char buf[16];
  if (i == 0) return "sh000001";
  if (i == 1) return "sz399001";
  if (i < 2 + kWarrants) std::snprintf(buf, sizeof buf, "sz03%04d", i);
  else std::snprintf(buf, sizeof buf, "sz00%04d", i);
  return buf;
}

double DateOf(int day) {
  CivilTime t;
  t.year = 2024;
  t.month = 3;
  t.day = 4 + day;
  return ToDays(t);
}

// The record the station would send at slot i of a day.
std::unique_ptr<CHqRecord> MakeRecord(double date, int slot, bool levels) {
  auto r = std::make_unique<CHqRecord>();
  const int secs = slot * 30 + 15;
  const int clock = 9 * 3600 + 30 * 60 + (secs > 7200 ? secs + 5400 : secs);
  r->time = date + clock / 86400.0;
  r->price = 1.0f + 0.001f * static_cast<float>(slot % 50);
  r->volume = 1000 * (slot + 1);
  r->turnover = static_cast<std::uint32_t>(1100 * (slot + 1));
  if (levels) {
    std::vector<OrderLevel> bids, asks;
    for (int l = 1; l <= kLevels; ++l) {
      bids.push_back({r->price - 0.001f * static_cast<float>(l), static_cast<std::uint32_t>(100 * l)});
      asks.push_back({r->price + 0.001f * static_cast<float>(l), static_cast<std::uint32_t>(90 * l)});
    }
    r->SetLevels(bids, asks);
  }
  return r;
}

std::size_t HeapInUse() { return mallinfo2().uordblks; }

// Heap bytes per record of a full store built in memory (records, their levels, the lists).
void BM_StoreFootprint(benchmark::State& state) {
  const bool levels = state.range(0) != 0;
  for (auto _ : state) {
    const std::size_t before = HeapInUse();
    MarketStore store;
    for (int d = 0; d < kDays; ++d) {
      auto table = std::make_unique<CHqData>();
      table->date = DateOf(d);
      for (int i = 0; i < kSecurities; ++i) {
        auto s = std::make_unique<CHqSeries>();
        s->SetCode(CodeOf(i));
        for (int slot = 0; slot < kSlots; ++slot)
          s->records.push_back(MakeRecord(table->date, slot, levels && KindCarriesLevels(s->kind)));
        table->AddSeries(std::move(s));
      }
      store.days.push_back(std::move(table));
    }
    const double bytes = static_cast<double>(HeapInUse() - before);
    const double records = double{kDays} * kSecurities * kSlots;
    state.counters["bytes_per_record"] = bytes / records;
    state.counters["store_MB"] = bytes / (1024.0 * 1024.0);
    state.counters["sizeof_record"] = sizeof(CHqRecord);
  }
}
BENCHMARK(BM_StoreFootprint)->Arg(0)->Arg(1)->ArgNames({"levels"})->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_WriteRecord(benchmark::State& state) {
  const auto r = MakeRecord(DateOf(0), 100, true);
  for (auto _ : state) {
    MemoryWriter w;
    WriteRecord(w, *r, true);
    benchmark::DoNotOptimize(w.Data().data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WriteRecord);

void BM_ReadRecord(benchmark::State& state) {
  MemoryWriter w;
  WriteRecord(w, *MakeRecord(DateOf(0), 100, true), true);
  for (auto _ : state) {
    MemoryReader in(w.Data());
    CHqRecord r;
    benchmark::DoNotOptimize(ReadRecord(in, DateOf(0), r));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadRecord);

// Loads every day file of a full store from disk, as start-up does before it asks the station:
// read, merge (slot rule, ticks, derived values) and add.
void BM_LoadFullStore(benchmark::State& state) {
  namespace fs = std::filesystem;
  const fs::path base = fs::temp_directory_path() / ("kvbench_" + std::to_string(platform::ClockSeed()));
  const std::string app = base.string() + "/";
  std::vector<std::string> dates;
  for (int d = 0; d < kDays; ++d) {
    CHqData table;
    table.SetDate(FormatDate(DateOf(d)));
    dates.push_back(table.dateText);
    const std::string folder = DayFolder(app, table.dateText);
    for (int i = 0; i < kSecurities; ++i) {
      CHqSeries s;
      s.SetCode(CodeOf(i));
      s.name = "W" + std::to_string(i);
      s.day = table.dateText;
      s.prevClose = 1.0f;
      s.openPrice = 1.0f;
      for (int slot = 0; slot < kSlots; ++slot) s.records.push_back(MakeRecord(table.date, slot, KindCarriesLevels(s.kind)));
      s.filePath = DayFilePath(folder, s.code, s.name);
      if (!WriteDayList(s, true)) state.SkipWithError("cannot write the day files");
    }
  }
  std::size_t records = 0;
  for (auto _ : state) {
    MarketStore store;
    CHqData* prev = nullptr;
    for (const std::string& date : dates) {
      auto table = std::make_unique<CHqData>();
      table->SetDate(date);
      const DayFolderFiles files(DayFolder(app, date));  // listed once per day, as a day's load does
      for (int i = 0; i < kSecurities; ++i) {
        const std::string code = CodeOf(i);
        LoadDayListFromFolder(*table, files, code, prev ? prev->FindByCode(code) : nullptr);
      }
      for (const auto& s : table->series) records += s->records.size();
      prev = table.get();
      store.days.insert(store.days.begin(), std::move(table));
    }
    benchmark::DoNotOptimize(store.days.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(records));
  std::error_code ec;
  fs::remove_all(base, ec);
}
BENCHMARK(BM_LoadFullStore)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kv
