// Numeric contract of the derived values
// ---------------------------------------
// Inputs are the stored single-precision prices and the integer volumes and turnovers. Every
// derived real is computed in double precision and rounded to single precision once, when it is
// stored. A value that feeds another one (DIF into DEA, K into D, the previous record's EMA, DEA,
// K and D) is read back from its stored single-precision field, exactly as a later recompute reads
// it, so deriving records one by one as they arrive and deriving a whole day again afterwards give
// the same bits.
//
// Windows are measured in trading seconds, not in records. The scan starts at the record itself
// and walks backwards through its day list and then through the preceding day's list (never more
// than one day), with D = the trading seconds between the record and the visited one (0 counts as
// 1, so a rate never divides by 0). D does not grow steadily along the scan: today's call-auction
// records (negative indexes) come before the preceding day's close, which lies closer. So every
// test below is made at every visited record:
//   - the KDJ and Bollinger windows take every visited record with D <= N*60; a record beyond
//     marks its window complete, which only serves the stop test;
//   - the price averages (avg10, ma1..ma3) are the running mean of every visited record up to and
//     including the first one with D >= the window, and change5 and the turnover rates look at
//     that same first record. An average still below kMinValue, or a rate still 0, is tried again
//     at each older record until the scan stops. Setting ma3 completes the averages and setting
//     the 30-minute rate completes the rates, again only for the stop test. A value whose window
//     the scan never reaches stays "not yet available";
//   - the scan ends once KDJ, Bollinger, averages and rates are all complete (at most the longest
//     window, 240 records at 120 minutes), or when the records run out.
// A stored record derived again (position >= 0) clears its averages and rates first; its change,
// day average price, avg10 and change5 are kept (none of them depends on the parameters).
// Every ratio divides only when both values are at least kMinValue and is 0 otherwise; a
// variance below kMinVariance gives no deviation.
// Sums: the running price sum, the Bollinger sum and sum of squares are doubles; turnovers are
// summed in 64 bits (the preceding day's total is added when the scan crosses into it, which can
// pass 32 bits for a market index) and a rate is the integer quotient H / D.
// MACD and KDJ smooth once per record, i.e. once per 30-second slot, while their lengths are given
// in minutes: a length of S minutes spans 2S records, so the weight of the new value is 2/(2S+1)
// for the EMAs and 1/(2M) for K and D, not 2/(S+1) and 1/M.
#include "analysis/Derive.h"

#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "market/TradingClock.h"
#include "market/HqData.h"
#include "base/Progress.h"

namespace kv {

namespace {

constexpr double kMinValue = 0.00001;   // below this a divisor (or dividend) counts as 0
constexpr double kMinVariance = 1e-12;
constexpr float kChange5Pending = -99999.0f;  // change5 below this is still "not yet available"
// Fixed windows of the scan, in trading seconds.
constexpr int kChange5Span = 300;
constexpr int kAvg10Span = 600;
constexpr int kRate5Span = 300;
constexpr int kRate15Span = 900;
constexpr int kRate30Span = 1800;

// a / b - 1, or 0 unless both are at least kMinValue.
float RatioMinusOne(double a, double b) {
  if (a < kMinValue || b < kMinValue) return 0.0f;
  return static_cast<float>(a / b - 1.0);
}

using RecordList = std::vector<std::unique_ptr<CHqRecord>>;

// State of the backward window scan of one record.
class WindowScan {
 public:
  WindowScan(CHqRecord& r, const IndicatorParams& p)
      : r_(r),
        t_(r.tradeSec),
        u_(r.turnover),
        kdjSpan_(p.kdjN * 60),
        bollSpan_(p.bollN * 60),
        ma1Span_(p.ma1 * 60),
        ma2Span_(p.ma2 * 60),
        ma3Span_(p.ma3 * 60) {
    UpdateNextTry();
  }

  // Moves the reference point onto the preceding day: its records are a whole trading day earlier
  // and its turnover is counted on top of today's.
  void EnterPreviousDay(const CHqRecord& prevLast) {
    t_ += TradingClock::kDayLength;
    u_ += prevLast.turnover;
  }

  // Takes records[from], records[from - 1], ... records[0] into the windows, newest first, until
  // every window is complete (the result is then true) or the records run out.
  // A record outside a window only marks that window complete for the stop test: the distances do
  // not grow steadily along the scan (today's call-auction records lie further back than the
  // preceding day's close), so every visited record is tested against every window.
  bool VisitBackwards(const RecordList& records, int from) {
    // The running state lives in locals for the loop, which is where deriving spends its time.
    const int t = t_;
    const int kdjSpan = kdjSpan_, bollSpan = bollSpan_;
    double high = high_, low = low_, bollSum = bollSum_, bollSquares = bollSquares_, priceSum = priceSum_;
    int bollCount = bollCount_, priceCount = priceCount_;
    bool kdjDone = kdjDone_, bollDone = bollDone_;
    bool triedDone = averagesDone_ && ratesDone_;
    int nextTry = nextTry_;
    bool done = false;
    for (int i = from; i >= 0 && !done; --i) {
      const CHqRecord& v = *records[static_cast<std::size_t>(i)];
      int d = t - v.tradeSec;
      if (d == 0) d = 1;
      const double price = v.price;

      if (d > kdjSpan) {
        kdjDone = true;
      } else {
        if (price > high) high = price;
        if (price < low) low = price;
      }
      if (d > bollSpan) {
        bollDone = true;
      } else {
        bollSum += price;
        bollSquares += price * price;
        ++bollCount;
      }
      priceSum += price;
      ++priceCount;
      if (d >= nextTry) {
        TryValues(v, d, static_cast<float>(priceSum / priceCount));
        nextTry = nextTry_;
        triedDone = averagesDone_ && ratesDone_;
      }
      done = kdjDone && bollDone && triedDone;
    }
    high_ = high;
    low_ = low;
    bollSum_ = bollSum;
    bollSquares_ = bollSquares;
    priceSum_ = priceSum;
    bollCount_ = bollCount;
    priceCount_ = priceCount;
    kdjDone_ = kdjDone;
    bollDone_ = bollDone;
    return done;
  }

  double High() const { return high_; }
  double Low() const { return low_; }
  int BollCount() const { return bollCount_; }
  double BollSum() const { return bollSum_; }
  double BollSquares() const { return bollSquares_; }

 private:
  // The values that look at the first record old enough for them (mean: the running average up to
  // and including v). One not found yet (change5 still pending, an average still below kMinValue,
  // a rate still 0) is tried again at every older record until the scan stops; setting ma3 and the
  // longest rate only completes their group for the stop test.
  void TryValues(const CHqRecord& v, int d, float mean) {
    if (r_.change5 < kChange5Pending && d >= kChange5Span) r_.change5 = RatioMinusOne(r_.price, v.price);

    if (r_.avg10 < kMinValue && d >= kAvg10Span) r_.avg10 = mean;
    if (r_.ma1Value < kMinValue && d >= ma1Span_) r_.ma1Value = mean;
    if (r_.ma2Value < kMinValue && d >= ma2Span_) r_.ma2Value = mean;
    if (r_.ma3Value < kMinValue && d >= ma3Span_) {
      r_.ma3Value = mean;
      averagesDone_ = true;
    }
    const std::uint64_t gained = u_ > v.turnover ? u_ - v.turnover : 0;
    const std::uint64_t span = static_cast<std::uint64_t>(d);
    if (r_.amountRate5 == 0 && d >= kRate5Span) r_.amountRate5 = static_cast<std::uint32_t>(gained / span);
    if (r_.amountRate15 == 0 && d >= kRate15Span) {
      r_.amountRate15 = static_cast<std::uint32_t>(gained / span);
      if (r_.amountRate15 != 0) r_.amountRateRatio = RatioMinusOne(r_.amountRate5, r_.amountRate15);
    }
    if (r_.amountRate30 == 0 && d >= kRate30Span) {
      r_.amountRate30 = static_cast<std::uint32_t>(gained / span);
      ratesDone_ = true;
    }
    UpdateNextTry();
  }

  // The smallest distance at which TryValues can change anything: a visited record nearer than
  // that skips it, which gives the same values as trying every value at every record.
  void UpdateNextTry() {
    int next = std::numeric_limits<int>::max();
    auto pending = [&next](bool open, int span) {
      if (open && span < next) next = span;
    };
    pending(r_.change5 < kChange5Pending, kChange5Span);
    pending(r_.avg10 < kMinValue, kAvg10Span);
    pending(r_.ma1Value < kMinValue, ma1Span_);
    pending(r_.ma2Value < kMinValue, ma2Span_);
    pending(r_.ma3Value < kMinValue, ma3Span_);
    pending(r_.amountRate5 == 0, kRate5Span);
    pending(r_.amountRate15 == 0, kRate15Span);
    pending(r_.amountRate30 == 0, kRate30Span);
    nextTry_ = next;
  }

  CHqRecord& r_;
  int t_;
  std::uint64_t u_;
  const int kdjSpan_, bollSpan_, ma1Span_, ma2Span_, ma3Span_;
  int nextTry_ = 0;
  double high_ = -100000.0, low_ = 100000.0;
  double bollSum_ = 0, bollSquares_ = 0;
  int bollCount_ = 0;
  double priceSum_ = 0;
  int priceCount_ = 0;
  bool kdjDone_ = false, bollDone_ = false, averagesDone_ = false, ratesDone_ = false;
};

void DeriveMacd(CHqRecord& r, const CHqRecord* q, double base, const IndicatorParams& p) {
  const double price = r.price;
  const double s = p.macdShort, g = p.macdLong, m = p.macdMid;
  const double prevShort = q ? q->emaShort : price;
  const double prevLong = q ? q->emaLong : price;
  const double prevDea = q ? q->dea : 0.0;
  r.emaShort = static_cast<float>(((2 * s - 1) * prevShort + 2 * price) / (2 * s + 1));
  r.emaLong = static_cast<float>(((2 * g - 1) * prevLong + 2 * price) / (2 * g + 1));
  r.dif = static_cast<float>(static_cast<double>(r.emaShort) - r.emaLong);
  r.dea = static_cast<float>(((2 * m - 1) * prevDea + 2.0 * r.dif) / (2 * m + 1));
  r.macd = static_cast<float>(2.0 * (static_cast<double>(r.dif) - r.dea));
  const double shifted = static_cast<double>(r.macd) + base;
  r.macdRatio = (base >= kMinValue && shifted >= kMinValue) ? static_cast<float>(shifted / base - 1.0) : 0.0f;
}

void DeriveKdj(CHqRecord& r, const CHqRecord* q, const WindowScan& scan, const IndicatorParams& p) {
  const double range = scan.High() - scan.Low();
  const double rsv = range >= kMinValue ? (r.price - scan.Low()) / range * 100.0 : 0.0;
  const double prevK = q ? q->kValue : 50.0;
  const double prevD = q ? q->dValue : 50.0;
  const double m1 = p.kdjM1, m2 = p.kdjM2;
  r.kValue = static_cast<float>((rsv + (2 * m1 - 1) * prevK) / (2 * m1));
  r.dValue = static_cast<float>((static_cast<double>(r.kValue) + (2 * m2 - 1) * prevD) / (2 * m2));
  r.jValue = static_cast<float>(3.0 * r.kValue - 2.0 * r.dValue);
}

void DeriveBollinger(CHqRecord& r, const WindowScan& scan, const IndicatorParams& p) {
  double middle = r.price;
  double deviation = 0;
  const int n = scan.BollCount();
  if (n >= 1) {
    middle = scan.BollSum() / n;
    const double variance = scan.BollSquares() / n - middle * middle;
    // The sample correction uses the window's nominal length, not the number of records in it.
    if (variance >= kMinVariance && p.bollN > 1)
      deviation = std::sqrt(variance * p.bollN / (p.bollN - 1));
  }
  r.bollMid = static_cast<float>(middle);
  r.bollUpper = static_cast<float>(middle + 2 * deviation);
  r.bollLower = static_cast<float>(middle - 2 * deviation);
}

void RederiveSeries(CHqSeries& s, const CHqSeries* prevDay, const IndicatorParams& p) {
  for (std::size_t i = 0; i < s.records.size(); ++i)
    DeriveRecordValues(s, *s.records[i], prevDay, static_cast<int>(i), p);
}

}  // namespace

void DeriveRecordValues(const CHqSeries& series, CHqRecord& record, const CHqSeries* prevDay, int position,
                        const IndicatorParams& params) {
  const int count = static_cast<int>(series.records.size());
  const int at = position < 0 ? count - 1 : position;
  if (at < 0 || at >= count || series.records[static_cast<std::size_t>(at)].get() != &record) {
    assert(!"DeriveRecordValues: the record is not at the given place of its day list");
    return;
  }
  const bool hasPrevDay = prevDay && !prevDay->records.empty();
  const CHqRecord* q = at > 0 ? series.records[static_cast<std::size_t>(at - 1)].get()
                              : (hasPrevDay ? prevDay->records.back().get() : nullptr);
  const double base = series.prevClose;

  if (position >= 0) {
    // Found again by the scan below.
    record.ma1Value = record.ma2Value = record.ma3Value = 0;
    record.amountRate5 = record.amountRate15 = record.amountRate30 = 0;
  } else {
    record.changeRatio = RatioMinusOne(record.price, base);
    record.avgPrice = record.AveragePrice();
  }

  WindowScan scan(record, params);
  if (!scan.VisitBackwards(series.records, at) && hasPrevDay) {
    scan.EnterPreviousDay(*prevDay->records.back());
    scan.VisitBackwards(prevDay->records, static_cast<int>(prevDay->records.size()) - 1);
  }

  DeriveMacd(record, q, base, params);
  DeriveKdj(record, q, scan, params);
  DeriveBollinger(record, scan, params);
}

void DeriveRecordValues(const CHqSeries& series, CHqRecord& record, const CHqSeries* prevDay, int position) {
  DeriveRecordValues(series, record, prevDay, position, TheIndicatorParams());
}

void RecomputeAllIndicators(MarketStore& store, const IndicatorParams& params, ProgressSink* progress) {
  if (progress) {
    progress->SetRange(static_cast<int>(store.days.size()));
    progress->SetText("正在应用设置，请稍后...");
  }
  const CHqData* prev = nullptr;
  int done = 0;
  // The store keeps the newest day first; each day continues from the day before it.
  for (auto day = store.days.rbegin(); day != store.days.rend(); ++day) {
    CHqData& d = **day;
    for (auto s = d.series.rbegin(); s != d.series.rend(); ++s)
      RederiveSeries(**s, prev ? prev->FindByCode((*s)->code) : nullptr, params);
    if (d.composite) RederiveSeries(*d.composite, prev ? prev->composite.get() : nullptr, params);
    prev = &d;
    if (progress) progress->SetPos(++done);
  }
  if (progress) progress->Hide();
}

void RecomputeAllIndicators(MarketStore& store, ProgressSink* progress) {
  RecomputeAllIndicators(store, TheIndicatorParams(), progress);
}

}  // namespace kv
