// The market behind every quote station: the simulator on its clock, behind one lock. The market
// thread advances it and takes what it generated as encoded push records; the data ports read its
// days to answer the opening-data requests; the control channel pauses it or starts a new day.
//
// The quote data a station sends for a day (whole day lists and records after a time) are the last
// record of every 30-second trading slot, which is what a client keeps after merging; the pushes
// carry every record as it is generated.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "market/HqData.h"
#include "sim/MarketSim.h"
#include "sim/SimClock.h"

namespace kv::station {

struct MarketOptions {
  sim::SimConfig sim;
  double speed = 1;              // simulated seconds per real second
  int startSecond = sim::kAuctionSecond - 60;  // time of day when the station starts and every new day
};

// One code of an opening-data request: the time of the client's last record, or none.
struct DayRequestItem {
  std::string code;
  int secondOfDay = -1;  // -1: the client has no record, the whole day list is sent
};

// The answer for one requested code: a whole day list (count -1) or count records after the time.
struct DayPiece {
  std::string code;
  long long count = 0;
  std::string bytes;  // the day list or the records, encoded
};

enum class DayState { kUnknown, kOpen, kClosed };

// One quote record ready for a push message.
struct PushItem {
  int keyNumber = 0;   // the warrant number its key carries
  std::string record;  // the encoded record
};

// What one advance of the market generated. Round r holds the r-th new record of every day list
// that has one (in table order), so no day list appears twice in a round and its records go out in
// the order they were made.
struct MarketTick {
  std::string date;
  std::vector<std::vector<PushItem>> rounds;
  std::size_t records = 0;  // in all rounds
};

// The largest number a 2-byte warrant key can carry.
constexpr int kMaxKeyNumber = 65024;
// The number a day list's key carries: its warrant number's 16 bits read unsigned (a Shanghai
// warrant numbered beyond 32767 wraps in the signed field, and the client compares the same bits).
int KeyNumber(const CHqSeries& s);

class MarketFeed {
 public:
  static std::unique_ptr<MarketFeed> Create(const MarketOptions& options, std::string* error);

  // Fixed for the station's life.
  const std::vector<WarrantInfo>& Catalogue() const { return catalogue_; }
  const std::vector<std::string>& Codes() const { return codes_; }
  // Day lists whose warrant number the client would not resolve to them (a number shared with a
  // later day list of the table): their records cannot be pushed. Codes, for the log.
  std::vector<std::string> UnpushableCodes() const;

  std::vector<std::string> DayTexts() const;
  std::string Today() const;
  bool TodayClosed() const;
  // Simulated time of day of the clock, and of the last market step run (-1 before the auction).
  double ClockSecond() const;
  int LastStepSecond() const;

  // Runs the market up to its clock and returns the new records.
  MarketTick Advance();
  // Files today as history and starts the next trading day at the start time; its date text.
  std::string NewDay();
  // A trade of one warrant at a price now (the market's own or paused clock), pushed with the next
  // batch. Empty on success, else why not. The quote: previous close, last, limits.
  std::string Trade(const std::string& code, double price);
  bool Quote(const std::string& code, sim::MarketSim::WarrantQuote& out) const;
  // While paused the clock stands still and nothing is generated.
  void Pause();
  void Resume();
  bool Paused() const;

  // The quote data of one day for the requested codes, in request order; unknown codes are left
  // out. kUnknown when the station has no such day.
  DayState EncodeDay(const std::string& date, const std::vector<DayRequestItem>& items,
                     std::vector<DayPiece>& out) const;

  // Runs f on the simulator under the lock (tests compare a client's store with it).
  template <class F>
  void Read(F&& f) const {
    std::lock_guard<std::mutex> lock(mutex_);
    f(*sim_);
  }

 private:
  MarketFeed(std::unique_ptr<sim::MarketSim> sim, const MarketOptions& options);
  void ComputePushable();
  double NowLocked() const;

  mutable std::mutex mutex_;
  std::unique_ptr<sim::MarketSim> sim_;
  sim::SimClock clock_;
  const int startSecond_;
  bool paused_ = false;
  double pausedAt_ = 0;
  // The clock second the market was last advanced to: a pause holds the market there, so nothing
  // it had not yet produced when the pause was asked for appears while it is paused.
  double advancedTo_ = 0;
  std::vector<bool> pushable_;  // parallel to today's day lists
  std::vector<WarrantInfo> catalogue_;
  std::vector<std::string> codes_;
};

// Second of the day of a record's time, to the whole second.
int SecondOfDay(const CHqRecord& r);

}  // namespace kv::station
