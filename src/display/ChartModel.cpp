#include "display/ChartModel.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "display/ChartMarks.h"
#include "display/HeaderLine.h"
#include "market/TradingClock.h"
#include "platform/DateTime.h"

namespace kv {

namespace {

constexpr double kMinValue = 0.00001;
constexpr int kDayLength = TradingClock::kDayLength;
constexpr int kMorningLength = TradingClock::kMorningLength;
constexpr Colour kBlack = Rgb(0, 0, 0);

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
  static const int spans[] = {0, 7200, 14400, 21600, 28800, 43200};
  return spans[std::clamp(mode, 0, 5)];
}

// The smallest multiple of c that is at least v (c > 0).
int CeilMultiple(int v, int c) {
  int q = v / c;
  if (q * c < v) ++q;
  return q * c;
}

// The kind a series has when its list is missing.
int DefaultKind(int series) {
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

std::string Format(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

// The arrow of a legend value against the previous record's: 1 up, -1 down, 0 none.
int ArrowBy(double now, double before, double threshold) {
  if (now - before > threshold) return 1;
  if (now - before < -threshold) return -1;
  return 0;
}

ChartRect Grown(const ChartRect& r, int by) { return {r.left - by, r.top - by, r.right + by, r.bottom + by}; }

}  // namespace

// ---- Options ------------------------------------------------------------------------------------

int NormalPeriod(int seconds) {
  return seconds == 30 || seconds == 60 || seconds == 90 || seconds == 120 ? seconds : 30;
}

int ClampZoom(int zoom) { return std::clamp(zoom, 2, 7); }

void ApplyPaneSwitches(ChartOptions& o) {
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
  ChartLayout l;
  l.client = {0, 0, width, height};
  const int left = o.threeDayCandles ? kLeftMarginWithCandles : kLeftMargin;
  l.area = {left, kTopMargin, width - kRightMargin, height - kBottomMargin};
  l.strip = {l.area.left, l.area.bottom - kStripHeight, l.area.right, l.area.bottom};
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
  l.shown2 = o.pane2Ratio > kPaneMinRatio && l.pane2.Height() > 1;
  l.shown3 = o.pane3Ratio > kPaneMinRatio && l.pane3Plot.Height() > 1;
  l.shown4 = o.pane4Ratio > kPaneMinRatio && l.pane4Plot.Height() > 1;
  return l;
}

// ---- Time axis ----------------------------------------------------------------------------------

int ChartExtent(int mode, int period, int newestSecond) {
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
  return (areaWidth - 1.1) / (ModeSpan(mode) / NormalPeriod(period));
}

std::string SlotTimeText(int second) {
  const int s = second > kMorningLength ? second + TradingClock::kLunchLength : second;
  const int minutes = TradingClock::kMorningOpen / 60 + s / 60;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d", (minutes / 60) % 100, minutes % 60);
  return buf;
}

// ---- Scales -------------------------------------------------------------------------------------

double ChangeOf(double price, double base) {
  return price < kMinValue || base < kMinValue ? 0.0 : price / base - 1.0;
}

ChartScale RangeOfSeries(const CHqSeries* const* lists, int count, int lastStart, const ChartRect& rect, RangeRun& run,
                         std::uint32_t* turnoverFullScale) {
  const double base = count > 0 && lists[0] ? lists[0]->prevClose : 0.0;
  double max = -100000.0;
  double min = 100000.0;
  double turnover = 0;
  double seconds = 0;
  for (int i = 0; i < count; ++i) {
    const CHqSeries* list = lists[i];
    if (!list || list->records.empty()) continue;
    const auto& recs = list->records;
    std::size_t first = 0;
    if (i == count - 1) {
      while (first < recs.size() && recs[first]->tradeSec < lastStart) ++first;
    }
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
    if (last.turnover > from.turnover) turnover += static_cast<double>(last.turnover - from.turnover);
    if (last.tradeSec > from.tradeSec) seconds += last.tradeSec - from.tradeSec;
  }
  const double span = max - min;
  double hi = max + 0.02 * span;
  double lo = min - 0.02 * span;
  hi = std::max(hi, run.max);
  lo = std::min(lo, run.min);
  if (hi - lo < 0.012) {
    const double middle = (hi + lo) / 2;
    hi = middle + 0.006;
    lo = middle - 0.006;
  }
  ChartScale s;
  s.hi = hi;
  s.lo = lo;
  s.k = rect.Height() / (hi - lo);
  s.y0 = rect.top + rect.Height() * hi / (hi - lo);
  run.max = hi;
  run.min = lo;
  if (turnoverFullScale) {
    const double full = std::trunc(5.0 * turnover / (seconds > 0 ? seconds : 1.0));
    // A thinly traded warrant's scale would be 0, and its bars divide by it: 1 at least.
    *turnoverFullScale = full >= 1.0 ? (full < 4.0e9 ? static_cast<std::uint32_t>(full) : 4000000000u) : 1u;
  }
  return s;
}

double RatioGridStep(double hi, double lo, int divisions) {
  const double step = std::floor((hi - lo) / divisions * 1000.0) * 0.001;
  return step >= 0.001 ? step : 0.001;
}

std::string GridPercentText(double v) { return Format("%.1f%%", std::fabs(v) * 100.0); }

Colour GridLabelColour(double v) {
  if (v > 0) return kChartRed;
  if (v < 0) return kChartLabelGreen;
  return kChartWhite;
}

int DrawRatioGrid(ChartPicture& pic, double base, int kind, const ChartRect& rect, int divisions,
                  const ChartScale& scale) {
  const double step = RatioGridStep(scale.hi, scale.lo, divisions);
  const int middle = rect.top + rect.Height() / 2;
  int barBase = scale.Y(0);
  int best = INT_MAX;
  auto line = [&](double v) {
    const int y = scale.Y(v);
    if (y < rect.top + 2 || y > rect.bottom - 1 - 2) return;
    if (v == 0) {
      pic.FillRect({rect.left, y - 1, rect.right, y + 2}, kChartDarkRed);
    } else {
      pic.Line(rect.left, y, rect.right, y, kChartDarkRed);
    }
    const Colour colour = GridLabelColour(v);
    if (kind == kRawGrid) {
      const std::string text = Format("%.3f", v);
      pic.Text(rect.right + 2, y + 7, text, colour, kTextLeft | kTextBottom);
      pic.Text(rect.left - 2, y + 7, text, colour, kTextRight | kTextBottom);
    } else {
      pic.Text(rect.right + 2, y + 7, GridPercentText(v), colour, kTextLeft | kTextBottom);
      pic.Text(rect.left - 2, y + 7, PriceText(base * (1.0 + v), kind), colour, kTextRight | kTextBottom);
    }
    const int distance = std::abs(y - middle);
    if (distance < best) {
      best = distance;
      barBase = y;
    }
  };
  // The lines +v and -v for v = 0, step, 2 step ... while either lies within hi and lo; the
  // indexes outside both ranges draw nothing, so they are skipped.
  const double hi = scale.hi;
  const double lo = scale.lo;
  if (!(hi >= lo)) return barBase;
  const double posFrom = std::max(0.0, std::ceil(lo / step));
  const double negFrom = std::max(0.0, std::ceil(-hi / step));
  const double last = std::max(std::floor(hi / step), std::floor(-lo / step));
  const double first = std::min(posFrom, negFrom);
  if (last - first > 100000) return barBase;  // no scale spans that many lines
  for (double i = first; i <= last; ++i) {
    const double v = i * step;
    if (v <= hi && v >= lo) line(v);
    if (i > 0 && -v >= lo && -v <= hi) line(-v);
  }
  return barBase;
}

// ---- Colours ------------------------------------------------------------------------------------

Colour SlopeColour(double g) {
  if (g > 0.0001) return Rgb(160, 0, 0);
  if (g > 1e-7) return kChartRed;
  if (g > -1e-7) return kChartWhite;
  if (g > -0.0001) return kChartGreen;
  return Rgb(0, 160, 0);
}

// ---- Candles ------------------------------------------------------------------------------------

std::optional<ChartCandle> CandleOf(const CHqSeries& list, int from, int to) {
  const auto& recs = list.records;
  auto it = std::partition_point(recs.begin(), recs.end(),
                                 [from](const std::unique_ptr<CHqRecord>& r) { return r->tradeSec <= from; });
  std::optional<ChartCandle> candle;
  for (; it != recs.end() && (*it)->tradeSec <= to; ++it) {
    const CHqRecord& r = **it;
    if (r.volume <= 0) continue;
    if (!candle) {
      candle = ChartCandle{r.price, r.price, r.price, r.price};
      continue;
    }
    candle->close = r.price;
    candle->high = std::max(candle->high, r.price);
    candle->low = std::min(candle->low, r.price);
  }
  return candle;
}

// ---- The model ----------------------------------------------------------------------------------

const CHqRecord& ChartModel::RecordOf(int series, const Sample& s) const {
  return *days_[static_cast<std::size_t>(s.day)].lists[series]->records[static_cast<std::size_t>(s.record)];
}

const ChartPicture& ChartModel::Build(const ChartSource& source, const ChartOptions& options, int width, int height) {
  o_ = options;
  o_.mode = std::clamp(o_.mode, 0, 5);
  o_.period = NormalPeriod(o_.period);
  o_.zoom = ClampZoom(o_.zoom);
  o_.indicator = std::clamp(o_.indicator, 0, 3);
  o_.overlay = std::clamp(o_.overlay, 0, 4);
  o_.currentOverlay = std::clamp(o_.currentOverlay, 0, 3);
  store_ = source.store;
  params_ = source.params ? source.params : &TheIndicatorParams();
  buyPoint_ = source.buyPoint;
  warnings_ = source.warnings;
  warrantCode_ = source.warrantCode;

  picture_.Clear();
  slots_.clear();
  days_.clear();
  for (auto& s : samples_) s.clear();
  for (double& b : base_) b = 0;
  inViewSlots_ = 0;
  inViewDays_ = 0;
  extent_ = 0;
  slotWidth_ = 0;
  visibleStart_ = 0;
  main_ = pane3_ = pane4_ = ChartScale();
  fullScale_ = 1;
  pane3Ref_ = pane4Base_ = 0;

  layout_ = LayOutChart(o_, width, height);
  for (ChartRect* r : {hot_.mainLegend, hot_.pane4Checks, hot_.pane4Radios})
    for (int i = 0; i < 4; ++i) r[i] = layout_.strip;
  hot_.buyPoint = ChartRect();

  picture_.FillRect(layout_.client, kBlack);
  if (layout_.area.Width() < 2 || layout_.mainPlot.Height() < 2) {
    headersStart_ = picture_.Size();
    return picture_;
  }

  ResolveDays(source);
  BuildSlots();
  SampleSeries();
  ComputeScales();

  DrawFrame();
  DrawGrids();
  DrawTimeGrid();
  if (o_.threeDayCandles) DrawThreeDayCandles();
  if (layout_.shown4) DrawPane4Series();
  if (o_.overlay != 0) DrawOverlay();
  if (o_.candles) DrawCandles();
  if (layout_.shown2) DrawPane2Series();
  if (o_.macdOverlay) DrawMacdOverlay();
  if (layout_.shown3) DrawPane3Series();
  if (!o_.candles) DrawPriceLine();
  DrawAverages();
  DrawSignals();
  DrawExtremes();
  DrawBuyPoint();
  DrawCurrentMarker();
  headersStart_ = picture_.Size();
  DrawHeaders();
  DrawLegends();
  return picture_;
}

void ChartModel::ResolveDays(const ChartSource& source) {
  newestIndex_ = 0;
  if (!store_) return;
  const CHqData* newest = source.day ? source.day : store_->dayOnShow;
  if (!newest && !store_->days.empty()) newest = store_->days.front().get();
  if (!newest) return;
  std::size_t index = store_->days.size();
  for (std::size_t i = 0; i < store_->days.size(); ++i)
    if (store_->days[i].get() == newest) index = i;
  newestIndex_ = index;

  std::string stockCode;
  if (!warrantCode_.empty())
    if (const WarrantInfo* info = store_->FindWarrant(warrantCode_)) stockCode = info->stockCode;

  auto resolve = [&](const CHqData* table) {
    ChartDay d;
    d.table = table;
    d.lists[kSeriesShanghai] = table->shanghaiIndex;
    d.lists[kSeriesShenzhen] = table->shenzhenIndex;
    d.lists[kSeriesComposite] = table->composite.get();
    d.lists[kSeriesWarrant] = warrantCode_.empty() ? nullptr : table->FindByCode(warrantCode_);
    d.lists[kSeriesStock] = stockCode.empty() ? nullptr : table->FindByCode(stockCode);
    return d;
  };
  days_.push_back(resolve(newest));
  if (index == store_->days.size()) return;  // a day outside the store: no older days
  for (std::size_t i = index + 1; i < store_->days.size(); ++i) {
    ChartDay d = resolve(store_->days[i].get());
    // A day that lacks any of the five lists ends the axis at the day after it.
    if (std::any_of(std::begin(d.lists), std::end(d.lists), [](const CHqSeries* s) { return s == nullptr; })) break;
    days_.push_back(d);
  }
}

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
  slots_.reserve(static_cast<std::size_t>(days_.size() * (kDayLength / o_.period + 1)));
  for (;;) {
    ChartSlot slot;
    slot.x = static_cast<int>(xf + 0.4);
    slot.second = s;
    slot.joint = joint;
    slot.time = TradingClock::TimeOfIndex(days_[static_cast<std::size_t>(day)].table->date, s);
    slot.day = day;
    slots_.push_back(slot);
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
    if (++day >= static_cast<int>(days_.size())) break;
    s = kDayLength;
    joint = 0;
  }
  visibleStart_ = lastInView >= o_.period ? lastInView - o_.period : lastInView;
}

int ChartModel::SlotAt(int x) const {
  const double limit = x + o_.zoom / 2.0;
  for (std::size_t i = 0; i < slots_.size(); ++i)
    if (slots_[i].x <= limit) return static_cast<int>(i);
  return -1;
}

int ChartModel::SlotOf(int day, int second) const {
  for (std::size_t i = 0; i < slots_.size(); ++i)
    if (slots_[i].day == day && slots_[i].second <= second) return static_cast<int>(i);
  return -1;
}

void ChartModel::SampleSeries() {
  for (int k = 0; k < kSeriesCount; ++k) {
    std::vector<Sample>& out = samples_[k];
    out.reserve(static_cast<std::size_t>(inViewSlots_));
    const bool warrant = k == kSeriesWarrant;
    int day = -1;
    const CHqSeries* list = nullptr;
    int cursor = -1;
    for (int i = 0; i < inViewSlots_; ++i) {
      const ChartSlot& slot = slots_[static_cast<std::size_t>(i)];
      if (slot.day != day) {
        day = slot.day;
        list = days_[static_cast<std::size_t>(day)].lists[k];
        cursor = list ? static_cast<int>(list->records.size()) - 1 : -1;
      }
      if (!list) continue;
      while (cursor >= 0) {
        const CHqRecord& r = *list->records[static_cast<std::size_t>(cursor)];
        if (r.tradeSec > slot.second || (warrant && r.volume <= 0)) {
          --cursor;
        } else {
          break;
        }
      }
      if (cursor < 0) continue;
      if (list->records[static_cast<std::size_t>(cursor)]->tradeSec > slot.second - o_.period)
        out.push_back({i, cursor, day});
    }
  }
  for (int k = 0; k < kSeriesCount; ++k) {
    const CHqSeries* newest = NewestList(k);
    base_[k] = newest ? newest->prevClose : 0.0;
  }
}

void ChartModel::ComputeScales() {
  // The lists of one series over the days in view, newest first; the composite index only its
  // newest, where the visible start applies only when it is also the oldest day in view.
  auto range = [&](int series, const ChartRect& rect, RangeRun& run, std::uint32_t* full) {
    scratchLists_.clear();
    const int n = series == kSeriesComposite ? std::min(inViewDays_, 1) : inViewDays_;
    for (int d = 0; d < n; ++d) scratchLists_.push_back(days_[static_cast<std::size_t>(d)].lists[series]);
    const int lastStart = n == inViewDays_ ? visibleStart_ : INT_MIN;
    return RangeOfSeries(scratchLists_.data(), static_cast<int>(scratchLists_.size()), lastStart, rect, run, full);
  };

  RangeRun mainRun;
  if (o_.overlay != 0) range(o_.overlay - 1, layout_.mainPlot, mainRun, nullptr);
  main_ = range(kSeriesWarrant, layout_.mainPlot, mainRun, &fullScale_);

  if (layout_.shown3) {
    const ChartRect& plot = layout_.pane3Plot;
    const double base = base_[kSeriesWarrant];
    double max = -HUGE_VAL;
    double min = HUGE_VAL;
    auto take = [&](double v) {
      if (v > max) max = v;
      if (v < min) min = v;
    };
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
    pane3Ref_ = o_.indicator == kIndicatorKdj ? 50.0 : base;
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
    if (!any) pane4_ = RangeOfSeries(nullptr, 0, 0, layout_.pane4Plot, run);
    pane4Base_ = base_[o_.currentOverlay];
  }
}

// ---- Frame and grids ----------------------------------------------------------------------------

void ChartModel::DrawFrame() {
  const ChartLayout& l = layout_;
  picture_.FillRect(l.strip, kChartStrip);
  for (int y : {l.pane2.top, l.pane2.bottom, l.pane3.bottom, l.pane4.bottom})
    picture_.Line(l.area.left, y, l.area.right, y, kChartGridGrey);
  picture_.FrameRect(Grown(l.area, 1), kChartGridGrey);
}

void ChartModel::DrawGrids() {
  const ChartLayout& l = layout_;
  const CHqSeries* warrant = NewestList(kSeriesWarrant);
  const double base = base_[kSeriesWarrant];
  mainBarBase_ = main_.Y(0);
  if (warrant && base >= kMinValue) mainBarBase_ = DrawRatioGrid(picture_, base, warrant->kind, l.mainPlot, 7, main_);

  if (l.shown2) {
    const int bottom = l.pane2.bottom - 1;
    const int h = l.pane2.Height();
    for (int i = 1; i <= 3; ++i) {
      const int y = static_cast<int>(bottom - i / 3.0 * (h - 1));
      if (i < 3) picture_.Line(l.area.left, y, l.area.right, y, kChartDarkRed);
      const std::string text = Format("%.1f", fullScale_ * 0.01 * i / 3.0);
      picture_.Text(l.area.right + 2, y - 3, text, kChartYellow, kTextLeft | kTextTop);
      picture_.Text(l.area.left - 2, y - 3, text, kChartYellow, kTextRight | kTextTop);
    }
  }

  if (l.shown3 && pane3_.k != 0) {
    const ChartRect& plot = l.pane3Plot;
    if (o_.indicator == kIndicatorKdj) {
      for (int v : {0, 20, 50, 80, 100}) {
        const int y = pane3_.Y(v);
        if (y <= plot.top || y >= plot.bottom - 1) continue;
        picture_.Line(plot.left, y, plot.right, y, kChartDarkRed, 1, PenStyle::kDot);
        const std::string text = Format("%.0f", v);
        picture_.Text(plot.right + 3, y + 8, text, kChartRed, kTextLeft | kTextBottom);
        picture_.Text(plot.left - 2, y + 8, text, kChartRed, kTextRight | kTextBottom);
      }
    } else if (o_.indicator == kIndicatorBoll) {
      DrawRatioGrid(picture_, base, warrant ? warrant->kind : kKindWarrant, plot, 5, pane3_);
    } else {
      DrawRatioGrid(picture_, 0, kRawGrid, plot, 5, pane3_);
    }
  }

  if (l.shown4) {
    const CHqSeries* chosen = NewestList(o_.currentOverlay);
    const int kind = chosen ? chosen->kind : DefaultKind(o_.currentOverlay);
    pane4BarBase_ = DrawRatioGrid(picture_, pane4Base_, kind, l.pane4Plot, 5, pane4_);
  }
}

void ChartModel::DrawTimeGrid() {
  const ChartLayout& l = layout_;
  const int top = l.main.top;
  const int bottom = l.pane4.bottom;
  const int labelBottom = l.main.bottom + 2;
  char buf[16];
  for (int i = 0; i < inViewSlots_; ++i) {
    const ChartSlot& slot = slots_[static_cast<std::size_t>(i)];
    if (slot.second % 1800 != 0) continue;
    const int x = slot.x;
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
    picture_.Line(x, l.main.bottom - 12, x, l.main.bottom, kBlack);
    picture_.Text(x + 1, labelBottom, SlotTimeText(slot.second), hour ? kChartRed : kChartHalfHourGrey,
                  kTextCentre | kTextBottom);
  }
}

// ---- Series -------------------------------------------------------------------------------------

template <typename ValueY>
void ChartModel::SeriesLine(int series, Colour colour, ValueY valueY) {
  int day = -1;
  for (const Sample& s : samples_[series]) {
    int y = 0;
    if (!valueY(RecordOf(series, s), y)) {
      picture_.EndPolyline();
      continue;
    }
    if (!picture_.InPolyline() || s.day != day) {
      picture_.BeginPolyline(colour);
      day = s.day;
    }
    picture_.AddPoint(slots_[static_cast<std::size_t>(s.slot)].x, y);
  }
  picture_.EndPolyline();
}

void ChartModel::DrawThreeDayCandles() {
  if (!store_ || warrantCode_.empty()) return;
  const ChartLayout& l = layout_;
  picture_.Clip({0, l.main.top, l.area.left, l.main.bottom});
  static const int lefts[3] = {13, 7, 1};  // today, yesterday, the day before
  for (std::size_t j = 0; j < 3; ++j) {
    const CHqSeries* list = nullptr;
    if (j < days_.size()) {
      list = days_[j].lists[kSeriesWarrant];
    } else if (newestIndex_ + j < store_->days.size()) {
      list = store_->days[newestIndex_ + j]->FindByCode(warrantCode_);
    }
    if (!list || list->records.empty() || list->openPrice < kMinValue) continue;
    const double open = list->openPrice;
    const double close = list->records.back()->price;
    double high = list->dayHigh;
    double low = list->dayLow;
    if (high < low) high = low = open;  // no traded record since the open
    high = std::max({high, open, close});
    low = std::min({low, open, close});
    const Colour colour = close >= open - kMinValue ? kChartRising : kChartFalling;
    const int x0 = lefts[j];
    const int mid = x0 + 2;
    const int yOpen = PriceY(open);
    const int yClose = PriceY(close);
    const int top = std::min(yOpen, yClose);
    const int bottom = std::max(yOpen, yClose);
    picture_.FillRect({x0, top, x0 + 5, bottom + 1}, colour);
    const int yHigh = PriceY(high);
    const int yLow = PriceY(low);
    if (yHigh < top) picture_.Line(mid, yHigh, mid, top, colour);
    if (yLow > bottom) picture_.Line(mid, bottom + 1, mid, yLow + 1, colour);
  }
  picture_.NoClip();
}

void ChartModel::DrawPane4Series() {
  const ChartRect& pane = layout_.pane4;
  picture_.Clip(pane);
  const struct {
    bool on;
    int series;
    Colour colour;
  } lines[] = {{o_.showIndexSh, kSeriesShanghai, kChartWhite},
               {o_.showIndexSz, kSeriesShenzhen, kChartYellow},
               {o_.showIndexWarrant, kSeriesComposite, kChartMagenta},
               {o_.showStock, kSeriesStock, kChartBlue}};
  for (const auto& line : lines) {
    if (!line.on) continue;
    const int series = line.series;
    SeriesLine(series, line.colour, [&](const CHqRecord& r, int& y) {
      y = pane4_.Y(Ratio(series, r));
      return true;
    });
  }
  // The bars of the chosen series, at the later point of each pair of points.
  const int series = o_.currentOverlay;
  const std::vector<Sample>& samples = samples_[series];
  for (std::size_t i = 0; i + 1 < samples.size(); ++i) {
    if (samples[i + 1].day != samples[i].day) continue;
    const CHqRecord& r = RecordOf(series, samples[i]);
    const int length = static_cast<int>(2.5 * r.macdRatio * pane4_.k);
    if (length == 0) continue;
    const int x = slots_[static_cast<std::size_t>(samples[i].slot)].x;
    const int end = pane4BarBase_ - length;
    const int top = std::max(std::min(pane4BarBase_, end), pane.top + 1);
    const int bottom = std::min(std::max(pane4BarBase_, end), pane.bottom);
    picture_.FillRect({x, top, x + 1, bottom}, length > 0 ? kChartRed : kChartBarGreen);
  }
  picture_.NoClip();
}

void ChartModel::DrawOverlay() {
  const int series = o_.overlay - 1;
  picture_.Clip(layout_.main);
  SeriesLine(series, kChartGrey, [&](const CHqRecord& r, int& y) {
    y = main_.Y(Ratio(series, r));
    return true;
  });
  picture_.NoClip();
}

void ChartModel::DrawCandles() {
  picture_.Clip(layout_.main);
  const int twoSlots = 2 * o_.period;
  for (int i = 0; i < inViewSlots_; ++i) {
    const ChartSlot& right = slots_[static_cast<std::size_t>(i)];
    if (right.second % twoSlots != 0) continue;
    // The candle of the two slots up to this boundary, within its day.
    const std::size_t j = static_cast<std::size_t>(i) + 2;
    if (j >= slots_.size() || slots_[j].day != right.day || slots_[j].second != right.second - twoSlots) continue;
    const CHqSeries* list = days_[static_cast<std::size_t>(right.day)].lists[kSeriesWarrant];
    if (!list) continue;
    const std::optional<ChartCandle> c = CandleOf(*list, right.second - twoSlots, right.second);
    if (!c) continue;
    const int width = std::max(3, static_cast<int>(0.75 * (right.x - slots_[j].x)));
    const int x1 = right.x;
    const int x0 = x1 - width + 1;
    const int mid = (x0 + x1) / 2;
    const int yOpen = PriceY(c->open);
    const int yClose = PriceY(c->close);
    const int top = std::min(yOpen, yClose);
    const int bottom = std::max(yOpen, yClose);
    const Colour colour = c->Rising() ? kChartRising : kChartFalling;
    if (c->Rising()) {
      picture_.FrameRect({x0, top, x1 + 1, bottom + 1}, colour);
    } else {
      picture_.FillRect({x0, top, x1 + 1, bottom + 1}, colour);
    }
    const int yHigh = PriceY(c->high);
    const int yLow = PriceY(c->low);
    if (yHigh < top) picture_.Line(mid, yHigh, mid, top, colour);
    if (yLow > bottom) picture_.Line(mid, bottom + 1, mid, yLow + 1, colour);
  }
  picture_.NoClip();
}

void ChartModel::DrawPane2Series() {
  const ChartRect& pane = layout_.pane2;
  const int bottom = pane.bottom - 1;
  const int h = pane.Height();
  const double full = fullScale_;
  auto yOf = [&](double v) {
    double f = v / full;
    if (f > 1) f = 1;
    if (f < 0) f = 0;
    return static_cast<int>(bottom - f * (h - 1));
  };
  const std::vector<Sample>& samples = samples_[kSeriesWarrant];
  for (std::size_t i = 0; i + 1 < samples.size(); ++i) {
    if (samples[i + 1].day != samples[i].day) continue;
    const CHqRecord& later = RecordOf(kSeriesWarrant, samples[i]);
    const CHqRecord& earlier = RecordOf(kSeriesWarrant, samples[i + 1]);
    int seconds = later.tradeSec - earlier.tradeSec;
    if (seconds <= 0) seconds = 1;
    const std::uint32_t t = later.turnover > earlier.turnover ? (later.turnover - earlier.turnover) / seconds : 0;
    const int x = slots_[static_cast<std::size_t>(samples[i].slot)].x - 1;
    const bool up = Ratio(kSeriesWarrant, later) > Ratio(kSeriesWarrant, earlier);
    picture_.FillRect({x, yOf(t), x + 1, bottom}, up ? kChartRising : kChartFalling);
  }
  const struct {
    std::uint32_t CHqRecord::*field;
    Colour colour;
  } rates[] = {{&CHqRecord::amountRate30, kChartMagenta},
               {&CHqRecord::amountRate15, kChartYellow},
               {&CHqRecord::amountRate5, kChartWhite}};
  for (const auto& rate : rates) {
    SeriesLine(kSeriesWarrant, rate.colour, [&](const CHqRecord& r, int& y) {
      y = yOf(r.*rate.field);
      return true;
    });
  }
}

void ChartModel::DrawMacdOverlay() {
  const ChartRect& pane = layout_.main;
  picture_.Clip(pane);
  for (const Sample& s : samples_[kSeriesWarrant]) {
    const CHqRecord& r = RecordOf(kSeriesWarrant, s);
    const int length = static_cast<int>(1.5 * r.macdRatio * main_.k);
    if (length == 0) continue;
    const int x = slots_[static_cast<std::size_t>(s.slot)].x;
    const int end = mainBarBase_ - length;
    picture_.FillRect({x, std::min(mainBarBase_, end), x + 1, std::max(mainBarBase_, end)},
                      length > 0 ? kChartRed : kChartBarGreen);
  }
  picture_.NoClip();
}

void ChartModel::DrawPane3Series() {
  picture_.Clip(layout_.pane3);
  const double base = base_[kSeriesWarrant];
  auto line = [&](Colour colour, auto value) {
    SeriesLine(kSeriesWarrant, colour, [&](const CHqRecord& r, int& y) {
      y = pane3_.Y(value(r));
      return true;
    });
  };
  switch (o_.indicator) {
    case kIndicatorKdj:
      line(kChartMagenta, [](const CHqRecord& r) { return r.jValue; });
      line(kChartYellow, [](const CHqRecord& r) { return r.dValue; });
      line(kChartWhite, [](const CHqRecord& r) { return r.kValue; });
      break;
    case kIndicatorBoll:
      line(kChartGrey, [&](const CHqRecord& r) { return ChangeOf(r.price, base); });
      line(kChartWhite, [&](const CHqRecord& r) { return ChangeOf(r.bollMid, base); });
      line(kChartYellow, [&](const CHqRecord& r) { return ChangeOf(r.bollUpper, base); });
      line(kChartMagenta, [&](const CHqRecord& r) { return ChangeOf(r.bollLower, base); });
      break;
    default: {
      const std::vector<Sample>& samples = samples_[kSeriesWarrant];
      const int y0 = pane3_.Y(0);
      for (std::size_t i = 0; i + 1 < samples.size(); ++i) {
        if (samples[i + 1].day != samples[i].day) continue;
        const int y = pane3_.Y(RecordOf(kSeriesWarrant, samples[i]).macd);
        if (y == y0) continue;
        const int x = slots_[static_cast<std::size_t>(samples[i].slot)].x - 1;
        picture_.FillRect({x, std::min(y, y0), x + 1, std::max(y, y0)}, y < y0 ? kChartRed : kChartBarGreen);
      }
      line(kChartWhite, [](const CHqRecord& r) { return r.dif; });
      line(kChartYellow, [](const CHqRecord& r) { return r.dea; });
      break;
    }
  }
  picture_.NoClip();
}

void ChartModel::DrawPriceLine() {
  if (!o_.colourLine) {
    SeriesLine(kSeriesWarrant, kChartWhite, [&](const CHqRecord& r, int& y) {
      y = PriceY(r.price);
      return true;
    });
    return;
  }
  // Coloured by the slope of each segment, 2 pixels wide: a new run wherever the colour changes.
  const std::vector<Sample>& samples = samples_[kSeriesWarrant];
  Colour current = kNoColour;
  for (std::size_t i = 0; i + 1 < samples.size(); ++i) {
    const Sample& a = samples[i];
    const Sample& b = samples[i + 1];
    if (a.day != b.day) {
      picture_.EndPolyline();
      current = kNoColour;
      continue;
    }
    const CHqRecord& later = RecordOf(kSeriesWarrant, a);
    const CHqRecord& earlier = RecordOf(kSeriesWarrant, b);
    int seconds = later.tradeSec - earlier.tradeSec;
    if (seconds <= 0) seconds = 1;
    const Colour colour =
        SlopeColour((Ratio(kSeriesWarrant, later) - Ratio(kSeriesWarrant, earlier)) / static_cast<double>(seconds));
    if (colour != current || !picture_.InPolyline()) {
      picture_.BeginPolyline(colour, 2);
      picture_.AddPoint(slots_[static_cast<std::size_t>(a.slot)].x, PriceY(later.price));
      current = colour;
    }
    picture_.AddPoint(slots_[static_cast<std::size_t>(b.slot)].x, PriceY(earlier.price));
  }
  picture_.EndPolyline();
}

void ChartModel::DrawAverages() {
  picture_.Clip(layout_.main);
  const struct {
    bool on;
    float CHqRecord::*field;
    Colour colour;
  } lines[] = {{o_.showAvgLine, &CHqRecord::avgPrice, kChartOrange},
               {o_.showMa3, &CHqRecord::ma3Value, kChartBlue},
               {o_.showMa2, &CHqRecord::ma2Value, kChartMagenta},
               {o_.showMa1, &CHqRecord::ma1Value, kChartYellow}};
  for (const auto& line : lines) {
    if (!line.on) continue;
    SeriesLine(kSeriesWarrant, line.colour, [&](const CHqRecord& r, int& y) {
      const float v = r.*line.field;
      if (!(v > kMinValue)) return false;
      y = PriceY(v);
      return true;
    });
  }
  picture_.NoClip();
}

void ChartModel::DrawSignals() {
  const std::vector<Sample>& samples = samples_[kSeriesWarrant];
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const Sample& s = samples[i];
    const CHqSeries& list = *days_[static_cast<std::size_t>(s.day)].lists[kSeriesWarrant];
    if (list.signals.empty()) continue;
    int code = 0;
    for (auto it = list.signals.rbegin(); it != list.signals.rend(); ++it) {
      if (it->record == s.record) {
        code = it->code;
        break;
      }
    }
    if (code == 0 || !SignalChartMarkOn(code, warnings_)) continue;
    const int x = slots_[static_cast<std::size_t>(s.slot)].x;
    const int y = PriceY(RecordOf(kSeriesWarrant, s).price);
    int yPrevious = y;
    if (i > 0 && samples[i - 1].day == s.day) yPrevious = PriceY(RecordOf(kSeriesWarrant, samples[i - 1]).price);
    if (code < 0) {
      const int low = std::max(y, yPrevious);
      picture_.Ellipse({x - 8, low + 8, x + 9, low + 25}, kChartRed, 1, Rgb(192, 0, 0));
      picture_.Text(x + 1, low + 10, code == kSignalChase ? "追" : "入", kChartWhite, kTextCentre | kTextTop);
    } else {
      const int high = std::min(y, yPrevious);
      picture_.Ellipse({x - 8, high - 26, x + 9, high - 9}, kChartBarGreen, 1, Rgb(0, 128, 0));
      picture_.Text(x + 1, high - 24, code == kSignalEscape ? "逃" : "出", kChartWhite, kTextCentre | kTextTop);
    }
  }
}

// ---- After the slots ----------------------------------------------------------------------------

void ChartModel::PointerLabel(int px, int py, bool toLeft, const std::string& text, Colour colour) {
  const int dir = toLeft ? -1 : 1;
  picture_.Line(px, py, px + dir * 12, py, colour);
  picture_.Line(px, py, px + dir * 4, py - 4, colour);
  picture_.Line(px, py, px + dir * 4, py + 4, colour);
  picture_.Text(px + dir * 14, py + 2, text, colour, (toLeft ? kTextRight : kTextLeft) | kTextBottom);
}

void ChartModel::DrawExtremes() {
  const std::vector<Sample>& samples = samples_[kSeriesWarrant];
  if (samples.empty()) return;
  const Sample* high = &samples.front();
  const Sample* low = &samples.front();
  for (const Sample& s : samples) {
    const float p = RecordOf(kSeriesWarrant, s).price;
    if (p > RecordOf(kSeriesWarrant, *high).price) high = &s;
    if (p < RecordOf(kSeriesWarrant, *low).price) low = &s;
  }
  const float hp = RecordOf(kSeriesWarrant, *high).price;
  const float lp = RecordOf(kSeriesWarrant, *low).price;
  PointerLabel(slots_[static_cast<std::size_t>(high->slot)].x + 1, PriceY(hp) - 1, true, Format("%.3f", hp), kChartRed);
  PointerLabel(slots_[static_cast<std::size_t>(low->slot)].x + 1, PriceY(lp) + 1, true, Format("%.3f", lp), kChartGreen);
}

void ChartModel::DrawBuyPoint() {
  if (!buyPoint_ || buyPoint_->kind == 0 || days_.empty() || buyPoint_->second > extent_) return;
  const int i = SlotOf(0, buyPoint_->second);
  if (i < 0 || i >= inViewSlots_) return;
  const int x = slots_[static_cast<std::size_t>(i)].x;
  const int y = PriceY(buyPoint_->price);
  const ChartRect circle = {x - 7, y - 7, x + 8, y + 8};
  picture_.Ellipse(circle, buyPoint_->kind == 1 ? kChartWhite : kChartYellow, 2, kNoColour);
  hot_.buyPoint = Grown(circle, 6);
}

void ChartModel::DrawCurrentMarker() {
  const CHqSeries* warrant = NewestList(kSeriesWarrant);
  const CHqRecord* current = warrant ? warrant->CurrentRecord() : nullptr;
  if (!current) return;
  int slotIndex = -1;
  for (int i = 0; i < inViewSlots_ && slots_[static_cast<std::size_t>(i)].day == 0; ++i) {
    const ChartSlot& slot = slots_[static_cast<std::size_t>(i)];
    if (current->tradeSec <= slot.second && current->tradeSec > slot.second - o_.period) slotIndex = i;
  }
  if (slotIndex < 0) return;
  const ChartLayout& l = layout_;
  const ChartSlot& slot = slots_[static_cast<std::size_t>(slotIndex)];
  const int x = slot.x;
  const int y = PriceY(current->price);
  if (o_.crosshair) {
    picture_.Line(x, l.main.top, x, l.pane4.bottom, kChartGrey);
    picture_.Line(l.area.left, y, l.area.right, y, kChartGrey);
  }
  const std::string change = PercentText(ChangeOf(current->price, WarrantBase()), 2);
  const Colour colour = PercentColour(change);
  const ChartRect right = {l.area.right, y - 7, l.client.right, y + 8};
  picture_.FillRect(right, kChartNavy);
  picture_.FrameRect(right, kChartGridGrey);
  picture_.Text(l.area.right + 2, y - 6, change.substr(1), colour);
  const ChartRect left = {l.area.left - 40, y - 7, l.area.left, y + 8};
  picture_.FillRect(left, kChartNavy);
  picture_.FrameRect(left, kChartGridGrey);
  picture_.Text(l.area.left - 20, y - 6, Format("%.3f", current->price), colour, kTextCentre | kTextTop);
  const ChartRect time = {x - 18, l.main.bottom - 14, x + 18, l.main.bottom};
  picture_.FillRect(time, kChartNavy);
  picture_.FrameRect(time, kChartGridGrey);
  picture_.Text(x, l.main.bottom - 13, SlotTimeText(slot.second), kChartRed, kTextCentre | kTextTop);
  if (x >= l.area.right - 46) return;
  PointerLabel(x, y, false, change, colour);
  if (!l.shown2) return;
  // The turnover per second of the record at its bar (from the record drawn before it).
  std::uint32_t t = 0;
  const std::vector<Sample>& samples = samples_[kSeriesWarrant];
  for (std::size_t i = 0; i < samples.size() && samples[i].day == 0; ++i) {
    if (samples[i].slot != slotIndex) continue;
    if (i + 1 < samples.size() && samples[i + 1].day == 0) {
      const CHqRecord& earlier = RecordOf(kSeriesWarrant, samples[i + 1]);
      int seconds = current->tradeSec - earlier.tradeSec;
      if (seconds <= 0) seconds = 1;
      if (current->turnover > earlier.turnover) t = (current->turnover - earlier.turnover) / seconds;
    }
    break;
  }
  double f = static_cast<double>(t) / fullScale_;
  if (f > 1) f = 1;
  const int yBar = static_cast<int>(l.pane2.bottom - 1 - f * (l.pane2.Height() - 1));
  PointerLabel(x - 1, yBar, false, Format("%.1f万", t / 100.0), kChartYellow);
}

// ---- Headers and legends ------------------------------------------------------------------------

void ChartModel::ArrowAt(int x, int top, bool up) {
  const Colour colour = up ? kArrowUpColour : kArrowDownColour;
  // Head rows 1, 3 and 5 pixels wide from the tip, then a 3-pixel shaft of 10.
  for (int i = 0; i < 3; ++i) {
    const int y = up ? top + i : top + 12 - i;
    picture_.FillRect({x + 1 - i, y, x + 2 + i, y + 1}, colour);
  }
  const int shaft = up ? top + 3 : top;
  picture_.FillRect({x, shaft, x + 3, shaft + 10}, colour);
}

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
    const int cy = y + (i <= 2 ? 5 + i : 7 - (i - 2));
    picture_.FillRect({cx, cy, cx + 1, cy + 3}, kChartWhite);
  }
}

void ChartModel::Radio(int x, int y, bool on) {
  picture_.Ellipse({x, y, x + 12, y + 12}, kChartWhite, 1, kBlack);
  if (on) picture_.Ellipse({x + 3, y + 3, x + 9, y + 9}, kChartWhite, 1, kChartWhite);
}

void ChartModel::DrawHeaders() {
  const ChartLayout& l = layout_;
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
  header(NewestList(kSeriesStock), l.area.left + 2, l.main.top + 12);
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
  if (NewestList(kSeriesWarrant)) DrawMainLegend(l.main.top - 1);
  if (l.shown2) DrawPane2Legend(l.pane2.top + 1);
  if (l.shown3) DrawPane3Legend(l.pane3.top + 1);
  if (l.shown4) DrawPane4Legend(l.pane4.top + 1);
}

void ChartModel::DrawMainLegend(int y) {
  const CHqSeries& w = *NewestList(kSeriesWarrant);
  const CHqRecord* r = w.CurrentRecord();
  const CHqRecord* prev = w.currentPos >= 1 ? w.records[static_cast<std::size_t>(w.currentPos - 1)].get() : nullptr;
  const int left = layout_.area.left;
  char label[32];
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
    hot_.mainLegend[i] = {bx - 2, y + 1, bx + 14 + 85, y + 16};
    if (item.minutes == 0) {
      picture_.Text(left + item.labelX, y, "均线:", item.colour);
    } else {
      std::snprintf(label, sizeof label, "MA%d:", item.minutes);
      picture_.Text(left + item.labelX, y, label, item.colour);
    }
    if (!r) continue;
    const double v = r->*item.field;
    picture_.Text(left + item.valueX, y, Format("%6.3f", v), item.colour, kTextRight | kTextTop);
    if (prev) {
      const int a = ArrowBy(v, prev->*item.field, kMinValue);
      if (a != 0) ArrowAt(left + item.valueX + 4, y, a > 0);
    }
  }
}

void ChartModel::DrawPane2Legend(int y) {
  const int left = layout_.area.left;
  picture_.Text(left + 2, y, "成交额(万元)", kChartGridGrey);
  const CHqSeries* w = NewestList(kSeriesWarrant);
  const CHqRecord* r = w ? w->CurrentRecord() : nullptr;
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
    picture_.Text(left + item.valueX, y, Format("%5.2f", v * 0.01), item.colour, kTextRight | kTextTop);
    if (prev && prev->*item.field != v) ArrowAt(left + item.valueX + 4, y, v > prev->*item.field);
  }
}

void ChartModel::DrawPane3Legend(int y) {
  const int left = layout_.area.left;
  const CHqSeries* w = NewestList(kSeriesWarrant);
  const CHqRecord* r = w ? w->CurrentRecord() : nullptr;
  const CHqRecord* prev =
      r && w->currentPos >= 1 ? w->records[static_cast<std::size_t>(w->currentPos - 1)].get() : nullptr;
  const IndicatorParams& p = *params_;
  char buf[64];
  // In this pane an arrow points up unless the value fell.
  auto arrow = [&](int x, float CHqRecord::*field) {
    if (prev) ArrowAt(left + x, y, ArrowBy(r->*field, prev->*field, kMinValue) >= 0);
  };
  auto value = [&](int x, const char* format, float CHqRecord::*field, Colour colour) {
    std::snprintf(buf, sizeof buf, format, static_cast<double>(r->*field));
    picture_.Text(left + x, y, buf, colour);
  };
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
      auto six = [](double v) { return Format("%6.3f", v).substr(0, 6); };
      picture_.Text(left + 63, y, "BOLL:" + six(r->bollMid), kChartWhite);
      arrow(138, &CHqRecord::bollMid);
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
    Radio(bx, y, o_.currentOverlay == i);
    hot_.pane4Radios[i] = {bx - 2, y, bx + 14 + 16, y + 15};
    picture_.Text(left + radios[i].labelX, y, radios[i].label, radios[i].colour);
  }
  picture_.Text(left + 332, y, "】", kChartGridGrey);
}

}  // namespace kv
