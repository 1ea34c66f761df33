// The tick-to-screen figure: per pushed message, the time from its datagram's arrival at the
// push link to the quote list and the chart having painted it. Off unless the environment names
// a log file (kTickToScreenVariable); then one line per message goes there, and a summary (count,
// median, 99th percentile, worst) when the measure ends.
//
// The window reports after every message it has handled whether the list and the chart still
// wait to be painted; a message counts as shown once each of them has been seen with nothing left
// to paint after the message was merged.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kv {

inline constexpr char kTickToScreenVariable[] = "KV_TICK_TO_SCREEN_LOG";

class TickToScreen {
 public:
  using Clock = std::chrono::steady_clock;
  using Writer = std::function<void(const std::string& line)>;

  // write: where the lines go; none leaves the measure off.
  explicit TickToScreen(Writer write = nullptr) : write_(std::move(write)) {}
  // Writes the summary.
  ~TickToScreen();
  TickToScreen(const TickToScreen&) = delete;
  TickToScreen& operator=(const TickToScreen&) = delete;

  // On when the variable names a file that can be opened for appending; the lines go there.
  static std::unique_ptr<TickToScreen> FromEnvironment();

  bool On() const { return static_cast<bool>(write_); }
  // A message that arrived then has been merged; its time runs until both views are painted.
  void Merged(Clock::time_point arrived);
  // After a window message: whether the quote list and the chart still have something to paint.
  void Check(bool listWaits, bool chartWaits, Clock::time_point now);
  // Messages merged and not yet shown.
  std::size_t Waiting() const { return waiting_.size(); }
  // The figures written so far, in microseconds from arrival to both views painted.
  const std::vector<std::int64_t>& Figures() const { return figures_; }

  // The line of one message: the whole figure and each view's, in microseconds.
  static std::string Line(std::int64_t totalUs, std::int64_t listUs, std::int64_t chartUs);
  // The summary of figures (any order).
  static std::string Summary(std::vector<std::int64_t> figures);

 private:
  struct Pending {
    Clock::time_point arrived;
    bool listSeen = false;
    bool chartSeen = false;
    Clock::time_point list{};
    Clock::time_point chart{};
  };

  Writer write_;
  std::vector<Pending> waiting_;
  std::vector<std::int64_t> figures_;
};

}  // namespace kv
