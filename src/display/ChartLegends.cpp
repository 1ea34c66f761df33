// The chart's headers and legends: the warrant's and the stock's header lines, the market strip,
// and each pane's legend with its check boxes and radio buttons, whose hot spots the mouse reads.
#include "display/ChartModel.h"

#include <cstdio>

#include "display/ChartParts.h"
#include "display/HeaderLine.h"

namespace kv {

namespace {

using chartparts::Format;
using chartparts::kBlack;
using chartparts::kMinValue;

// The arrow of a legend value against the previous record's: 1 up, -1 down, 0 none.
int ArrowBy(double now, double before, double threshold) {
  // Both tests are strict, so a change of exactly the threshold or less gets no arrow; with
  // threshold 0.00001, now 1.234 against before 1.234004 differs by -0.000004 and gives 0.
  if (now - before > threshold) return 1;
  if (now - before < -threshold) return -1;
  return 0;
}

}  // namespace

void ChartModel::ArrowAt(int x, int top, bool up) {
  const Colour colour = up ? kArrowUpColour : kArrowDownColour;
  // Head rows 1, 3 and 5 pixels wide from the tip, then a 3-pixel shaft of 10.
  for (int i = 0; i < 3; ++i) {
    // An up arrow's head widens downward from its tip at top, and a down arrow's head widens
    // upward from top + 12, so either arrow fills the 13 rows from top and is 5 pixels wide, from
    // x - 1 to x + 3.
    const int y = up ? top + i : top + 12 - i;
    picture_.FillRect({x + 1 - i, y, x + 2 + i, y + 1}, colour);
  }
  // The up shaft starts under the head's widest row; the down shaft covers rows top to top + 9 and
  // meets that row at top + 10.
  const int shaft = up ? top + 3 : top;
  picture_.FillRect({x, shaft, x + 3, shaft + 10}, colour);
}

// A 12-pixel black box edged grey on the top and left and white on the bottom and right, each edge
// with a second, inner row of its own shade.
void ChartModel::CheckBox(int x, int y, bool on) {
  const int s = 12;
  picture_.FillRect({x, y, x + s, y + s}, kBlack);
  picture_.FillRect({x, y, x + s, y + 1}, kChartGrey);
  picture_.FillRect({x, y, x + 1, y + s}, kChartGrey);
  picture_.FillRect({x + 1, y + 1, x + s - 1, y + 2}, Rgb(64, 64, 64));
  picture_.FillRect({x + 1, y + 1, x + 2, y + s - 1}, Rgb(64, 64, 64));
  picture_.FillRect({x, y + s - 1, x + s, y + s}, kChartWhite);
  picture_.FillRect({x + s - 1, y, x + s, y + s}, kChartWhite);
  picture_.FillRect({x + 1, y + s - 2, x + s - 1, y + s - 1}, kChartHalfHourGrey);
  picture_.FillRect({x + s - 2, y + 1, x + s - 1, y + s - 1}, kChartHalfHourGrey);
  if (!on) return;
  // A tick of three-pixel columns: down from (3, 5) to (5, 7), then up to (9, 3).
  for (int i = 0; i < 7; ++i) {
    const int cx = x + 3 + i;
    // The first three columns step down one row each (i = 0..2 gives rows 5, 6, 7), and the next
    // four step up (i = 3..6 gives rows 6, 5, 4, 3).
    const int cy = y + (i <= 2 ? 5 + i : 7 - (i - 2));
    picture_.FillRect({cx, cy, cx + 1, cy + 3}, kChartWhite);
  }
}

// A 12-pixel ellipse, plus a 6-pixel white one centred inside it when on.
void ChartModel::Radio(int x, int y, bool on) {
  picture_.Ellipse({x, y, x + 12, y + 12}, kChartWhite, 1, kBlack);
  if (on) picture_.Ellipse({x + 3, y + 3, x + 9, y + 9}, kChartWhite, 1, kChartWhite);
}

void ChartModel::DrawHeaders() {
  const ChartLayout& l = layout_;
  // A missing series draws nothing; each item of HeaderLine is placed at its own offset from x and
  // is either an arrow or a text.
  auto header = [&](const CHqSeries* s, int x, int y) {
    if (!s) return;
    for (const HeaderItem& item : HeaderLine(*s)) {
      if (item.arrow != Arrow::kNone) {
        ArrowAt(x + item.x, y, item.arrow == Arrow::kUp);
      } else {
        picture_.Text(x + item.x, y, item.text, item.colour);
      }
    }
  };
  header(NewestList(kSeriesWarrant), l.area.left + 2, l.main.top - 1);
  // The stock's line sits 13 pixels below the warrant's, both over the main pane's top.
  header(NewestList(kSeriesStock), l.area.left + 2, l.main.top + 12);
  // The three market headers are clipped to the bottom strip; each starts 8 pixels right of a
  // divider (0, 254, 508), and the dividers at 254, 508 and 760 close the sections.
  picture_.Clip(l.strip);
  const int y = l.pane4.bottom + 1;
  header(NewestList(kSeriesShanghai), l.area.left + 8, y);
  header(NewestList(kSeriesShenzhen), l.area.left + 262, y);
  header(NewestList(kSeriesComposite), l.area.left + 516, y);
  for (int dx : {254, 508, 760}) picture_.Line(l.area.left + dx, l.strip.top, l.area.left + dx, l.strip.bottom, kChartGridGrey);
  picture_.NoClip();
}

void ChartModel::DrawLegends() {
  const ChartLayout& l = layout_;
  // DrawMainLegend dereferences the warrant's newest list, so it runs only when there is one; a
  // hidden pane's legend is skipped and its hot spots keep the strip set by Build.
  if (NewestList(kSeriesWarrant)) DrawMainLegend(l.main.top - 1);
  if (l.shown2) DrawPane2Legend(l.pane2.top + 1);
  if (l.shown3) DrawPane3Legend(l.pane3.top + 1);
  if (l.shown4) DrawPane4Legend(l.pane4.top + 1);
}

void ChartModel::DrawMainLegend(int y) {
  const CHqSeries& w = *NewestList(kSeriesWarrant);
  const CHqRecord* r = w.CurrentRecord();
  // At currentPos 0 there is no previous record, and no arrows are drawn.
  const CHqRecord* prev = w.currentPos >= 1 ? w.records[static_cast<std::size_t>(w.currentPos - 1)].get() : nullptr;
  const int left = layout_.area.left;
  char label[32];
  // box, labelX and valueX are offsets from the area's left; field picks the record's value
  // through a member pointer; minutes 0 selects the fixed average-line label.
  const struct {
    int box;
    bool on;
    int labelX;
    int valueX;
    float CHqRecord::*field;
    Colour colour;
    int minutes;  // 0: the average line
  } items[] = {{248, o_.showAvgLine, 264, 330, &CHqRecord::avgPrice, kChartOrange, 0},
               {345, o_.showMa1, 361, 426, &CHqRecord::ma1Value, kChartYellow, params_->ma1},
               {440, o_.showMa2, 456, 528, &CHqRecord::ma2Value, kChartMagenta, params_->ma2},
               {542, o_.showMa3, 558, 630, &CHqRecord::ma3Value, kChartBlue, params_->ma3}};
  for (int i = 0; i < 4; ++i) {
    const auto& item = items[i];
    const int bx = left + item.box;
    CheckBox(bx, y + 1, item.on);
    // The hot spot takes in the box, its label and value: a box at left + 248 gives x from left +
    // 246 to left + 347 and y from y + 1 to y + 16.
    hot_.mainLegend[i] = {bx - 2, y + 1, bx + 14 + 85, y + 16};
    if (item.minutes == 0) {
      picture_.Text(left + item.labelX, y, "均线:", item.colour);
    } else {
      // An MA length of 5, for example, gives the label "MA5:".
      std::snprintf(label, sizeof label, "MA%d:", item.minutes);
      picture_.Text(left + item.labelX, y, label, item.colour);
    }
    // Without a current record, boxes and labels are still drawn and hot spots set, but no values.
    if (!r) continue;
    const double v = r->*item.field;
    picture_.Text(left + item.valueX, y, Format("%6.3f", v), item.colour, kTextRight | kTextTop);
    if (prev) {
      const int a = ArrowBy(v, prev->*item.field, kMinValue);
      // The value is right-aligned at valueX and its arrow sits 4 pixels to the right.
      if (a != 0) ArrowAt(left + item.valueX + 4, y, a > 0);
    }
  }
}

void ChartModel::DrawPane2Legend(int y) {
  const int left = layout_.area.left;
  picture_.Text(left + 2, y, "成交额(万元)", kChartGridGrey);
  const CHqSeries* w = NewestList(kSeriesWarrant);
  const CHqRecord* r = w ? w->CurrentRecord() : nullptr;
  // prev is taken only when r exists, which also ensures w is not null.
  const CHqRecord* prev =
      r && w->currentPos >= 1 ? w->records[static_cast<std::size_t>(w->currentPos - 1)].get() : nullptr;
  const struct {
    int labelX;
    const char* label;
    int valueX;
    std::uint32_t CHqRecord::*field;
    Colour colour;
  } items[] = {{80, "MA5:", 140, &CHqRecord::amountRate5, kChartWhite},
               {154, "MA15:", 220, &CHqRecord::amountRate15, kChartYellow},
               {234, "MA30:", 300, &CHqRecord::amountRate30, kChartMagenta}};
  for (const auto& item : items) {
    picture_.Text(left + item.labelX, y, item.label, item.colour);
    if (!r) continue;
    const std::uint32_t v = r->*item.field;
    // The rates are kept as integers in hundredths: 12345 is shown as "123.45".
    picture_.Text(left + item.valueX, y, Format("%5.2f", v * 0.01), item.colour, kTextRight | kTextTop);
    // The raw integers are compared, so any change at all, with no threshold, gets an arrow.
    if (prev && prev->*item.field != v) ArrowAt(left + item.valueX + 4, y, v > prev->*item.field);
  }
}

void ChartModel::DrawPane3Legend(int y) {
  const int left = layout_.area.left;
  const CHqSeries* w = NewestList(kSeriesWarrant);
  const CHqRecord* r = w ? w->CurrentRecord() : nullptr;
  const CHqRecord* prev =
      r && w->currentPos >= 1 ? w->records[static_cast<std::size_t>(w->currentPos - 1)].get() : nullptr;
  // Build always sets params_, falling back to the process-wide set.
  const IndicatorParams& p = *params_;
  char buf[64];
  // In this pane an arrow points up unless the value fell.
  auto arrow = [&](int x, float CHqRecord::*field) {
    // Unlike the other legends, an unchanged value still gets an arrow whenever a previous record
    // exists. Both helpers read r and are called only after the check for it.
    if (prev) ArrowAt(left + x, y, ArrowBy(r->*field, prev->*field, kMinValue) >= 0);
  };
  auto value = [&](int x, const char* format, float CHqRecord::*field, Colour colour) {
    std::snprintf(buf, sizeof buf, format, static_cast<double>(r->*field));
    picture_.Text(left + x, y, buf, colour);
  };
  // indicator is clamped to 0..3 in Build; kIndicatorOwn and kIndicatorMacd both fall to the MACD
  // legend below.
  switch (o_.indicator) {
    case kIndicatorKdj:
      std::snprintf(buf, sizeof buf, "KDJ(%d,%.0f,%.0f)", p.kdjN, static_cast<double>(p.kdjM1),
                    static_cast<double>(p.kdjM2));
      picture_.Text(left + 2, y, buf, kChartGridGrey);
      if (!r) return;
      value(82, "K:%7.3f", &CHqRecord::kValue, kChartWhite);
      arrow(137, &CHqRecord::kValue);
      value(149, "D:%7.3f", &CHqRecord::dValue, kChartYellow);
      arrow(205, &CHqRecord::dValue);
      value(217, "J:%7.3f", &CHqRecord::jValue, kChartMagenta);
      arrow(272, &CHqRecord::jValue);
      return;
    case kIndicatorBoll: {
      std::snprintf(buf, sizeof buf, "BOLL(%d)", p.bollN);
      picture_.Text(left + 2, y, buf, kChartGridGrey);
      if (!r) return;
      // Each number is cut to six characters, so 1234.567 is shown as "1234.5" and the fixed
      // offsets after it still fit.
      auto six = [](double v) { return Format("%6.3f", v).substr(0, 6); };
      picture_.Text(left + 63, y, "BOLL:" + six(r->bollMid), kChartWhite);
      arrow(138, &CHqRecord::bollMid);
      // The UPPER group moves 12 pixels right only when the BOLL arrow at 138 is drawn: with prev,
      // UPPER starts at 150 and LOWER at 248; without it, 138 and 236.
      const int upper = prev ? 138 : 126;
      picture_.Text(left + upper + 12, y, "UPPER:" + six(r->bollUpper), kChartYellow);
      arrow(upper + 98, &CHqRecord::bollUpper);
      const int lower = upper + 98;
      picture_.Text(left + lower + 12, y, "LOWER:" + six(r->bollLower), kChartMagenta);
      arrow(lower + 99, &CHqRecord::bollLower);
      return;
    }
    default:
      std::snprintf(buf, sizeof buf, "MACD(%.0f,%.0f,%.0f)", static_cast<double>(p.macdShort),
                    static_cast<double>(p.macdLong), static_cast<double>(p.macdMid));
      picture_.Text(left + 2, y, buf, kChartGridGrey);
      if (!r) return;
      value(96, "DIF:%6.3f", &CHqRecord::dif, kChartWhite);
      arrow(157, &CHqRecord::dif);
      value(165, "DEA:%6.3f", &CHqRecord::dea, kChartYellow);
      arrow(230, &CHqRecord::dea);
      value(239, "MACD:%6.3f", &CHqRecord::macd, kChartMagenta);
      arrow(315, &CHqRecord::macd);
      return;
  }
}

void ChartModel::DrawPane4Legend(int y) {
  const int left = layout_.area.left;
  const struct {
    int box;
    bool on;
    int labelX;
    const char* label;
    Colour colour;
  } checks[] = {{5, o_.showIndexSh, 20, "上指", kChartWhite},
                {50, o_.showIndexSz, 65, "深指", kChartYellow},
                {95, o_.showIndexWarrant, 110, "权指", kChartMagenta},
                {140, o_.showStock, 155, "正股", kChartBlue}};
  for (int i = 0; i < 4; ++i) {
    const int bx = left + checks[i].box;
    CheckBox(bx, y, checks[i].on);
    // A box at left + 5 gives a hot spot from left + 3 to left + 49, 15 pixels high.
    hot_.pane4Checks[i] = {bx - 2, y, bx + 14 + 30, y + 15};
    picture_.Text(left + checks[i].labelX, y, checks[i].label, checks[i].colour);
  }
  picture_.Text(left + 185, y, "当前【", kChartGridGrey);
  const struct {
    int box;
    int labelX;
    const char* label;
    Colour colour;
  } radios[] = {{222, 235, "上", kChartWhite},
                {250, 263, "深", kChartYellow},
                {278, 291, "权", kChartMagenta},
                {306, 319, "正", kChartBlue}};
  for (int i = 0; i < 4; ++i) {
    const int bx = left + radios[i].box;
    // Build clamps currentOverlay to 0..3, so exactly one of the four radios is on.
    Radio(bx, y, o_.currentOverlay == i);
    // Each hot spot runs from 2 pixels left of the radio to 30 past its left edge, covering its
    // one-character label.
    hot_.pane4Radios[i] = {bx - 2, y, bx + 14 + 16, y + 15};
    picture_.Text(left + radios[i].labelX, y, radios[i].label, radios[i].colour);
  }
  picture_.Text(left + 332, y, "】", kChartGridGrey);
}

}  // namespace kv
