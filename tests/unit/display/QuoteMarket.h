// A small market for the quote-list, update-cycle and push-link tests: a catalogue, day tables
// with warrants, their underlying stocks and the two indices, and records built by hand.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "market/HqData.h"
#include "analysis/Merge.h"
#include "platform/DateTime.h"

namespace kv::test {

inline double DayNumberOf(const std::string& text) {
  double d = 0;
  EXPECT_TRUE(ParseDate(text, d)) << text;
  return d;
}

// A record at a time of day.
inline std::unique_ptr<CHqRecord> Quote(double day, int hh, int mm, int ss, float price, int volume,
                                        std::uint32_t turnover) {
  auto r = std::make_unique<CHqRecord>();
  r->time = day + (hh * 3600 + mm * 60 + ss) / 86400.0;
  r->price = price;
  r->volume = volume;
  r->turnover = turnover;
  return r;
}

class QuoteMarket {
 public:
  // Rows point into the catalogue, which the client never grows while rows exist; the tests do,
  // so it gets room up front.
  QuoteMarket() { store.catalogue.reserve(256); }

  MarketStore store;

  // A new day table at the front of the store (the newest), shown and bound.
  CHqData& AddDay(const std::string& date) {
    auto d = std::make_unique<CHqData>();
    EXPECT_TRUE(d->SetDate(date));
    CHqData* p = d.get();
    store.days.insert(store.days.begin(), std::move(d));
    store.dayOnShow = p;
    store.boundDay = p;
    return *p;
  }

  WarrantInfo& AddCatalogue(const std::string& code, const std::string& name, const std::string& stockCode,
                            std::uint32_t issue = 1000) {
    WarrantInfo w;
    w.code = code;
    w.name = name;
    w.stockCode = stockCode;
    w.stockName = "S" + stockCode.substr(2);
    w.issueQuantity = issue;
    store.catalogue.push_back(w);
    return store.catalogue.back();
  }

  static CHqSeries& AddSeries(CHqData& day, const std::string& code, const std::string& name, float prevClose) {
    auto s = std::make_unique<CHqSeries>();
    s->SetCode(code);
    s->name = name;
    s->prevClose = prevClose;
    return *day.AddSeries(std::move(s));
  }

  // Appends a record as it is (no merge): for tests that set every value themselves.
  static CHqRecord& Put(CHqSeries& s, std::unique_ptr<CHqRecord> r) {
    s.records.push_back(std::move(r));
    s.currentPos = static_cast<int>(s.records.size()) - 1;
    return *s.records.back();
  }

  // Merges a record the way the station's data go in.
  static void Merge(CHqSeries& s, std::unique_ptr<CHqRecord> r, const CHqSeries* prev = nullptr) {
    ASSERT_EQ(MergeRecord(s, std::move(r), prev), 1);
    s.currentPos = static_cast<int>(s.records.size()) - 1;
  }
};

}  // namespace kv::test
