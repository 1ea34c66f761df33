#include "analysis/IndicatorParams.h"


namespace kv {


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

bool IndicatorParams::operator==(const IndicatorParams& o) const {
  return ma1 == o.ma1 && ma2 == o.ma2 && ma3 == o.ma3 && macdShort == o.macdShort && macdLong == o.macdLong &&
         macdMid == o.macdMid && kdjN == o.kdjN && kdjM1 == o.kdjM1 && kdjM2 == o.kdjM2 && bollN == o.bollN;
}

IndicatorParams& TheIndicatorParams() {
  static IndicatorParams params;
  return params;
}

void ClampIndicatorParams() { TheIndicatorParams().Clamp(); }
void ResetIndicatorParams() { TheIndicatorParams().Reset(); }

}  // namespace kv
