// The chart's scales: changes against a previous close, the ranges of the panes, the ratio grids,
// and the frame and grids of each pane drawn on them.
#include "display/ChartModel.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "display/ChartParts.h"
#include "display/HeaderLine.h"

namespace kv {

namespace {

using chartparts::Format;
using chartparts::Grown;
using chartparts::kMinValue;

// The kind a series has when its list is missing.
int DefaultKind(int series) {
  // The two market indexes share one kind, and any series not listed, the warrant included, falls
  // back to kKindWarrant.
  switch (series) {
    case kSeriesShanghai:
    case kSeriesShenzhen:
      return kKindIndex;
    case kSeriesComposite:
      return kKindComposite;
    case kSeriesStock:
      return kKindStock;
    default:
      return kKindWarrant;
  }
}

}  // namespace

// ---- Scales -------------------------------------------------------------------------------------

double ChangeOf(double price, double base) {
  // A price or base below kMinValue gives 0 rather than a ratio; price 1.05 against base 1.00
  // gives 0.05.
  return price < kMinValue || base < kMinValue ? 0.0 : price / base - 1.0;
}

// Finds the highest and lowest change of the lists' records against the first list's previous
// close and pads each side by 2% of the span. It then widens the result to the bounds that earlier
// calls left in run and turns hi and lo into a pixel scale for rect. The bounds are written back
// to run, so a later call with the same run still spans them.
ChartScale RangeOfSeries(const CHqSeries* const* lists, int count, int lastStart, const Rect& rect, RangeRun& run,
                         std::uint32_t* turnoverFullScale) {
  // One base, the first list's prevClose, is used for every list; with no lists it is 0 and every
  // change is 0.
  const double base = count > 0 && lists[0] ? lists[0]->prevClose : 0.0;
  // With no record seen, hi ends below lo unless run raises it, and the narrow-window check below
  // turns that into a 0.012 window around the middle.
  double max = -100000.0;
  double min = 100000.0;
  double turnover = 0;
  double seconds = 0;
  for (int i = 0; i < count; ++i) {
    const CHqSeries* list = lists[i];
    if (!list || list->records.empty()) continue;
    const auto& recs = list->records;
    std::size_t first = 0;
    // Only the last list, the oldest day in view, is trimmed, skipping by a linear scan its
    // leading records traded before lastStart.
    if (i == count - 1) {
      while (first < recs.size() && recs[first]->tradeSec < lastStart) ++first;
    }
    // A list whose records all lie before lastStart adds neither prices nor turnover.
    if (first == recs.size()) continue;
    for (std::size_t j = first; j < recs.size(); ++j) {
      const double r = ChangeOf(recs[j]->price, base);
      if (r > max) max = r;
      if (r < min) min = r;
    }
    // The turnover over the records looked at: from the last record before them (the first one
    // the scan from the end does not look at), or from the first record.
    const CHqRecord& last = *recs.back();
    const CHqRecord& from = first > 0 ? *recs[first - 1] : *recs.front();
    // Only increases are added; a turnover or a trade time that went down adds nothing.
    if (last.turnover > from.turnover) turnover += static_cast<double>(last.turnover - from.turnover);
    if (last.tradeSec > from.tradeSec) seconds += last.tradeSec - from.tradeSec;
  }
  // Changes from -0.01 to 0.04 give a span of 0.05, so hi becomes 0.041 and lo -0.011.
  const double span = max - min;
  double hi = max + 0.02 * span;
  double lo = min - 0.02 * span;
  hi = std::max(hi, run.max);
  lo = std::min(lo, run.min);
  // A window narrower than 1.2% is re-centred to exactly 1.2%; hi 0.003 and lo 0.001 become 0.008
  // and -0.004.
  if (hi - lo < 0.012) {
    const double middle = (hi + lo) / 2;
    hi = middle + 0.006;
    lo = middle - 0.006;
  }
  ChartScale s;
  s.hi = hi;
  s.lo = lo;
  // k is pixels per unit of change and y0 is the pixel where change 0 falls; a rect 200 high with
  // hi 0.05 and lo -0.05 gives k 2000 and y0 top + 100.
  s.k = rect.Height() / (hi - lo);
  s.y0 = rect.top + rect.Height() * hi / (hi - lo);
  run.max = hi;
  run.min = lo;
  if (turnoverFullScale) {
    // The full scale is five times the average turnover per second, truncated, so 60000 over 300
    // seconds gives 1000; a zero time span divides by 1.
    const double full = std::trunc(5.0 * turnover / (seconds > 0 ? seconds : 1.0));
    // A thinly traded warrant's scale would be 0, and its bars divide by it: 1 at least.
    *turnoverFullScale = full >= 1.0 ? (full < 4.0e9 ? static_cast<std::uint32_t>(full) : 4000000000u) : 1u;
  }
  return s;
}

double RatioGridStep(double hi, double lo, int divisions) {
  // The step is the range per division rounded down to 0.001 and is at least 0.001; hi 0.05, lo
  // -0.05 and 7 divisions give 0.1/7 ≈ 0.01428, so 0.014.
  const double step = std::floor((hi - lo) / divisions * 1000.0) * 0.001;
  return step >= 0.001 ? step : 0.001;
}

// The sign is dropped because GridLabelColour carries it, so -0.015 shows as "1.5%".
std::string GridPercentText(double v) { return Format("%.1f%%", std::fabs(v) * 100.0); }

Colour GridLabelColour(double v) {
  if (v > 0) return kChartRed;
  if (v < 0) return kChartLabelGreen;
  return kChartWhite;
}

// Draws horizontal lines at whole multiples of the step on both sides of 0 and labels each at both
// edges. kRawGrid gets three-decimal values on both sides; other kinds get a percent on the right
// and the matching price on the left. Returns the y of the drawn line nearest the rect's vertical
// middle, or scale.Y(0) if no line is drawn.
int DrawRatioGrid(ChartPicture& pic, double base, int kind, const Rect& rect, int divisions,
                  const ChartScale& scale) {
  const double step = RatioGridStep(scale.hi, scale.lo, divisions);
  const int middle = rect.top + rect.Height() / 2;
  int barBase = scale.Y(0);
  int best = INT_MAX;
  auto line = [&](double v) {
    const int y = scale.Y(v);
    // A line within 2 pixels of the top or bottom edge is skipped with its labels and cannot
    // become the bar base.
    if (y < rect.top + 2 || y > rect.bottom - 1 - 2) return;
    if (v == 0) {
      // The zero line is a fill 3 pixels thick, from y - 1 through y + 1.
      pic.FillRect({rect.left, y - 1, rect.right, y + 2}, kChartDarkRed);
    } else {
      pic.Line(rect.left, y, rect.right, y, kChartDarkRed);
    }
    const Colour colour = GridLabelColour(v);
    if (kind == kRawGrid) {
      const std::string text = Format("%.3f", v);
      // Labels are bottom-aligned 7 pixels below their line.
      pic.Text(rect.right + 2, y + 7, text, colour, kTextLeft | kTextBottom);
      pic.Text(rect.left - 2, y + 7, text, colour, kTextRight | kTextBottom);
    } else {
      pic.Text(rect.right + 2, y + 7, GridPercentText(v), colour, kTextLeft | kTextBottom);
      // The left label turns the change back into a price against base, formatted for the kind.
      pic.Text(rect.left - 2, y + 7, PriceText(base * (1.0 + v), kind), colour, kTextRight | kTextBottom);
    }
    const int distance = std::abs(y - middle);
    // Only a strictly closer line replaces the bar base, so on a tie the line drawn first keeps
    // it.
    if (distance < best) {
      best = distance;
      barBase = y;
    }
  };
  // The lines +v and -v for v = 0, step, 2 step ... while either lies within hi and lo; the
  // indexes outside both ranges draw nothing, so they are skipped.
  const double hi = scale.hi;
  const double lo = scale.lo;
  // Also returns early when either bound is NaN, since the comparison is then false.
  if (!(hi >= lo)) return barBase;
  // Positive lines run from ceil(lo/step) up to floor(hi/step), and negative ones from
  // ceil(-hi/step) up to floor(-lo/step). Hi 0.05, lo 0.02 and step 0.01 give first 0 and last 5;
  // only +0.02 to +0.05 pass the bounds test, and no negative line does.
  const double posFrom = std::max(0.0, std::ceil(lo / step));
  const double negFrom = std::max(0.0, std::ceil(-hi / step));
  const double last = std::max(std::floor(hi / step), std::floor(-lo / step));
  const double first = std::min(posFrom, negFrom);
  if (last - first > 100000) return barBase;  // no scale spans that many lines
  for (double i = first; i <= last; ++i) {
    const double v = i * step;
    if (v <= hi && v >= lo) line(v);
    // i > 0 keeps the zero line from being drawn twice.
    if (i > 0 && -v >= lo && -v <= hi) line(-v);
  }
  return barBase;
}

void ChartModel::ComputeScales() {
  // The lists of one series over the days in view, newest first; the composite index only its
  // newest, where the visible start applies only when it is also the oldest day in view.
  auto range = [&](int series, const Rect& rect, RangeRun& run, std::uint32_t* full) {
    scratchLists_.clear();
    // The composite takes at most the newest day.
    const int n = series == kSeriesComposite ? std::min(inViewDays_, 1) : inViewDays_;
    for (int d = 0; d < n; ++d) scratchLists_.push_back(days_[static_cast<std::size_t>(d)].lists[series]);
    // INT_MIN turns trimming off when the lists collected do not reach the oldest day in view, as
    // for the composite over several days.
    const int lastStart = n == inViewDays_ ? visibleStart_ : INT_MIN;
    return RangeOfSeries(scratchLists_.data(), static_cast<int>(scratchLists_.size()), lastStart, rect, run, full);
  };

  RangeRun mainRun;
  // o_.overlay is a series index plus one, with 0 meaning none. The overlay is ranged into mainRun
  // first, so the warrant's scale also spans the overlay, and only the warrant call sets
  // fullScale_.
  if (o_.overlay != 0) range(o_.overlay - 1, layout_.mainPlot, mainRun, nullptr);
  main_ = range(kSeriesWarrant, layout_.mainPlot, mainRun, &fullScale_);

  if (layout_.shown3) {
    const Rect& plot = layout_.pane3Plot;
    const double base = base_[kSeriesWarrant];
    double max = -HUGE_VAL;
    double min = HUGE_VAL;
    auto take = [&](double v) {
      if (v > max) max = v;
      if (v < min) min = v;
    };
    // Collects the range of the indicator's values over every warrant sample: KDJ raw, BOLL bands
    // as changes against base, and by default DIF, DEA and MACD raw.
    for (const Sample& s : samples_[kSeriesWarrant]) {
      const CHqRecord& r = RecordOf(kSeriesWarrant, s);
      switch (o_.indicator) {
        case kIndicatorKdj:
          take(r.kValue), take(r.dValue), take(r.jValue);
          break;
        case kIndicatorBoll:
          take(ChangeOf(r.bollUpper, base)), take(ChangeOf(r.bollLower, base));
          break;
        default:
          take(r.dif), take(r.dea), take(r.macd);
          break;
      }
    }
    // The reference is 50 for KDJ and the warrant's previous close otherwise.
    pane3Ref_ = o_.indicator == kIndicatorKdj ? 50.0 : base;
    // A span of at most 1e-9 times the larger of 1 and |max| counts as flat.
    if (max - min > 1e-9 * std::max(1.0, std::fabs(max))) {
      pane3_.hi = max;
      pane3_.lo = min;
      pane3_.k = plot.Height() / (max - min);
      pane3_.y0 = plot.top + plot.Height() * max / (max - min);
    } else {
      // Every value equal (the first record of a day has MACD 0): no scale, the values on the
      // pane's middle line and no grid.
      pane3_.hi = pane3_.lo = max >= min ? max : 0.0;
      pane3_.k = 0;
      pane3_.y0 = plot.top + plot.Height() / 2;
    }
  }

  if (layout_.shown4) {
    RangeRun run;
    // Each enabled series is ranged into the shared run, so the last call's scale spans every
    // enabled series and becomes pane4_.
    const struct {
      bool on;
      int series;
    } order[] = {{o_.showStock, kSeriesStock},
                 {o_.showIndexSh, kSeriesShanghai},
                 {o_.showIndexSz, kSeriesShenzhen},
                 {o_.showIndexWarrant, kSeriesComposite}};
    bool any = false;
    for (const auto& e : order) {
      if (!e.on) continue;
      pane4_ = range(e.series, layout_.pane4Plot, run, nullptr);
      any = true;
    }
    // With none enabled, the scale comes from run alone through the narrow-window rule.
    if (!any) pane4_ = RangeOfSeries(nullptr, 0, 0, layout_.pane4Plot, run);
    // The base follows currentOverlay whether or not that series is shown.
    pane4Base_ = base_[o_.currentOverlay];
  }
}

// ---- Frame and grids ----------------------------------------------------------------------------

void ChartModel::DrawFrame() {
  const ChartLayout& l = layout_;
  picture_.FillRect(l.strip, kChartStrip);
  // Separator lines run across the whole area at the pane boundaries.
  for (int y : {l.pane2.top, l.pane2.bottom, l.pane3.bottom, l.pane4.bottom})
    picture_.Line(l.area.left, y, l.area.right, y, kChartGridGrey);
  // The outline is drawn one pixel outside the area on every side.
  picture_.FrameRect(Grown(l.area, 1), kChartGridGrey);
}

void ChartModel::DrawGrids() {
  const ChartLayout& l = layout_;
  const CHqSeries* warrant = NewestList(kSeriesWarrant);
  const double base = base_[kSeriesWarrant];
  // Without a warrant list or a usable base there is no grid, and the bars stand on main_'s zero
  // line.
  mainBarBase_ = main_.Y(0);
  if (warrant && base >= kMinValue) mainBarBase_ = DrawRatioGrid(picture_, base, warrant->kind, l.mainPlot, 7, main_);

  if (l.shown2) {
    const int bottom = l.pane2.bottom - 1;
    const int h = l.pane2.Height();
    for (int i = 1; i <= 3; ++i) {
      // Three levels sit at one, two and three thirds of the pane's height above its bottom row;
      // only the lower two get a line, the top one only labels. A fullScale_ of 3000 gives labels
      // 10.0, 20.0 and 30.0.
      const int y = static_cast<int>(bottom - i / 3.0 * (h - 1));
      if (i < 3) picture_.Line(l.area.left, y, l.area.right, y, kChartDarkRed);
      const std::string text = Format("%.1f", fullScale_ * 0.01 * i / 3.0);
      picture_.Text(l.area.right + 2, y - 3, text, kChartYellow, kTextLeft | kTextTop);
      picture_.Text(l.area.left - 2, y - 3, text, kChartYellow, kTextRight | kTextTop);
    }
  }

  // A flat pane 3, with k equal to 0, gets no grid.
  if (l.shown3 && pane3_.k != 0) {
    const Rect& plot = l.pane3Plot;
    if (o_.indicator == kIndicatorKdj) {
      for (int v : {0, 20, 50, 80, 100}) {
        const int y = pane3_.Y(v);
        // KDJ levels on or beyond the plot's top or bottom row are skipped.
        if (y <= plot.top || y >= plot.bottom - 1) continue;
        picture_.Line(plot.left, y, plot.right, y, kChartDarkRed, 1, PenStyle::kDot);
        const std::string text = Format("%.0f", v);
        picture_.Text(plot.right + 3, y + 8, text, kChartRed, kTextLeft | kTextBottom);
        picture_.Text(plot.left - 2, y + 8, text, kChartRed, kTextRight | kTextBottom);
      }
    } else if (o_.indicator == kIndicatorBoll) {
      DrawRatioGrid(picture_, base, warrant ? warrant->kind : kKindWarrant, plot, 5, pane3_);
    } else {
      // MACD values are labelled raw around 0.
      DrawRatioGrid(picture_, 0, kRawGrid, plot, 5, pane3_);
    }
  }

  if (l.shown4) {
    const CHqSeries* chosen = NewestList(o_.currentOverlay);
    // When the chosen series has no list, its kind comes from DefaultKind.
    const int kind = chosen ? chosen->kind : DefaultKind(o_.currentOverlay);
    pane4BarBase_ = DrawRatioGrid(picture_, pane4Base_, kind, l.pane4Plot, 5, pane4_);
  }
}

}  // namespace kv
