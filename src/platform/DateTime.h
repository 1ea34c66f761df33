// The archive date-time form: days since 30 December 1899 as a double, the fraction being the
// time of day. Day files and the catalogue store dates this way.
#pragma once

#include <string>

namespace kv {

struct CivilTime {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0;
};

double ToDays(const CivilTime& t);
// Rounds to the nearest second first, so 0.99999999 of a day is the next midnight, not 23:59:59.
CivilTime FromDays(double days);
double NowDays();
// Whole days (the integer part), what a date compares by.
int DayNumber(double days);
// "YYYY-MM-DD"
std::string FormatDate(double days);
// Parses exactly "YYYY-MM-DD" with a real calendar date; false otherwise.
bool ParseDate(const std::string& text, double& days);
// Whole seconds between two date-times (b - a), rounded.
long long SecondsBetween(double a, double b);

}  // namespace kv
