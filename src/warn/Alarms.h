// What a firing sets off besides its line: the tray icon's flash and a sound. The flash is a pair
// of counters advanced by the main window's 500 ms timer; sounds wait in a queue that the sound
// thread plays.
//
// The queue is the only data the sound thread shares with the window thread. The thread takes
// everything queued under the queue's lock and plays it after letting go, so a firing during a
// long alarm never waits for the speaker.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace kv {

struct WarnDef;

// The icon the tray shows; the window maps each to its icon resource.
enum class TrayIcon { kNormal, kBuySignal, kSellSignal, kUserWarning };

// The tray's flash. A buy-side signal shows its icon five times, a sell-side signal likewise, a
// user warning four times; a signal flash hides a pending user flash until it ends.
class TrayFlash {
 public:
  // direction: +1 entry or chase signal, -1 exit or escape signal.
  void SignalFired(int direction) { signal_ = direction > 0 ? 1 : -1; }
  void UserFired() { user_ = 1; }
  // One timer tick; true when the icon shown changed.
  bool Tick();
  TrayIcon Shown() const { return shown_; }
  int SignalCounter() const { return signal_; }
  int UserCounter() const { return user_; }

 private:
  // Alternates icon and the normal icon, advancing counter by step on each return to normal.
  void Flash(TrayIcon icon, int& counter, int step, int end);

  int signal_ = 0;  // positive buy side, negative sell side, 0 idle
  int user_ = 0;
  TrayIcon shown_ = TrayIcon::kNormal;
};

// One sound: a speaker tone repeated count times (frequency not 0), or a WAV file.
struct AlarmRequest {
  std::uint32_t frequency = 0;
  int count = 0;
  std::string wavPath;
  bool operator==(const AlarmRequest& o) const {
    return frequency == o.frequency && count == o.count && wavPath == o.wavPath;
  }
};

class AlarmQueue {
 public:
  void Push(AlarmRequest request);
  // The warning's sound: its speaker when on (which wins over a WAV file), else its WAV file
  // when on, else nothing.
  void QueueFor(const WarnDef& warning);
  std::size_t Size() const;
  // Everything queued, oldest first; the queue is empty afterwards.
  std::vector<AlarmRequest> TakeAll();

 private:
  mutable std::mutex mutex_;
  std::vector<AlarmRequest> items_;
};

// Sounds as the system makes them (the Windows build: Beep and PlaySound).
class AlarmPlayer {
 public:
  virtual ~AlarmPlayer() = default;
  // Blocks for the tone's length.
  virtual void Tone(std::uint32_t frequency, int ms) = 0;
  // Starts playing the file and returns at once.
  virtual void Wav(const std::string& path) = 0;
  virtual void Pause(int ms) { platform::SleepMs(ms); }
};

// Tone length, the pause after each tone, the pause after each request, and the most tones one
// request sounds.
inline constexpr int kToneMs = 40;
inline constexpr int kToneGapMs = 16;
inline constexpr int kAlarmGapMs = 100;
inline constexpr int kMaxAlarmTones = 5;

// A WAV path is played only when it names a readable regular file on this machine; a network
// path (two leading separators) never is, so a settings file cannot make the client reach out.
bool WavPlayable(const std::string& path);

// Plays requests in order; stops between requests once keepGoing turns false.
void PlayAlarms(const std::vector<AlarmRequest>& requests, AlarmPlayer& player,
                const std::atomic<bool>* keepGoing = nullptr);

// The sound thread: every kPollMs it plays what the queue holds.
class SoundThread {
 public:
  static constexpr int kPollMs = 100;
  // How long Stop waits for a pass in progress before ending the thread by force.
  static constexpr int kStopWaitMs = 10000;

  SoundThread(AlarmQueue& queue, AlarmPlayer& player) : queue_(queue), player_(player) {}
  ~SoundThread() { Stop(); }
  SoundThread(const SoundThread&) = delete;
  SoundThread& operator=(const SoundThread&) = delete;

  bool Start();
  // Clears the run flag and waits for the thread; what is still queued stays queued.
  void Stop();
  bool Running() const { return thread_.Running(); }

 private:
  void Body();

  AlarmQueue& queue_;
  AlarmPlayer& player_;
  std::atomic<bool> run_{false};
  platform::Thread thread_;
};

}  // namespace kv
