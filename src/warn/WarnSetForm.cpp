#include "warn/WarnSetForm.h"

#include <cstdio>
#include <cstring>

#include "base/Number.h"
#include "platform/Gbk.h"

namespace kv {

namespace {

std::string Printed(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string Int(int value) { return std::to_string(value); }

// Thresholds are kept as fractions and shown as percent.
std::string Percent(float fraction) { return Printed("%g", static_cast<double>(fraction) * 100.0); }
float FractionOf(const std::string& percent) { return static_cast<float>(RealPrefix(percent) * 0.01); }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trimmed(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

void DefaultText(std::string& text, const char* def) {
  if (text.empty()) text = def;
}
void DefaultChoice(int& choice, int def) {
  if (choice < 0) choice = def;
}

// Item indexes of the defaults a ticked row gets.
constexpr int kLess = 0;             // "小于"
constexpr int kBelow = 0;            // "低于"
constexpr int kAbove = 1;            // "高于"
constexpr int kCrossesAbove = 0;     // "上穿"
constexpr int kFirstAverage = 1;     // 1258: the first average line after "分时线"
constexpr int kSecondAverage = 1;    // 1261: the second average line
constexpr int kRate5 = 0;            // "5分均量"
constexpr int kRate30 = 1;           // "30分均量"
constexpr int kWithin30 = 2;         // "30分钟内"
constexpr int kNewHigh = 0;          // "创新高"
constexpr int kKGreater = 0;         // "K＞"
constexpr int kDLess = 1;            // "D小于"
constexpr int kJCrossesAbove = 2;    // "J上穿"
constexpr int kJGoldenCross = 4;     // "J金叉", then "J死叉": no J value
constexpr int kRising = 1;           // "U上升", "B上升", "L上升"
constexpr int kUpperToMiddle = 2;    // "U-B间"

bool JTakesValue(int jMode) { return jMode != kJGoldenCross && jMode != kJGoldenCross + 1; }

// Both of an exclusive pair ticked: the one that was active before gives way; when neither was,
// the second (which the alarms and the trades rank below the first) does.
void Exclusive(bool& first, bool& second, bool firstBefore, bool secondBefore) {
  if (!first || !second) return;
  if (firstBefore && !secondBefore)
    first = false;
  else
    second = false;
}

}  // namespace

WarnForm FormOf(const WarnDef& d) {
  WarnForm f;
  f.inUse = d.inUse != 0;
  f.name = d.name;

  f.rankOn = d.rankOn != 0;
  f.rankKind = d.rankKind;
  f.rankFrom = Int(d.rankFrom);
  f.rankTo = Int(d.rankTo);
  f.changeOn = d.changeMode != -1;
  f.changeMode = d.changeMode;
  f.changeValue = Percent(d.changeThreshold);
  f.speedOn = d.speedMode != -1;
  f.speedMode = d.speedMode;
  f.speedRef = d.speedRef;
  f.speedValue = Percent(d.speedThreshold);
  f.volSpeedOn = d.volSpeedMode != -1;
  f.volSpeedMode = d.volSpeedMode;
  f.volSpeedRef = d.volSpeedRef;
  f.volSpeedValue = Percent(d.volSpeedThreshold);
  f.lineOn = d.lineMode != -1;
  f.lineA = d.lineA;
  f.lineMode = d.lineMode;
  f.lineB = d.lineB;
  f.volLineOn = d.volLineMode != -1;
  f.volLineA = d.volLineA;
  f.volLineMode = d.volLineMode;
  f.volLineB = d.volLineB;
  f.extremeOn = d.extremeMode != -1;
  f.extremeWindow = d.extremeWindow;
  f.extremeMode = d.extremeMode;
  f.macdOn = d.macdMode != -1;
  f.macdMode = d.macdMode;
  f.difFilter = d.difFilter;
  f.deaFilter = d.deaFilter;
  f.kdjOn = d.kdjOn != 0;
  f.kMode = d.kMode;
  f.kValue = Printed("%g", d.kValue);
  f.dMode = d.dMode;
  f.dValue = Printed("%g", d.dValue);
  f.jMode = d.jMode;
  f.jValue = Printed("%g", d.jValue);
  f.bollOn = d.bollOn != 0;
  f.upperTrend = d.upperTrend;
  f.midTrend = d.midTrend;
  f.lowerTrend = d.lowerTrend;
  f.priceZone = d.priceZone;

  f.colour = d.colour;
  f.chartMark = d.chartMark != 0;
  f.speakerOn = d.speakerOn != 0;
  f.speakerHz = Int(d.speakerHz);
  f.speakerRepeat = d.speakerRepeats - 1;
  f.wavOn = d.wavOn != 0;
  f.wavPath = d.wavPath;
  f.buyOn = d.autoBuy != 0;
  f.buyQuantity = Int(d.buyQuantity);
  f.buyUnit = d.buyUnit;
  f.rebuyMinutes = Printed("%g", d.rebuySeconds / 60.0);
  f.buyThenStrategy = d.buyThenStrategy != 0;
  f.sellOn = d.autoSell != 0;
  f.sellPercent = Printed("%.0f", d.sellPercent);
  return f;
}

WarnForm EmptyForm() { return WarnForm(); }

void ApplyForm(const WarnForm& f, WarnDef& d) {
  d.name = Trimmed(f.name);
  d.inUse = f.inUse ? 1 : 0;

  d.rankOn = f.rankOn ? 1 : 0;
  d.rankKind = f.rankOn ? f.rankKind : -1;
  d.rankFrom = f.rankOn ? DecimalPrefix(f.rankFrom) : 1;
  d.rankTo = f.rankOn ? DecimalPrefix(f.rankTo) : 1;
  d.changeMode = f.changeOn ? f.changeMode : -1;
  d.changeThreshold = f.changeOn ? FractionOf(f.changeValue) : 0.0f;
  d.speedMode = f.speedOn ? f.speedMode : -1;
  d.speedRef = f.speedOn ? f.speedRef : -1;
  d.speedThreshold = f.speedOn ? FractionOf(f.speedValue) : 0.0f;
  d.volSpeedMode = f.volSpeedOn ? f.volSpeedMode : -1;
  d.volSpeedRef = f.volSpeedOn ? f.volSpeedRef : -1;
  d.volSpeedThreshold = f.volSpeedOn ? FractionOf(f.volSpeedValue) : 0.0f;
  d.lineMode = f.lineOn ? f.lineMode : -1;
  d.lineA = f.lineOn ? f.lineA : -1;
  d.lineB = f.lineOn ? f.lineB : -1;
  d.volLineMode = f.volLineOn ? f.volLineMode : -1;
  d.volLineA = f.volLineOn ? f.volLineA : -1;
  d.volLineB = f.volLineOn ? f.volLineB : -1;
  d.extremeMode = f.extremeOn ? f.extremeMode : -1;
  d.extremeWindow = f.extremeOn ? f.extremeWindow : -1;
  d.macdMode = f.macdOn ? f.macdMode : -1;
  d.difFilter = f.macdOn ? f.difFilter : -1;
  d.deaFilter = f.macdOn ? f.deaFilter : -1;
  d.kdjOn = f.kdjOn ? 1 : 0;
  d.kMode = f.kdjOn ? f.kMode : -1;
  d.kValue = f.kdjOn ? static_cast<float>(RealPrefix(f.kValue)) : 0.0f;
  d.dMode = f.kdjOn ? f.dMode : -1;
  d.dValue = f.kdjOn ? static_cast<float>(RealPrefix(f.dValue)) : 0.0f;
  d.jMode = f.kdjOn ? f.jMode : -1;
  d.jValue = f.kdjOn ? static_cast<float>(RealPrefix(f.jValue)) : 0.0f;
  d.bollOn = f.bollOn ? 1 : 0;
  d.upperTrend = f.bollOn ? f.upperTrend : -1;
  d.midTrend = f.bollOn ? f.midTrend : -1;
  d.lowerTrend = f.bollOn ? f.lowerTrend : -1;
  d.priceZone = f.bollOn ? f.priceZone : -1;

  d.colour = f.colour;
  d.chartMark = f.chartMark ? 1 : 0;
  d.autoBuy = 0;
  d.buyThenStrategy = 0;
  d.buyQuantity = 0;
  d.buyUnit = 0;
  d.rebuySeconds = 0;
  if (f.buyOn) {
    d.autoBuy = 1;
    d.buyThenStrategy = f.buyThenStrategy ? 1 : 0;
    d.buyQuantity = DecimalPrefix(f.buyQuantity);
    d.buyUnit = f.buyUnit;
    d.rebuySeconds = RebuySecondsFromMinutes(RealPrefix(f.rebuyMinutes));
  }
  d.autoSell = 0;
  d.sellPercent = 0;
  if (f.sellOn) {
    d.autoSell = 1;
    d.sellPercent = SellPercentOf(RealPrefix(f.sellPercent));
  }
  d.speakerOn = 0;
  if (f.speakerOn) {
    d.speakerOn = 1;
    d.speakerHz = DecimalPrefix(f.speakerHz);
    d.speakerRepeats = f.speakerRepeat + 1;
  }
  d.wavOn = 0;
  d.wavPath.clear();
  if (f.wavOn) {
    d.wavOn = 1;
    d.wavPath = f.wavPath;
  }
}

WarnFormActive RefreshForm(WarnForm& f, const WarnFormActive& before, const std::string& windowsFolder) {
  Exclusive(f.buyOn, f.sellOn, before.buy, before.sell);
  Exclusive(f.speakerOn, f.wavOn, before.speaker, before.wav);

  if (f.rankOn) {
    DefaultChoice(f.rankKind, 0);
    DefaultText(f.rankFrom, "1");
    DefaultText(f.rankTo, "5");
  } else {
    f.rankKind = -1;
    f.rankFrom.clear();
    f.rankTo.clear();
  }
  if (f.changeOn) {
    DefaultChoice(f.changeMode, kLess);
    DefaultText(f.changeValue, "-5.0");
  } else {
    f.changeMode = -1;
    f.changeValue.clear();
  }
  if (f.speedOn) {
    DefaultChoice(f.speedMode, kBelow);
    DefaultChoice(f.speedRef, 0);
    DefaultText(f.speedValue, "0.4");
  } else {
    f.speedMode = f.speedRef = -1;
    f.speedValue.clear();
  }
  if (f.volSpeedOn) {
    DefaultChoice(f.volSpeedMode, kAbove);
    DefaultChoice(f.volSpeedRef, 0);
    DefaultText(f.volSpeedValue, "40");
  } else {
    f.volSpeedMode = f.volSpeedRef = -1;
    f.volSpeedValue.clear();
  }
  if (f.lineOn) {
    DefaultChoice(f.lineMode, kCrossesAbove);
    DefaultChoice(f.lineA, kFirstAverage);
    DefaultChoice(f.lineB, kSecondAverage);
  } else {
    f.lineMode = f.lineA = f.lineB = -1;
  }
  if (f.volLineOn) {
    DefaultChoice(f.volLineMode, kCrossesAbove);
    DefaultChoice(f.volLineA, kRate5);
    DefaultChoice(f.volLineB, kRate30);
  } else {
    f.volLineMode = f.volLineA = f.volLineB = -1;
  }
  if (f.extremeOn) {
    DefaultChoice(f.extremeMode, kNewHigh);
    DefaultChoice(f.extremeWindow, kWithin30);
  } else {
    f.extremeMode = f.extremeWindow = -1;
  }
  if (f.macdOn) {
    DefaultChoice(f.macdMode, 0);
    DefaultChoice(f.difFilter, 0);
    DefaultChoice(f.deaFilter, 0);
  } else {
    f.macdMode = f.difFilter = f.deaFilter = -1;
  }
  if (f.kdjOn) {
    DefaultChoice(f.kMode, kKGreater);
    DefaultText(f.kValue, "0");
    DefaultChoice(f.dMode, kDLess);
    DefaultText(f.dValue, "20");
    DefaultChoice(f.jMode, kJCrossesAbove);
    if (!JTakesValue(f.jMode))
      f.jValue.clear();
    else if (RealPrefix(f.jValue) == 0.0)
      f.jValue = "0";
  } else {
    f.kMode = f.dMode = f.jMode = -1;
    f.kValue.clear();
    f.dValue.clear();
    f.jValue.clear();
  }
  if (f.bollOn) {
    DefaultChoice(f.upperTrend, kRising);
    DefaultChoice(f.midTrend, kRising);
    DefaultChoice(f.lowerTrend, kRising);
    DefaultChoice(f.priceZone, kUpperToMiddle);
  } else {
    f.upperTrend = f.midTrend = f.lowerTrend = f.priceZone = -1;
  }

  if (f.buyOn) {
    DefaultText(f.buyQuantity, "100");
    DefaultChoice(f.buyUnit, 0);
    DefaultText(f.rebuyMinutes, "0");
  } else {
    f.buyQuantity.clear();
    f.buyUnit = -1;
    f.rebuyMinutes.clear();
    f.buyThenStrategy = false;
  }
  if (f.sellOn)
    DefaultText(f.sellPercent, "100");
  else
    f.sellPercent.clear();
  if (f.speakerOn) {
    DefaultText(f.speakerHz, "2000");
    DefaultChoice(f.speakerRepeat, 0);
  } else {
    f.speakerHz.clear();
    f.speakerRepeat = -1;
  }
  if (f.wavOn) {
    if (f.wavPath.empty()) f.wavPath = windowsFolder + "\\Media\\chimes.wav";
  } else {
    f.wavPath.clear();
  }
  return {f.buyOn, f.sellOn, f.speakerOn, f.wavOn};
}

WarnFormEnables EnablesOf(const WarnForm& f, int position) {
  WarnFormEnables e;
  e.conditionBoxes = position >= WarnDefList::kSystemCount;
  e.rank = f.rankOn;
  e.change = f.changeOn;
  e.speed = f.speedOn;
  e.volSpeed = f.volSpeedOn;
  e.line = f.lineOn;
  e.volLine = f.volLineOn;
  e.extreme = f.extremeOn;
  e.macd = f.macdOn;
  e.kdj = f.kdjOn;
  e.jValue = f.kdjOn && JTakesValue(f.jMode);
  e.boll = f.bollOn;
  e.buy = f.buyOn;
  e.sell = f.sellOn;
  e.speaker = f.speakerOn;
  e.wav = f.wavOn;
  e.listen = f.speakerOn || f.wavOn;
  return e;
}

WarnChoiceTexts WarnChoicesFor(int ma1, int ma2, int ma3) {
  WarnChoiceTexts t;
  t.lineA.push_back("分时线");
  for (int ma : {ma1, ma2, ma3}) {
    const std::string m = Int(ma);
    t.speedRefs.push_back(m + "分均价");
    t.lineA.push_back(m + "分均线");
    t.lineB.push_back(m + "分均线");
  }
  t.speedRefs.push_back("当日均价");
  t.lineB.push_back("当日均线");
  return t;
}

std::string ExportFileName(const std::string& warningName) {
  static const char kReserved[] = "\\/:*?\"<>|";
  std::string out;
  for (std::size_t i = 0; i < warningName.size(); ++i) {
    if (IsGbkPairAt(warningName, i)) {
      out += warningName.substr(i, 2);
      ++i;
      continue;
    }
    const char c = warningName[i];
    const bool bad = static_cast<unsigned char>(c) < 0x20 || c == 0x7F || std::strchr(kReserved, c) != nullptr ||
                     IsGbkLead(c);
    out += bad ? '_' : c;
  }
  return out + ".wrn";
}

}  // namespace kv
