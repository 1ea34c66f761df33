// The chart's mouse and key handling as values: line hits, line editing, border drags, the
// read-out, the legend flips and the browse moves of the day lists.
#include "display/ChartInteract.h"

#include <gtest/gtest.h>

#include "ChartMarket.h"

namespace kv {
namespace {

using test::ChartMarket;

// Builds one chart of the fixed two-day market in the one-day mode at 800 x 600, and gives the
// tests its layout, slots and hot spots to aim the mouse at.
class ChartInteractTest : public ::testing::Test {
 protected:
  // ApplyPaneSwitches runs on the options before Build, as in the golden test, so the layout comes
  // from the switched options.
  ChartInteractTest() {
    test::TwoDays(market);
    ChartSource s;
    s.store = &market.store;
    s.warrantCode = test::kChartWarrant;
    options.mode = kModeOneDay;
    options.period = 120;
    ApplyPaneSwitches(options);
    model.Build(s, options, 800, 600);
  }

  // A point inside the main plot at the slot i from the right.
  ChartPoint SlotPoint(int i, int y) const { return {model.Slots()[static_cast<std::size_t>(i)].x, y}; }

  // The members are default-built before the constructor body runs, so TwoDays fills this market
  // before the model is built from its store.
  ChartMarket market;
  ChartOptions options;
  ChartModel model;
};

// ---- Line hits ----------------------------------------------------------------------------------

TEST(LineHit, PartsAlongAndAroundALine) {
  // a and b lie on one row 100 pixels apart, so every tolerance below can be read in whole pixels.
  const ChartPoint a{100, 100}, b{200, 100};
  struct Case {
    ChartPoint c;
    int part;
  } cases[] = {
      {{100, 100}, kPartFirstEnd},   // exactly on the first end
      {{200, 100}, kPartSecondEnd},  // exactly on the second end
      {{150, 100}, kPartBody},
      {{150, 105}, kPartBody},       // 5 pixels off still counts
      {{150, 106}, kPartNone},
      {{104, 103}, kPartFirstEnd},   // foot 4 pixels from the end
      {{105, 100}, kPartBody},       // foot 5 pixels from the end
      {{201, 100}, kPartSecondEnd},  // a hundredth of the length beyond the end
      {{202, 100}, kPartNone},
      {{98, 100}, kPartNone},
  };
  // Taken together, the cases set these reaches. The body reaches 5 pixels off the line. An end
  // reaches less than 5 pixels along it. One pixel past the second end, a hundredth of the
  // 100-pixel length, still counts as that end. Two pixels past either end is a miss.
  for (const Case& c : cases) EXPECT_EQ(LinePartAt(a, b, c.c), c.part) << c.c.x << "," << c.c.y;
}

// With both ends equal there is no body, so only the distance decides. (303, 204) is 5 pixels
// away, a 3-4-5 triangle, and hits. (304, 204) is about 5.7 pixels away and misses.
TEST(LineHit, ALineOfLengthZeroIsHitByDistanceToItsEnd) {
  const ChartPoint p{300, 200};
  EXPECT_EQ(LinePartAt(p, p, p), kPartFirstEnd);
  EXPECT_EQ(LinePartAt(p, p, {303, 204}), kPartFirstEnd);
  EXPECT_EQ(LinePartAt(p, p, {304, 204}), kPartNone);
}

TEST(LineHit, FirstLineOfTheListWins) {
  std::vector<LineHit> hits = {{{0, 0}, {100, 0}, 4}, {{0, 0}, {0, 100}, 7}};
  // (0, 0) lies on the first ends of both lines, and the first entry of the list, carrying line
  // number 4, is reported. (0, 50) lies only on the second line's body, and (50, 50) is far from
  // both.
  EXPECT_EQ(HitLines(hits, {0, 0}), (HoveredLine{4, kPartFirstEnd}));
  EXPECT_EQ(HitLines(hits, {0, 50}), (HoveredLine{7, kPartBody}));
  EXPECT_EQ(HitLines(hits, {50, 50}), HoveredLine{});
}

// ---- Lines on the chart -------------------------------------------------------------------------

TEST_F(ChartInteractTest, ALineMadeFromPointsIsPlacedBackOnThem) {
  // This is a round trip from pixels to a line of days and prices and back. The x values come back
  // exactly because each end sits on a slot. y may move by a pixel through the price.
  const Rect plot = model.Layout().mainPlot;
  const ChartPoint a = SlotPoint(40, plot.top + 30), b = SlotPoint(5, plot.bottom - 30);
  const std::optional<ChartLine> line = LineFromPoints(model, a, b);
  ASSERT_TRUE(line);
  // In the fixture market, slot 40 from the right falls on this day.
  EXPECT_EQ(line->firstDay, "2024-03-05");
  const std::optional<LineHit> at = PlaceLine(model, *line);
  ASSERT_TRUE(at);
  EXPECT_EQ(at->first.x, a.x);
  EXPECT_EQ(at->second.x, b.x);
  EXPECT_NEAR(at->first.y, a.y, 1);
  EXPECT_NEAR(at->second.y, b.y, 1);
}

TEST_F(ChartInteractTest, ALineOfADayOffTheAxisIsNeitherShownNorHit) {
  const Rect plot = model.Layout().mainPlot;
  ChartLine line = *LineFromPoints(model, SlotPoint(40, plot.top + 30), SlotPoint(5, plot.bottom - 30));
  ChartLine gone = line;
  gone.firstDay = "2023-01-02";
  // The line whose first day is not on the axis is dropped. The remaining hit keeps index 1, its
  // place in the vector given, not its place in the list returned.
  const std::vector<LineHit> hits = LineHitList(model, {gone, line});
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].line, 1);
  ChartPicture pic;
  DrawChartLines(pic, model, hits);
  // Only the surviving line should be drawn. It is counted here as the dotted yellow segments of
  // the picture.
  int dotted = 0;
  for (const ChartPrim& p : pic.Prims())
    if (p.kind == PrimKind::kLine && p.style == PenStyle::kDot && p.colour == kChartYellow) ++dotted;
  EXPECT_EQ(dotted, 1);
}

TEST_F(ChartInteractTest, DrawingMovingAndDiscardingLines) {
  const Rect plot = model.Layout().mainPlot;
  std::vector<ChartLine> lines;
  LineEditor e;

  // A press outside the main pane does not start a line; a second Begin cancels.
  e.Begin();
  // Begin arms the editor, yet a press in the second pane returns false. Calling Begin again while
  // armed returns the editor to idle.
  EXPECT_FALSE(e.Press(model, lines, {}, {plot.left + 10, model.Layout().pane2.top + 5}));
  e.Begin();
  EXPECT_EQ(e.State(), kLineIdle);

  // Shorter than 40 pixels: discarded.
  e.Begin();
  // Five slots along one row is short enough for Release to refuse the line. Release then adds
  // nothing to lines and still leaves the editor idle.
  ASSERT_TRUE(e.Press(model, lines, {}, SlotPoint(30, plot.top + 40)));
  EXPECT_EQ(e.State(), kLineDragging);
  e.Drag(model, lines, SlotPoint(25, plot.top + 40));
  EXPECT_FALSE(e.Release(model, lines));
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(e.State(), kLineIdle);

  // Fifty slots across and 50 pixels down is long enough, so this line is kept as lines[0].
  e.Begin();
  e.Press(model, lines, {}, SlotPoint(60, plot.top + 40));
  e.Drag(model, lines, SlotPoint(10, plot.top + 90));
  ASSERT_TRUE(e.Release(model, lines));
  ASSERT_EQ(lines.size(), 1u);

  // Drag the second end onto the first: the line of length 0 is still hit at its end.
  std::vector<LineHit> hits = LineHitList(model, lines);
  HoveredLine h = HitLines(hits, hits[0].second);
  ASSERT_EQ(h, (HoveredLine{0, kPartSecondEnd}));
  // A press given a hovered end switches the editor to moving instead of drawing. Drag then
  // returns true as that end follows the pointer, and Release clears movingPart.
  ASSERT_TRUE(e.Press(model, lines, h, hits[0].second));
  EXPECT_EQ(e.State(), kLineMoving);
  ASSERT_TRUE(e.Drag(model, lines, hits[0].first));
  e.Release(model, lines);
  EXPECT_EQ(lines[0].movingPart, kPartNone);
  hits = LineHitList(model, lines);
  // After the move both ends share one pixel, and a hit there reports the first end.
  EXPECT_EQ(hits[0].first, hits[0].second);
  EXPECT_EQ(HitLines(hits, hits[0].first), (HoveredLine{0, kPartFirstEnd}));

  // A deleted line is no longer hit.
  lines.erase(lines.begin());
  // hits still holds the old pixels, and the list rebuilt from the now empty vector finds nothing
  // there.
  EXPECT_EQ(HitLines(LineHitList(model, lines), hits[0].first), HoveredLine{});
}

TEST_F(ChartInteractTest, MovingTheBodyShiftsBothEnds) {
  const Rect plot = model.Layout().mainPlot;
  std::vector<ChartLine> lines = {*LineFromPoints(model, SlotPoint(60, plot.top + 40), SlotPoint(20, plot.top + 80))};
  const LineHit before = LineHitList(model, lines)[0];
  // The midpoint comes from the placed line, so it lies on the body and the press grabs the whole
  // line.
  const ChartPoint mid{(before.first.x + before.second.x) / 2, (before.first.y + before.second.y) / 2};
  LineEditor e;
  const HoveredLine h = HitLines({before}, mid);
  ASSERT_EQ(h.part, kPartBody);
  e.Press(model, lines, h, mid);
  // dx is the pixel distance from slot 20 to slot 10. The drag therefore shifts the line by ten
  // slots along the axis and by 20 pixels down.
  const int dx = SlotPoint(10, 0).x - SlotPoint(20, 0).x;
  ASSERT_TRUE(e.Drag(model, lines, {mid.x + dx, mid.y + 20}));
  const LineHit after = LineHitList(model, lines)[0];
  // Both ends move by the same amount within a pixel, so the line keeps its slope.
  EXPECT_NEAR(after.first.x - before.first.x, dx, 1);
  EXPECT_NEAR(after.second.x - before.second.x, dx, 1);
  EXPECT_NEAR(after.first.y - before.first.y, 20, 1);
  EXPECT_NEAR(after.second.y - before.second.y, 20, 1);
}

// ---- Borders ------------------------------------------------------------------------------------

TEST_F(ChartInteractTest, BordersArmAroundThePaneTops) {
  const ChartLayout& l = model.Layout();
  // x sits 50 pixels inside the area, so only y decides.
  const int x = l.area.left + 50;
  struct Case {
    int y, border;
  } cases[] = {
      {l.main.bottom - 5, kBorderPane2}, {l.main.bottom + 2, kBorderPane2}, {l.main.bottom - 6, kBorderNone},
      {l.pane2.bottom - 2, kBorderPane3}, {l.pane2.bottom + 5, kBorderPane3}, {l.pane2.bottom + 6, kBorderNone},
      {l.pane3.bottom + 5, kBorderPane4}, {l.pane3.bottom - 3, kBorderNone},
  };
  // The cases leave three bands. The second pane's border spans 5 above to 2 below the main pane's
  // bottom. The third pane's border spans 2 above to 5 below the second pane's bottom. For the
  // fourth, 5 below the third pane's bottom hits and 3 above does not.
  for (const Case& c : cases) EXPECT_EQ(BorderAt(l, {x, c.y}), c.border) << c.y;
  // One pixel left of the area, no border is found even at a border's height.
  EXPECT_EQ(BorderAt(l, {l.area.left - 1, l.main.bottom}), kBorderNone);
}

TEST_F(ChartInteractTest, DraggedRatiosStayWithinLimits) {
  const ChartLayout& l = model.Layout();
  // The ratio is measured over span, from the main pane's top to the second pane's bottom. A
  // border placed 30% of span above that bottom reads back as 0.3.
  const double span = l.pane2.bottom - l.main.top;
  EXPECT_NEAR(DragRatio(l, kBorderPane2, l.pane2.bottom - static_cast<int>(span * 0.3)), 0.3, 0.01);
  // A drag to the main pane's top is clamped at 0.5 and one below the second pane's bottom at 0.0.
  // The fourth pane's border is clamped at 0.5 when dragged 100 pixels above the main pane.
  EXPECT_EQ(DragRatio(l, kBorderPane2, l.main.top), 0.5);      // above the middle: held at a half
  EXPECT_EQ(DragRatio(l, kBorderPane2, l.pane2.bottom + 40), 0.0);  // below the pane's bottom
  EXPECT_EQ(DragRatio(l, kBorderPane4, l.main.top - 100), 0.5);
  ChartOptions o = options;
  // SetPaneRatio writes into a copy, so the fixture's options stay as built.
  SetPaneRatio(o, kBorderPane3, 0.25);
  EXPECT_EQ(o.pane3Ratio, 0.25);
}

// ---- Read-out -----------------------------------------------------------------------------------

TEST_F(ChartInteractTest, ReadOutOfEachPane) {
  const ChartLayout& l = model.Layout();
  // The point lies at slot 10, at the height of 1.02 times WarrantBase. The third row should
  // therefore read a rise of about 2.0 in the up colour.
  const ChartPoint p = SlotPoint(10, model.PriceY(model.WarrantBase() * 1.02));
  const std::optional<ReadOut> main = ValueReadOut(model, options, p);
  ASSERT_TRUE(main);
  EXPECT_EQ((*main)[0].left, "时间");
  // The first row's right side is the clock text of the slot found under x, and the next check
  // confirms that slot is 10.
  EXPECT_EQ((*main)[0].right, ClockText(model.Slots()[static_cast<std::size_t>(model.SlotAt(p.x))].time));
  EXPECT_EQ(model.SlotAt(p.x), 10);
  EXPECT_EQ((*main)[1].left, "价值:");
  EXPECT_EQ((*main)[2].left, "涨跌:");
  EXPECT_EQ((*main)[2].rightColour, kUpColour);
  EXPECT_NEAR(std::stod((*main)[2].right), 2.0, 0.1);

  // One pixel above the second pane's bottom, the read-out switches to that pane's own rows, with
  // the unit on the third row.
  const std::optional<ReadOut> turnover = ValueReadOut(model, options, {p.x, l.pane2.bottom - 1});
  ASSERT_TRUE(turnover);
  EXPECT_EQ((*turnover)[1].left, "成交:");
  EXPECT_EQ((*turnover)[2].right, "元/秒");

  const std::optional<ReadOut> market = ValueReadOut(model, options, {p.x, l.pane4Plot.top + 5});
  ASSERT_TRUE(market);
  EXPECT_EQ((*market)[1].left, "价值:");

  // Points in the pane headers, in the market strip, or 2 pixels right of the area give no
  // read-out at all.
  EXPECT_FALSE(ValueReadOut(model, options, {p.x, l.main.top + 15}));   // in the headers
  EXPECT_FALSE(ValueReadOut(model, options, {p.x, l.strip.top + 2}));    // in the market strip
  EXPECT_FALSE(ValueReadOut(model, options, {l.area.right + 2, p.y}));
}

TEST(ReadOutHints, ColoursFollowTheirWords) {
  // The colours come from words in the hint text. The ordered hint colours its first two rows
  // yellow, the -35 row green and the 0 row of the filled hint red. Text without these words stays
  // white.
  const ReadOut ordered = HintReadOut("状态:已委托", "成交:10手", "盈亏:-35元");
  EXPECT_EQ(ordered[0].leftColour, kChartYellow);
  EXPECT_EQ(ordered[1].leftColour, kChartYellow);
  EXPECT_EQ(ordered[2].leftColour, kChartGreen);
  EXPECT_EQ(HintReadOut("状态:已成交", "x", "盈亏:0元")[2].leftColour, kChartRed);
  const ReadOut plain = HintReadOut("鼠标点击此处", "显示 / 隐藏 对", "应MA分时线");
  for (const ReadOutLine& l : plain) EXPECT_EQ(l.leftColour, kChartWhite);

  BuyPoint filled{BuyPointState::kFilled, 1.0f, 2000, 300};
  // The expected rows agree with 2000 / 100 = 20 and (1.05 − 1.0) × 2000 = 100. Once the state is
  // only ordered, the third row shows 0.
  const ReadOut r = *TargetHints({ChartTarget::kBuyPoint, 0}, filled, 1.05);
  EXPECT_EQ(r[1].left, "成交:20手");
  EXPECT_EQ(r[2].left, "盈亏:100元");
  filled.state = BuyPointState::kOrdered;
  EXPECT_EQ((*TargetHints({ChartTarget::kBuyPoint, 0}, filled, 1.05))[2].left, "盈亏:0元");
}

// The stale box of old: a value left standing beside a pointer that rests on the chart while the
// broker's program takes the foreground over it.
TEST(ReadOutVisibility, OnlyOverTheChartOfTheForegroundWindow) {
  // Only the case with the pointer on the chart and the window in the foreground lets the read-out
  // show.
  const struct {
    bool pointerOnChart, foreground, shows;
  } cases[] = {
      {true, true, true},
      {true, false, false},   // another program or a dialog took the foreground
      {false, true, false},   // the pointer left the chart, or a window came up under it
      {false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadOutMayShow(c.pointerOnChart, c.foreground), c.shows) << c.pointerOnChart << c.foreground;
  }
}

TEST_F(ChartInteractTest, TargetsUnderTheMouse) {
  const ChartHotSpots& hot = model.HotSpots();
  // Each probe is one pixel inside the hot rectangle's top-left corner, and the expected index is
  // the rectangle's place in its list.
  const Rect ma2 = hot.mainLegend[2];
  EXPECT_EQ(ChartTargetAt(model, {ma2.left + 1, ma2.top + 1}).target, ChartTarget::kMainLegend);
  EXPECT_EQ(ChartTargetAt(model, {ma2.left + 1, ma2.top + 1}).index, 2);
  const Rect radio = hot.pane4Radios[3];
  EXPECT_EQ(ChartTargetAt(model, {radio.left + 1, radio.top + 1}).target, ChartTarget::kPane4Radio);
  EXPECT_EQ(ChartTargetAt(model, {radio.left + 1, radio.top + 1}).index, 3);
  const ChartLayout& l = model.Layout();
  // At the main pane's bottom the border is the target. Fifty pixels into the plot there is none.
  EXPECT_EQ(ChartTargetAt(model, {l.area.left + 300, l.main.bottom}).target, ChartTarget::kBorder);
  EXPECT_EQ(ChartTargetAt(model, {l.area.left + 300, l.mainPlot.top + 50}).target, ChartTarget::kNone);
}

// ---- Mouse priority -----------------------------------------------------------------------------

// Where legends, a border, the buy point and the plot lie, and the state the window keeps, for the
// routing tables below.
class ChartMouseRoute : public ChartInteractTest {
 protected:
  // The model is built again with the buy point in the source, so HotSpots holds a rectangle for
  // it. Every probe point is then taken from this build.
  ChartMouseRoute() {
    ChartSource s;
    s.store = &market.store;
    s.warrantCode = test::kChartWarrant;
    s.buyPoint = buyPoint;
    model.Build(s, options, 800, 600);
    const ChartHotSpots& hot = model.HotSpots();
    const ChartLayout& l = model.Layout();
    legend = {hot.mainLegend[1].left + 1, hot.mainLegend[1].top + 1};
    check = {hot.pane4Checks[2].left + 1, hot.pane4Checks[2].top + 1};
    radio = {hot.pane4Radios[3].left + 1, hot.pane4Radios[3].top + 1};
    border = {l.area.left + 300, l.main.bottom};
    buy = {(hot.buyPoint.left + hot.buyPoint.right) / 2, (hot.buyPoint.top + hot.buyPoint.bottom) / 2};
    plot = SlotPoint(10, l.mainPlot.top + 50);
    // outside is 5 pixels right of the chart area, level with plot.
    outside = {l.area.right + 5, l.mainPlot.top + 50};
    // idle is the resting state the cases start from: a warrant shown, two lines and the buy
    // point.
    idle.warrant = true;
    idle.lineCount = 2;
    idle.buyPoint = buyPoint;
  }

  // With copies idle and applies one change. The lambdas use the comma operator to set several
  // fields in one statement.
  template <typename Change>
  ChartMouse With(Change change) const {
    ChartMouse m = idle;
    change(m);
    return m;
  }

  // The same buy point goes into the model and into the mouse state, so the hot spot and the hints
  // agree.
  const BuyPoint buyPoint{BuyPointState::kFilled, 1.25f, 1000, 3000};
  ChartPoint legend, check, radio, border, buy, plot, outside;
  ChartMouse idle;
};

// The cases follow the routing's priority. A missing warrant stops everything. A border dragged
// with the button held comes before any legend, and the line editor's states come before targets.
// An armed border without the button held falls back to hover and disarms.
TEST_F(ChartMouseRoute, AMoveGoesToTheFirstThatTakesIt) {
  const struct {
    const char* what;
    ChartMouse m;
    ChartPoint p;
    bool held;
    MoveAction action;
    int arm;
  } cases[] = {
      {"no warrant", ChartMouse{}, legend, false, MoveAction::kNone, kBorderNone},
      {"a border dragged with the button held, over a legend",
       With([](ChartMouse& m) { m.armed = kBorderPane3, m.draggingBorder = true; }), legend, true,
       MoveAction::kDragBorder, kBorderPane3},
      {"an armed border without the button", With([](ChartMouse& m) { m.armed = kBorderPane3, m.draggingBorder = true; }),
       plot, false, MoveAction::kHover, kBorderNone},
      {"waiting for a line's start, over a legend", With([](ChartMouse& m) { m.editor = kLineWaiting; }), legend, false,
       MoveAction::kLineStartHint, kBorderNone},
      {"drawing a line, in the main pane", With([](ChartMouse& m) { m.editor = kLineDragging; }), plot, false,
       MoveAction::kRubberLine, kBorderNone},
      {"drawing a line, outside the main pane", With([](ChartMouse& m) { m.editor = kLineDragging; }), outside, false,
       MoveAction::kHideReadOut, kBorderNone},
      {"moving a line, over a border", With([](ChartMouse& m) { m.editor = kLineMoving; }), border, false,
       MoveAction::kMoveLine, kBorderNone},
      {"a legend", idle, legend, false, MoveAction::kTarget, kBorderNone},
      {"a border arms it", idle, border, false, MoveAction::kTarget, kBorderPane2},
      {"the buy point", idle, buy, false, MoveAction::kTarget, kBorderNone},
      {"the buy point's spot without a buy point has no hints",
       With([](ChartMouse& m) { m.buyPoint.reset(); }), buy, false, MoveAction::kHover, kBorderNone},
      {"the plot", With([](ChartMouse& m) { m.hovered = {0, kPartBody}; }), plot, false, MoveAction::kHover,
       kBorderNone},
  };
  for (const auto& c : cases) {
    const MoveRoute r = RouteMouseMove(model, c.m, c.p, c.held, 1.3);
    EXPECT_EQ(r.action, c.action) << c.what;
    EXPECT_EQ(r.arm, c.arm) << c.what;
    // Hints come with a kTarget move and with nothing else.
    EXPECT_EQ(r.hints.has_value(), c.action == MoveAction::kTarget) << c.what;
  }
  const MoveRoute onBuy = RouteMouseMove(model, idle, buy, false, 1.3);
  EXPECT_EQ(onBuy.target.target, ChartTarget::kBuyPoint);
  // The expected profit is (1.3 − 1.25) × 1000 = 50.
  EXPECT_EQ((*onBuy.hints)[2].left, "盈亏:50元");
}

// For a left press, an armed border comes first, then the waiting editor, then the buy point,
// legends and the market pane's boxes. A hovered line follows, then browsing in crosshair mode. A
// hovered index of 2 with lineCount 2 falls through to browsing, as does a hovered line while
// another moves.
TEST_F(ChartMouseRoute, ALeftPressGoesToTheFirstThatTakesIt) {
  const struct {
    const char* what;
    ChartMouse m;
    ChartPoint p;
    PressAction action;
    int index;
  } cases[] = {
      {"no warrant", ChartMouse{}, legend, PressAction::kNone, 0},
      {"an armed border before a legend", With([](ChartMouse& m) { m.armed = kBorderPane4; }), legend,
       PressAction::kDragBorder, kBorderPane4},
      {"the waiting line editor before a legend", With([](ChartMouse& m) { m.editor = kLineWaiting; }), legend,
       PressAction::kStartLine, 0},
      {"the buy point", With([](ChartMouse& m) { m.crosshair = true; }), buy, PressAction::kBuyPointMenu, 0},
      {"the buy point's spot without a buy point goes no further",
       With([](ChartMouse& m) { m.buyPoint.reset(), m.crosshair = true, m.hovered = {0, kPartBody}; }), buy,
       PressAction::kNone, 0},
      {"a main legend before a hovered line", With([](ChartMouse& m) { m.hovered = {1, kPartBody}; }), legend,
       PressAction::kFlipMainLegend, 1},
      {"a market line's box", idle, check, PressAction::kFlipPane4Check, 2},
      {"a market pane's radio", idle, radio, PressAction::kChooseOverlay, 3},
      {"a hovered line before browsing", With([](ChartMouse& m) { m.hovered = {1, kPartFirstEnd}, m.crosshair = true; }),
       plot, PressAction::kHoldLine, 1},
      {"a hovered line no longer there", With([](ChartMouse& m) { m.hovered = {2, kPartBody}, m.crosshair = true; }),
       plot, PressAction::kBrowse, 0},
      {"a hovered line while another moves",
       With([](ChartMouse& m) { m.hovered = {0, kPartBody}, m.editor = kLineMoving, m.crosshair = true; }), plot,
       PressAction::kBrowse, 0},
      {"the plot in browse mode", With([](ChartMouse& m) { m.crosshair = true; }), plot, PressAction::kBrowse, 0},
      {"the plot", idle, plot, PressAction::kNone, 0},
  };
  for (const auto& c : cases) {
    const PressRoute r = RouteLeftPress(model, c.m, c.p);
    EXPECT_EQ(r.action, c.action) << c.what;
    EXPECT_EQ(r.index, c.index) << c.what;
  }
}

// For a right press, cancelling a waiting or moving line comes first, then deleting a hovered
// line, then the buy point's menu. Anywhere else, including a legend or the buy point's spot
// without a buy point, proposes a trade.
TEST_F(ChartMouseRoute, ARightPressGoesToTheFirstThatTakesIt) {
  const struct {
    const char* what;
    ChartMouse m;
    ChartPoint p;
    RightAction action;
    int index;
  } cases[] = {
      {"no warrant", ChartMouse{}, plot, RightAction::kNone, 0},
      {"a waiting line before a hovered line",
       With([](ChartMouse& m) { m.editor = kLineWaiting, m.hovered = {0, kPartBody}; }), buy, RightAction::kCancelLine, 0},
      {"a moved line", With([](ChartMouse& m) { m.editor = kLineMoving; }), plot, RightAction::kCancelLine, 0},
      {"a hovered line before the buy point", With([](ChartMouse& m) { m.hovered = {1, kPartBody}; }), buy,
       RightAction::kDeleteLine, 1},
      {"the buy point", idle, buy, RightAction::kBuyPointMenu, 0},
      {"the buy point's spot without a buy point", With([](ChartMouse& m) { m.buyPoint.reset(); }), buy,
       RightAction::kTradeAt, 0},
      {"a legend proposes a trade too", idle, legend, RightAction::kTradeAt, 0},
      {"the plot", idle, plot, RightAction::kTradeAt, 0},
  };
  for (const auto& c : cases) {
    const RightRoute r = RouteRightPress(model, c.m, c.p);
    EXPECT_EQ(r.action, c.action) << c.what;
    EXPECT_EQ(r.index, c.index) << c.what;
  }
  // A double click browses only with a warrant shown and the line editor not waiting.
  EXPECT_TRUE(DoubleClickBrowses(idle));
  EXPECT_FALSE(DoubleClickBrowses(With([](ChartMouse& m) { m.editor = kLineWaiting; })));
  EXPECT_FALSE(DoubleClickBrowses(ChartMouse{}));
}

// The options start with only the first market line on. Flipping that line off returns false and
// leaves it on; once box 3 is on, box 0 may go off. The legend flips expect showMa1 to start off
// and showAvgLine on.
TEST(ChartLegends, FlipsAndTheLastMarketLineStaysOn) {
  ChartOptions o;
  o.showIndexSh = true;
  o.showIndexSz = false;
  o.showIndexWarrant = false;
  o.showStock = false;
  EXPECT_FALSE(FlipPane4Check(o, 0));
  EXPECT_TRUE(o.showIndexSh);
  EXPECT_TRUE(FlipPane4Check(o, 3));
  EXPECT_TRUE(FlipPane4Check(o, 0));
  EXPECT_FALSE(o.showIndexSh);
  FlipMainLegend(o, 1);
  EXPECT_TRUE(o.showMa1);
  FlipMainLegend(o, 0);
  EXPECT_FALSE(o.showAvgLine);
}

// ---- Browse -------------------------------------------------------------------------------------

TEST_F(ChartInteractTest, StepsMoveEveryListAndStopAtTheEnds) {
  // The fixture's first day, with the warrant and the stock found by code.
  CHqData& day = *market.store.days.front();
  CHqSeries& w = *day.FindByCode(test::kChartWarrant);
  CHqSeries& stock = *day.FindByCode(test::kChartStock);
  const int last = static_cast<int>(w.records.size()) - 1;
  // ResetDayPositions puts each list at its last record, so a step forward from there fails and
  // keeps the position.
  ResetDayPositions(day);
  EXPECT_FALSE(StepWarrant(day, test::kChartWarrant, 1));  // past the last record
  EXPECT_EQ(w.currentPos, last);
  ASSERT_TRUE(StepWarrant(day, test::kChartWarrant, -10));
  EXPECT_EQ(w.currentPos, last - 10);
  // Stepping the warrant also moves the stock and the composite series to the record at the
  // warrant's new time.
  EXPECT_EQ(stock.CurrentRecord()->time, w.CurrentRecord()->time);
  EXPECT_EQ(day.composite->currentPos, day.composite->PositionAtTime(w.CurrentRecord()->time));
  // A step one longer than the distance to the first record fails. The exact distance lands on
  // position 0.
  EXPECT_FALSE(StepWarrant(day, test::kChartWarrant, -(last - 10) - 1));  // before the first
  ASSERT_TRUE(StepWarrant(day, test::kChartWarrant, -(last - 10)));
  EXPECT_EQ(w.currentPos, 0);
  ResetDayPositions(day);
  EXPECT_EQ(stock.currentPos, static_cast<int>(stock.records.size()) - 1);
  EXPECT_EQ(day.composite->currentPos, static_cast<int>(day.composite->records.size()) - 1);
}

TEST(ClockTexts, OfDateTimes) {
  // The argument is whole days plus a fraction of a day: 45355 days and 9:30:15 expressed over
  // 86400 seconds.
  EXPECT_EQ(ClockText(45355.0 + (9 * 3600 + 30 * 60 + 15) / 86400.0), "09:30:15");
  // 14:59:59.9996 prints as 15:00:00, so the seconds are rounded, and the carry passes into
  // minutes and hours.
  EXPECT_EQ(ClockText(45355.0 + (14 * 3600 + 59 * 60 + 59.9996) / 86400.0), "15:00:00");
}

}  // namespace
}  // namespace kv
