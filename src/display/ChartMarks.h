// Whether the chart marks a trading signal. The system warning of each of the four signals
// carries a chart mark; the chart draws a signal's circle only while that mark is on.
#pragma once

namespace kv {

class WarnDefList;

// signalCode: -1 chase, other negative entry, 1 escape, other positive exit; 0 is no signal.
// warnings: the user's list, whose first four entries are the system warnings; none marks every
// signal (a chart drawn without the user's settings, as in tests and benchmarks).
bool SignalChartMarkOn(int signalCode, const WarnDefList* warnings);

}  // namespace kv
