// A stored day played back as if the station pushed it: the day files of one trading day under
// db\ are read once, their records put in time order and handed, slot by slot, to the same push
// sink the station's link fills, so the live session merges them and runs the update cycle and
// its engines exactly as it does live. Day files are only read, never written.
//
// The pace follows the records' trading seconds, so the lunch break takes no time; at 1x a
// trading second takes a second of the clock given, which tests give as their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "feed/HqClient.h"
#include "market/HqData.h"

namespace kv {

// ---- Stored days ---------------------------------------------------------------------------------

// The dates of the day folders in dbFolder (a program's db\, with its separator), oldest first;
// only folders whose name is a date are days.
std::vector<std::string> StoredDates(const std::string& dbFolder);

struct StoredDayRead {
  std::unique_ptr<CHqData> day;  // none when the day cannot be replayed
  std::string problem;           // why not: the folder or the file that is missing or cut
};

// Reads every day file of the day folder (dbFolder + date) into a table of that date, in file
// name order, with the records as stored: nothing is derived, the replay's merge derives it. A day
// without a folder or without a day file, or with a day file that is cut short or unreadable,
// gives no table and names the fault: a replay of part of a day would fire warnings that the
// whole day never fired.
StoredDayRead ReadStoredDay(const std::string& dbFolder, const std::string& date);

// A table of the same day lists (code, name, open, previous close, kind) without a record: what
// the replayed records are merged into.
std::unique_ptr<CHqData> EmptyCopyOf(const CHqData& day);
// Frees every record of the table and what was derived from them, keeping its day lists in place
// (the quote list's rows point at them): the day from its open again.
void ClearRecords(CHqData& day);

// ---- The replay ---------------------------------------------------------------------------------

// The clock of the replay's pace, in milliseconds that only go forward.
class ReplayClock {
 public:
  virtual ~ReplayClock() = default;
  virtual std::int64_t NowMs() const = 0;
};

// The platform's monotonic clock.
class SteadyReplayClock : public ReplayClock {
 public:
  std::int64_t NowMs() const override;
};

// Trading seconds per second of the clock; kFastest plays without waiting.
enum class ReplaySpeed : int { kFastest = 0, k1 = 1, k5 = 5, k20 = 20, k100 = 100 };

// The records of one stored day grouped into the messages a replay sends: one per record time,
// each holding the records of that time of every security, in table order.
class ReplayDay {
 public:
  explicit ReplayDay(std::shared_ptr<const CHqData> source);

  const CHqData& Source() const { return *source_; }
  const std::string& Date() const { return source_->dateText; }
  std::size_t SlotCount() const { return slots_.size(); }
  std::size_t RecordCount() const { return records_; }
  // The record time of a slot (a date-time) and its place on the pace's time line (trading
  // seconds, never going back).
  double TimeOf(std::size_t slot) const { return slots_[slot].time; }
  int PaceOf(std::size_t slot) const { return slots_[slot].pace; }
  // The first slot whose time is later than time (SlotCount when there is none).
  std::size_t SlotAfter(double time) const;
  // The message of a slot, made afresh: copies of the records as the station sends them.
  std::unique_ptr<HqPush> PushOf(std::size_t slot) const;

 private:
  struct Entry {
    std::uint16_t number = 0;
    const CHqRecord* record = nullptr;
  };
  struct Slot {
    double time = 0;
    int pace = 0;
    std::vector<Entry> entries;
  };
  std::shared_ptr<const CHqData> source_;
  std::vector<Slot> slots_;
  std::size_t records_ = 0;
};

// The push link of a replay. Driven from the window thread like the station's: the live session's
// timer step (CheckLink) sends what is due, and the replay dialog's buttons call the controls.
// A replay never falls silent, sends nothing anywhere and has no thread.
class ReplayLink : public PushLink {
 public:
  // The most messages one Pump sends at kFastest: the window redraws between them.
  static constexpr int kFastestBurst = 32;

  // sink and clock outlive the link. The replay starts at the open, paused.
  ReplayLink(PushSink& sink, std::shared_ptr<const ReplayDay> day, const ReplayClock& clock);

  bool Open(const PushLinkSetup& setup, std::string& errorText) override;
  void SendNotice(NoticeMode mode) override {}
  // Sends what is due; never reports silence.
  bool CheckLink() override;
  void Close() override;

  const ReplayDay& Day() const { return *day_; }
  void SetSpeed(ReplaySpeed speed);
  ReplaySpeed Speed() const { return speed_; }
  void Play();
  void Pause();
  bool Playing() const { return playing_; }
  // The next message at once; the replay pauses. False at the close.
  bool Step();
  // Back to the open, with the state of play kept: the caller clears the day lists the
  // replayed records went into (ClearRecords) before the next message.
  void Restart();
  // Every message up to the close at once; how many were sent.
  int ToClose();
  // Every message up to and including time at once, then plays on from there. A time before
  // what was sent cannot be reached without a Restart: nothing is sent then.
  int PlayTo(double time);
  // Sends the messages that are due by the clock (at most maxMessages; at kFastest at most
  // kFastestBurst when none is given), in one burst; how many were sent.
  int Pump(int maxMessages = -1);

  // The next slot to send; SlotCount at the close.
  std::size_t NextSlot() const { return next_; }
  bool AtClose() const { return next_ >= day_->SlotCount(); }

 private:
  int SendUpTo(std::size_t end);
  // The pace second reached now while playing.
  double PaceNow() const;
  void Anchor();

  PushSink& sink_;
  std::shared_ptr<const ReplayDay> day_;
  const ReplayClock& clock_;
  ReplaySpeed speed_ = ReplaySpeed::k1;
  bool open_ = false;
  bool playing_ = false;
  std::size_t next_ = 0;
  std::int64_t anchorMs_ = 0;  // clock and pace second when play (or the speed) last started
  double anchorPace_ = 0;
};

}  // namespace kv
