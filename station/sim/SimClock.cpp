#include "sim/SimClock.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kv::sim {

namespace {

double SteadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Reads a run of 1..maxDigits decimal digits at text[pos]; advances pos.
bool ReadNumber(const std::string& text, std::size_t& pos, int maxDigits, int& value) {
  int n = 0;
  value = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && n < maxDigits) {
    value = value * 10 + (text[pos] - '0');
    ++pos;
    ++n;
  }
  return n > 0;
}

}  // namespace

int SecondOfTradeSec(int tradeSec) {
  const int morning = kMorningCloseSecond - kMorningOpenSecond;
  return tradeSec <= morning ? kMorningOpenSecond + tradeSec : kAfternoonOpenSecond + (tradeSec - morning);
}

SimClock::SimClock(double speed, double startSecond, RealSeconds source)
    : source_(source ? std::move(source) : RealSeconds(SteadySeconds)),
      speed_(speed),
      startSim_(startSecond),
      startReal_(source_()) {}

double SimClock::Now() const { return startSim_ + (source_() - startReal_) * speed_; }

void SimClock::Restart(double secondOfDay) {
  startSim_ = secondOfDay;
  startReal_ = source_();
}

double SimClock::RealSecondsUntil(double secondOfDay) const {
  const double ahead = secondOfDay - Now();
  return ahead > 0 ? ahead / speed_ : 0.0;
}

bool ParseTimeOfDay(const std::string& text, int& secondOfDay) {
  std::size_t pos = 0;
  int h = 0, m = 0, s = 0;
  if (!ReadNumber(text, pos, 2, h) || pos >= text.size() || text[pos] != ':') return false;
  ++pos;
  const std::size_t minuteStart = pos;
  if (!ReadNumber(text, pos, 2, m) || pos - minuteStart != 2) return false;
  if (pos < text.size()) {
    if (text[pos] != ':') return false;
    ++pos;
    const std::size_t secondStart = pos;
    if (!ReadNumber(text, pos, 2, s) || pos - secondStart != 2 || pos != text.size()) return false;
  }
  if (h > 23 || m > 59 || s > 59) return false;
  secondOfDay = h * 3600 + m * 60 + s;
  return true;
}

std::string FormatTimeOfDay(int secondOfDay) {
  int s = secondOfDay % 86400;
  if (s < 0) s += 86400;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
  return buf;
}

bool ParseSpeed(const std::string& text, double& speed) {
  if (text.empty() || text.size() > 32) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || c == '.')) return false;
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(v)) return false;
  if (v < 0.01 || v > 100000) return false;
  speed = v;
  return true;
}

}  // namespace kv::sim
