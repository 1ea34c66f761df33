// The alarms as Windows sounds them: speaker tones with Beep, WAV files with PlaySound from the
// file, asynchronously. Used by the sound thread and by the settings dialog's listen button.
#pragma once

#include <cstdint>
#include <string>

#include "warn/Alarms.h"

namespace kv {

class CWinAlarmPlayer : public AlarmPlayer {
 public:
  void Tone(std::uint32_t frequency, int ms) override;
  // Plays only a path that names a readable regular file (WavPlayable); never the system's
  // default sound in its place.
  void Wav(const std::string& path) override;
};

}  // namespace kv
