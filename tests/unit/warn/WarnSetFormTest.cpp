/*
 * Tests how a warning record and the settings form convert into each other. FormOf turns a WarnDef
 * into texts and choices, and RefreshForm fills or empties controls by the ticked rows and settles
 * the exclusive pairs. ApplyForm writes the form back into a record. The calls follow that order,
 * as the dialog makes them. EnablesOf decides, from a form and a list position, which controls may
 * be used, and the last tests cover the dropdown texts and the names proposed for exported files.
 */
#include "warn/WarnSetForm.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/TempDir.h"

namespace kv {
namespace {

// Every stored key of a user warning, as the settings file writes it.
std::string Stored(const WarnDef& d) {
  // The record is saved through a real WarnDefList. Only the text from its section [W5] onward is
  // returned, so the comparison covers the added record's keys.
  test::TempDir dir;
  WarnDefList list;
  auto copy = std::make_unique<WarnDef>(d);
  EXPECT_TRUE(list.Add(std::move(copy)).ok);
  EXPECT_TRUE(list.Save(dir.File("warn.cfg")).ok);
  const std::string all = test::ReadBytes(dir.File("warn.cfg"));
  return all.substr(all.find("[W5]"));
}

// Shown, refreshed as the dialog does after showing, and applied to the same record: what the
// dialog writes back when the user changes nothing.
WarnDef ThroughTheForm(const WarnDef& d) {
  WarnForm f = FormOf(d);
  // An empty WarnFormActive means no sound or trade box counted as ticked before. The folder is
  // where a default WAV path is built from.
  RefreshForm(f, WarnFormActive{}, "C:\\windows");
  // The record starts as a copy of d, so any field the form does not carry keeps its value.
  WarnDef back = d;
  ApplyForm(f, back);
  return back;
}

// Every condition row is on with non-default values, including a negative rank end. A round trip
// that dropped or reshaped any field would then change the stored text.
WarnDef EveryCondition() {
  WarnDef d;
  d.name = "全部";
  d.rankOn = 1, d.rankKind = 2, d.rankFrom = 8, d.rankTo = -2;
  d.changeMode = 2, d.changeThreshold = 0.05f;
  d.speedMode = 0, d.speedRef = 3, d.speedThreshold = 0.004f;
  d.volSpeedMode = 1, d.volSpeedRef = 1, d.volSpeedThreshold = 0.4f;
  d.lineMode = 1, d.lineA = 1, d.lineB = 2;
  d.volLineMode = 3, d.volLineA = 0, d.volLineB = 1;
  d.extremeMode = 1, d.extremeWindow = 5;
  d.macdMode = 3, d.difFilter = 4, d.deaFilter = 2;
  d.kdjOn = 1, d.kMode = 1, d.kValue = 80, d.dMode = 3, d.dValue = 20.5f, d.jMode = 1, d.jValue = -7.5f;
  d.bollOn = 1, d.upperTrend = 1, d.midTrend = 2, d.lowerTrend = 0, d.priceZone = 4;
  d.colour = 0x123456, d.chartMark = 1;
  d.speakerOn = 1, d.speakerHz = 4000, d.speakerRepeats = 4;
  d.autoBuy = 1, d.buyThenStrategy = 1, d.buyQuantity = 5000, d.buyUnit = 1, d.rebuySeconds = 90;
  return d;
}

// Checks an unused warning, a WAV and sell warning whose speaker values stay while the speaker is
// off, and a re-buy of 30 s, which the form shows as 0.5 minutes. Each must store byte for byte as
// before.
TEST(WarnSetForm, AWarningShownAndAppliedUnchangedStaysAsItWas) {
  WarnDef none;
  none.name = "空";
  none.inUse = 0;
  WarnDef wavAndSell;
  wavAndSell.name = "卖";
  wavAndSell.changeMode = 0, wavAndSell.changeThreshold = -0.08f;
  wavAndSell.kdjOn = 1, wavAndSell.kMode = 0, wavAndSell.kValue = 0, wavAndSell.dMode = 2, wavAndSell.dValue = 20;
  wavAndSell.jMode = 4;  // a cross of J and K: no J value
  wavAndSell.wavOn = 1, wavAndSell.wavPath = "D:\\声音\\a.wav";
  wavAndSell.speakerHz = 3000, wavAndSell.speakerRepeats = 2;  // kept while the speaker is off
  wavAndSell.autoSell = 1, wavAndSell.sellPercent = 40;
  WarnDef halfMinute = EveryCondition();
  halfMinute.rebuySeconds = 30;
  for (const WarnDef& d : {EveryCondition(), none, wavAndSell, halfMinute})
    EXPECT_EQ(Stored(ThroughTheForm(d)), Stored(d)) << d.name;
}

TEST(WarnSetForm, ShownTexts) {
  WarnDef d = EveryCondition();
  d.rebuySeconds = 30;
  d.sellPercent = 40;
  const WarnForm f = FormOf(d);
  // Fractions are shown as percent: 0.05 gives 5, 0.004 gives 0.4, and 0.4 gives 40.
  EXPECT_EQ(f.changeValue, "5");
  EXPECT_EQ(f.speedValue, "0.4");
  EXPECT_EQ(f.volSpeedValue, "40");
  EXPECT_EQ(f.rankFrom, "8");
  EXPECT_EQ(f.rankTo, "-2");
  EXPECT_EQ(f.dValue, "20.5");
  // Seconds are shown as minutes, so 30 s reads 0.5.
  EXPECT_EQ(f.rebuyMinutes, "0.5");
  EXPECT_EQ(f.sellPercent, "40");
  // Four repeats are shown as selection 3.
  EXPECT_EQ(f.speakerRepeat, 3);
  EXPECT_TRUE(f.changeOn && f.speedOn && f.volSpeedOn && f.lineOn && f.volLineOn && f.extremeOn && f.macdOn);
}

// Each case edits one part of the form of EveryCondition and checks what ApplyForm stores.
// Percentages of sale outside 1..100 become 100, and percent thresholds are divided by 100, so
// -2.0 gives -0.02.
TEST(WarnSetForm, AppliedValues) {
  struct Case {
    const char* what;
    void (*edit)(WarnForm&);
    void (*check)(const WarnDef&);
  } cases[] = {
      {"0.5 minutes before a re-buy are 30 seconds",
       [](WarnForm& f) { f.buyOn = true, f.buyQuantity = "100", f.buyUnit = 0, f.rebuyMinutes = "0.5"; },
       [](const WarnDef& d) { EXPECT_EQ(d.rebuySeconds, 30); }},
      {"a sell percentage of 0 is 100", [](WarnForm& f) { f.sellOn = true, f.sellPercent = "0"; },
       [](const WarnDef& d) { EXPECT_FLOAT_EQ(d.sellPercent, 100.0f); }},
      {"a sell percentage of 150 is 100", [](WarnForm& f) { f.sellOn = true, f.sellPercent = "150"; },
       [](const WarnDef& d) { EXPECT_FLOAT_EQ(d.sellPercent, 100.0f); }},
      {"a percent threshold is a fraction", [](WarnForm& f) { f.changeOn = true, f.changeMode = 1, f.changeValue = "-2.0"; },
       [](const WarnDef& d) { EXPECT_FLOAT_EQ(d.changeThreshold, -0.02f); }},
      {"the name loses the blanks at its ends", [](WarnForm& f) { f.name = " \t新高 "; },
       [](const WarnDef& d) { EXPECT_EQ(d.name, "新高"); }},
      {"an unticked speaker keeps its frequency and count", [](WarnForm& f) { f.speakerOn = false, f.speakerHz.clear(); },
       [](const WarnDef& d) {
         EXPECT_EQ(d.speakerOn, 0);
         EXPECT_EQ(d.speakerHz, 4000);
         EXPECT_EQ(d.speakerRepeats, 4);
       }},
      {"an unticked automatic buy clears all its fields", [](WarnForm& f) { f.buyOn = false; },
       [](const WarnDef& d) {
         EXPECT_EQ(d.autoBuy + d.buyThenStrategy + d.buyQuantity + d.buyUnit + d.rebuySeconds, 0);
       }},
      {"an unticked row switches its condition off", [](WarnForm& f) { f.rankOn = f.lineOn = f.kdjOn = false; },
       [](const WarnDef& d) {
         EXPECT_EQ(d.rankOn, 0);
         EXPECT_EQ(d.rankKind, -1);
         EXPECT_EQ(d.rankFrom, 1);
         EXPECT_EQ(d.rankTo, 1);
         EXPECT_EQ(d.lineMode + d.lineA + d.lineB, -3);
         EXPECT_EQ(d.kdjOn, 0);
         EXPECT_FLOAT_EQ(d.dValue, 0.0f);
       }},
  };
  for (const Case& c : cases) {
    // A fresh record and form for each case, so one case's edits cannot reach the next.
    WarnDef d = EveryCondition();
    WarnForm f = FormOf(d);
    c.edit(f);
    ApplyForm(f, d);
    // Names the case in any failure from check.
    SCOPED_TRACE(c.what);
    c.check(d);
  }
}

TEST(WarnSetForm, TickingARowFillsItsEmptyControlsAndUntickingEmptiesThem) {
  // A default record shows all rows unticked: modes -1 and an empty speaker frequency.
  WarnForm f = FormOf(WarnDef());
  RefreshForm(f, {}, "C:\\windows");
  EXPECT_EQ(f.changeMode, -1);
  EXPECT_TRUE(f.speakerHz.empty()) << "an unticked speaker shows no frequency";

  // Ticking every row and refreshing fills each empty control with its default.
  f.rankOn = f.changeOn = f.speedOn = f.volSpeedOn = f.lineOn = f.volLineOn = f.extremeOn = f.macdOn = true;
  f.kdjOn = f.bollOn = f.speakerOn = f.wavOn = f.buyOn = true;
  RefreshForm(f, {}, "C:\\windows");
  EXPECT_EQ(f.rankKind, 0);
  EXPECT_EQ(f.rankFrom + "-" + f.rankTo, "1-5");
  EXPECT_EQ(f.changeMode, 0);
  EXPECT_EQ(f.changeValue, "-5.0");
  EXPECT_EQ(f.speedMode * 10 + f.speedRef, 0);
  EXPECT_EQ(f.speedValue, "0.4");
  EXPECT_EQ(f.volSpeedMode * 10 + f.volSpeedRef, 10);
  EXPECT_EQ(f.volSpeedValue, "40");
  // The choices are packed as digits. Here 11 means mode 0, A 1, B 1, and the checks below read
  // the same way, for example 1112 for the upper, middle and lower trends and the price zone.
  EXPECT_EQ(f.lineMode * 100 + f.lineA * 10 + f.lineB, 11);
  EXPECT_EQ(f.volLineMode * 100 + f.volLineA * 10 + f.volLineB, 1);
  EXPECT_EQ(f.extremeMode * 10 + f.extremeWindow, 2);
  EXPECT_EQ(f.macdMode + f.difFilter + f.deaFilter, 0);
  EXPECT_EQ(f.kMode * 100 + f.dMode * 10 + f.jMode, 12);
  EXPECT_EQ(f.kValue + "/" + f.dValue + "/" + f.jValue, "0/20/0");
  EXPECT_EQ(f.upperTrend * 1000 + f.midTrend * 100 + f.lowerTrend * 10 + f.priceZone, 1112);
  EXPECT_EQ(f.speakerHz, "2000") << "ticking the speaker again on an empty box shows 2000";
  EXPECT_EQ(f.speakerRepeat, 0);
  // Speaker and WAV were ticked together with neither counted as ticked before, and the speaker
  // stays.
  EXPECT_FALSE(f.wavOn) << "the speaker and WAV exclude each other";
  EXPECT_EQ(f.buyQuantity + "/" + f.rebuyMinutes, "100/0");
  EXPECT_EQ(f.buyUnit, 0);

  // Position 4 is one where condition boxes are open, as the system-warning test shows.
  f.jMode = 5;  // J死叉: the J box empties and is disabled
  RefreshForm(f, {}, "");
  EXPECT_EQ(f.jValue, "");
  EXPECT_FALSE(EnablesOf(f, 4).jValue);

  f.kdjOn = f.changeOn = f.buyOn = false;
  f.buyThenStrategy = true;
  RefreshForm(f, {}, "");
  // Unticking sets the five choices back to -1, which gives a sum of -5, and empties their texts.
  EXPECT_EQ(f.kMode + f.dMode + f.jMode + f.changeMode + f.buyUnit, -5);
  EXPECT_EQ(f.kValue + f.dValue + f.changeValue + f.buyQuantity + f.rebuyMinutes, "");
  // Buy-then-strategy cannot stay ticked without the automatic buy.
  EXPECT_FALSE(f.buyThenStrategy);
}

// Buy and sell, and speaker and WAV, exclude each other, and the box that was not ticked before
// wins. When neither was ticked before, buy and speaker stay.
TEST(WarnSetForm, TheLaterTickOfAnExclusivePairWins) {
  struct Case {
    const char* what;
    bool buy, sell, speaker, wav;
    WarnFormActive before;
    WarnFormActive after;
  } cases[] = {
      {"automatic sell ticked while buying: buy goes", true, true, false, false, {true, false, false, false},
       {false, true, false, false}},
      {"automatic buy ticked while selling: sell goes", true, true, false, false, {false, true, false, false},
       {true, false, false, false}},
      {"WAV ticked while the speaker is on: speaker goes", false, false, true, true, {false, false, true, false},
       {false, false, false, true}},
      {"speaker ticked while WAV is on: WAV goes", false, false, true, true, {false, false, false, true},
       {false, false, true, false}},
      {"both shown on (a hand-edited file): the speaker and the buy stay", true, true, true, true, {},
       {true, false, true, false}},
  };
  for (const Case& c : cases) {
    WarnForm f;
    f.buyOn = c.buy, f.sellOn = c.sell, f.speakerOn = c.speaker, f.wavOn = c.wav;
    const WarnFormActive a = RefreshForm(f, c.before, "C:\\WINDOWS");
    EXPECT_EQ(a.buy, c.after.buy) << c.what;
    EXPECT_EQ(a.sell, c.after.sell) << c.what;
    EXPECT_EQ(a.speaker, c.after.speaker) << c.what;
    EXPECT_EQ(a.wav, c.after.wav) << c.what;
    // A WAV that wins gets a default path under the given folder.
    if (a.wav) {
      EXPECT_EQ(f.wavPath, "C:\\WINDOWS\\Media\\chimes.wav") << c.what;
    }
    // The listen button is open only while a sound is ticked.
    EXPECT_EQ(EnablesOf(f, 4).listen, a.speaker || a.wav) << c.what;
  }
}

TEST(WarnSetForm, SystemWarningsKeepTheirConditionsClosed) {
  // Opening goes by the position passed: the same form has its condition boxes closed at 3 and
  // open at 4. EmptyForm at -1 keeps them closed.
  const WarnForm f = FormOf(*WarnDefList::SystemWarning(kWarnEntry));
  EXPECT_FALSE(EnablesOf(f, 3).conditionBoxes);
  EXPECT_TRUE(EnablesOf(f, 4).conditionBoxes);
  EXPECT_FALSE(EnablesOf(EmptyForm(), -1).conditionBoxes);
}

TEST(WarnSetForm, ChoiceTextsAndExportNames) {
  // The three periods in minutes fill the labels of the average and line choices.
  const WarnChoiceTexts t = WarnChoicesFor(5, 15, 30);
  EXPECT_EQ(t.speedRefs, (std::vector<std::string>{"5分均价", "15分均价", "30分均价", "当日均价"}));
  EXPECT_EQ(t.lineA, (std::vector<std::string>{"分时线", "5分均线", "15分均线", "30分均线"}));
  EXPECT_EQ(t.lineB, (std::vector<std::string>{"5分均线", "15分均线", "30分均线", "当日均线"}));

  EXPECT_EQ(ExportFileName("预警1"), "预警1.wrn");
  EXPECT_EQ(ExportFileName("a/b\\c:d*e?\"<>|"), "a_b_c_d_e_____.wrn");
  // A double-byte character whose second byte is '\' stays whole; a lead byte alone does not.
  EXPECT_EQ(ExportFileName("\x95\x5c"), "\x95\x5c.wrn");
  EXPECT_EQ(ExportFileName("x\x95"), "x_.wrn");
}

}  // namespace
}  // namespace kv
