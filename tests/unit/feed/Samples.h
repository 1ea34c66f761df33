// Small day lists for the market tests: records a merge keeps as they are (one per 30-second slot,
// turnover always growing).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "feed/DayFile.h"
#include "market/HqData.h"
#include "market/RecordCodec.h"
#include "platform/DateTime.h"

namespace kv::test {

inline double DayOf(const std::string& text) {
  double d = 0;
  EXPECT_TRUE(ParseDate(text, d)) << text;
  return d;
}

// The record of slot `slot` (from 9:30:10 on, every 30 seconds).
inline std::unique_ptr<CHqRecord> SlotRecord(double day, int slot, bool levels) {
  auto r = std::make_unique<CHqRecord>();
  const int clock = 9 * 3600 + 30 * 60 + slot * 30 + 10;
  r->time = day + clock / 86400.0;
  r->price = 1.5f + 0.001f * static_cast<float>(slot);
  r->volume = 100 * (slot + 1);
  r->turnover = static_cast<std::uint32_t>(200 * (slot + 1));
  if (levels) {
    r->SetLevels({{r->price - 0.001f, 10u + static_cast<unsigned>(slot)}, {r->price - 0.002f, 20}},
                 {{r->price + 0.001f, 30}});
  }
  return r;
}

// A day list of `records` records from slot `firstSlot` on, its file path below folder (none when
// folder is empty or the name is refused).
inline std::unique_ptr<CHqSeries> SampleSeries(const std::string& code, const std::string& name,
                                               const std::string& date, int records,
                                               const std::string& folder = std::string(), int firstSlot = 0) {
  auto s = std::make_unique<CHqSeries>();
  s->SetCode(code);
  s->name = name;
  s->day = date;
  s->openPrice = 1.5f;
  s->prevClose = 1.45f;
  for (int i = 0; i < records; ++i)
    s->records.push_back(SlotRecord(DayOf(date), firstSlot + i, KindCarriesLevels(s->kind)));
  if (!folder.empty()) s->filePath = DayFilePath(folder, code, name);
  return s;
}

}  // namespace kv::test
