// The order-entry scripts of a trade settings file (ini\trade.cfg or a .trd file from another user)
// on arbitrary file contents, in memory: every step taken is one the editor could have made (no
// other key, no delay over the bound, no click outside the coordinates), no script is longer than
// the bound, and what is taken writes back and reads back as the same steps.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "storage/RecFile.h"
#include "trade/TradeScript.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kv::RecFile file;
  if (!file.Parse(std::string(reinterpret_cast<const char*>(data), size))) return 0;
  for (const char* section : {"BUY", "SEL"}) {
    if (!file.SelectSection(section)) continue;
    const kv::ScriptRead read = kv::LoadSteps(file);
    if (read.tooLong && !read.steps.empty()) std::abort();
    if (read.steps.size() > static_cast<std::size_t>(kv::kMaxScriptSteps)) std::abort();
    for (const kv::TradeStep& step : read.steps)
      if (!kv::IsValidStep(step) || step.kind == kv::StepKind::kEmpty) std::abort();
    kv::RecFile copy;
    copy.SelectSection("BUY", true);
    kv::SaveSteps(copy, read.steps);
    const kv::ScriptRead again = kv::LoadSteps(copy);
    if (!(again.steps == read.steps) || !again.refusals.empty()) std::abort();
  }
  return 0;
}
