#include "display/ChartMarks.h"

namespace kv {

// The system warnings keep their chart marks switched on: every signal of the warrant is drawn.
bool SignalChartMarkOn(int signalCode) { return signalCode != 0; }

}  // namespace kv
