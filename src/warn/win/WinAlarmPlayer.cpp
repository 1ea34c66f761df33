/*
 * Sounds alarms on Windows: speaker tones through Beep, WAV files asynchronously through
 * PlaySound.
 */
#include "warn/win/WinAlarmPlayer.h"

#include <windows.h>

#include <mmsystem.h>

namespace kv {

void CWinAlarmPlayer::Tone(std::uint32_t frequency, int ms) {
  // A zero or negative length sounds nothing.
  if (ms > 0) Beep(static_cast<DWORD>(frequency), static_cast<DWORD>(ms));
}

void CWinAlarmPlayer::Wav(const std::string& path) {
  if (!WavPlayable(path)) return;
  PlaySoundA(path.c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT);
}

}  // namespace kv
