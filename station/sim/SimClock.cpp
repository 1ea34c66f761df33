#include "sim/SimClock.h"

#include <chrono>
#include <cstdio>
#include <string_view>

#include "base/Number.h"

namespace kv::sim {

namespace {

double SteadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// A part of a time of day: minDigits to 2 decimal digits and nothing else, within [0, hi].
bool TimePart(std::string_view part, std::size_t minDigits, long long hi, int& value) {
  long long v = 0;
  if (part.size() < minDigits || !ParseDecimal(part, NumberRule{0, hi, false, false, 2}, v)) return false;
  value = static_cast<int>(v);
  return true;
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
  const std::string_view t(text);
  const std::size_t colon1 = t.find(':');
  if (colon1 == std::string_view::npos) return false;
  const std::size_t colon2 = t.find(':', colon1 + 1);
  const std::string_view minute = t.substr(colon1 + 1, colon2 == std::string_view::npos ? colon2 : colon2 - colon1 - 1);
  int h = 0, m = 0, s = 0;
  if (!TimePart(t.substr(0, colon1), 1, 23, h) || !TimePart(minute, 2, 59, m)) return false;
  if (colon2 != std::string_view::npos && !TimePart(t.substr(colon2 + 1), 2, 59, s)) return false;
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
  // Digits and a point only: no sign, no exponent.
  if (text.find_first_not_of("0123456789.") != std::string::npos) return false;
  return ParseReal(text, 0.01, 100000, speed);
}

}  // namespace kv::sim
