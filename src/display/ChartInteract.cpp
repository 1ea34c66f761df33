/*
 * Turns pointer positions over the chart into actions and texts, using only the ChartModel's
 * layout, slots, scales and hot spots. Drawn lines are stored as day text, trading second and
 * price, and are placed back into pixels through the model each time. So LineHitList must be
 * rebuilt after every layout before HitLines or the editor use the points. The Route functions
 * decide, by a fixed priority, what a move or press means given the ChartMouse state. LineEditor
 * carries a line through its waiting, dragging and moving states across Press, Drag and Release.
 */
#include "display/ChartInteract.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "display/HeaderLine.h"

namespace kv {

namespace {

// Pointer tolerance, in pixels, for touching a line or one of its ends.
constexpr double kHitPixels = 5.0;
// How far past either end the pointer may project and still hit the line, as a share of the line's
// length.
constexpr double kEndSlack = 0.01;
// Pixels below the main pane's top where no value read-out is given.
constexpr int kReadOutTopGap = 16;

double Distance(double x1, double y1, double x2, double y2) { return std::hypot(x2 - x1, y2 - y1); }

// Returns the first day whose table carries the date text; days without a table are skipped, and
// -1 means the day is not shown.
int DayIndexOf(const ChartModel& model, const std::string& dateText) {
  const std::vector<ChartDay>& days = model.Days();
  for (std::size_t i = 0; i < days.size(); ++i)
    if (days[i].table && days[i].table->dateText == dateText) return static_cast<int>(i);
  return -1;
}

// The pixel point of a stored line end. Nothing comes back when its day is no longer among the
// model's days or its second falls on no slot.
std::optional<ChartPoint> PlaceEnd(const ChartModel& model, const std::string& day, int second, float price) {
  const int d = DayIndexOf(model, day);
  if (d < 0) return std::nullopt;
  const int slot = model.SlotOf(d, second);
  if (slot < 0) return std::nullopt;
  return ChartPoint{model.Slots()[static_cast<std::size_t>(slot)].x, model.PriceY(price)};
}

// A rectangle with no width or height never contains a point.
bool Within(const Rect& r, ChartPoint p) { return !(r.Width() <= 0 || r.Height() <= 0) && r.Contains(p.x, p.y); }

Rect Band(const Rect* boxes, int count) {
  // boxes[0] is taken as it is, so callers use the band only after checking that its width is
  // positive; later zero-width boxes are skipped.
  Rect band = boxes[0];
  for (int i = 1; i < count; ++i) {
    if (boxes[i].Width() <= 0) continue;
    band.left = std::min(band.left, boxes[i].left);
    band.right = std::max(band.right, boxes[i].right);
    band.top = std::min(band.top, boxes[i].top);
    band.bottom = std::max(band.bottom, boxes[i].bottom);
  }
  return band;
}

// The box under x within a band: the last one that starts at or left of it.
int BoxIndex(const Rect* boxes, int count, int x) {
  int index = 0;
  for (int i = 0; i < count; ++i)
    if (boxes[i].Width() > 0 && boxes[i].left <= x) index = i;
  return index;
}

ReadOutLine Labelled(const std::string& label, const std::string& value, Colour valueColour) {
  ReadOutLine line;
  line.left = label;
  line.leftColour = kReadOutLabel;
  line.right = value;
  line.rightColour = valueColour;
  return line;
}

ReadOut PriceReadOut(const std::string& time, double price, double change, int kind) {
  char buf[32];
  // Example: a change of 0.0123 prints as " 1.23%".
  std::snprintf(buf, sizeof buf, "%5.2f%%", change * 100.0);
  const Colour c = ChangeColour(change);
  return {Labelled("时间", time, kChartYellow), Labelled("价值:", PriceText(price, kind), c), Labelled("涨跌:", buf, c)};
}

}  // namespace

// ---- Drawn lines --------------------------------------------------------------------------------

int LinePartAt(ChartPoint p1, ChartPoint p2, ChartPoint c) {
  const double dx = p2.x - p1.x, dy = p2.y - p1.y;
  const double length2 = dx * dx + dy * dy;
  // A zero-length line can only be hit at its first end.
  if (length2 == 0) return Distance(c.x, c.y, p1.x, p1.y) <= kHitPixels ? kPartFirstEnd : kPartNone;
  // t is where c projects onto the line, 0 at p1 and 1 at p2; outside [-0.01, 1.01] the pointer
  // lies beyond an end.
  const double t = ((c.x - p1.x) * dx + (c.y - p1.y) * dy) / length2;
  if (t < -kEndSlack || t > 1.0 + kEndSlack) return kPartNone;
  const double fx = p1.x + t * dx, fy = p1.y + t * dy;
  if (Distance(c.x, c.y, fx, fy) > kHitPixels) return kPartNone;
  // Ends win over the body, and the first end is tested first. Example: p1 (0,0), p2 (100,0) and c
  // (3,4) give t 0.03 and a foot at (3,0). The foot is 4 pixels from c and 3 from p1, so the first
  // end is hit.
  if (Distance(fx, fy, p1.x, p1.y) < kHitPixels) return kPartFirstEnd;
  if (Distance(fx, fy, p2.x, p2.y) < kHitPixels) return kPartSecondEnd;
  return kPartBody;
}

std::optional<LineHit> PlaceLine(const ChartModel& model, const ChartLine& line) {
  const std::optional<ChartPoint> a = PlaceEnd(model, line.firstDay, line.firstSecond, line.firstPrice);
  const std::optional<ChartPoint> b = PlaceEnd(model, line.secondDay, line.secondSecond, line.secondPrice);
  if (!a || !b) return std::nullopt;
  LineHit hit;
  hit.first = *a;
  hit.second = *b;
  return hit;
}

std::vector<LineHit> LineHitList(const ChartModel& model, const std::vector<ChartLine>& lines) {
  std::vector<LineHit> hits;
  // Without a positive warrant base, prices have no place on the chart, so no line is placed.
  if (model.WarrantBase() <= 0) return hits;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (std::optional<LineHit> hit = PlaceLine(model, lines[i])) {
      // line keeps the index into lines, so lines that could not be placed leave gaps while each
      // hit still names the right element.
      hit->line = static_cast<int>(i);
      hits.push_back(*hit);
    }
  }
  return hits;
}

HoveredLine HitLines(const std::vector<LineHit>& hits, ChartPoint c) {
  for (const LineHit& h : hits) {
    // The first hit in list order wins.
    const int part = LinePartAt(h.first, h.second, c);
    if (part != kPartNone) return {h.line, part};
  }
  return {};
}

std::optional<LineEnd> LineEndAt(const ChartModel& model, ChartPoint p) {
  const int slot = model.SlotAt(p.x);
  if (slot < 0) return std::nullopt;
  const ChartSlot& s = model.Slots()[static_cast<std::size_t>(slot)];
  // The slot's day supplies the stored date text, and the pixel row supplies the price.
  const ChartDay& day = model.Days()[static_cast<std::size_t>(s.day)];
  if (!day.table) return std::nullopt;
  return LineEnd{day.table->dateText, s.second, static_cast<float>(model.PriceAt(p.y))};
}

std::optional<ChartLine> LineFromPoints(const ChartModel& model, ChartPoint a, ChartPoint b) {
  const std::optional<LineEnd> first = LineEndAt(model, a);
  const std::optional<LineEnd> second = LineEndAt(model, b);
  if (!first || !second) return std::nullopt;
  ChartLine line;
  line.firstDay = first->day;
  line.firstSecond = first->second;
  line.firstPrice = first->price;
  line.secondDay = second->day;
  line.secondSecond = second->second;
  line.secondPrice = second->price;
  return line;
}

void DrawChartLines(ChartPicture& pic, const ChartModel& model, const std::vector<LineHit>& hits) {
  if (hits.empty()) return;
  // Clipping to the main pane keeps lines out of the lower panes; NoClip lifts the clip
  // afterwards.
  pic.Clip(model.Layout().main);
  for (const LineHit& h : hits) pic.Line(h.first.x, h.first.y, h.second.x, h.second.y, kChartYellow, 1, PenStyle::kDot);
  pic.NoClip();
}

// ---- Pane borders -------------------------------------------------------------------------------

int BorderAt(const ChartLayout& l, ChartPoint p) {
  // Grab zones are a few pixels around each pane's top edge, tested top down, and the first match
  // wins. The zone under the main pane reaches 5 pixels up into it; the others reach 5 pixels down
  // into the pane below.
  if (p.x < l.area.left || p.x >= l.area.right) return kBorderNone;
  if (l.shown2 && p.y >= l.main.bottom - 5 && p.y <= l.main.bottom + 2) return kBorderPane2;
  if (l.shown3 && p.y >= l.pane2.bottom - 2 && p.y <= l.pane2.bottom + 5) return kBorderPane3;
  if (l.shown4 && p.y >= l.pane3.bottom - 2 && p.y <= l.pane3.bottom + 5) return kBorderPane4;
  return kBorderNone;
}

double DragRatio(const ChartLayout& l, int border, int y) {
  int bottom = 0;
  switch (border) {
    case kBorderPane2:
      bottom = l.pane2.bottom;
      break;
    case kBorderPane3:
      bottom = l.pane3.bottom;
      break;
    case kBorderPane4:
      bottom = l.pane4.bottom;
      break;
    default:
      return 0;
  }
  // The pane's share of the height from the main pane's top down to its own bottom, held to at
  // most one half. Example: main top 0, pane bottom 400 and pointer at 300 give 0.25.
  const int span = bottom - l.main.top;
  if (span <= 0) return 0;
  const double ratio = static_cast<double>(bottom - y) / span;
  return std::clamp(ratio, 0.0, 0.5);
}

void SetPaneRatio(ChartOptions& o, int border, double ratio) {
  // An unknown border changes nothing.
  if (border == kBorderPane2) o.pane2Ratio = ratio;
  if (border == kBorderPane3) o.pane3Ratio = ratio;
  if (border == kBorderPane4) o.pane4Ratio = ratio;
}

// ---- Read-out -----------------------------------------------------------------------------------

ReadOut HintReadOut(const std::string& h1, const std::string& h2, const std::string& h3) {
  ReadOut r;
  r[0].left = h1;
  // The marker texts pick the colours. The first line turns yellow for an entered buy, and the
  // second for a fill line. The third is green when the number after its profit marker is
  // negative, red otherwise, and white without the marker.
  r[0].leftColour = h1.find("已委托") != std::string::npos ? kChartYellow : kChartWhite;
  r[1].left = h2;
  r[1].leftColour = h2.find("成交:") != std::string::npos ? kChartYellow : kChartWhite;
  r[2].left = h3;
  const std::size_t at = h3.find("盈亏:");
  if (at == std::string::npos)
    r[2].leftColour = kChartWhite;
  else
    r[2].leftColour = std::strtod(h3.c_str() + at + std::string("盈亏:").size(), nullptr) < 0 ? kChartGreen : kChartRed;
  return r;
}

ReadOut LineStartHint() { return HintReadOut("左键点击主图", "确定线段起点", "(右键取消)"); }

bool ReadOutMayShow(bool pointerOnChart, bool chartForeground) { return pointerOnChart && chartForeground; }

std::optional<ReadOut> ValueReadOut(const ChartModel& model, const ChartOptions& o, ChartPoint p) {
  const ChartLayout& l = model.Layout();
  // The bottom of the lowest pane that is shown; points below it get no read-out.
  const int bottom = l.shown4 ? l.pane4.bottom : l.shown3 ? l.pane3.bottom : l.shown2 ? l.pane2.bottom : l.main.bottom;
  if (p.x < l.area.left || p.x >= l.area.right || p.y < l.main.top + kReadOutTopGap || p.y >= bottom)
    return std::nullopt;
  const int slot = model.SlotAt(p.x);
  if (slot < 0) return std::nullopt;
  const std::string time = ClockText(model.Slots()[static_cast<std::size_t>(slot)].time);

  if (p.y < l.main.bottom) {
    const double r = model.MainScale().ValueAt(p.y);
    // The main scale gives a relative change, so the price is base * (1 + r). Example: base 2.0
    // and r 0.05 show 2.10 and " 5.00%".
    return PriceReadOut(time, (r + 1.0) * model.WarrantBase(), r, kKindWarrant);
  }
  if (l.shown2 && p.y < l.pane2.bottom) {
    const double full = model.TurnoverFullScale();
    const double h = l.pane2.Height();
    // Turnover runs linearly from 0 at the pane's bottom to the full scale at its top and is never
    // below 0. It is shown divided by 100, per second.
    const double value = full > 0 && h > 0 ? std::max(0.0, full * (l.pane2.bottom - p.y) / h) : 0.0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%u万", static_cast<unsigned>(value / 100.0));
    return ReadOut{Labelled("时间", time, kChartYellow), Labelled("成交:", buf, kChartYellow),
                   Labelled("单位:", "元/秒", kChartWhite)};
  }
  if (l.shown3 && p.y < l.pane3.bottom) {
    const double v = model.Pane3Scale().ValueAt(p.y);
    const double ref = model.Pane3Reference();
    switch (o.indicator) {
      case kIndicatorKdj:
        // KDJ maps 50 to no change, 100 to +10% and 0 to -10%.
        return PriceReadOut(time, v, (v / 50.0 - 1.0) * 0.1, kKindWarrant);
      case kIndicatorBoll:
        // The Bollinger value is relative to the reference, as in the main pane.
        return PriceReadOut(time, (v + 1.0) * ref, v, kKindWarrant);
      default:
        // Otherwise the value is an offset from the reference, so its change is v / ref, or 0 when
        // the reference is nearly zero.
        return PriceReadOut(time, v, ref < 0.00001 ? 0.0 : (v + ref) / ref - 1.0, kKindWarrant);
    }
  }
  // Points below the shown panes were refused above, so only the fourth pane reaches here.
  const double r = model.Pane4Scale().ValueAt(p.y);
  static const int kinds[] = {kKindIndex, kKindIndex, kKindComposite, kKindStock};
  // The overlay index is clamped into the four-entry kinds table.
  return PriceReadOut(time, (r + 1.0) * model.Pane4Base(), r, kinds[std::clamp(o.currentOverlay, 0, 3)]);
}

TargetAt ChartTargetAt(const ChartModel& model, ChartPoint p) {
  const ChartHotSpots& hot = model.HotSpots();
  // The tests run legend first, then the fourth pane's boxes (only while that pane is shown), then
  // borders, then the buy point; the first match wins.
  const Rect mainBand = Band(hot.mainLegend, 4);
  if (hot.mainLegend[0].Width() > 0 && Within(mainBand, p))
    return {ChartTarget::kMainLegend, BoxIndex(hot.mainLegend, 4, p.x)};
  const ChartLayout& l = model.Layout();
  if (l.shown4) {
    const Rect checks = Band(hot.pane4Checks, 4);
    if (hot.pane4Checks[0].Width() > 0 && Within(checks, p))
      return {ChartTarget::kPane4Check, BoxIndex(hot.pane4Checks, 4, p.x)};
    const Rect radios = Band(hot.pane4Radios, 4);
    if (hot.pane4Radios[0].Width() > 0 && Within(radios, p))
      return {ChartTarget::kPane4Radio, BoxIndex(hot.pane4Radios, 4, p.x)};
  }
  if (const int border = BorderAt(l, p)) return {ChartTarget::kBorder, border};
  if (Within(hot.buyPoint, p)) return {ChartTarget::kBuyPoint, 0};
  return {};
}

std::optional<ReadOut> TargetHints(const TargetAt& t, const std::optional<BuyPoint>& buyPoint, double lastPrice) {
  switch (t.target) {
    case ChartTarget::kNone:
      return std::nullopt;
    case ChartTarget::kMainLegend:
      return HintReadOut("鼠标点击此处", "显示 / 隐藏 对", "应MA分时线");
    case ChartTarget::kPane4Check:
      return HintReadOut("鼠标点击此处", "显示 / 隐藏 对", "应指数分时线");
    case ChartTarget::kPane4Radio:
      return HintReadOut("鼠标点击此处", "将对应指数线", "置于当前显示");
    case ChartTarget::kBorder:
      return HintReadOut("按住鼠标左键", "拖动可改变图", "框尺寸");
    case ChartTarget::kBuyPoint: {
      if (!buyPoint) return std::nullopt;
      char lots[32], profit[48];
      // Whole lots, by integer division: 250 shares show 2.
      std::snprintf(lots, sizeof lots, "成交:%d手", buyPoint->quantity / 100);
      // Profit counts only once the buy is filled; an entered buy shows 0.
      const double yuan = buyPoint->state == BuyPointState::kFilled ? (lastPrice - buyPoint->price) * buyPoint->quantity : 0.0;
      std::snprintf(profit, sizeof profit, "盈亏:%.0f元", yuan);
      return HintReadOut(buyPoint->state == BuyPointState::kOrdered ? "状态:已委托" : "状态:已成交", lots, profit);
    }
  }
  return std::nullopt;
}

void FlipMainLegend(ChartOptions& o, int index) {
  bool* boxes[] = {&o.showAvgLine, &o.showMa1, &o.showMa2, &o.showMa3};
  // An index outside 0 to 3 is ignored.
  if (index >= 0 && index < 4) *boxes[index] = !*boxes[index];
}

bool FlipPane4Check(ChartOptions& o, int index) {
  bool* boxes[] = {&o.showIndexSh, &o.showIndexSz, &o.showIndexWarrant, &o.showStock};
  if (index < 0 || index >= 4) return false;
  // Turning a box off is refused when it is the only one on, so at least one overlay line stays;
  // the function returns false then.
  if (*boxes[index]) {
    int on = 0;
    for (bool* b : boxes) on += *b ? 1 : 0;
    if (on <= 1) return false;
  }
  *boxes[index] = !*boxes[index];
  return true;
}

// ---- Browse -------------------------------------------------------------------------------------

void ResetDayPositions(CHqData& day) {
  // Each series points at its last record again; an empty series gets -1.
  for (const auto& s : day.series) s->SetCurrentPos(static_cast<int>(s->records.size()) - 1);
  if (day.composite) day.composite->SetCurrentPos(static_cast<int>(day.composite->records.size()) - 1);
}

void EndBrowse(MarketStore& store) {
  for (const auto& day : store.days) ResetDayPositions(*day);
}

void MoveDayPositions(CHqData& day, double t) {
  for (const auto& s : day.series) s->SetCurrentPos(s->PositionAtTime(t));
  if (day.composite) day.composite->SetCurrentPos(day.composite->PositionAtTime(t));
}

bool StepWarrant(CHqData& day, const std::string& code, int step) {
  CHqSeries* w = day.FindByCode(code);
  if (!w || w->records.empty()) return false;
  // When the warrant is not being browsed (a negative currentPos), the step starts from its last
  // record.
  const int from = w->currentPos < 0 ? static_cast<int>(w->records.size()) - 1 : w->currentPos;
  const int to = from + step;
  if (to < 0 || to >= static_cast<int>(w->records.size())) return false;
  // Every series first moves to the target record's time; then the warrant is set to exactly that
  // record, whatever PositionAtTime chose for it.
  MoveDayPositions(day, w->records[static_cast<std::size_t>(to)]->time);
  w->SetCurrentPos(to);
  return true;
}

// ---- Line editing -------------------------------------------------------------------------------

// ---- Mouse priority -----------------------------------------------------------------------------

MoveRoute RouteMouseMove(const ChartModel& model, const ChartMouse& m, ChartPoint p, bool leftHeld, double lastPrice) {
  MoveRoute r;
  if (!m.warrant) return r;
  // A border drag comes first for as long as the left button stays held.
  if (m.draggingBorder && leftHeld && m.armed != kBorderNone) {
    r.action = MoveAction::kDragBorder;
    r.arm = m.armed;
    return r;
  }
  switch (m.editor) {
    case kLineWaiting:
      r.action = MoveAction::kLineStartHint;
      return r;
    case kLineDragging:
      // While a line is being drawn, leaving the main pane hides the read-out.
      r.action = model.Layout().main.Contains(p.x, p.y) ? MoveAction::kRubberLine : MoveAction::kHideReadOut;
      return r;
    case kLineMoving:
      r.action = MoveAction::kMoveLine;
      return r;
    default:
      break;
  }
  const TargetAt target = ChartTargetAt(model, p);
  if (std::optional<ReadOut> hints = TargetHints(target, m.buyPoint, lastPrice)) {
    r.action = MoveAction::kTarget;
    r.target = target;
    r.hints = std::move(hints);
    // Arming the border here is what lets the next left press start dragging it.
    if (target.target == ChartTarget::kBorder) r.arm = target.index;
    return r;
  }
  // With nothing targeted, the move counts as a plain hover.
  r.action = MoveAction::kHover;
  return r;
}

PressRoute RouteLeftPress(const ChartModel& model, const ChartMouse& m, ChartPoint p) {
  if (!m.warrant) return {};
  // An armed border beats a waiting line editor, and both beat the targets under the pointer.
  if (m.armed != kBorderNone) return {PressAction::kDragBorder, m.armed};
  if (m.editor == kLineWaiting) return {PressAction::kStartLine, 0};
  const TargetAt target = ChartTargetAt(model, p);
  switch (target.target) {
    case ChartTarget::kBuyPoint:
      // A press on the buy point's spot goes no further.
      return {m.buyPoint ? PressAction::kBuyPointMenu : PressAction::kNone, 0};
    case ChartTarget::kMainLegend:
      return {PressAction::kFlipMainLegend, target.index};
    case ChartTarget::kPane4Check:
      return {PressAction::kFlipPane4Check, target.index};
    case ChartTarget::kPane4Radio:
      return {PressAction::kChooseOverlay, target.index};
    default:
      break;
  }
  // The hovered index must still lie within lineCount.
  if (m.editor == kLineIdle && m.hovered.line >= 0 && m.hovered.line < m.lineCount)
    return {PressAction::kHoldLine, m.hovered.line};
  // Browsing by press needs the crosshair to be on.
  if (m.crosshair) return {PressAction::kBrowse, 0};
  return {};
}

RightRoute RouteRightPress(const ChartModel& model, const ChartMouse& m, ChartPoint p) {
  if (!m.warrant) return {};
  // A right press while editing cancels the edit instead of deleting a line.
  if (m.editor != kLineIdle) return {RightAction::kCancelLine, 0};
  if (m.hovered.line >= 0) return {RightAction::kDeleteLine, m.hovered.line};
  if (m.buyPoint && ChartTargetAt(model, p).target == ChartTarget::kBuyPoint) return {RightAction::kBuyPointMenu, 0};
  return {RightAction::kTradeAt, 0};
}

void LineEditor::Begin() {
  // A second Begin while waiting works as a toggle and cancels.
  if (state_ == kLineWaiting) {
    Cancel();
    return;
  }
  state_ = kLineWaiting;
}

bool LineEditor::Cancel() {
  // Returns whether an edit was pending.
  const bool pending = state_ != kLineIdle;
  state_ = kLineIdle;
  return pending;
}

bool LineEditor::Press(const ChartModel& model, std::vector<ChartLine>& lines, const HoveredLine& hovered, ChartPoint p) {
  if (state_ == kLineWaiting) {
    if (!model.Layout().main.Contains(p.x, p.y)) return false;
    // The rubber line starts with no length.
    start_ = end_ = p;
    state_ = kLineDragging;
    return true;
  }
  if (state_ != kLineIdle || hovered.line < 0 || hovered.line >= static_cast<int>(lines.size())) return false;
  // Only the pressed line is marked as moving, and only with the part the pointer was on.
  for (ChartLine& l : lines) l.movingPart = kPartNone;
  lines[static_cast<std::size_t>(hovered.line)].movingPart = hovered.part;
  last_ = p;
  state_ = kLineMoving;
  return true;
}

bool LineEditor::Drag(const ChartModel& model, std::vector<ChartLine>& lines, ChartPoint p) {
  if (state_ == kLineDragging) {
    end_ = p;
    // Returns false because no stored line changes until Release.
    return false;
  }
  if (state_ != kLineMoving) return false;
  for (ChartLine& line : lines) {
    if (line.movingPart == kPartNone) continue;
    const std::optional<LineHit> at = PlaceLine(model, line);
    if (!at) return false;
    ChartPoint a = at->first, b = at->second;
    if (line.movingPart == kPartBody) {
      // Moving the body shifts both ends by the pointer's movement since last_.
      a.x += p.x - last_.x;
      a.y += p.y - last_.y;
      b.x += p.x - last_.x;
      b.y += p.y - last_.y;
    } else if (line.movingPart == kPartFirstEnd) {
      a = p;
    } else {
      b = p;
    }
    // last_ advances even when the move is refused below, so the next delta is measured from this
    // pointer position.
    last_ = p;
    std::optional<ChartLine> moved = LineFromPoints(model, a, b);
    // An end moved off the time axis keeps the line where it was.
    if (!moved) return false;
    moved->movingPart = line.movingPart;
    line = *moved;
    // Only the first marked line is moved.
    return true;
  }
  return false;
}

bool LineEditor::Release(const ChartModel& model, std::vector<ChartLine>& lines) {
  if (state_ == kLineDragging) {
    state_ = kLineIdle;
    // A line shorter than kMinLineLength is dropped; the function returns true only when a line
    // was added.
    if (Distance(start_.x, start_.y, end_.x, end_.y) < kMinLineLength) return false;
    std::optional<ChartLine> line = LineFromPoints(model, start_, end_);
    if (!line) return false;
    lines.push_back(*line);
    return true;
  }
  if (state_ == kLineMoving) {
    state_ = kLineIdle;
    // Ending a move clears every moving mark; the lines were already updated by Drag.
    for (ChartLine& l : lines) l.movingPart = kPartNone;
  }
  return false;
}

std::string ClockText(double dateTime) {
  const double part = dateTime - std::floor(dateTime);
  // The fraction of the day in seconds, rounded; the modulo turns a value that rounds up to 86400
  // into midnight. Example: 0.5 gives 43200, shown as "12:00:00".
  const long s = std::lround(part * 86400.0) % 86400;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  return buf;
}

Colour ChangeColour(double change) {
  // Changes within ±0.00001 of zero count as flat.
  if (change >= 0.00001) return kUpColour;
  if (change <= -0.00001) return kDownColour;
  return kFlatColour;
}

}  // namespace kv
