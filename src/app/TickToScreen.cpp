/*
 * Measures tick-to-screen delays. Merged queues one Pending entry per message. Each Check stamps,
 * for every waiting entry, the first moment each view had nothing left to paint; entries with both
 * views stamped are taken out, and their figure (the later of the two delays) is recorded and
 * written as a line. The destructor writes the summary of all recorded figures. FromEnvironment
 * supplies a writer that appends to a file, or no writer at all, which leaves the measure off.
 */
#include "app/TickToScreen.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace kv {

namespace {

std::int64_t Microseconds(TickToScreen::Clock::duration d) {
  return std::chrono::duration_cast<std::chrono::microseconds>(d).count();
}

// Nearest rank of a sorted, non-empty list: the smallest figure that at least share of them reach.
std::int64_t Rank(const std::vector<std::int64_t>& sorted, int percent) {
  const std::size_t n = sorted.size();
  // The rank rounds up: with n = 10, 50 gives rank 5 (sorted[4]) and 99 gives rank 10, the
  // maximum; a percent of 0 is raised to rank 1.
  std::size_t rank = (n * static_cast<std::size_t>(percent) + 99) / 100;
  if (rank < 1) rank = 1;
  return sorted[rank - 1];
}

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};

}  // namespace

TickToScreen::~TickToScreen() {
  // Messages still waiting when the measure ends are not in the summary.
  if (On() && !figures_.empty()) write_(Summary(figures_));
}

std::unique_ptr<TickToScreen> TickToScreen::FromEnvironment() {
  const char* path = std::getenv(kTickToScreenVariable);
  if (!path || !*path) return std::make_unique<TickToScreen>();
  // The file is owned through a shared_ptr that the writer's copies share, so it is closed when
  // the last copy goes; if it cannot be opened, the measure stays off.
  std::shared_ptr<std::FILE> file(std::fopen(path, "a"), FileCloser());
  if (!file) return std::make_unique<TickToScreen>();
  return std::make_unique<TickToScreen>([file](const std::string& line) {
    std::fputs(line.c_str(), file.get());
    std::fputc('\n', file.get());
    // A demo ends the program from outside: every line is on disk as it is written.
    std::fflush(file.get());
  });
}

void TickToScreen::Merged(Clock::time_point arrived) {
  if (!On()) return;
  Pending p;
  p.arrived = arrived;
  waiting_.push_back(p);
}

void TickToScreen::Check(bool listWaits, bool chartWaits, Clock::time_point now) {
  if (waiting_.empty()) return;
  // A view's time is set once, at the first check that finds it clear; later checks do not move
  // it.
  for (Pending& p : waiting_) {
    if (!p.listSeen && !listWaits) {
      p.listSeen = true;
      p.list = now;
    }
    if (!p.chartSeen && !chartWaits) {
      p.chartSeen = true;
      p.chart = now;
    }
  }
  // stable_partition keeps the order of arrival in both groups, so lines are written in arrival
  // order and the entries still waiting stay in order.
  auto shown = std::stable_partition(waiting_.begin(), waiting_.end(),
                                     [](const Pending& p) { return !(p.listSeen && p.chartSeen); });
  for (auto it = shown; it != waiting_.end(); ++it) {
    const std::int64_t listUs = Microseconds(it->list - it->arrived);
    const std::int64_t chartUs = Microseconds(it->chart - it->arrived);
    // For example, list 800 us and chart 2300 us give a figure of 2300 us.
    const std::int64_t total = std::max(listUs, chartUs);
    figures_.push_back(total);
    write_(Line(total, listUs, chartUs));
  }
  waiting_.erase(shown, waiting_.end());
}

std::string TickToScreen::Line(std::int64_t totalUs, std::int64_t listUs, std::int64_t chartUs) {
  char line[128];
  std::snprintf(line, sizeof line, "tick-to-screen %lld us (list %lld us, chart %lld us)",
                static_cast<long long>(totalUs), static_cast<long long>(listUs), static_cast<long long>(chartUs));
  return line;
}

std::string TickToScreen::Summary(std::vector<std::int64_t> figures) {
  if (figures.empty()) return "tick-to-screen summary: 0 pushes";
  std::sort(figures.begin(), figures.end());
  char line[160];
  std::snprintf(line, sizeof line, "tick-to-screen summary: %lu pushes, p50 %lld us, p99 %lld us, max %lld us",
                static_cast<unsigned long>(figures.size()), static_cast<long long>(Rank(figures, 50)),
                static_cast<long long>(Rank(figures, 99)), static_cast<long long>(figures.back()));
  return line;
}

}  // namespace kv
