/*
 * Checks the warning sound and tray pieces. TrayFlash turns fired signals and user warnings into a
 * tick-by-tick run of tray icons. AlarmQueue turns a warning's settings into queued sound
 * requests. PlayAlarms drives an AlarmPlayer through those requests, and SoundThread plays queued
 * requests on its own thread. The players here log each call as a text event, so whole runs of
 * tones, files and pauses compare as string lists. The thread test uses latches to hold the sound
 * thread inside a tone while the test thread pushes more work.
 */
#include "warn/Alarms.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "support/Latch.h"
#include "support/TempDir.h"
#include "warn/WarnDef.h"

namespace kv {
namespace {

// One letter per icon, so a run of ticks reads as a string; "?" appears only for a value outside
// the four enumerators.
std::string IconText(TrayIcon icon) {
  switch (icon) {
    case TrayIcon::kNormal: return "N";
    case TrayIcon::kBuySignal: return "B";
    case TrayIcon::kSellSignal: return "S";
    case TrayIcon::kUserWarning: return "U";
  }
  return "?";
}

// The icons shown after each of n ticks.
std::string Ticks(TrayFlash& tray, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) {
    tray.Tick();
    out += IconText(tray.Shown());
  }
  return out;
}

TEST(TrayFlashTest, SequencesTickByTick) {
  const struct {
    const char* what;
    int signal;  // +1, -1 or 0
    bool user;
    std::string icons;
  } cases[] = {
      {"a buy-side signal shows its icon five times", 1, false, "BNBNBNBNBNNN"},
      {"a sell-side signal five times", -1, false, "SNSNSNSNSNNN"},
      {"a user warning four times", 0, true, "UNUNUNUNNNNN"},
      {"a signal hides a pending user flash until it ends", 1, true, "BNBNBNBNBNUNUNUNUNNN"},
      {"idle", 0, false, "NNN"},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh TrayFlash, and the user warning fires before the signal, so
    // the fourth case shows the signal taking the first ticks while the user flash waits.
    TrayFlash tray;
    if (c.user) tray.UserFired();
    if (c.signal) tray.SignalFired(c.signal);
    EXPECT_EQ(Ticks(tray, static_cast<int>(c.icons.size())), c.icons) << c.what;
  }

  // A signal during a user flash: its first step brings the normal icon back (and counts), then
  // the user flash goes on where it was.
  TrayFlash tray;
  tray.UserFired();
  EXPECT_EQ(Ticks(tray, 1), "U");
  // The eighteen ticks split into nine for the signal (N, then four S each followed by N, the
  // first N counting as one of its five showings), eight for the rest of the user flash and a
  // final idle N.
  tray.SignalFired(-1);
  EXPECT_EQ(Ticks(tray, 18), "NSNSNSNSNUNUNUNUNN");
  EXPECT_EQ(tray.SignalCounter(), 0);
}

TEST(TrayFlashTest, TickTellsWhenTheIconChanged) {
  TrayFlash tray;
  // With nothing pending the icon stays normal, so Tick reports no change; after a user warning,
  // both the switch to U and the switch back to N count as changes.
  EXPECT_FALSE(tray.Tick());
  tray.UserFired();
  EXPECT_TRUE(tray.Tick());
  EXPECT_TRUE(tray.Tick());
}

TEST(AlarmQueueTest, WhatAFiringQueues) {
  const struct {
    const char* what;
    int speaker, wav;
    std::vector<AlarmRequest> queued;
  } cases[] = {
      {"speaker", 1, 0, {{3500, 8, ""}}},
      {"WAV", 0, 1, {{0, 0, "C:\\a.wav"}}},
      {"speaker wins over WAV", 1, 1, {{3500, 8, ""}}},
      {"neither", 0, 0, {}},
  };
  for (const auto& c : cases) {
    WarnDef d;
    d.speakerOn = c.speaker;
    d.speakerHz = 3500;
    d.speakerRepeats = 8;
    d.wavOn = c.wav;
    d.wavPath = "C:\\a.wav";
    AlarmQueue q;
    // Speaker settings win over the WAV flag: a speaker request carries frequency and repeat count
    // with no path, and a WAV request carries only the path.
    q.QueueFor(d);
    // TakeAll hands out every request and leaves the queue empty.
    EXPECT_EQ(q.TakeAll(), c.queued) << c.what;
    EXPECT_EQ(q.Size(), 0u);
  }
}

class RecordingPlayer : public AlarmPlayer {
 public:
  void Tone(std::uint32_t frequency, int ms) override { Log("tone " + std::to_string(frequency) + " " + std::to_string(ms)); }
  void Wav(const std::string& path) override { Log("wav " + path); }
  void Pause(int ms) override { Log("pause " + std::to_string(ms)); }
  std::vector<std::string> Events() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }

 protected:
  void Log(const std::string& e) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(e);
  }

 private:
  // The mutex guards the log because the sound thread appends to it while the test thread may read
  // it.
  std::mutex mutex_;
  std::vector<std::string> events_;
};

TEST(PlayAlarmsTest, TonesFilesAndOrder) {
  test::TempDir dir;
  const std::string wav = dir.File("ding.wav");
  test::WriteBytes(wav, "RIFF");
  RecordingPlayer player;
  // Traced: 8 repeats at 2000 Hz give only five 40 ms tones, each followed by a 16 ms pause, and
  // every request, played or not, ends with a 100 ms pause. The missing file, the folder, the
  // empty path and the zero-repeat tone give that pause alone.
  PlayAlarms({{2000, 8, ""}, {0, 0, wav}, {0, 0, dir.File("gone.wav")}, {0, 0, dir.Path()}, {0, 0, ""},
              {800, 0, ""}, {800, 1, ""}},
             player);
  std::vector<std::string> expected;
  for (int i = 0; i < 5; ++i) expected.insert(expected.end(), {"tone 2000 40", "pause 16"});
  expected.insert(expected.end(), {"pause 100", "wav " + wav, "pause 100", "pause 100", "pause 100", "pause 100",
                                   "pause 100", "tone 800 40", "pause 16", "pause 100"});
  EXPECT_EQ(player.Events(), expected);
}

TEST(PlayAlarmsTest, OnlyReadableRegularFilesAreSounds) {
  test::TempDir dir;
  test::WriteBytes(dir.File("a.wav"), "RIFF");
  EXPECT_TRUE(WavPlayable(dir.File("a.wav")));
  EXPECT_FALSE(WavPlayable(dir.File("b.wav")));
  EXPECT_FALSE(WavPlayable(dir.Path()));
  EXPECT_FALSE(WavPlayable(""));
  // Paths starting with two backslashes or two slashes are expected to be refused.
  EXPECT_FALSE(WavPlayable("\\\\server\\share\\a.wav"));
  EXPECT_FALSE(WavPlayable("//server/share/a.wav"));
}

// A player whose first tone blocks until the test lets it go.
class BlockingPlayer : public RecordingPlayer {
 public:
  void Tone(std::uint32_t frequency, int ms) override {
    // exchange makes only the first tone, the 700 Hz one, block; it waits at most 5 s and records
    // a timeout instead of hanging the test.
    if (first_.exchange(false)) {
      started.Set();
      if (!release.Wait(5000)) timedOut = true;
    }
    RecordingPlayer::Tone(frequency, ms);
    if (frequency == 900) secondPlayed.Set();
  }
  // Pauses are dropped, so the log holds only the two tones.
  void Pause(int) override {}
  test::Latch started, release, secondPlayed;
  std::atomic<bool> timedOut{false};

 private:
  std::atomic<bool> first_{true};
};

TEST(SoundThreadTest, AFiringDuringALongAlarmDoesNotWait) {
  AlarmQueue queue;
  BlockingPlayer player;
  SoundThread thread(queue, player);
  ASSERT_TRUE(thread.Start());
  queue.Push({700, 1, ""});
  ASSERT_TRUE(player.started.Wait(5000));
  queue.Push({900, 1, ""});  // the sound thread is inside a tone
  // Size 1 shows that the push returned while the player was blocked, and that the thread had
  // already taken the first request out of the queue.
  EXPECT_EQ(queue.Size(), 1u);
  player.release.Set();
  ASSERT_TRUE(player.secondPlayed.Wait(5000));
  // Stop must leave the thread not running before the log is read.
  thread.Stop();
  EXPECT_FALSE(thread.Running());
  EXPECT_FALSE(player.timedOut) << "the queue was held while playing";
  const auto events = player.Events();
  EXPECT_EQ(events, (std::vector<std::string>{"tone 700 40", "tone 900 40"}));
}

}  // namespace
}  // namespace kv
