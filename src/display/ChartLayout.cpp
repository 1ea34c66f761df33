// The chart's options, its pane layout and its time axis: the slots from the right edge back over
// the loaded days, the slot lookups of the mouse, and the half-hour grid drawn on them.
#include "display/ChartModel.h"

#include <algorithm>
#include <cstdio>

#include "display/ChartParts.h"
#include "market/TradingClock.h"
#include "platform/DateTime.h"

namespace kv {

namespace {

using chartparts::kBlack;

constexpr int kDayLength = TradingClock::kDayLength;
constexpr int kMorningLength = TradingClock::kMorningLength;

// Margins of the chart area in the client.
constexpr int kLeftMargin = 41;
constexpr int kLeftMarginWithCandles = 57;
constexpr int kTopMargin = 1;
constexpr int kRightMargin = 34;
constexpr int kBottomMargin = 2;
constexpr int kStripHeight = 16;
// The main pane's two header lines and its time labels.
constexpr int kMainHeaderBand = 25;
constexpr int kMainLabelBand = 11;
// The legend row and the gap below the plots of panes 3 and 4.
constexpr int kLegendBand = 12;
constexpr int kPaneBottomGap = 4;
// A ratio higher than this (a hand-edited form) would push the panes above out of the window.
constexpr double kPaneMaxRatio = 0.5;

// Trading seconds the full-width modes show.
int ModeSpan(int mode) {
  // Modes outside 0 .. 5 take the span of the nearest end of the table.
  static const int spans[] = {0, 7200, 14400, 21600, 28800, 43200};
  return spans[std::clamp(mode, 0, 5)];
}

// The smallest multiple of c that is at least v (c > 0).
int CeilMultiple(int v, int c) {
  // For example, v = 1250 and c = 600 give q = 2, and 1200 < 1250 raises q to 3, so the result is
  // 1800. An exact multiple such as 1200 stays 1200.
  int q = v / c;
  if (q * c < v) ++q;
  return q * c;
}

}  // namespace

// ---- Options ------------------------------------------------------------------------------------

int NormalPeriod(int seconds) {
  // Any other period, including 0, falls back to 30 seconds.
  return seconds == 30 || seconds == 60 || seconds == 90 || seconds == 120 ? seconds : 30;
}

int ClampZoom(int zoom) { return std::clamp(zoom, 2, 7); }

void ApplyPaneSwitches(ChartOptions& o) {
  // An option that is off gets a ratio of 0. A ratio below kPaneMinRatio, or NaN (which fails the
  // comparison), gets the default. A ratio above 0.5 is capped at 0.5.
  auto apply = [](bool on, double& ratio, double def) {
    if (!on) {
      ratio = 0;
    } else if (!(ratio >= kPaneMinRatio)) {  // also a ratio that is no number
      ratio = def;
    } else if (ratio > kPaneMaxRatio) {
      ratio = kPaneMaxRatio;
    }
  };
  apply(o.showPane2, o.pane2Ratio, kDefaultPane2Ratio);
  apply(o.showPane3, o.pane3Ratio, kDefaultPane3Ratio);
  apply(o.showPane4, o.pane4Ratio, kDefaultPane4Ratio);
}

// ---- Geometry -----------------------------------------------------------------------------------

ChartLayout LayOutChart(const ChartOptions& o, int width, int height) {
  // Panes are cut from the bottom up, each taking its ratio of what is left above the strip. For
  // example, with 400 pixels above the strip and ratios of 0.2 for pane 4, 0.25 for pane 3 and 0.3
  // for pane 2: h4 = 80, h3 = 80, h2 = 72, and the main pane keeps 168.
  ChartLayout l;
  l.client = {0, 0, width, height};
  const int left = o.threeDayCandles ? kLeftMarginWithCandles : kLeftMargin;
  l.area = {left, kTopMargin, width - kRightMargin, height - kBottomMargin};
  l.strip = {l.area.left, l.area.bottom - kStripHeight, l.area.right, l.area.bottom};
  // The clamp keeps pane heights from going negative when the window is shorter than its margins
  // and strip.
  const int above = std::max(0, l.strip.top - l.area.top);
  const int h4 = static_cast<int>(above * o.pane4Ratio);
  const int h3 = static_cast<int>((above - h4) * o.pane3Ratio);
  const int h2 = static_cast<int>((above - h4 - h3) * o.pane2Ratio);
  const int x0 = l.area.left;
  const int x1 = l.area.right;
  l.pane4 = {x0, l.strip.top - h4, x1, l.strip.top};
  l.pane3 = {x0, l.pane4.top - h3, x1, l.pane4.top};
  l.pane2 = {x0, l.pane3.top - h2, x1, l.pane3.top};
  l.main = {x0, l.area.top, x1, l.pane2.top};
  l.mainPlot = {x0, l.main.top + kMainHeaderBand, x1, l.main.bottom - kMainLabelBand};
  l.pane3Plot = {x0, l.pane3.top + kLegendBand, x1, l.pane3.bottom - kPaneBottomGap};
  l.pane4Plot = {x0, l.pane4.top + kLegendBand, x1, l.pane4.bottom - kPaneBottomGap};
  // Pane 2 is judged by its whole height, while panes 3 and 4 are judged by their plot height, so
  // their legend band and gap can hide them.
  l.shown2 = o.pane2Ratio > kPaneMinRatio && l.pane2.Height() > 1;
  l.shown3 = o.pane3Ratio > kPaneMinRatio && l.pane3Plot.Height() > 1;
  l.shown4 = o.pane4Ratio > kPaneMinRatio && l.pane4Plot.Height() > 1;
  return l;
}

// ---- Time axis ----------------------------------------------------------------------------------

int ChartExtent(int mode, int period, int newestSecond) {
  // In practical mode the axis ends at the next multiple of c that lies at least c past the newest
  // second, never beyond the day. For example, d = 1250 and c = 600 give CeilMultiple(1850, 600) =
  // 2400.
  const int d = std::max(newestSecond, 0);
  if (mode == kModePractical) {
    const int c = period == 90 || period == 120 ? 1800 : 600;
    return d + c < kDayLength ? CeilMultiple(d + c, c) : kDayLength;
  }
  if (mode == kModeHalfDay) return d <= kMorningLength ? kMorningLength : kDayLength;
  return kDayLength;
}

double ChartSlotWidth(int mode, int zoom, int period, int areaWidth) {
  if (mode == kModePractical) return ClampZoom(zoom);
  // The slot count is integer seconds divided by the period. For example, a 7200-second span at 60
  // seconds gives 120 slots, so a 601-pixel area gives about 5.0 pixels per slot.
  return (areaWidth - 1.1) / (ModeSpan(mode) / NormalPeriod(period));
}

std::string SlotTimeText(int second) {
  // A second exactly at kMorningLength is not shifted past lunch, so it shows the morning close
  // rather than the afternoon open.
  const int s = second > kMorningLength ? second + TradingClock::kLunchLength : second;
  const int minutes = TradingClock::kMorningOpen / 60 + s / 60;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d", (minutes / 60) % 100, minutes % 60);
  return buf;
}

// days_[0] sits at the right edge and later days extend leftwards. Slots run right to left, and
// slots lying off the left edge are also kept.
void ChartModel::BuildSlots() {
  if (days_.empty()) return;
  const CHqSeries* composite = days_[0].lists[kSeriesComposite];
  const CHqRecord* newest = composite ? composite->LastRecord() : nullptr;
  // Before the first warrant record of the day there is no composite index: the axis starts at
  // the open then.
  extent_ = ChartExtent(o_.mode, o_.period, newest ? newest->tradeSec : 0);
  slotWidth_ = ChartSlotWidth(o_.mode, o_.zoom, o_.period, layout_.area.Width());
  const int left = layout_.area.left;
  double xf = layout_.area.right - 1;
  int s = extent_;
  int day = 0;
  int joint = 1;
  int lastInView = 0;
  days_[0].inView = true;
  // Each day has at most kDayLength / period + 1 slots, counting seconds from kDayLength down to
  // 0.
  slots_.reserve(static_cast<std::size_t>(days_.size() * (kDayLength / o_.period + 1)));
  for (;;) {
    ChartSlot slot;
    slot.x = static_cast<int>(xf + 0.4);
    slot.second = s;
    slot.joint = joint;
    slot.time = TradingClock::TimeOfIndex(days_[static_cast<std::size_t>(day)].table->date, s);
    slot.day = day;
    slots_.push_back(slot);
    // inViewSlots_ and inViewDays_ end at the last slot still at or right of the left edge. An
    // older day counts as in view only when its first slot (at kDayLength) is.
    if (slot.x >= left) {
      if (joint == 0) days_[static_cast<std::size_t>(day)].inView = true;
      lastInView = s;
      inViewSlots_ = static_cast<int>(slots_.size());
      inViewDays_ = day + 1;
    }
    s -= o_.period;
    if (s >= 0) {
      xf -= slotWidth_;
      joint = 1;
      continue;
    }
    // On a day change x is not stepped, so the older day's kDayLength slot shares its x with the
    // newer day's last slot.
    if (++day >= static_cast<int>(days_.size())) break;
    s = kDayLength;
    joint = 0;
  }
  // visibleStart_ is one period before the leftmost visible second, when there is room for that
  // step.
  visibleStart_ = lastInView >= o_.period ? lastInView - o_.period : lastInView;
}

int ChartModel::SlotAt(int x) const {
  // Slots are ordered right to left, so the first one at or left of x plus half the zoom is taken.
  // With zoom 4 and x = 100, a slot at 102 counts. The result is -1 when x is left of every slot.
  const double limit = x + o_.zoom / 2.0;
  for (std::size_t i = 0; i < slots_.size(); ++i)
    if (slots_[i].x <= limit) return static_cast<int>(i);
  return -1;
}

int ChartModel::SlotOf(int day, int second) const {
  // The result is the slot at or before the given second on that day, or -1 when the day has no
  // slots.
  for (std::size_t i = 0; i < slots_.size(); ++i)
    if (slots_[i].day == day && slots_[i].second <= second) return static_cast<int>(i);
  return -1;
}

void ChartModel::DrawTimeGrid() {
  const ChartLayout& l = layout_;
  const int top = l.main.top;
  const int bottom = l.pane4.bottom;
  const int labelBottom = l.main.bottom + 2;
  char buf[16];
  for (int i = 0; i < inViewSlots_; ++i) {
    const ChartSlot& slot = slots_[static_cast<std::size_t>(i)];
    // Only half-hour slots are drawn, and only those in view.
    if (slot.second % 1800 != 0) continue;
    const int x = slot.x;
    // Day bounds get a full-height grey line, and the open is also labelled with the day of the
    // month.
    if (slot.second == 0 || slot.second == kDayLength) {
      picture_.Line(x, top, x, bottom, kChartGridGrey);
      if (slot.second == 0) {
        std::snprintf(buf, sizeof buf, "%d日", FromDays(days_[static_cast<std::size_t>(slot.day)].table->date).day);
        picture_.Text(x + 2, labelBottom, buf, kChartRed, kTextLeft | kTextBottom);
      }
      continue;
    }
    const bool hour = slot.second % 3600 == 0;
    picture_.Line(x, top, x, bottom, kChartDarkRed, 1, hour ? PenStyle::kSolid : PenStyle::kDot);
    // The black segment blanks the grid line in the band where the time label is written.
    picture_.Line(x, l.main.bottom - 12, x, l.main.bottom, kBlack);
    picture_.Text(x + 1, labelBottom, SlotTimeText(slot.second), hour ? kChartRed : kChartHalfHourGrey,
                  kTextCentre | kTextBottom);
  }
}

}  // namespace kv
