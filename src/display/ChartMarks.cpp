/*
 * Tells whether a signal gets its chart circle, from the chart mark of its system warning.
 */
#include "display/ChartMarks.h"

#include "warn/WarnDef.h"
#include "warn/WarnEval.h"

namespace kv {

bool SignalChartMarkOn(int signalCode, const WarnDefList* warnings) {
  if (signalCode == 0) return false;
  if (!warnings) return true;
  const int at = SystemWarningFor(signalCode);
  // An index past the list, or an entry that is not a system warning, leaves the signal unmarked.
  return at < warnings->Count() && warnings->At(at).IsSystem() && warnings->At(at).chartMark != 0;
}

}  // namespace kv
