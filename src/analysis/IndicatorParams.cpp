/*
 * Reads, clamps and writes the indicator parameter set as comma-separated groups in one section of
 * a record file, and holds the process-wide instance. Load takes a group only when its split gives
 * the expected count. It parses integer fields with DecimalPrefix and real fields through
 * RealField, then clamps once at the end. Save writes the four keys with the real fields rounded
 * to whole numbers. The free functions forward to a function-local static that is built on its
 * first use.
 */
#include "analysis/IndicatorParams.h"

#include <cfloat>
#include <cstdarg>
#include <cstdio>

#include "base/Number.h"
#include "base/StrList.h"
#include "storage/RecFile.h"

namespace kv {

namespace {

const char kSection[] = "COMMON";

// A real field by the decimal prefix rule, held within the float range so that the conversion
// is defined; the clamp then brings it into its allowed range.
float RealField(const std::string& text) {
  // RealPrefix yields a double, and converting a double beyond FLT_MAX to float is undefined, so
  // such a value is held at the float limits first.
  const double v = RealPrefix(text);
  if (v > FLT_MAX) return FLT_MAX;
  if (v < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(v);
}

// The comma-separated fields of a key's value (runs of commas are one separator).
CStrList FieldsOf(const RecFile& file, const char* key) {
  CStrList fields;
  // A missing key reads as the empty text, which the callers' count checks then reject.
  fields.Split(file.GetString(key, ""), ',');
  return fields;
}

std::string Format(const char* format, ...) {
  char buf[128];
  va_list args;
  va_start(args, format);
  // vsnprintf truncates longer output and still terminates it within the 128 bytes.
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  return buf;
}

}  // namespace

void IndicatorParams::Clamp() {
  if (ma1 < 1) ma1 = 1;
  if (ma1 > 100) ma1 = 100;
  // If ma1 is 100 and ma2 is 50, ma2 becomes 101 and ma3 then becomes at least 102. ma1 is at most
  // 100, so ma2 is at most 101 before the 110 cap and stays above ma1.
  if (ma2 <= ma1) ma2 = ma1 + 1;
  if (ma2 > 110) ma2 = 110;
  if (ma3 <= ma2) ma3 = ma2 + 1;
  if (ma3 > 120) ma3 = 120;
  if (macdMid < 2.0f) macdMid = 2.0f;
  if (macdMid > 100.0f) macdMid = 100.0f;
  if (macdShort < 2.0f) macdShort = 2.0f;
  if (macdShort > 110.0f) macdShort = 110.0f;
  // macdShort is at most 110, so macdShort + 1 is at most 111 and stays under the 120 cap, which
  // keeps macdLong above macdShort.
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
    ma1 = DecimalPrefix(f.Get(0));
    ma2 = DecimalPrefix(f.Get(1));
    ma3 = DecimalPrefix(f.Get(2));
  }
  f = FieldsOf(file, "MACD");
  if (f.Count() == 3) {
    macdShort = RealField(f.Get(0));
    macdLong = RealField(f.Get(1));
    macdMid = RealField(f.Get(2));
  }
  f = FieldsOf(file, "KDJ");
  if (f.Count() == 3) {
    kdjN = DecimalPrefix(f.Get(0));
    kdjM1 = RealField(f.Get(1));
    kdjM2 = RealField(f.Get(2));
  }
  f = FieldsOf(file, "BOLL");
  // Unlike the other keys, BOLL takes its first field whatever the count.
  if (f.Count() >= 1) bollN = DecimalPrefix(f.Get(0));

  Clamp();
  return true;
}

bool IndicatorParams::Save(const std::string& path, MessageSink* sink) const {
  RecFile file(sink);
  file.SelectSection(kSection, true);
  file.SetString("MA", Format("%d,%d,%d", ma1, ma2, ma3));
  // %.0f rounds to nearest, so 12.6 is saved as "13" and reloads as 13. The dialog instead shows
  // 12, by truncation.
  file.SetString("MACD", Format("%.0f,%.0f,%.0f", macdShort, macdLong, macdMid));
  file.SetString("KDJ", Format("%d,%.0f,%.0f", kdjN, kdjM1, kdjM2));
  file.SetString("BOLL", Format("%d", bollN));
  return file.Save(path) != 0;
}

bool IndicatorParams::operator==(const IndicatorParams& o) const {
  // The real fields are compared exactly in single precision.
  return ma1 == o.ma1 && ma2 == o.ma2 && ma3 == o.ma3 && macdShort == o.macdShort && macdLong == o.macdLong &&
         macdMid == o.macdMid && kdjN == o.kdjN && kdjM1 == o.kdjM1 && kdjM2 == o.kdjM2 && bollN == o.bollN;
}

IndicatorParams& TheIndicatorParams() {
  // A function-local static is initialised on the first call. It holds the defaults until Load
  // changes it.
  static IndicatorParams params;
  return params;
}

// Load's result is dropped. An unreadable file leaves the set as it was, unclamped.
void LoadIndicatorParams(const std::string& path) { TheIndicatorParams().Load(path); }
void SaveIndicatorParams(const std::string& path, MessageSink* sink) { TheIndicatorParams().Save(path, sink); }
void ClampIndicatorParams() { TheIndicatorParams().Clamp(); }
void ResetIndicatorParams() { TheIndicatorParams().Reset(); }

}  // namespace kv
