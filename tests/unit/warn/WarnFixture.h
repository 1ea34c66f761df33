// Small market pieces for the warning tests: day tables with warrants whose records carry
// exactly the derived values a test sets.
#pragma once

#include <memory>
#include <string>

#include "market/HqData.h"
#include "market/TradingClock.h"
#include "platform/DateTime.h"
#include "warn/WarnDef.h"

namespace kv::test {

inline double DateOf(const std::string& text) {
  double d = 0;
  ParseDate(text, d);
  return d;
}

// A warrant day list appended to the table (opening price 1, kind 2, updated).
inline CHqSeries& AddWarrant(CHqData& day, const std::string& code, const std::string& name) {
  auto s = std::make_unique<CHqSeries>();
  s->SetCode(code);
  s->kind = kKindWarrant;
  s->name = name;
  s->openPrice = 1.0f;
  s->updated = true;
  return *day.AddSeries(std::move(s));
}

// A record at a trading-second index with a price; the day high and low follow it as a traded
// update moves them.
inline CHqRecord& AddRecord(CHqSeries& s, double date, int tradeSec, float price) {
  auto r = std::make_unique<CHqRecord>();
  r->tradeSec = static_cast<std::int16_t>(tradeSec);
  r->time = TradingClock::TimeOfIndex(date, tradeSec);
  r->price = price;
  if (price > s.dayHigh) s.dayHigh = price;
  if (price < s.dayLow) s.dayLow = price;
  s.records.push_back(std::move(r));
  return *s.records.back();
}

inline std::unique_ptr<CHqData> NewDay(const std::string& date) {
  auto d = std::make_unique<CHqData>();
  d->SetDate(date);
  return d;
}

// 涨5: up more than 5 %, buys 1000 shares while nothing of the warrant is held or ordered.
inline std::unique_ptr<WarnDef> UpBuys1000() {
  auto up = std::make_unique<WarnDef>();
  up->name = "涨5";
  up->changeMode = 1;
  up->changeThreshold = 0.05f;
  up->autoBuy = 1;
  up->buyQuantity = 1000;
  up->rebuySeconds = 0;
  return up;
}

}  // namespace kv::test
