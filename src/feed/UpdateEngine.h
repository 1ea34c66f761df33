// A per-update engine: what runs on the window thread once a pushed message of quotes has been
// merged into the day on show and the composite index and the signals have been brought up to
// date. The warnings and the automatic trading are engines; the live session runs every
// registered engine, in the order registered, once per merged message.
#pragma once

#include <vector>

#include "market/HqData.h"

namespace kv {

class UpdateEngine {
 public:
  virtual ~UpdateEngine() = default;
  // day: the day on show. warrants: its day lists of kind 2 or 3 that took a record of this
  // message (their updated flag is set), in table order; never empty. True when a warning fired,
  // which lets the quote list follow the first warning line.
  virtual bool ProcessBatch(CHqData& day, const std::vector<CHqSeries*>& warrants) = 0;
};

}  // namespace kv
