// The chart's series: each list sampled at the slots, then drawn pane by pane in the order the
// slot loop visits them (market pane, overlay, candles, turnover, MACD overlay, indicator pane,
// price line, averages, signals).
#include "display/ChartModel.h"

#include <algorithm>

#include "display/ChartMarks.h"
#include "display/ChartParts.h"

namespace kv {

using chartparts::kMinValue;

// g is the change of the ratio per second: above 0.0001 gives Rgb(160, 0, 0), within ±1e-7 gives
// white, and below -0.0001 gives Rgb(0, 160, 0).
Colour SlopeColour(double g) {
  if (g > 0.0001) return Rgb(160, 0, 0);
  if (g > 1e-7) return kChartRed;
  if (g > -1e-7) return kChartWhite;
  if (g > -0.0001) return kChartGreen;
  return Rgb(0, 160, 0);
}

// ---- Candles ------------------------------------------------------------------------------------

std::optional<ChartCandle> CandleOf(const CHqSeries& list, int from, int to) {
  // Records must be sorted by tradeSec for partition_point. The candle covers records traded after
  // from and up to to inclusive, skipping those with no volume. The first traded record sets all
  // four prices, later ones move close, high and low, and with none the result is empty.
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

// For each series and each slot in view, keeps the latest record at or before the slot's second,
// and for the warrant only traded records. The record must also lie less than one period before
// the slot. Within a day the slots run from newest to oldest, so the cursor only moves backward
// over each day's records.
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
        // Moving to another day restarts the cursor at that day's last record.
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
      // With period 60 and a slot at second 36000, a record at 35950 is kept and one at 35940 is
      // not.
      if (list->records[static_cast<std::size_t>(cursor)]->tradeSec > slot.second - o_.period)
        out.push_back({i, cursor, day});
    }
  }
  // Each series' base is its newest list's previous close, or 0 without a list.
  for (int k = 0; k < kSeriesCount; ++k) {
    const CHqSeries* newest = NewestList(k);
    base_[k] = newest ? newest->prevClose : 0.0;
  }
}

// ---- Series -------------------------------------------------------------------------------------

template <typename ValueY>
void ChartModel::SeriesLine(int series, Colour colour, ValueY valueY) {
  // Draws a series as one polyline per day, broken wherever valueY rejects a record. A run of a
  // single point draws nothing.
  int day = -1;
  for (const Sample& s : samples_[series]) {
    int y = 0;
    if (!valueY(RecordOf(series, s), y)) {
      picture_.EndPolyline();
      continue;
    }
    // A new day or a closed run begins a new polyline, and BeginPolyline closes any open one.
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
  // Clips to the strip left of the plot area, over the main pane's height.
  picture_.Clip({0, l.main.top, l.area.left, l.main.bottom});
  static const int lefts[3] = {13, 7, 1};  // today, yesterday, the day before
  for (std::size_t j = 0; j < 3; ++j) {
    const CHqSeries* list = nullptr;
    // Days in view come from days_; older ones are looked up by code in the store, counting from
    // newestIndex_.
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
    // A close less than kMinValue below the open still counts as rising.
    const Colour colour = close >= open - kMinValue ? kChartRising : kChartFalling;
    const int x0 = lefts[j];
    const int mid = x0 + 2;
    const int yOpen = PriceY(open);
    const int yClose = PriceY(close);
    const int top = std::min(yOpen, yClose);
    const int bottom = std::max(yOpen, yClose);
    // The body is 5 pixels wide with its wick on the middle column; bottom + 1 makes an open equal
    // to the close a 1-pixel line.
    picture_.FillRect({x0, top, x0 + 5, bottom + 1}, colour);
    const int yHigh = PriceY(high);
    const int yLow = PriceY(low);
    if (yHigh < top) picture_.Line(mid, yHigh, mid, top, colour);
    // Lines stop short of their end point, so the lower wick ends at yLow + 1 to include the low's
    // row.
    if (yLow > bottom) picture_.Line(mid, bottom + 1, mid, yLow + 1, colour);
  }
  picture_.NoClip();
}

void ChartModel::DrawPane4Series() {
  const Rect& pane = layout_.pane4;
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
  // One bar for each pair of samples on the same day, so a day's oldest sample gets none.
  for (std::size_t i = 0; i + 1 < samples.size(); ++i) {
    if (samples[i + 1].day != samples[i].day) continue;
    const CHqRecord& r = RecordOf(series, samples[i]);
    // The length is 2.5 times macdRatio in pane4_ pixels; a positive length rises from the bar
    // base and is red.
    const int length = BoundedPixels(2.5 * r.macdRatio * pane4_.k);
    if (length == 0) continue;
    const int x = slots_[static_cast<std::size_t>(samples[i].slot)].x;
    const int end = pane4BarBase_ - length;
    // The bar is clamped between pane.top + 1 and pane.bottom.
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
    // Only slots on a multiple of two periods close a candle; with period 60, second 36120 closes
    // the candle from 36000.
    if (right.second % twoSlots != 0) continue;
    // The candle of the two slots up to this boundary, within its day. Its left boundary must be
    // in view: painting stops at the first slot left of the edge, before that candle is due.
    const std::size_t j = static_cast<std::size_t>(i) + 2;
    if (j >= static_cast<std::size_t>(inViewSlots_) || slots_[j].day != right.day ||
        slots_[j].second != right.second - twoSlots)
      continue;
    const CHqSeries* list = days_[static_cast<std::size_t>(right.day)].lists[kSeriesWarrant];
    if (!list) continue;
    const std::optional<ChartCandle> c = CandleOf(*list, right.second - twoSlots, right.second);
    if (!c) continue;
    // The width is three quarters of the two-slot distance, at least 3; 16 pixels gives 12, so x0
    // is x1 - 11.
    const int width = std::max(3, static_cast<int>(0.75 * (right.x - slots_[j].x)));
    const int x1 = right.x;
    const int x0 = x1 - width + 1;
    const int mid = (x0 + x1) / 2;
    const int yOpen = PriceY(c->open);
    const int yClose = PriceY(c->close);
    const int top = std::min(yOpen, yClose);
    const int bottom = std::max(yOpen, yClose);
    const Colour colour = c->Rising() ? kChartRising : kChartFalling;
    // Rising candles are outlined and falling ones filled.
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
  const Rect& pane = layout_.pane2;
  const int bottom = pane.bottom - 1;
  const int h = pane.Height();
  const double full = fullScale_;
  // A value becomes a fraction of fullScale_, clamped to 0..1, and maps from the bottom row up to
  // h - 1 rows above it.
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
    // Turnover per second between the pair, in whole units: 1200 over 60 seconds gives 20; a drop
    // gives 0.
    const std::uint32_t t = later.turnover > earlier.turnover ? (later.turnover - earlier.turnover) / seconds : 0;
    const int x = slots_[static_cast<std::size_t>(samples[i].slot)].x - 1;
    // The bar is coloured by whether the ratio rose from the earlier sample to the later one.
    const bool up = Ratio(kSeriesWarrant, later) > Ratio(kSeriesWarrant, earlier);
    picture_.FillRect({x, yOf(t), x + 1, bottom}, up ? kChartRising : kChartFalling);
  }
  const struct {
    std::uint32_t CHqRecord::*field;
    Colour colour;
  } rates[] = {{&CHqRecord::amountRate30, kChartMagenta},
               {&CHqRecord::amountRate15, kChartYellow},
               {&CHqRecord::amountRate5, kChartWhite}};
  // The three amount rates are drawn on the same scale as the turnover bars.
  for (const auto& rate : rates) {
    SeriesLine(kSeriesWarrant, rate.colour, [&](const CHqRecord& r, int& y) {
      y = yOf(r.*rate.field);
      return true;
    });
  }
}

void ChartModel::DrawMacdOverlay() {
  const Rect& pane = layout_.main;
  picture_.Clip(pane);
  for (const Sample& s : samples_[kSeriesWarrant]) {
    const CHqRecord& r = RecordOf(kSeriesWarrant, s);
    // Bars are 1.5 times macdRatio in main_ pixels, standing on the main grid's bar base; only the
    // clip bounds them.
    const int length = BoundedPixels(1.5 * r.macdRatio * main_.k);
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
  // KDJ draws its three lines raw. BOLL draws the price and its bands as changes against base.
  // Otherwise MACD bars stand on the zero line, with DIF and DEA drawn over them.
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
        // A value that rounds to the zero row draws no bar.
        if (y == y0) continue;
        const int x = slots_[static_cast<std::size_t>(samples[i].slot)].x - 1;
        // Bars above the zero line are red and those below are green.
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
  // kNoColour means no run has started yet.
  Colour current = kNoColour;
  for (std::size_t i = 0; i + 1 < samples.size(); ++i) {
    const Sample& a = samples[i];
    const Sample& b = samples[i + 1];
    // A day boundary ends the run, so segments never join two days.
    if (a.day != b.day) {
      picture_.EndPolyline();
      current = kNoColour;
      continue;
    }
    const CHqRecord& later = RecordOf(kSeriesWarrant, a);
    const CHqRecord& earlier = RecordOf(kSeriesWarrant, b);
    int seconds = later.tradeSec - earlier.tradeSec;
    if (seconds <= 0) seconds = 1;
    // The slope is the ratio's change per second from the earlier sample to the later one, with a
    // zero or negative time span treated as one second.
    const Colour colour =
        SlopeColour((Ratio(kSeriesWarrant, later) - Ratio(kSeriesWarrant, earlier)) / static_cast<double>(seconds));
    // A new run starts at the later point of its first segment, so neighbouring runs share that
    // point and join without a gap.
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
      // Values not above kMinValue, NaN included, break the line.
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
    // Every sample came from an existing list, so dereferencing it here is only reached with one.
    const CHqSeries& list = *days_[static_cast<std::size_t>(s.day)].lists[kSeriesWarrant];
    if (list.signals.empty()) continue;
    int code = 0;
    // Searches from the newest signal for one on this sample's record, so the last matching entry
    // in the list wins.
    for (auto it = list.signals.rbegin(); it != list.signals.rend(); ++it) {
      if (it->record == s.record) {
        code = it->code;
        break;
      }
    }
    // Code 0 or a mark that SignalChartMarkOn rejects draws nothing.
    if (code == 0 || !SignalChartMarkOn(code, warnings_)) continue;
    const int x = slots_[static_cast<std::size_t>(s.slot)].x;
    const int y = PriceY(RecordOf(kSeriesWarrant, s).price);
    int yPrevious = y;
    // The neighbour is the next newer sample on the same day; otherwise the mark uses this point
    // alone.
    if (i > 0 && samples[i - 1].day == s.day) yPrevious = PriceY(RecordOf(kSeriesWarrant, samples[i - 1]).price);
    // Negative codes are marked in a 17-pixel circle below the lower of the two points, and
    // positive codes above the higher one, each with a one-character label chosen by the code.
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

}  // namespace kv
