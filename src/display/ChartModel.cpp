// The build of the chart: it resolves the days the time axis reaches and runs the steps of the
// other files of the model (ChartLayout, ChartScales, ChartSeries, ChartHighlights, ChartLegends) in
// the order the picture is layered.
#include "display/ChartModel.h"

#include <algorithm>

#include "display/ChartParts.h"

namespace kv {

using chartparts::kBlack;

const CHqRecord& ChartModel::RecordOf(int series, const Sample& s) const {
  // Nothing is checked here: the sample's day and record must be valid, and that day's list for
  // series must exist.
  return *days_[static_cast<std::size_t>(s.day)].lists[series]->records[static_cast<std::size_t>(s.record)];
}

const ChartPicture& ChartModel::Build(const ChartSource& source, const ChartOptions& options, int width, int height) {
  o_ = options;
  // Out-of-range stored choices are clamped, so mode 9 becomes 5 and an indicator of -1 becomes 0.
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

  // All per-build state is reset, so nothing from the previous build, such as days, slots or
  // scales, survives.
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
  // Hot spots start on the strip, so a legend that is not drawn this time leaves none of its old
  // positions.
  for (Rect* r : {hot_.mainLegend, hot_.pane4Checks, hot_.pane4Radios})
    for (int i = 0; i < 4; ++i) r[i] = layout_.strip;
  hot_.buyPoint = Rect();

  picture_.FillRect(layout_.client, kBlack);
  // An area too small to plot keeps only the background; days_ stays empty and the whole picture
  // counts as lying before the headers.
  if (layout_.area.Width() < 2 || layout_.mainPlot.Height() < 2) {
    headersStart_ = picture_.Size();
    return picture_;
  }

  // The data steps depend on one another in this order: days, then slots over them, samples on the
  // slots, and scales from the samples. The drawing calls after them are layered back to front.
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
  // Without a given or shown day, the store's first day is taken; older days follow it at higher
  // indexes.
  if (!newest && !store_->days.empty()) newest = store_->days.front().get();
  if (!newest) return;
  std::size_t index = store_->days.size();
  for (std::size_t i = 0; i < store_->days.size(); ++i)
    if (store_->days[i].get() == newest) index = i;
  newestIndex_ = index;

  std::string stockCode;
  if (!warrantCode_.empty())
    if (const WarrantInfo* info = store_->FindWarrant(warrantCode_)) stockCode = info->stockCode;

  // A day's warrant and stock lists are null when the code is empty or the day has no such list;
  // the newest day is kept even then.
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

}  // namespace kv
