// The warning side of the main window, without the window: the warnings of ini\warn.cfg and their
// engine, the lines of the trading day they belong to (db\warnlist.dat), the blink of the newest
// lines and the tray's flash. The window shows the lines and the tray picture, plays the alarms
// and opens the settings; what is kept and when it changes is decided here.
#pragma once

#include <string>

#include "market/HqData.h"
#include "warn/Alarms.h"
#include "warn/WarnDef.h"
#include "warn/WarnEngine.h"
#include "warn/WarnLines.h"

namespace kv {

class MainWarnings {
 public:
  // store outlives this; folder is the program folder (with its trailing separator).
  MainWarnings(const MarketStore& store, std::string folder);
  MainWarnings(const MainWarnings&) = delete;
  MainWarnings& operator=(const MainWarnings&) = delete;

  struct Loaded {
    std::string refusedText;  // what is wrong with ini\warn.cfg; empty when it was taken
    bool linesRestored = false;  // the day's lines came back from db\warnlist.dat
  };
  // The warnings, and the lines of the newest loaded day when the file belongs to it (restored
  // lines do not blink).
  Loaded Load();
  // The lines to the file of their day; false when it could not be written (nothing is written
  // before a day is known).
  bool SaveLines() const;
  // True once after the engine (or a trade's notice) added lines: the window follows them.
  bool TakeNewLines();
  // A new trading day: the lines of the day before go, the lines belong to the newest day now.
  void NewDay();

  struct TickResult {
    bool linesBlinked = false;  // the window redraws its lines
    bool trayChanged = false;   // the tray shows Flash().Shown() now
  };
  // One tick of the 500 ms timer.
  TickResult Tick();

  std::string ConfigPath() const { return folder_ + "ini\\warn.cfg"; }
  WarnDefList& Defs() { return defs_; }
  WarnLines& Lines() { return lines_; }
  const WarnLines& Lines() const { return lines_; }
  const TrayFlash& Flash() const { return flash_; }
  AlarmQueue& Alarms() { return alarms_; }
  WarnEngine& Engine() { return engine_; }
  const std::string& Day() const { return day_; }

 private:
  const MarketStore& store_;
  std::string folder_;
  WarnDefList defs_;
  WarnLines lines_;
  TrayFlash flash_;
  AlarmQueue alarms_;
  WarnEngine engine_;
  int linesSeen_ = 0;  // lines the window has taken
  std::string day_;    // the trading day the lines belong to
};

}  // namespace kv
