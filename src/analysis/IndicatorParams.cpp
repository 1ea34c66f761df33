#include "analysis/IndicatorParams.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "base/StrList.h"
#include "storage/RecFile.h"

namespace kv {

namespace {

const char kSection[] = "COMMON";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The same rule for a real: sign, digits, an optional fraction and exponent. Only plain decimal
// forms are taken, so a field can never read as "nan" and slip through the clamp.
float ParseReal(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  const std::size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    for (; i < text.size() && IsDigit(text[i]); ++i) ++digits;
  }
  if (digits == 0) return 0.0f;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && IsDigit(text[j])) {
      for (i = j; i < text.size() && IsDigit(text[i]); ++i) {
      }
    }
  }
  const std::string number = text.substr(start, i - start);
  return static_cast<float>(std::strtod(number.c_str(), nullptr));
}

// The comma-separated fields of a key's value (runs of commas are one separator).
CStrList FieldsOf(const RecFile& file, const char* key) {
  CStrList fields;
  fields.Split(file.GetString(key, ""), ',');
  return fields;
}

std::string Format(const char* format, ...) {
  char buf[128];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  return buf;
}

}  // namespace

int ReadDecimalPrefix(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) value = INT_MAX;
  return static_cast<int>(value);
}

void IndicatorParams::Clamp() {
  if (ma1 < 1) ma1 = 1;
  if (ma1 > 100) ma1 = 100;
  if (ma2 <= ma1) ma2 = ma1 + 1;
  if (ma2 > 110) ma2 = 110;
  if (ma3 <= ma2) ma3 = ma2 + 1;
  if (ma3 > 120) ma3 = 120;
  if (macdMid < 2.0f) macdMid = 2.0f;
  if (macdMid > 100.0f) macdMid = 100.0f;
  if (macdShort < 2.0f) macdShort = 2.0f;
  if (macdShort > 110.0f) macdShort = 110.0f;
  if (macdLong <= macdShort) macdLong = macdShort + 1.0f;
  if (macdLong > 120.0f) macdLong = 120.0f;
  if (kdjN < 3) kdjN = 3;
  if (kdjN > 120) kdjN = 120;
  if (kdjM1 < 1.0f) kdjM1 = 1.0f;
  if (kdjM1 > 60.0f) kdjM1 = 60.0f;
  if (kdjM2 < 1.0f) kdjM2 = 1.0f;
  if (kdjM2 > 60.0f) kdjM2 = 60.0f;
  if (bollN < 5) bollN = 5;
  if (bollN > 90) bollN = 90;
}

bool IndicatorParams::Load(const std::string& path) {
  RecFile file;
  if (!file.Open(path) || !file.SelectSection(kSection, false)) return false;

  CStrList f = FieldsOf(file, "MA");
  if (f.Count() == 3) {
    ma1 = ReadDecimalPrefix(f.Get(0));
    ma2 = ReadDecimalPrefix(f.Get(1));
    ma3 = ReadDecimalPrefix(f.Get(2));
  }
  f = FieldsOf(file, "MACD");
  if (f.Count() == 3) {
    macdShort = ParseReal(f.Get(0));
    macdLong = ParseReal(f.Get(1));
    macdMid = ParseReal(f.Get(2));
  }
  f = FieldsOf(file, "KDJ");
  if (f.Count() == 3) {
    kdjN = ReadDecimalPrefix(f.Get(0));
    kdjM1 = ParseReal(f.Get(1));
    kdjM2 = ParseReal(f.Get(2));
  }
  f = FieldsOf(file, "BOLL");
  if (f.Count() >= 1) bollN = ReadDecimalPrefix(f.Get(0));

  Clamp();
  return true;
}

bool IndicatorParams::Save(const std::string& path, MessageSink* sink) const {
  RecFile file(sink);
  file.SelectSection(kSection, true);
  file.SetString("MA", Format("%d,%d,%d", ma1, ma2, ma3));
  file.SetString("MACD", Format("%.0f,%.0f,%.0f", macdShort, macdLong, macdMid));
  file.SetString("KDJ", Format("%d,%.0f,%.0f", kdjN, kdjM1, kdjM2));
  file.SetString("BOLL", Format("%d", bollN));
  return file.Save(path) != 0;
}

bool IndicatorParams::operator==(const IndicatorParams& o) const {
  return ma1 == o.ma1 && ma2 == o.ma2 && ma3 == o.ma3 && macdShort == o.macdShort && macdLong == o.macdLong &&
         macdMid == o.macdMid && kdjN == o.kdjN && kdjM1 == o.kdjM1 && kdjM2 == o.kdjM2 && bollN == o.bollN;
}

IndicatorParams& TheIndicatorParams() {
  static IndicatorParams params;
  return params;
}

void LoadIndicatorParams(const std::string& path) { TheIndicatorParams().Load(path); }
void SaveIndicatorParams(const std::string& path, MessageSink* sink) { TheIndicatorParams().Save(path, sink); }
void ClampIndicatorParams() { TheIndicatorParams().Clamp(); }
void ResetIndicatorParams() { TheIndicatorParams().Reset(); }

}  // namespace kv
