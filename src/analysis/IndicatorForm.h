// What the indicator parameter dialog shows and reads back, apart from its window: which edit
// holds which field, the whole number each edit shows, how an edit's text is read and how the
// read values are stored into the set. The dialog only moves texts between this and its edits.
#pragma once

#include <functional>
#include <string>

#include "analysis/IndicatorParams.h"

namespace kv {

enum class IndicatorField { kMa1, kMa2, kMa3, kMacdShort, kMacdLong, kMacdMid, kKdjN, kKdjM1, kKdjM2, kBollN };

struct IndicatorEdit {
  int id;  // control id in the dialog template
  IndicatorField field;
};

// The edits of the dialog in the order of its rows: averages, MACD, KDJ, Bollinger.
inline constexpr IndicatorEdit kIndicatorEdits[] = {
    {1367, IndicatorField::kMa1},       {1368, IndicatorField::kMa2},     {1369, IndicatorField::kMa3},
    {1360, IndicatorField::kMacdShort}, {1361, IndicatorField::kMacdLong}, {1362, IndicatorField::kMacdMid},
    {1363, IndicatorField::kKdjN},      {1364, IndicatorField::kKdjM1},   {1365, IndicatorField::kKdjM2},
    {1366, IndicatorField::kBollN},
};
inline constexpr int kIndicatorEditCount = sizeof kIndicatorEdits / sizeof kIndicatorEdits[0];

// The field's value as a whole number: integer fields as they are, real fields converted towards
// zero (a value outside int, which a clamped set never holds, is held at int's ends; NaN gives 0).
int IndicatorFieldValue(const IndicatorParams& params, IndicatorField field);
// The text an edit shows for the field.
std::string IndicatorEditText(const IndicatorParams& params, IndicatorField field);
// An edit's text as a signed decimal integer: leading blanks skipped, an optional sign, digits up
// to the first character that is not one; text without digits reads 0.
int ReadIndicatorEdit(const std::string& text);
// Stores value into the field (as a real in the real fields), unclamped.
void SetIndicatorField(IndicatorParams& params, IndicatorField field, int value);
// The apply step: reads every edit's text (textOf gets the edit's id), stores each value and then
// clamps the set, so that later bounds see the fields clamped before them.
void StoreIndicatorEdits(IndicatorParams& params, const std::function<std::string(int id)>& textOf);

}  // namespace kv
