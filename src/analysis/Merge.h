// The one way a quote record enters a day list: live from the station, from the opening data or
// from a day file.
#pragma once

#include <memory>

#include "analysis/IndicatorParams.h"

namespace kv {

class CHqSeries;
struct CHqRecord;

// Merges a new record into series, which takes it over. At most one record is kept per 30-second
// slot of trading time: a record inside the slot of the last one replaces it (the old one moves to
// the replaced records), a later one is appended. Keeps open, high, low, previous close, the depth
// sums and, for warrants, the tick list, then derives the record's values (prevDay: the same
// security's day list of the preceding loaded day, or none).
// Returns 1 when the record was taken, 0 when it was refused (no new turnover beyond the last
// record's, by more than 5 units of 100 yuan) and freed.
int MergeRecord(CHqSeries& series, std::unique_ptr<CHqRecord> record, const CHqSeries* prevDay,
                const IndicatorParams& params);
// The same with the process-wide parameter set.
int MergeRecord(CHqSeries& series, std::unique_ptr<CHqRecord> record, const CHqSeries* prevDay);

// End of the 30-second slot that a record at this trading-second index belongs to (the division
// truncates toward zero, so the slot of an index before the open ends above it).
int SlotEnd(int index);

}  // namespace kv
