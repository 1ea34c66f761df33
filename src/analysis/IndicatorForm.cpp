/*
 * Converts between the indicator parameter set and the texts of the dialog's edits. Fields are
 * read out as whole numbers for display, and edit texts are parsed by the decimal prefix rule.
 * StoreIndicatorEdits walks kIndicatorEdits in table order and stores every parsed value before a
 * single Clamp sees the whole set.
 */
#include "analysis/IndicatorForm.h"

#include <climits>

#include "base/Number.h"

namespace kv {

namespace {

// Towards zero, as a C cast does, but defined for every float a set may hold.
int TowardsZero(float value) {
  // NaN is the only value that is unequal to itself, so NaN maps to 0 instead of reaching an
  // undefined cast.
  if (value != value) return 0;
  // 2147483648.0f is 2^31, the first float beyond INT_MAX, so every value from there up is held at
  // INT_MAX.
  if (value >= 2147483648.0f) return INT_MAX;
  // -2^31 equals INT_MIN exactly, so the <= still returns the right value for it.
  if (value <= -2147483648.0f) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace

int IndicatorFieldValue(const IndicatorParams& p, IndicatorField field) {
  switch (field) {
    case IndicatorField::kMa1: return p.ma1;
    case IndicatorField::kMa2: return p.ma2;
    case IndicatorField::kMa3: return p.ma3;
    case IndicatorField::kMacdShort: return TowardsZero(p.macdShort);
    case IndicatorField::kMacdLong: return TowardsZero(p.macdLong);
    case IndicatorField::kMacdMid: return TowardsZero(p.macdMid);
    case IndicatorField::kKdjN: return p.kdjN;
    case IndicatorField::kKdjM1: return TowardsZero(p.kdjM1);
    case IndicatorField::kKdjM2: return TowardsZero(p.kdjM2);
    case IndicatorField::kBollN: return p.bollN;
  }
  // Reached only with a value outside the enumerators, such as a cast integer.
  return 0;
}

std::string IndicatorEditText(const IndicatorParams& params, IndicatorField field) {
  // The text is truncated towards zero: 12.7f shows "12" and -3.9f shows "-3".
  return std::to_string(IndicatorFieldValue(params, field));
}

int ReadIndicatorEdit(const std::string& text) { return DecimalPrefix(text); }

void SetIndicatorField(IndicatorParams& p, IndicatorField field, int value) {
  const float real = static_cast<float>(value);
  switch (field) {
    case IndicatorField::kMa1: p.ma1 = value; break;
    case IndicatorField::kMa2: p.ma2 = value; break;
    case IndicatorField::kMa3: p.ma3 = value; break;
    case IndicatorField::kMacdShort: p.macdShort = real; break;
    case IndicatorField::kMacdLong: p.macdLong = real; break;
    case IndicatorField::kMacdMid: p.macdMid = real; break;
    case IndicatorField::kKdjN: p.kdjN = value; break;
    case IndicatorField::kKdjM1: p.kdjM1 = real; break;
    case IndicatorField::kKdjM2: p.kdjM2 = real; break;
    case IndicatorField::kBollN: p.bollN = value; break;
  }
}

void StoreIndicatorEdits(IndicatorParams& params, const std::function<std::string(int id)>& textOf) {
  for (const IndicatorEdit& edit : kIndicatorEdits)
    SetIndicatorField(params, edit.field, ReadIndicatorEdit(textOf(edit.id)));
  // Clamp runs after all ten stores. If ma1 is typed as 50 and ma2 as 20, ma2 becomes 51.
  params.Clamp();
}

}  // namespace kv
