/*
 * Keeps the warning lines tied to the newest trading day in the store. Load reads the definitions
 * and restores lines only once a day exists. NewDay clears the lines and rebinds day_, and
 * SaveLines writes them under day_. linesSeen_ counts the lines already handed to the window.
 */
#include "app/MainWarnings.h"

#include <utility>

namespace kv {

MainWarnings::MainWarnings(const MarketStore& store, std::string folder)
    : store_(store), folder_(std::move(folder)), engine_(defs_, store, lines_, flash_, alarms_) {}

MainWarnings::Loaded MainWarnings::Load() {
  Loaded out;
  const WarnFileResult r = defs_.Load(ConfigPath());
  if (!r.ok) out.refusedText = r.text;
  if (store_.days.empty()) return out;
  day_ = store_.days.front()->dateText;
  if (LoadWarnLines(WarnListPath(folder_), day_, lines_)) {
    // Restored lines count as seen, so the first TakeNewLines does not report them.
    linesSeen_ = lines_.Count();
    out.linesRestored = true;
  }
  return out;
}

bool MainWarnings::SaveLines() const {
  if (day_.empty()) return true;
  return SaveWarnLines(WarnListPath(folder_), day_, lines_);
}

bool MainWarnings::TakeNewLines() {
  if (lines_.Count() == linesSeen_) return false;
  linesSeen_ = lines_.Count();
  return true;
}

void MainWarnings::NewDay() {
  lines_.Clear();
  linesSeen_ = 0;
  if (!store_.days.empty()) day_ = store_.days.front()->dateText;
}

MainWarnings::TickResult MainWarnings::Tick() {
  TickResult out;
  out.linesBlinked = lines_.Tick();
  out.trayChanged = flash_.Tick();
  return out;
}

}  // namespace kv
