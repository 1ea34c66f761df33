#include "warn/WarnSetForm.h"

#include <cstdio>
#include <cstring>
#include <type_traits>
#include <variant>

#include "base/Number.h"
#include "base/StrList.h"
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

// ---- The field table ----------------------------------------------------------------------------

// How a control shows a field of the warning and how the field is read back from it.
enum class Shown {
  kChoice,       // a choice box: its item index is the field
  kCount,        // a choice box of counts from 1: the index is the field - 1
  kNumber,       // an edit with a whole number ("%d")
  kPercent,      // an edit with a fraction in percent ("%g" of x 100)
  kReal,         // an edit with "%g"
  kMinutes,      // an edit with seconds in minutes ("%g" of / 60), within the re-buy limits
  kSellPercent,  // an edit with "%.0f", within the sell limits
  kText,         // an edit with the text itself
  kCheck,        // a check box with a flag
};

using FormField = std::variant<int WarnForm::*, std::string WarnForm::*, bool WarnForm::*>;
using DefField = std::variant<int WarnDef::*, float WarnDef::*, std::string WarnDef::*>;

struct Control {
  Shown shown;
  FormField form;
  DefField def;
  int fillChoice = -1;             // a choice box of a ticked row: the item taken when none is
  const char* fillText = nullptr;  // an edit of a ticked row: the text it gets when empty
  double off = 0;                  // the field of the warning while its row is unticked
};

Control Choice(int WarnForm::*f, int WarnDef::*d, int fill, double off = -1) {
  return {Shown::kChoice, f, d, fill, nullptr, off};
}
Control Count(int WarnForm::*f, int WarnDef::*d, int fill) { return {Shown::kCount, f, d, fill, nullptr, 0}; }
Control Edit(Shown shown, std::string WarnForm::*f, DefField d, const char* fill, double off = 0) {
  return {shown, f, d, -1, fill, off};
}
Control Check(bool WarnForm::*f, int WarnDef::*d) { return {Shown::kCheck, f, d, -1, nullptr, 0}; }

// One check box of the form and the controls that follow it.
struct Row {
  bool WarnForm::*on;
  int WarnDef::*flag;  // none: the row is on while its first control's field is not -1
  bool WarnFormEnables::*enabled;
  bool keepWhenOff;    // an unticked row leaves the warning's fields as they are
  std::vector<Control> controls;
};

const std::vector<Row>& Rows() {
  using F = WarnForm;
  using D = WarnDef;
  using E = WarnFormEnables;
  static const std::vector<Row> rows = {
      {&F::rankOn, &D::rankOn, &E::rank, false,
       {Choice(&F::rankKind, &D::rankKind, 0), Edit(Shown::kNumber, &F::rankFrom, &D::rankFrom, "1", 1),
        Edit(Shown::kNumber, &F::rankTo, &D::rankTo, "5", 1)}},
      {&F::changeOn, nullptr, &E::change, false,
       {Choice(&F::changeMode, &D::changeMode, kLess),
        Edit(Shown::kPercent, &F::changeValue, &D::changeThreshold, "-5.0")}},
      {&F::speedOn, nullptr, &E::speed, false,
       {Choice(&F::speedMode, &D::speedMode, kBelow), Choice(&F::speedRef, &D::speedRef, 0),
        Edit(Shown::kPercent, &F::speedValue, &D::speedThreshold, "0.4")}},
      {&F::volSpeedOn, nullptr, &E::volSpeed, false,
       {Choice(&F::volSpeedMode, &D::volSpeedMode, kAbove), Choice(&F::volSpeedRef, &D::volSpeedRef, 0),
        Edit(Shown::kPercent, &F::volSpeedValue, &D::volSpeedThreshold, "40")}},
      {&F::lineOn, nullptr, &E::line, false,
       {Choice(&F::lineMode, &D::lineMode, kCrossesAbove), Choice(&F::lineA, &D::lineA, kFirstAverage),
        Choice(&F::lineB, &D::lineB, kSecondAverage)}},
      {&F::volLineOn, nullptr, &E::volLine, false,
       {Choice(&F::volLineMode, &D::volLineMode, kCrossesAbove), Choice(&F::volLineA, &D::volLineA, kRate5),
        Choice(&F::volLineB, &D::volLineB, kRate30)}},
      {&F::extremeOn, nullptr, &E::extreme, false,
       {Choice(&F::extremeMode, &D::extremeMode, kNewHigh), Choice(&F::extremeWindow, &D::extremeWindow, kWithin30)}},
      {&F::macdOn, nullptr, &E::macd, false,
       {Choice(&F::macdMode, &D::macdMode, 0), Choice(&F::difFilter, &D::difFilter, 0),
        Choice(&F::deaFilter, &D::deaFilter, 0)}},
      // The J value's default depends on its choice: RefreshForm sets it after the table.
      {&F::kdjOn, &D::kdjOn, &E::kdj, false,
       {Choice(&F::kMode, &D::kMode, kKGreater), Edit(Shown::kReal, &F::kValue, &D::kValue, "0"),
        Choice(&F::dMode, &D::dMode, kDLess), Edit(Shown::kReal, &F::dValue, &D::dValue, "20"),
        Choice(&F::jMode, &D::jMode, kJCrossesAbove), Edit(Shown::kReal, &F::jValue, &D::jValue, nullptr)}},
      {&F::bollOn, &D::bollOn, &E::boll, false,
       {Choice(&F::upperTrend, &D::upperTrend, kRising), Choice(&F::midTrend, &D::midTrend, kRising),
        Choice(&F::lowerTrend, &D::lowerTrend, kRising), Choice(&F::priceZone, &D::priceZone, kUpperToMiddle)}},
      {&F::buyOn, &D::autoBuy, &E::buy, false,
       {Edit(Shown::kNumber, &F::buyQuantity, &D::buyQuantity, "100"), Choice(&F::buyUnit, &D::buyUnit, 0, 0),
        Edit(Shown::kMinutes, &F::rebuyMinutes, &D::rebuySeconds, "0"), Check(&F::buyThenStrategy, &D::buyThenStrategy)}},
      {&F::sellOn, &D::autoSell, &E::sell, false, {Edit(Shown::kSellPercent, &F::sellPercent, &D::sellPercent, "100")}},
      // An unticked speaker keeps its frequency and count for the next time it is ticked.
      {&F::speakerOn, &D::speakerOn, &E::speaker, true,
       {Edit(Shown::kNumber, &F::speakerHz, &D::speakerHz, "2000"), Count(&F::speakerRepeat, &D::speakerRepeats, 0)}},
      // The WAV path's default names the system's folder: RefreshForm sets it after the table.
      {&F::wavOn, &D::wavOn, &E::wav, false, {Edit(Shown::kText, &F::wavPath, &D::wavPath, nullptr)}},
  };
  return rows;
}

void Show(const Control& c, const WarnDef& d, WarnForm& f) {
  switch (c.shown) {
    case Shown::kChoice:
      f.*std::get<int WarnForm::*>(c.form) = d.*std::get<int WarnDef::*>(c.def);
      return;
    case Shown::kCount:
      f.*std::get<int WarnForm::*>(c.form) = d.*std::get<int WarnDef::*>(c.def) - 1;
      return;
    case Shown::kCheck:
      f.*std::get<bool WarnForm::*>(c.form) = d.*std::get<int WarnDef::*>(c.def) != 0;
      return;
    default:
      break;
  }
  std::string& text = f.*std::get<std::string WarnForm::*>(c.form);
  switch (c.shown) {
    case Shown::kNumber:
      text = Int(d.*std::get<int WarnDef::*>(c.def));
      return;
    case Shown::kPercent:
      text = Percent(d.*std::get<float WarnDef::*>(c.def));
      return;
    case Shown::kReal:
      text = Printed("%g", d.*std::get<float WarnDef::*>(c.def));
      return;
    case Shown::kMinutes:
      text = Printed("%g", d.*std::get<int WarnDef::*>(c.def) / 60.0);
      return;
    case Shown::kSellPercent:
      text = Printed("%.0f", d.*std::get<float WarnDef::*>(c.def));
      return;
    default:
      text = d.*std::get<std::string WarnDef::*>(c.def);
      return;
  }
}

void Apply(const Control& c, const WarnForm& f, WarnDef& d) {
  switch (c.shown) {
    case Shown::kChoice:
      d.*std::get<int WarnDef::*>(c.def) = f.*std::get<int WarnForm::*>(c.form);
      return;
    case Shown::kCount:
      d.*std::get<int WarnDef::*>(c.def) = f.*std::get<int WarnForm::*>(c.form) + 1;
      return;
    case Shown::kCheck:
      d.*std::get<int WarnDef::*>(c.def) = f.*std::get<bool WarnForm::*>(c.form) ? 1 : 0;
      return;
    default:
      break;
  }
  const std::string& text = f.*std::get<std::string WarnForm::*>(c.form);
  switch (c.shown) {
    case Shown::kNumber:
      d.*std::get<int WarnDef::*>(c.def) = DecimalPrefix(text);
      return;
    case Shown::kPercent:
      d.*std::get<float WarnDef::*>(c.def) = FractionOf(text);
      return;
    case Shown::kReal:
      d.*std::get<float WarnDef::*>(c.def) = static_cast<float>(RealPrefix(text));
      return;
    case Shown::kMinutes:
      d.*std::get<int WarnDef::*>(c.def) = RebuySecondsFromMinutes(RealPrefix(text));
      return;
    case Shown::kSellPercent:
      d.*std::get<float WarnDef::*>(c.def) = SellPercentOf(RealPrefix(text));
      return;
    default:
      d.*std::get<std::string WarnDef::*>(c.def) = text;
      return;
  }
}

void SwitchOff(const Control& c, WarnDef& d) {
  std::visit(
      [&](auto m) {
        using T = std::remove_reference_t<decltype(d.*m)>;
        if constexpr (std::is_same_v<T, std::string>) {
          (d.*m).clear();
        } else {
          d.*m = static_cast<T>(c.off);
        }
      },
      c.def);
}

// A ticked row's empty control gets its default; an unticked row's control is emptied.
void Refresh(const Control& c, bool on, WarnForm& f) {
  std::visit(
      [&](auto m) {
        using T = std::remove_reference_t<decltype(f.*m)>;
        if constexpr (std::is_same_v<T, std::string>) {
          if (!on)
            (f.*m).clear();
          else if (c.fillText)
            DefaultText(f.*m, c.fillText);
        } else if constexpr (std::is_same_v<T, bool>) {
          if (!on) f.*m = false;
        } else {
          if (!on)
            f.*m = -1;
          else
            DefaultChoice(f.*m, c.fillChoice);
        }
      },
      c.form);
}

}  // namespace

WarnForm FormOf(const WarnDef& d) {
  WarnForm f;
  f.inUse = d.inUse != 0;
  f.name = d.name;
  for (const Row& row : Rows()) {
    f.*row.on = row.flag ? d.*row.flag != 0 : d.*std::get<int WarnDef::*>(row.controls.front().def) != -1;
    for (const Control& c : row.controls) Show(c, d, f);
  }
  f.colour = d.colour;
  f.chartMark = d.chartMark != 0;
  return f;
}

WarnForm EmptyForm() { return WarnForm(); }

void ApplyForm(const WarnForm& f, WarnDef& d) {
  d.name = Trim(f.name);
  d.inUse = f.inUse ? 1 : 0;
  for (const Row& row : Rows()) {
    const bool on = f.*row.on;
    if (row.flag) d.*row.flag = on ? 1 : 0;
    if (!on && row.keepWhenOff) continue;
    for (const Control& c : row.controls) {
      if (on)
        Apply(c, f, d);
      else
        SwitchOff(c, d);
    }
  }
  d.colour = f.colour;
  d.chartMark = f.chartMark ? 1 : 0;
}

WarnFormActive RefreshForm(WarnForm& f, const WarnFormActive& before, const std::string& windowsFolder) {
  Exclusive(f.buyOn, f.sellOn, before.buy, before.sell);
  Exclusive(f.speakerOn, f.wavOn, before.speaker, before.wav);
  for (const Row& row : Rows())
    for (const Control& c : row.controls) Refresh(c, f.*row.on, f);
  if (f.kdjOn) {
    if (!JTakesValue(f.jMode))
      f.jValue.clear();
    else if (RealPrefix(f.jValue) == 0.0)
      f.jValue = "0";
  }
  if (f.wavOn && f.wavPath.empty()) f.wavPath = windowsFolder + "\\Media\\chimes.wav";
  return {f.buyOn, f.sellOn, f.speakerOn, f.wavOn};
}

WarnFormEnables EnablesOf(const WarnForm& f, int position) {
  WarnFormEnables e;
  e.conditionBoxes = position >= WarnDefList::kSystemCount;
  for (const Row& row : Rows()) e.*row.enabled = f.*row.on;
  e.jValue = f.kdjOn && JTakesValue(f.jMode);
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
