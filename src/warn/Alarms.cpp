/*
 * Sets off the tray flash and the sounds of a firing. TrayFlash steps the tray picture once per
 * timer tick, and AlarmQueue holds sound requests under its mutex. SoundThread polls the queue,
 * takes each batch in one locked swap and plays it through PlayAlarms outside the lock. PlayAlarms
 * also checks the run flag that Stop clears, between requests.
 */
#include "warn/Alarms.h"

#include <algorithm>
#include <utility>

#include "warn/WarnDef.h"

namespace kv {

// ---- TrayFlash ---------------------------------------------------------------------------------

void TrayFlash::Flash(TrayIcon icon, int& counter, int step, int end) {
  // The counter moves only on the step back to normal. A signal starting at 1 shows its icon on
  // ticks 1, 3, 5, 7 and 9 and reaches 6 on tick 10, where it resets to 0.
  if (shown_ == TrayIcon::kNormal) {
    shown_ = icon;
    return;
  }
  shown_ = TrayIcon::kNormal;
  counter += step;
  if (counter == end) counter = 0;
}

bool TrayFlash::Tick() {
  const TrayIcon before = shown_;
  if (signal_ > 0) {
    Flash(TrayIcon::kBuySignal, signal_, 1, 6);
  } else if (signal_ < 0) {
    // The sell side counts from -1 down to -6 the same way; a user warning ends at 5, so its icon
    // shows four times.
    Flash(TrayIcon::kSellSignal, signal_, -1, -6);
  } else if (user_ != 0) {
    Flash(TrayIcon::kUserWarning, user_, 1, 5);
  } else {
    shown_ = TrayIcon::kNormal;
  }
  return shown_ != before;
}

// ---- AlarmQueue --------------------------------------------------------------------------------

void AlarmQueue::Push(AlarmRequest request) {
  std::lock_guard<std::mutex> lock(mutex_);
  items_.push_back(std::move(request));
}

void AlarmQueue::QueueFor(const WarnDef& warning) {
  if (warning.speakerOn) {
    Push({static_cast<std::uint32_t>(warning.speakerHz), warning.speakerRepeats, std::string()});
  } else if (warning.wavOn) {
    Push({0, 0, warning.wavPath});
  }
}

std::size_t AlarmQueue::Size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return items_.size();
}

std::vector<AlarmRequest> AlarmQueue::TakeAll() {
  std::vector<AlarmRequest> taken;
  std::lock_guard<std::mutex> lock(mutex_);
  // The swap empties the queue while the lock is held, so Push waits only for the swap, never for
  // playing.
  taken.swap(items_);
  return taken;
}

// ---- Playing -----------------------------------------------------------------------------------

bool WavPlayable(const std::string& path) {
  if (path.empty()) return false;
  const bool network = path.size() >= 2 && (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/');
  return !network && platform::IsReadableRegularFile(path);
}

void PlayAlarms(const std::vector<AlarmRequest>& requests, AlarmPlayer& player, const std::atomic<bool>* keepGoing) {
  for (const AlarmRequest& r : requests) {
    if (keepGoing && !*keepGoing) return;
    if (r.frequency != 0) {
      // Example: a count of 3 takes 3 × (40 + 16) ms plus the 100 ms gap, 268 ms in all; a count
      // of 9 sounds only five tones.
      const int tones = std::min(r.count, kMaxAlarmTones);
      for (int i = 0; i < tones; ++i) {
        player.Tone(r.frequency, kToneMs);
        player.Pause(kToneGapMs);
      }
    } else if (WavPlayable(r.wavPath)) {
      player.Wav(r.wavPath);
    }
    player.Pause(kAlarmGapMs);
  }
}

// ---- SoundThread -------------------------------------------------------------------------------

bool SoundThread::Start() {
  if (thread_.Running()) return true;
  // Set before the thread starts so that Body does not exit at once; cleared again when starting
  // fails.
  run_ = true;
  if (thread_.Start([this] { Body(); })) return true;
  run_ = false;
  return false;
}

void SoundThread::Stop() {
  run_ = false;
  if (!thread_.Join(kStopWaitMs)) thread_.Terminate(0);
}

void SoundThread::Body() {
  // Nothing may leave a thread body; a player that throws loses its pass, not the process.
  while (run_) {
    platform::SleepMs(kPollMs);
    if (queue_.Size() == 0) continue;
    try {
      PlayAlarms(queue_.TakeAll(), player_, &run_);
    } catch (...) {
    }
  }
}

}  // namespace kv
