// The warning settings dialog's controls as plain values, and the dialog's rules apart from its
// window: what showing a warning puts into each control, what applying reads back into the
// warning, and what refreshing the form does (defaults in the empty controls of a ticked row,
// nothing in an unticked one, the two pairs that exclude each other, which controls are enabled).
// CWarnSetDlg moves a WarnForm to and from its controls in one place each.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "warn/WarnDef.h"

namespace kv {

// A choice box's selection is its item index, -1 for none; an edit or editable choice box is its
// text; a check box is a flag.
struct WarnForm {
  bool inUse = false;
  std::string name;

  // Conditions: one check box per row, then the row's controls.
  bool rankOn = false;
  int rankKind = -1;
  std::string rankFrom, rankTo;
  bool changeOn = false;
  int changeMode = -1;
  std::string changeValue;  // percent
  bool speedOn = false;
  int speedMode = -1;
  int speedRef = -1;
  std::string speedValue;   // percent
  bool volSpeedOn = false;
  int volSpeedMode = -1;
  int volSpeedRef = -1;
  std::string volSpeedValue;  // percent
  bool lineOn = false;
  int lineA = -1;
  int lineMode = -1;
  int lineB = -1;
  bool volLineOn = false;
  int volLineA = -1;
  int volLineMode = -1;
  int volLineB = -1;
  bool extremeOn = false;
  int extremeWindow = -1;
  int extremeMode = -1;
  bool macdOn = false;
  int macdMode = -1;
  int difFilter = -1;
  int deaFilter = -1;
  bool kdjOn = false;
  int kMode = -1;
  std::string kValue;
  int dMode = -1;
  std::string dValue;
  int jMode = -1;
  std::string jValue;
  bool bollOn = false;
  int upperTrend = -1;
  int midTrend = -1;
  int lowerTrend = -1;
  int priceZone = -1;

  // Actions.
  std::uint32_t colour = WarnDef::kDefaultColour;
  bool chartMark = false;
  bool speakerOn = false;
  std::string speakerHz;
  int speakerRepeat = -1;  // "1次" .. "5次"
  bool wavOn = false;
  std::string wavPath;
  bool buyOn = false;
  std::string buyQuantity;
  int buyUnit = -1;  // "股", "元"
  std::string rebuyMinutes;
  bool buyThenStrategy = false;
  bool sellOn = false;
  std::string sellPercent;
};

// Which of the pairs that exclude each other had their controls enabled at the last refresh: the
// one that was on before gives way to the one just ticked.
struct WarnFormActive {
  bool buy = false;
  bool sell = false;
  bool speaker = false;
  bool wav = false;
};

// Which controls are enabled. A row's controls follow its check box; the ten condition check
// boxes are enabled for user warnings only.
struct WarnFormEnables {
  bool conditionBoxes = false;
  bool rank = false, change = false, speed = false, volSpeed = false, line = false, volLine = false;
  bool extreme = false, macd = false, kdj = false, jValue = false, boll = false;
  bool buy = false, sell = false, speaker = false, wav = false, listen = false;
};

// The controls showing a warning: thresholds as percent ("%g" of the fraction x 100), KDJ values
// with "%g", the re-buy interval in minutes ("%g" of the seconds / 60), the sell percentage with
// "%.0f", places and frequency with "%d", the repeat choice at the count - 1. A row is ticked when
// its condition is on. Values of an unticked row stay in the form until Refresh empties them.
WarnForm FormOf(const WarnDef& def);
// The form as nothing is shown (position -1): empty, the default colour.
WarnForm EmptyForm();

// Reads the form into def (the dialog then normalises it): thresholds are the percent x 0.01, an
// unticked row switches its condition off; the automatic buy and sell take their fields only when
// ticked; an unticked speaker keeps its frequency and count; an unticked WAV drops its path.
void ApplyForm(const WarnForm& form, WarnDef& def);

// Refreshes a form after a warning was shown or a check box or the J choice changed: an exclusive
// pair with both ticked unticks the one that was active before (the later one, WAV or sell, when
// neither was); a ticked row gets defaults in its empty controls, an unticked one is emptied. The
// WAV path of a newly ticked WAV is the system's chimes in windowsFolder. The pairs' new state.
WarnFormActive RefreshForm(WarnForm& form, const WarnFormActive& before, const std::string& windowsFolder);
WarnFormEnables EnablesOf(const WarnForm& form, int position);

// The texts of the choice boxes, in item order. The average-period choices name ma1..ma3 of the
// indicator parameters.
struct WarnChoiceTexts {
  std::vector<std::string> speedRefs;   // 1234: "%d分均价" x3, "当日均价"
  std::vector<std::string> lineA;       // 1258: "分时线", "%d分均线" x3
  std::vector<std::string> lineB;       // 1261: "%d分均线" x3, "当日均线"
};
WarnChoiceTexts WarnChoicesFor(int ma1, int ma2, int ma3);

// The file name the export proposes for a warning: its name and ".wrn", with every byte that a
// file name cannot hold made '_'.
std::string ExportFileName(const std::string& warningName);

}  // namespace kv
