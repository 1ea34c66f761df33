// Readable test failures for a parameter set. Every test file that prints an IndicatorParams
// includes this, so all of them print it the same way.
#pragma once

#include <ostream>

#include "analysis/IndicatorParams.h"

namespace kv {

inline void PrintTo(const IndicatorParams& p, std::ostream* os) {
  *os << "MA " << p.ma1 << "," << p.ma2 << "," << p.ma3 << " MACD " << p.macdShort << "," << p.macdLong << ","
      << p.macdMid << " KDJ " << p.kdjN << "," << p.kdjM1 << "," << p.kdjM2 << " BOLL " << p.bollN;
}

}  // namespace kv
