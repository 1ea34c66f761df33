/*
 * Converts between calendar fields and a day count from 1899-12-30 whose fraction is the time of
 * day. It does this through a day count from 1970-01-01, shifted by kEpochOffset. Formatting,
 * parsing and the helpers all go through ToDays and FromDays.
 */
#include "platform/DateTime.h"

#include <cmath>
#include <cstdio>

#include "platform/Platform.h"

namespace kv {

namespace {

// Days from 1970-01-01 for a proleptic Gregorian date (H. Hinnant's algorithm).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // Counting January and February as months of the previous year puts any leap day at the end of
  // the year being counted.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, int& y, int& m, int& d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long yy = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}

constexpr long long kEpochOffset = 25569;  // 1970-01-01 in days since 1899-12-30

}  // namespace

double ToDays(const CivilTime& t) {
  const long long days = DaysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)) + kEpochOffset;
  return static_cast<double>(days) + (t.hour * 3600.0 + t.minute * 60.0 + t.second) / 86400.0;
}

CivilTime FromDays(double days) {
  // Rounding to the nearest whole second absorbs floating error. A negative remainder borrows a
  // day: -0.25 gives day -1 and 64800 seconds, which is 1899-12-29 18:00:00.
  const long long totalSecs = std::llround(days * 86400.0);
  long long day = totalSecs / 86400;
  long long secs = totalSecs % 86400;
  if (secs < 0) {
    secs += 86400;
    --day;
  }
  CivilTime t;
  CivilFromDays(day - kEpochOffset, t.year, t.month, t.day);
  t.hour = static_cast<int>(secs / 3600);
  t.minute = static_cast<int>(secs / 60 % 60);
  t.second = static_cast<int>(secs % 60);
  return t;
}

double NowDays() { return platform::NowDays(); }

int DayNumber(double days) { return static_cast<int>(std::floor(days)); }

std::string FormatDate(double days) {
  // Flooring first drops the time of day, so a value late in a day cannot round up into the next
  // date.
  const CivilTime t = FromDays(std::floor(days));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", t.year, t.month, t.day);
  return buf;
}

bool ParseDate(const std::string& text, double& days) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (text[i] < '0' || text[i] > '9') return false;
  CivilTime t;
  t.year = std::stoi(text.substr(0, 4));
  t.month = std::stoi(text.substr(5, 2));
  t.day = std::stoi(text.substr(8, 2));
  if (t.month < 1 || t.month > 12 || t.day < 1) return false;
  const double d = ToDays(t);
  // Days past the month's end are caught by the round trip: 2023-02-30 converts to March 2, which
  // differs, so it is refused.
  const CivilTime back = FromDays(d);
  if (back.year != t.year || back.month != t.month || back.day != t.day) return false;
  days = d;
  return true;
}

// Positive when b is later than a, rounded to the nearest second.
long long SecondsBetween(double a, double b) { return std::llround((b - a) * 86400.0); }

}  // namespace kv
