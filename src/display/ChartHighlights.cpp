// What the chart draws after the slots, over the series: the day's extremes, the buy point and the
// marker of the current record.
#include "display/ChartModel.h"

#include "display/ChartParts.h"
#include "display/HeaderLine.h"

namespace kv {

using chartparts::Format;
using chartparts::Grown;

// Draws an arrow with its tip at (px, py): a 12-pixel shaft and two 4-pixel barbs on the toLeft
// side. The text starts 14 pixels out on that side and is aligned so it grows away from the tip.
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
  // The strict comparisons keep the first sample, in samples order, when several share the highest
  // or lowest price.
  for (const Sample& s : samples) {
    const float p = RecordOf(kSeriesWarrant, s).price;
    if (p > RecordOf(kSeriesWarrant, *high).price) high = &s;
    if (p < RecordOf(kSeriesWarrant, *low).price) low = &s;
  }
  const float hp = RecordOf(kSeriesWarrant, *high).price;
  const float lp = RecordOf(kSeriesWarrant, *low).price;
  // Both labels sit left of their point. The high label is lifted one pixel and drawn red; the low
  // label is lowered one pixel and drawn green.
  PointerLabel(slots_[static_cast<std::size_t>(high->slot)].x + 1, PriceY(hp) - 1, true, Format("%.3f", hp), kChartRed);
  PointerLabel(slots_[static_cast<std::size_t>(low->slot)].x + 1, PriceY(lp) + 1, true, Format("%.3f", lp), kChartGreen);
}

void ChartModel::DrawBuyPoint() {
  // Nothing is drawn, and the hot spot is not touched, when there is no buy point, no day, or the
  // buy's second lies beyond extent_.
  if (!buyPoint_ || buyPoint_->state == BuyPointState::kNone || days_.empty() || buyPoint_->second > extent_) return;
  // The buy's slot is looked up in day 0; a slot outside the view drops the mark.
  const int i = SlotOf(0, buyPoint_->second);
  if (i < 0 || i >= inViewSlots_) return;
  const int x = slots_[static_cast<std::size_t>(i)].x;
  const int y = PriceY(buyPoint_->price);
  const Rect circle = {x - 7, y - 7, x + 8, y + 8};
  // The circle is white while the buy is only entered and yellow once it is filled.
  picture_.Ellipse(circle, buyPoint_->state == BuyPointState::kOrdered ? kChartWhite : kChartYellow, 2, kNoColour);
  // The hit area reaches 6 pixels beyond the circle on every side.
  hot_.buyPoint = Grown(circle, 6);
}

void ChartModel::DrawCurrentMarker() {
  const CHqSeries* warrant = NewestList(kSeriesWarrant);
  const CHqRecord* current = warrant ? warrant->CurrentRecord() : nullptr;
  if (!current) return;
  int slotIndex = -1;
  // Day-0 slots come first, so the scan stops at the first slot of another day. The last slot
  // whose span (second - period, second] holds the record's second wins.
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
  // The change is measured against the warrant base, and its text also picks the colour.
  const std::string change = PercentText(ChangeOf(current->price, WarrantBase()), 2);
  const Colour colour = PercentColour(change);
  const Rect right = {l.area.right, y - 7, l.client.right, y + 8};
  picture_.FillRect(right, kChartNavy);
  picture_.FrameRect(right, kChartGridGrey);
  // The right-edge box shows the change text without its first character.
  picture_.Text(l.area.right + 2, y - 6, change.substr(1), colour);
  const Rect left = {l.area.left - 40, y - 7, l.area.left, y + 8};
  picture_.FillRect(left, kChartNavy);
  picture_.FrameRect(left, kChartGridGrey);
  picture_.Text(l.area.left - 20, y - 6, Format("%.3f", current->price), colour, kTextCentre | kTextTop);
  const Rect time = {x - 18, l.main.bottom - 14, x + 18, l.main.bottom};
  picture_.FillRect(time, kChartNavy);
  picture_.FrameRect(time, kChartGridGrey);
  picture_.Text(x, l.main.bottom - 13, SlotTimeText(slot.second), kChartRed, kTextCentre | kTextTop);
  // Within 46 pixels of the right edge, the pointer label and the turnover mark are skipped.
  if (x >= l.area.right - 46) return;
  PointerLabel(x, y, false, change, colour);
  if (!l.shown2) return;
  // The turnover per second of the record at its bar (from the record drawn before it).
  std::uint32_t t = 0;
  const std::vector<Sample>& samples = samples_[kSeriesWarrant];
  // samples[i + 1] is taken as the earlier record. The rate is the turnover gained since that
  // record, divided by the seconds between them; a zero or negative gap counts as one second, and
  // the rate stays 0 when turnover did not grow. Example: a gain of 300000 over 30 s gives 10000,
  // labelled "100.0万".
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
  // Clamping keeps the mark from rising above the top of the pane.
  if (f > 1) f = 1;
  const int yBar = static_cast<int>(l.pane2.bottom - 1 - f * (l.pane2.Height() - 1));
  PointerLabel(x - 1, yBar, false, Format("%.1f万", t / 100.0), kChartYellow);
}

}  // namespace kv
