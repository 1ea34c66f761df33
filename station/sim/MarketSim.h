// The simulated market: a believable trading day of warrants, their underlying stocks and the two
// market indices, generated from a seed, with the history days before it.
//
// Time runs in snapshot steps: the opening call auction at 9:25:00, then every 3 seconds from
// 9:30:03 to 11:30:00 and from 13:00:03 to 15:00:00. At each step every security may trade; one
// that traded enough emits a quote record stamped within the step, so a security's records come a
// few seconds apart and not every security has one at every step. Advancing to a time runs every
// step up to it, so the market does not depend on how often or how far it is advanced.
//
// Each day table holds, per security, the records the station would have pushed: today's are kept
// as generated; a finished day keeps the last record of every 30-second trading slot, which is
// what a client's day list holds after merging them.
//
// Not thread-safe: one thread advances the market and reads the tables, or the caller locks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "market/HqData.h"
#include "sim/SimCatalogue.h"
#include "sim/SimClock.h"
#include "sim/SimRandom.h"
#include "sim/SimRules.h"

namespace kv::sim {

struct SimConfig {
  std::uint64_t seed = 1;
  int warrants = 54;      // 40 to 60
  int historyDays = 3;    // 1 to 5 finished days before the day in progress
  double date = 0;        // the day in progress (days since 30 December 1899), a trading day
};

// Empty when the configuration is usable, else what is wrong with it.
std::string CheckConfig(const SimConfig& config);

// The last record of every 30-second trading slot of a day list, in order: what a client's day
// list keeps of them after merging.
std::vector<const CHqRecord*> SlotRecords(const CHqSeries& s);

// New records of one day list since the previous Advance: records [first, first + count). A batch
// points into Today() and holds until the next StartNewDay, which thins the finished day's records.
struct SeriesBatch {
  const CHqSeries* series = nullptr;
  std::size_t first = 0;
  std::size_t count = 0;
};

struct SimBatch {
  const CHqData* day = nullptr;       // the day the records belong to
  std::vector<SeriesBatch> series;    // in table order, only day lists with new records
  std::size_t records = 0;            // total new records
};

// A sudden burst of buying in one warrant. Large resting orders first hold its price still
// (quiet), then volume builds while the price holds (accumulation), then the price runs up on
// heavy volume, then the volume fades and part of the gain (sometimes all of it and more) is given
// back. Times are trading seconds (0 at 9:30:00, 14400 at 15:00:00).
struct SimSurge {
  int warrant = 0;        // index into the catalogue
  std::string code;
  int holdStart = 0;      // the price is held from here until the run
  int start = 0;          // accumulation begins
  int runStart = 0;       // the price starts to rise
  int fadeStart = 0;      // the volume starts to fade and the price to fall back
  int end = 0;            // back to normal
  double volumeBoost = 1; // volume multiple at the peak
  double gain = 0;        // log price gain of the run
  double giveBack = 0;    // share of the gain lost in the fade
};

class MarketSim {
 public:
  // Builds the catalogue and generates the history days; the day in progress starts empty
  // (before its auction). Null with *error set when the configuration is not usable.
  static std::unique_ptr<MarketSim> Create(const SimConfig& config, std::string* error);
  ~MarketSim();
  MarketSim(const MarketSim&) = delete;
  MarketSim& operator=(const MarketSim&) = delete;

  const std::vector<WarrantInfo>& Catalogue() const { return catalogue_.infos; }
  // The two indices, then every warrant followed by its stock the first time it is named; the
  // order of the day lists in every table.
  const std::vector<std::string>& CodesToLoad() const { return catalogue_.codesToLoad; }

  // The day in progress, with every record up to the last step run.
  const CHqData& Today() const { return *today_; }
  // The finished days, oldest first (at most the configured number).
  const std::vector<std::unique_ptr<CHqData>>& History() const { return history_; }
  // The date texts of the history days, oldest first, then today's.
  std::vector<std::string> DayTexts() const;
  // Today or a history day with that date text; null when there is none.
  const CHqData* FindDay(const std::string& dateText) const;

  // Runs every step up to and including secondOfDay and returns the records they produced. The
  // first call after Create or StartNewDay may return a large batch (the day so far).
  SimBatch Advance(double secondOfDay);
  // Second of the day of the last step run; -1 before the auction.
  int LastStepSecond() const;
  // True once the 15:00:00 step has run.
  bool Closed() const;
  // Today's surges, known from the start of the day.
  const std::vector<SimSurge>& Surges() const { return surges_; }

  // A trade of the warrant with that code at price (yuan) now, as of the last step run: one
  // record at once, which the next Advance returns (also while the clock stands still), and the
  // warrant's model goes on from that price. Empty on success, else why not (no such warrant, no
  // trading now, a price outside the day's limits).
  std::string Trade(const std::string& code, double price);
  // The warrant's previous close and last price (yuan, 0 before its first trade) and its day's
  // limits; false when there is no such warrant.
  struct WarrantQuote {
    double prevClose = 0, last = 0, down = 0, up = 0;
  };
  bool Quote(const std::string& code, WarrantQuote& out) const;

  // Runs the rest of today (its records are not returned by any Advance), files it as a history
  // day (dropping the oldest beyond the configured number) and starts the next trading day, whose
  // previous closes are today's closes.
  void StartNewDay();

 private:
  struct Security;  // per-security state of the generator

  explicit MarketSim(const SimConfig& config);
  void BeginDay(double date);
  void RunStep(int step);
  void StepAuction();
  void StepContinuous(int tradeSec);
  void FinishDay();
  void PlanSurges();
  struct SurgeState {
    double logOffset = 0;     // added to the warrant's log price
    double volumeFactor = 1;  // multiplies its volume
    bool hold = false;        // its price is held where it stood
  };
  SurgeState SurgeAt(int warrant, int tradeSec) const;
  // exact: stamped at tradeSec itself rather than within its step.
  void Emit(Security& s, int tradeSec, bool auction, bool exact = false);
  Security* FindWarrant(const std::string& code);

  SimConfig config_;
  SimCatalogue catalogue_;
  std::vector<Security> securities_;  // table order
  std::vector<std::size_t> reported_;  // records of each day list that Advance has returned
  std::unique_ptr<CHqData> today_;
  std::vector<std::unique_ptr<CHqData>> history_;
  std::vector<SimSurge> surges_;
  std::unique_ptr<SimRandom> rng_;    // today's stream
  long long dayOrdinal_ = 0;          // days generated before today
  int nextStep_ = 0;                  // 0 auction, 1..kSteps continuous
  double volumeNorm_ = 1;             // makes the intraday volume shape average 1
  double volatilityNorm_ = 1;
  // The market factor: a GARCH variance ratio, the day's mood (volatility level), the step
  // volatility and drift.
  double marketVar_ = 1;
  double mood_ = 1;
  double marketVol_ = 0;
  double dayDrift_ = 0;
};

// Number of continuous-trading steps in a day (every 3 seconds).
constexpr int kStepSeconds = 3;
constexpr int kSteps = kTradingSeconds / kStepSeconds;

// Second of the day of step k (0 the auction).
int StepSecond(int step);

}  // namespace kv::sim
