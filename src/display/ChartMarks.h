// Whether the chart marks a trading signal. The system warning of each of the four signals
// carries a chart mark; the chart draws a signal's circle only while that mark is on.
#pragma once

namespace kv {

// signalCode: -1 chase, other negative entry, 1 escape, other positive exit.
bool SignalChartMarkOn(int signalCode);

}  // namespace kv
