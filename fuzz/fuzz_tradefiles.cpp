// The trade files' readers on arbitrary file contents: the trade list, the positions and the ticks
// must never crash, never allocate beyond the input, and take a file all or nothing. What a reader
// took must read back the same after it was written again.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "market/HqData.h"
#include "trade/TradeFiles.h"

namespace {

kv::MarketStore MakeStore() {
  kv::MarketStore store;
  auto day = std::make_unique<kv::CHqData>();
  day->SetDate("2009-03-05");
  for (const char* code : {"sh580001", "sz031001"}) {
    auto s = std::make_unique<kv::CHqSeries>();
    s->SetCode(code);
    s->ticks = {{5, 0.5f, 10}};
    day->AddSeries(std::move(s));
  }
  store.days.push_back(std::move(day));
  store.dayOnShow = store.days.front().get();
  return store;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  kv::MarketStore store = MakeStore();

  kv::TradeBook trades;
  const kv::LoadResult t = kv::ParseTradeList(bytes, {"2009-03-04", "2009-03-05"}, trades);
  if (t.status == kv::FileStatus::kLoaded) {
    kv::TradeBook again;
    Check(kv::ParseTradeList(kv::TradeListBytes(trades, ""), {"2009-03-04", "2009-03-05"}, again).status ==
          kv::FileStatus::kLoaded);
    for (const char* day : {"2009-03-04", "2009-03-05"}) {
      const auto* a = trades.FindTrades(day);
      const auto* b = again.FindTrades(day);
      Check((a && !a->empty()) == (b && !b->empty()));
      if (a && b) Check(a->size() == b->size());
    }
  } else {
    Check(trades.TradeDays().empty());
  }
  // Keeping the old file's other sections never fails on whatever the old file holds.
  (void)kv::TradeListBytes(trades, bytes);

  kv::TradeBook positions;
  const kv::LoadResult p = kv::ParsePositions(bytes, store, positions);
  if (p.status == kv::FileStatus::kLoaded) {
    kv::TradeBook again;
    Check(kv::ParsePositions(kv::PositionsBytes(positions), store, again).status == kv::FileStatus::kLoaded);
    Check(again.Holdings().size() == positions.Holdings().size());
  } else {
    Check(positions.Holdings().empty());
  }

  const kv::LoadResult k = kv::ParseTicks(bytes, *store.dayOnShow);
  if (k.status != kv::FileStatus::kLoaded)
    for (const auto& s : store.dayOnShow->series) Check(s->ticks.size() == 1);
  return 0;
}
