// The derived values of a quote record: change, day average price, moving averages, turnover
// rates, MACD, KDJ and Bollinger bands. They are computed when a record enters its day list and
// again for every stored record when the parameters change; both ways give the same bits.
#pragma once

#include "analysis/IndicatorParams.h"

namespace kv {

class CHqSeries;
struct CHqRecord;
struct MarketStore;
class ProgressSink;

// Fills the derived values of record, which belongs to series.
//   position -1: record is the series' last record, just appended or just put in place of the
//                last one; its change and day average price are computed too.
//   position p:  record is series.records[p]; its values are computed again (change and day
//                average price are kept as they are).
// prevDay is the same security's day list of the preceding loaded trading day, or none; the
// windows and the smoothing continue into it.
void DeriveRecordValues(const CHqSeries& series, CHqRecord& record, const CHqSeries* prevDay, int position,
                        const IndicatorParams& params);
// The same with the process-wide parameter set.
void DeriveRecordValues(const CHqSeries& series, CHqRecord& record, const CHqSeries* prevDay, int position);

// Derives every stored record of every loaded day again, oldest day first, so that each day
// continues from the values just computed for the day before. progress (may be none) gets the
// number of days as its range, the text "正在应用设置，请稍后..." and one step per day, and is
// hidden at the end; redrawing the chart is the caller's.
void RecomputeAllIndicators(MarketStore& store, const IndicatorParams& params, ProgressSink* progress);
// The same with the process-wide parameter set.
void RecomputeAllIndicators(MarketStore& store, ProgressSink* progress);

}  // namespace kv
