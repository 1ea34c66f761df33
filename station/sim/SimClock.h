// The simulated clock and the simulator's day plan. The clock runs at a speed factor over a real
// monotonic clock: speed 1 is real time, speed 100 runs a four-hour trading day in under two and a
// half minutes. Times are seconds since midnight of the simulated day.
#pragma once

#include <functional>
#include <string>

namespace kv::sim {

// The day plan of the simulated exchange, in seconds of the day.
constexpr int kAuctionSecond = 9 * 3600 + 25 * 60;        // opening call auction result
constexpr int kMorningOpenSecond = 9 * 3600 + 30 * 60;
constexpr int kMorningCloseSecond = 11 * 3600 + 30 * 60;
constexpr int kAfternoonOpenSecond = 13 * 3600;
constexpr int kAfternoonCloseSecond = 15 * 3600;
constexpr int kTradingSeconds = 14400;  // 9:30-11:30 and 13:00-15:00
constexpr int kAuctionTradeSec = kAuctionSecond - kMorningOpenSecond;  // -300

// Second of the day at a trading second in 0..14400 (the lunch break squeezed out; 7200 is 11:30:00).
int SecondOfTradeSec(int tradeSec);

class SimClock {
 public:
  // A monotonic real clock in seconds; the default is std::chrono::steady_clock.
  using RealSeconds = std::function<double()>;

  // speed > 0: simulated seconds per real second. startSecond: simulated time of day now.
  SimClock(double speed, double startSecond, RealSeconds source = {});

  // Simulated seconds since midnight of the simulated day (past 86400 on the next day).
  double Now() const;
  // The clock reads secondOfDay now and runs on from there at the same speed.
  void Restart(double secondOfDay);
  double Speed() const { return speed_; }
  // Real seconds until the clock reads secondOfDay; 0 when that time has passed.
  double RealSecondsUntil(double secondOfDay) const;

 private:
  RealSeconds source_;
  double speed_;
  double startSim_;
  double startReal_;
};

// "H:MM" or "H:MM:SS", hours 0-23; false for anything else.
bool ParseTimeOfDay(const std::string& text, int& secondOfDay);
// "HH:MM:SS" of a second of the day (taken modulo one day).
std::string FormatTimeOfDay(int secondOfDay);
// A decimal speed factor from 0.01 to 100000; false for anything else.
bool ParseSpeed(const std::string& text, double& speed);

}  // namespace kv::sim
