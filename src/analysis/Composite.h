// The warrant composite index and the trading signals, derived over a whole day table after each
// batch of updates.
#pragma once

#include "analysis/IndicatorParams.h"

namespace kv {

class CHqData;
class CHqSeries;

// Brings the composite index of day up to date, one record per 30-second slot (the average price
// and the summed volume and turnover of every warrant at the end of the slot), and scans the
// warrants that traded in each new slot for the entry, chase, exit and escape signals.
// loading: true while the opening data are loaded (signals found then are not new).
// prevComposite: the preceding day's composite index, or none.
void UpdateComposite(CHqData& day, bool loading, const CHqSeries* prevComposite, const IndicatorParams& params);
// The same with the process-wide parameter set.
void UpdateComposite(CHqData& day, bool loading, const CHqSeries* prevComposite);

// Name of the composite index's day list.
extern const char* const kCompositeName;

// A new signal is looked for only this many trading seconds after the record of the last one.
constexpr int kSignalSpacing = 240;

}  // namespace kv
