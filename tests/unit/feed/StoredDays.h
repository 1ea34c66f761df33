// Stored days for the replay and back-test tests: day files written under the db folder of a program
// as the client writes them, from a few prices per warrant.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "feed/DayFile.h"
#include "market/HqData.h"
#include "market/TradingClock.h"
#include "platform/DateTime.h"

namespace kv::test {

struct StoredQuote {
  int tradeSec = 0;
  float price = 0;
};

struct StoredWarrant {
  std::string code;
  std::string name;
  float prevClose = 1.0f;
  std::vector<StoredQuote> quotes;
};

// A day list with the quotes as records (volume rising by 10 lots a record).
inline std::unique_ptr<CHqSeries> StoredSeries(const std::string& date, const StoredWarrant& w) {
  double day = 0;
  ParseDate(date, day);
  auto s = std::make_unique<CHqSeries>();
  s->SetCode(w.code);
  s->name = w.name;
  s->day = date;
  s->openPrice = w.quotes.empty() ? w.prevClose : w.quotes.front().price;
  s->prevClose = w.prevClose;
  int volume = 0;
  for (const StoredQuote& q : w.quotes) {
    auto r = std::make_unique<CHqRecord>();
    r->tradeSec = static_cast<std::int16_t>(q.tradeSec);
    r->time = TradingClock::TimeOfIndex(day, q.tradeSec);
    r->price = q.price;
    volume += 10;
    r->volume = volume;
    r->turnover = static_cast<std::uint32_t>(volume * q.price);
    s->records.push_back(std::move(r));
  }
  return s;
}

// Writes the day files of the warrants into appFolder's db\date\.
inline bool WriteStoredDay(const std::string& appFolder, const std::string& date,
                           const std::vector<StoredWarrant>& warrants) {
  for (const StoredWarrant& w : warrants) {
    auto s = StoredSeries(date, w);
    s->filePath = DayFilePath(DayFolder(appFolder, date), w.code, w.name);
    if (!WriteDayList(*s, true)) return false;
  }
  return true;
}

}  // namespace kv::test
