// The chart model's arithmetic: the time axis, the pane layout, the scales, the grids, the
// candles, the slope colours, and the pictures it draws for the cases that matter.
#include "display/ChartModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "ChartMarket.h"
#include "warn/WarnDef.h"
#include "warn/WarnEval.h"

namespace kv {
namespace {

using test::ChartMarket;
using test::QuoteMarket;

ChartSource SourceOf(const MarketStore& store, const std::string& code = test::kChartWarrant) {
  ChartSource s;
  s.store = &store;
  s.warrantCode = code;
  return s;
}

ChartOptions Options(int mode, int period = 30) {
  ChartOptions o;
  o.mode = mode;
  o.period = period;
  ApplyPaneSwitches(o);
  return o;
}

// The primitives of a kind in a picture.
std::vector<ChartPrim> PrimsOf(const ChartPicture& pic, PrimKind kind) {
  std::vector<ChartPrim> out;
  for (const ChartPrim& p : pic.Prims())
    if (p.kind == kind) out.push_back(p);
  return out;
}

// Polylines of a colour inside the main pane (the sub-panes use the same colours).
std::vector<ChartPrim> MainPolylines(const ChartModel& model, Colour colour) {
  std::vector<ChartPrim> out;
  for (const ChartPrim& p : model.Picture().Prims())
    if (p.kind == PrimKind::kPolyline && p.colour == colour && model.Picture().Points(p)[0].y < model.Layout().main.bottom)
      out.push_back(p);
  return out;
}

bool HasText(const ChartPicture& pic, const std::string& text, Colour colour) {
  for (const ChartPrim& p : pic.Prims())
    if (p.kind == PrimKind::kText && pic.Text(p) == text && p.colour == colour) return true;
  return false;
}

// ---- Time axis ----------------------------------------------------------------------------------

TEST(ChartAxis, ExtentByModePeriodAndNewestSecond) {
  struct Case {
    int mode, period, newest, extent;
  } cases[] = {
      {kModePractical, 30, 2100, 3000},    // 10:05: 600 * ceil(2700 / 600), the right edge at 10:20
      {kModePractical, 60, 2100, 3000},
      {kModePractical, 90, 2100, 5400},    // 90 and 120 seconds step by 1800
      {kModePractical, 120, 3600, 5400},
      {kModePractical, 30, 2400, 3000},    // exactly a multiple: the smallest multiple at least d + c
      {kModePractical, 30, 13800, 14400},  // d + c reaches the close
      {kModePractical, 30, 0, 600},        // no composite index yet: from the open
      {kModePractical, 30, -300, 600},     // a record of the call auction counts as the open
      {kModeHalfDay, 30, 7200, 7200},
      {kModeHalfDay, 30, 9000, 14400},     // 13:30 shows the afternoon
      {kModeOneDay, 30, 100, 14400},
      {kModeThreeDays, 120, 100, 14400},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChartExtent(c.mode, c.period, c.newest), c.extent) << c.mode << "/" << c.period << "/" << c.newest;
}

TEST(ChartAxis, SlotWidthFillsTheAreaOrIsTheZoom) {
  EXPECT_DOUBLE_EQ(ChartSlotWidth(kModePractical, 5, 30, 700), 5.0);
  EXPECT_DOUBLE_EQ(ChartSlotWidth(kModePractical, 9, 30, 700), 7.0);  // zoom held at 7
  EXPECT_DOUBLE_EQ(ChartSlotWidth(kModeHalfDay, 2, 30, 725), (725 - 1.1) / 240);
  EXPECT_DOUBLE_EQ(ChartSlotWidth(kModeThreeDays, 2, 120, 725), (725 - 1.1) / 360);
  EXPECT_DOUBLE_EQ(ChartSlotWidth(kModeOneDay, 2, 45, 725), (725 - 1.1) / 480);  // 45 s is taken as 30
}

TEST(ChartAxis, TimeTextsSqueezeTheLunchBreak) {
  EXPECT_EQ(SlotTimeText(0), "09:30");
  EXPECT_EQ(SlotTimeText(3000), "10:20");
  EXPECT_EQ(SlotTimeText(7200), "11:30");
  EXPECT_EQ(SlotTimeText(7230), "13:00");
  EXPECT_EQ(SlotTimeText(14400), "15:00");
}

TEST(ChartAxis, PracticalModeAtTenFiveEndsAtTenTwenty) {
  ChartMarket m;
  m.AddTradingDay("2024-03-05", 2100, 0);
  ChartModel model;
  ChartOptions o = Options(kModePractical);
  model.Build(SourceOf(m.store), o, 800, 600);
  ASSERT_FALSE(model.Slots().empty());
  EXPECT_EQ(model.Extent(), 3000);
  const ChartSlot& right = model.Slots().front();
  EXPECT_EQ(right.second, 3000);
  EXPECT_EQ(right.x, model.Layout().area.right - 1);
  EXPECT_EQ(SlotTimeText(right.second), "10:20");
  // Two pixels a slot to the open: 100 slots from the right edge.
  const ChartSlot& open = model.Slots()[100];
  EXPECT_EQ(open.second, 0);
  EXPECT_EQ(open.x, right.x - 200);
}

// Before the first warrant record of a day there is no composite index list to read the newest
// second from: the axis is drawn as at second 0.
TEST(ChartAxis, NoCompositeIndexYetTakesTheOpen) {
  QuoteMarket m;
  m.AddCatalogue("sh580009", "W", "sh600009");
  CHqData& day = m.AddDay("2024-03-05");
  QuoteMarket::AddSeries(day, "sh000001", "SH", 3000.0f);
  QuoteMarket::AddSeries(day, "sz399001", "SZ", 10000.0f);
  QuoteMarket::AddSeries(day, "sh580009", "W", 1.0f);
  ASSERT_EQ(day.composite, nullptr);
  struct Case {
    int mode, period, extent;
  } cases[] = {{kModePractical, 30, 600}, {kModePractical, 120, 1800}, {kModeHalfDay, 30, 7200}, {kModeOneDay, 30, 14400}};
  for (const Case& c : cases) {
    ChartModel model;
    model.Build(SourceOf(m.store, "sh580009"), Options(c.mode, c.period), 800, 600);
    EXPECT_EQ(model.Extent(), c.extent) << c.mode;
    ASSERT_FALSE(model.Slots().empty());
    EXPECT_EQ(model.Slots().front().second, c.extent);
    EXPECT_EQ(model.Slots().back().second, 0);
  }
}

TEST(ChartAxis, HalfDayAtOneThirtyShowsHalfPastElevenToThree) {
  ChartMarket m;
  m.AddTradingDay("2024-03-05", 9000, 0);
  ChartModel model;
  model.Build(SourceOf(m.store), Options(kModeHalfDay), 800, 600);
  const auto& slots = model.Slots();
  const Rect& area = model.Layout().area;
  std::vector<int> inView;
  for (const ChartSlot& s : slots)
    if (model.InView(s)) inView.push_back(s.second);
  ASSERT_FALSE(inView.empty());
  EXPECT_EQ(inView.front(), 14400);
  EXPECT_EQ(inView.back(), 7200);
  EXPECT_EQ(inView.size(), 241u);
  // The 11:30 slot sits exactly on the left edge and is in view; the one before it is not.
  const auto at = std::find_if(slots.begin(), slots.end(), [](const ChartSlot& s) { return s.second == 7200; });
  EXPECT_EQ(at->x, area.left);
  EXPECT_LT((at + 1)->x, area.left);
  EXPECT_EQ(model.VisibleStart(), 7170);
}

TEST(ChartAxis, OlderDaysJoinAtTheSameColumn) {
  ChartMarket m;
  m.AddTradingDay("2024-03-01", 14400, 0);
  m.AddTradingDay("2024-03-04", 14400, 1);
  m.AddTradingDay("2024-03-05", 3000, 2);
  ChartModel model;
  model.Build(SourceOf(m.store), Options(kModeThreeDays), 800, 600);
  const auto& slots = model.Slots();
  ASSERT_EQ(model.Days().size(), 3u);
  ASSERT_EQ(slots.size(), 3u * 481u);
  for (std::size_t d = 1; d < 3; ++d) {
    const ChartSlot& open = slots[d * 481 - 1];   // 9:30 of the newer day
    const ChartSlot& joint = slots[d * 481];      // 15:00 of the older day
    EXPECT_EQ(open.second, 0);
    EXPECT_EQ(joint.second, 14400);
    EXPECT_EQ(joint.joint, 0);
    EXPECT_EQ(joint.x, open.x);
    EXPECT_EQ(joint.day, static_cast<int>(d));
    EXPECT_TRUE(model.Days()[d].inView);
  }
  // Three days fill the width: the oldest 9:30 lands on the left edge and is in view.
  EXPECT_EQ(slots.back().x, model.Layout().area.left);
  EXPECT_TRUE(model.InView(slots.back()));
  EXPECT_EQ(model.VisibleStart(), 0);
}

TEST(ChartAxis, ADayMissingAListEndsTheAxisAtTheDayAfterIt) {
  ChartMarket m;
  m.AddTradingDay("2024-03-01", 14400, 0);
  m.AddTradingDay("2024-03-04", 14400, 1, test::kChartStock);  // no stock list on this day
  m.AddTradingDay("2024-03-05", 3000, 2);
  ChartModel model;
  model.Build(SourceOf(m.store), Options(kModeOneAndHalfDays), 800, 600);
  ASSERT_EQ(model.Days().size(), 1u);
  // Only today's slots, on the right; the left third stays empty.
  const auto& slots = model.Slots();
  EXPECT_EQ(slots.size(), 481u);
  const Rect& area = model.Layout().area;
  EXPECT_GT(slots.back().x, area.left + area.Width() / 3 - 2);
  for (const ChartPrim& p : PrimsOf(model.Picture(), PrimKind::kPolyline))
    for (std::uint32_t i = 0; i < p.count; ++i) EXPECT_GE(model.Picture().Points(p)[i].x, slots.back().x);
}

TEST(ChartAxis, SlotAtTakesTheFirstSlotNotRightOfTheMouse) {
  ChartMarket m;
  m.AddTradingDay("2024-03-05", 2100, 0);
  ChartModel model;
  ChartOptions o = Options(kModePractical);
  o.zoom = 4;
  model.Build(SourceOf(m.store), o, 800, 600);
  const auto& slots = model.Slots();
  const int x0 = slots[0].x;
  EXPECT_EQ(model.SlotAt(x0 + 50), 0);
  EXPECT_EQ(model.SlotAt(x0), 0);
  EXPECT_EQ(model.SlotAt(x0 - 2), 0);  // within half a zoom of slot 0
  EXPECT_EQ(model.SlotAt(x0 - 3), 1);
  EXPECT_EQ(model.SlotAt(slots.back().x - 10), -1);
  EXPECT_EQ(model.SlotOf(0, 1000), 67);  // 3000 - 67 * 30 = 990
}

// ---- Layout -------------------------------------------------------------------------------------

TEST(ChartLayoutTest, PanesAreCutFromTheBottomUp) {
  ChartOptions o = Options(kModeOneDay);
  const ChartLayout l = LayOutChart(o, 800, 600);
  EXPECT_EQ(l.area, (Rect{41, 1, 766, 598}));
  EXPECT_EQ(l.strip, (Rect{41, 582, 766, 598}));
  // 581 pixels above the strip: 104 for pane 4, 95 for pane 3, 87 for pane 2.
  EXPECT_EQ(l.pane4, (Rect{41, 478, 766, 582}));
  EXPECT_EQ(l.pane3, (Rect{41, 383, 766, 478}));
  EXPECT_EQ(l.pane2, (Rect{41, 296, 766, 383}));
  EXPECT_EQ(l.main, (Rect{41, 1, 766, 296}));
  EXPECT_EQ(l.mainPlot, (Rect{41, 26, 766, 285}));
  EXPECT_EQ(l.pane3Plot, (Rect{41, 395, 766, 474}));
  EXPECT_EQ(l.pane4Plot, (Rect{41, 490, 766, 578}));
  EXPECT_TRUE(l.shown2 && l.shown3 && l.shown4);

  o.threeDayCandles = true;
  EXPECT_EQ(LayOutChart(o, 800, 600).area.left, 57);
}

TEST(ChartLayoutTest, PaneSwitchesSetTheRatios) {
  struct Case {
    bool on;
    double ratio;
    double expected;
  } cases[] = {
      {false, 0.3, 0.0},    // off: no height
      {true, 0.02, kDefaultPane2Ratio},  // on with a ratio too small to paint: the default back
      {true, 0.3, 0.3},
      {true, 0.9, 0.5},     // beyond what dragging gives: held at half
      {true, std::nan(""), kDefaultPane2Ratio},
  };
  for (const Case& c : cases) {
    ChartOptions o;
    o.showPane2 = c.on;
    o.pane2Ratio = c.ratio;
    ApplyPaneSwitches(o);
    EXPECT_DOUBLE_EQ(o.pane2Ratio, c.expected) << c.on << " " << c.ratio;
  }
  ChartOptions o;
  o.showPane2 = o.showPane3 = o.showPane4 = false;
  ApplyPaneSwitches(o);
  const ChartLayout l = LayOutChart(o, 800, 600);
  EXPECT_FALSE(l.shown2 || l.shown3 || l.shown4);
  EXPECT_EQ(l.main.bottom, l.strip.top);
}

// ---- Scales -------------------------------------------------------------------------------------

TEST(ChartScaleTest, AFlatPriceSpansOnePointTwoPercent) {
  QuoteMarket m;
  CHqData& day = m.AddDay("2024-03-05");
  struct Case {
    float prevClose, price;
    double hi, lo;
  } cases[] = {
      {1.0f, 1.0f, 0.006, -0.006},
      {2.0f, 2.1f, 0.05 + 0.006, 0.05 - 0.006},
  };
  for (const Case& c : cases) {
    CHqSeries& s = QuoteMarket::AddSeries(day, "sh580009", "W", c.prevClose);
    for (int i = 0; i < 5; ++i) QuoteMarket::Put(s, test::Quote(day.date, 10, i, 0, c.price, 10 * (i + 1), 100u * (i + 1)));
    const CHqSeries* lists[] = {&s};
    RangeRun run;
    const ChartScale scale = RangeOfSeries(lists, 1, 0, {0, 0, 100, 120}, run);
    EXPECT_NEAR(scale.hi, c.hi, 1e-6);
    EXPECT_NEAR(scale.lo, c.lo, 1e-6);
    EXPECT_NEAR(scale.k, 10000.0, 1e-3);  // 120 pixels over 0.012
    EXPECT_EQ(scale.Y(scale.hi), 0);
    EXPECT_DOUBLE_EQ(run.max, scale.hi);
  }
}

TEST(ChartScaleTest, MarginsRunningExtremesAndTheTurnoverScale) {
  QuoteMarket m;
  CHqData& older = m.AddDay("2024-03-04");
  CHqData& newer = m.AddDay("2024-03-05");
  CHqSeries& a = QuoteMarket::AddSeries(newer, "sh580009", "W", 1.0f);
  CHqSeries& b = QuoteMarket::AddSeries(older, "sh580009", "W", 0.9f);
  // Today +10 % to -5 %; yesterday reaches -20 % but only before the visible start.
  auto put = [](CHqSeries& s, CHqData& d, int sec, float price, std::uint32_t turnover) {
    CHqRecord& r = QuoteMarket::Put(s, test::Quote(d.date, 10, 0, 0, price, 100, turnover));
    r.tradeSec = static_cast<std::int16_t>(sec);
  };
  put(a, newer, 0, 1.10f, 1000);
  put(a, newer, 600, 0.95f, 4000);
  put(b, older, 12000, 0.80f, 100);
  put(b, older, 13800, 1.00f, 1000);
  put(b, older, 14400, 1.05f, 1600);
  const CHqSeries* lists[] = {&a, &b};
  RangeRun run;
  std::uint32_t full = 0;
  const ChartScale s = RangeOfSeries(lists, 2, 13000, {0, 10, 100, 110}, run, &full);
  // Ratios 0.10, -0.05, 0.00, 0.05: span 0.15 widened by 0.003 each side.
  EXPECT_NEAR(s.hi, 0.103, 1e-6);
  EXPECT_NEAR(s.lo, -0.053, 1e-6);
  EXPECT_NEAR(s.y0, 10 + 100 * 0.103 / 0.156, 1e-6);
  // Turnover: today 3000 over 600 s, yesterday from the record before the visible start: 1500
  // over 2400 s; 5 * 4500 / 3000.
  EXPECT_EQ(full, 7u);
  // A second series on the same running extremes fits inside them.
  const ChartScale again = RangeOfSeries(lists, 1, 0, {0, 10, 100, 110}, run);
  EXPECT_NEAR(again.hi, 0.103, 1e-6);
  EXPECT_NEAR(again.lo, -0.053, 1e-6);
}

TEST(ChartScaleTest, ThinlyTradedWarrantStillHasATurnoverScale) {
  QuoteMarket m;
  CHqData& day = m.AddDay("2024-03-05");
  CHqSeries& s = QuoteMarket::AddSeries(day, "sh580009", "W", 1.0f);
  QuoteMarket::Put(s, test::Quote(day.date, 10, 0, 0, 1.0f, 1, 1)).tradeSec = 1800;
  QuoteMarket::Put(s, test::Quote(day.date, 11, 0, 0, 1.0f, 2, 2)).tradeSec = 5400;
  const CHqSeries* lists[] = {&s};
  RangeRun run;
  std::uint32_t full = 0;
  RangeOfSeries(lists, 1, 0, {0, 0, 100, 100}, run, &full);
  EXPECT_EQ(full, 1u);  // 5 * 1 / 3600 truncates to 0
}

// ---- Ratio grid ---------------------------------------------------------------------------------

TEST(ChartGrid, StepIsCutToThousandthsAndAtLeastOne) {
  EXPECT_DOUBLE_EQ(RatioGridStep(0.006, -0.006, 7), 0.001);
  EXPECT_NEAR(RatioGridStep(0.05, -0.02, 7), 0.01, 1e-12);
  EXPECT_NEAR(RatioGridStep(0.1, -0.05, 5), 0.03, 1e-12);
  EXPECT_NEAR(RatioGridStep(0.0349, 0, 5), 0.006, 1e-12);
}

TEST(ChartGrid, LinesBandAndLabels) {
  struct Label {
    const char* right;
    const char* left;
    Colour colour;
  };
  struct Case {
    double base;
    int kind;
    double hi, lo;
    std::vector<Label> labels;  // in drawing order
  } cases[] = {
      // A warrant: three decimals, cut to six characters.
      {1.2, kKindWarrant, 0.05, -0.02,
       {{"0.0%", "1.200", kChartWhite}, {"1.0%", "1.212", kChartRed}, {"1.0%", "1.188", kChartLabelGreen},
        {"2.0%", "1.224", kChartRed}, {"3.0%", "1.236", kChartRed}, {"4.0%", "1.248", kChartRed}}},
      // An index: two decimals, cut to six characters ("3015.00" shows as "3015.0").
      {3000.0, kKindIndex, 0.02, -0.02,
       {{"0.0%", "3000.0", kChartWhite}, {"0.5%", "3015.0", kChartRed}, {"0.5%", "2985.0", kChartLabelGreen},
        {"1.0%", "3030.0", kChartRed}, {"1.0%", "2970.0", kChartLabelGreen}, {"1.5%", "3045.0", kChartRed},
        {"1.5%", "2955.0", kChartLabelGreen}}},
      // Raw values: both labels the value itself.
      {0, kRawGrid, 0.012, -0.004,
       {{"0.000", "0.000", kChartWhite}, {"0.003", "0.003", kChartRed}, {"-0.003", "-0.003", kChartLabelGreen},
        {"0.006", "0.006", kChartRed}, {"0.009", "0.009", kChartRed}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const Rect rect = {50, 100, 450, 300};
    ChartScale scale;
    scale.hi = c.hi;
    scale.lo = c.lo;
    scale.k = rect.Height() / (c.hi - c.lo);
    scale.y0 = rect.top + rect.Height() * c.hi / (c.hi - c.lo);
    ChartPicture pic;
    const int barBase = DrawRatioGrid(pic, c.base, c.kind, rect, c.kind == kRawGrid ? 5 : 7, scale);
    std::vector<Label> got;
    const auto& prims = pic.Prims();
    for (std::size_t i = 0; i + 1 < prims.size(); ++i) {
      if (prims[i].kind != PrimKind::kText) continue;
      got.push_back({nullptr, nullptr, prims[i].colour});
      EXPECT_EQ(prims[i].x1, rect.right + 2);
      EXPECT_EQ(prims[i + 1].x1, rect.left - 2);
      EXPECT_EQ(prims[i].align, kTextLeft | kTextBottom);
      EXPECT_EQ(prims[i + 1].align, kTextRight | kTextBottom);
      const std::size_t n = got.size() - 1;
      ASSERT_LT(n, c.labels.size());
      EXPECT_EQ(pic.Text(prims[i]), c.labels[n].right);
      EXPECT_EQ(pic.Text(prims[i + 1]), c.labels[n].left);
      EXPECT_EQ(prims[i].colour, c.labels[n].colour);
      ++i;
    }
    EXPECT_EQ(got.size(), c.labels.size());
    // The zero line is a 3-pixel band, the label's bottom 7 pixels below it.
    ASSERT_EQ(prims.front().kind, PrimKind::kFillRect);
    const int y0 = scale.Y(0);
    EXPECT_EQ(prims.front().y1, y0 - 1);
    EXPECT_EQ(prims.front().y2, y0 + 2);
    EXPECT_EQ(prims[1].y1, y0 + 7);
    // Every line at least 2 pixels inside, the bar base the one nearest the middle.
    int nearest = y0;
    for (const ChartPrim& p : prims) {
      if (p.kind != PrimKind::kLine) continue;
      EXPECT_GE(p.y1, rect.top + 2);
      EXPECT_LE(p.y1, rect.bottom - 3);
      if (std::abs(p.y1 - 200) < std::abs(nearest - 200)) nearest = p.y1;
    }
    EXPECT_EQ(barBase, nearest);
  }
}

// ---- Colours and candles ------------------------------------------------------------------------

TEST(ChartColours, SlopeColours) {
  struct Case {
    double g;
    Colour colour;
  } cases[] = {
      {0.0002, Rgb(160, 0, 0)}, {0.0001, kChartRed},   {1e-6, kChartRed},       {1e-7, kChartWhite},
      {0, kChartWhite},         {-1e-7, kChartGreen},  {-0.0001, Rgb(0, 160, 0)}, {-0.00005, kChartGreen},
  };
  for (const Case& c : cases) EXPECT_EQ(SlopeColour(c.g), c.colour) << c.g;
}

TEST(ChartCandles, EdgesAndExtremes) {
  QuoteMarket m;
  CHqData& day = m.AddDay("2024-03-05");
  CHqSeries& s = QuoteMarket::AddSeries(day, "sh580009", "W", 100.0f);
  const struct {
    int sec;
    float price;
    int volume;
  } records[] = {{60, 150.0f, 10}, {75, 120.0f, 0}, {90, 140.0f, 20}, {100, 160.0f, 30}, {120, 155.0f, 40}, {125, 90.0f, 50}};
  for (const auto& r : records) QuoteMarket::Put(s, test::Quote(day.date, 10, 0, 0, r.price, r.volume, 1)).tradeSec =
                                    static_cast<std::int16_t>(r.sec);
  struct Case {
    int from, to;
    bool any;
    float open, close, high, low;
  } cases[] = {
      // (60, 120]: the record at 60 belongs to the candle before; the one without volume is left
      // out; prices above 100 keep their own low.
      {60, 120, true, 140.0f, 155.0f, 160.0f, 140.0f},
      {0, 60, true, 150.0f, 150.0f, 150.0f, 150.0f},
      {120, 180, true, 90.0f, 90.0f, 90.0f, 90.0f},
      {180, 240, false, 0, 0, 0, 0},
      {60, 75, false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const auto candle = CandleOf(s, c.from, c.to);
    ASSERT_EQ(candle.has_value(), c.any) << c.from;
    if (!c.any) continue;
    EXPECT_FLOAT_EQ(candle->open, c.open) << c.from;
    EXPECT_FLOAT_EQ(candle->close, c.close) << c.from;
    EXPECT_FLOAT_EQ(candle->high, c.high) << c.from;
    EXPECT_FLOAT_EQ(candle->low, c.low) << c.from;
  }
  EXPECT_TRUE((ChartCandle{1.0f, 0.999995f, 1, 1}.Rising()));
  EXPECT_FALSE((ChartCandle{1.0f, 0.9999f, 1, 1}.Rising()));
}

TEST(ChartCandles, DrawnOverTwoSlotsRisingOutlinedFallingFilled) {
  ChartMarket m;
  m.AddTradingDay("2024-03-05", 3600, 0);
  ChartModel model;
  ChartOptions o = Options(kModeOneDay, 60);
  o.candles = true;
  model.Build(SourceOf(m.store), o, 800, 600);
  const ChartPicture& pic = model.Picture();
  const auto& slots = model.Slots();
  // Boundaries every 120 seconds: 3600 / 120 = 30 candles in the morning's first hour.
  int rising = 0;
  int falling = 0;
  for (const ChartPrim& p : pic.Prims()) {
    const bool candle = (p.kind == PrimKind::kFrameRect && p.colour == kChartRising) ||
                        (p.kind == PrimKind::kFillRect && p.colour == kChartFalling);
    if (!candle || p.y1 >= model.Layout().main.bottom) continue;  // the turnover bars use the colours too
    (p.kind == PrimKind::kFrameRect ? rising : falling)++;
    EXPECT_GE(p.y2 - p.y1, 1);
    // Three quarters of two slots of 3.02 pixels each, whole pixels apart.
    EXPECT_GE(p.x2 - p.x1, 4);
    EXPECT_LE(p.x2 - p.x1, 5);
  }
  EXPECT_EQ(rising + falling, 30);
  EXPECT_GT(rising, 0);
  EXPECT_GT(falling, 0);
  // No price line while candles are shown.
  EXPECT_TRUE(MainPolylines(model, kChartWhite).empty());
  (void)slots;
}

// Painting stops at the first slot left of the chart's left edge: a candle whose left boundary
// slot lies beyond the edge is never due, so none is drawn cut off at the edge. In the cases
// without a boundary on the edge the old drawing added that cut-off candle.
TEST(ChartCandles, NoneWhoseLeftBoundaryLiesLeftOfTheEdge) {
  ChartMarket m;
  m.AddTradingDay("2024-03-05", 13200, 0);
  const struct {
    const char* what;
    int mode, zoom, period;
    int candles;
  } cases[] = {
      // 2 pixels a slot: slots 0 .. 362 in view, boundaries at the even ones (the axis ends at
      // 13:50); the records (to 13:50) give candles from slot 20 on, the last ends at 362.
      {"a boundary on the edge", kModePractical, 2, 30, 171},
      // 3 pixels: slots 0 .. 241 in view, 241 no boundary; the candle up to 240 would need 242.
      {"a slot between boundaries on the edge", kModePractical, 3, 30, 110},
      // 4 pixels: 0 .. 181 in view, 181 no boundary.
      {"four pixels a slot", kModePractical, 4, 30, 80},
      // Two-minute candles of one-minute slots at 5 pixels: 0 .. 144 in view, candles from slot 10.
      {"one-minute slots", kModePractical, 5, 60, 67},
      // The oldest slot of a full-width mode (240) lands on the edge; candles from slot 40.
      {"half a day", kModeHalfDay, 2, 30, 100},
  };
  for (const auto& c : cases) {
    ChartModel model;
    ChartOptions o = Options(c.mode, c.period);
    o.zoom = c.zoom;
    o.candles = true;
    model.Build(SourceOf(m.store), o, 800, 600);
    const Rect& main = model.Layout().main;
    int candles = 0;
    for (const ChartPrim& p : model.Picture().Prims()) {
      const bool candle = (p.kind == PrimKind::kFrameRect && p.colour == kChartRising) ||
                          (p.kind == PrimKind::kFillRect && p.colour == kChartFalling);
      if (!candle || p.y1 >= main.bottom) continue;
      ++candles;
      EXPECT_GE(p.x1, main.left) << c.what;
    }
    EXPECT_EQ(candles, c.candles) << c.what;
  }
}

// ---- Pictures -----------------------------------------------------------------------------------

// Lines never cross from one day into the next, also where the older day has no record near 15:00
// (its last one at 14:00 here).
TEST(ChartPicture, LinesStayWithinTheirDay) {
  ChartMarket m;
  m.AddTradingDay("2024-03-04", 13200, 0);
  m.AddTradingDay("2024-03-05", 5400, 1);
  for (bool colour : {false, true}) {
    ChartModel model;
    ChartOptions o = Options(kModeTwoDays);
    o.colourLine = colour;
    model.Build(SourceOf(m.store), o, 800, 600);
    const auto& slots = model.Slots();
    const int joint = slots[481].x;  // the older day's 15:00 and today's 9:30
    ASSERT_EQ(slots[481].joint, 0);
    int lines = 0;
    for (const ChartPrim& p : PrimsOf(model.Picture(), PrimKind::kPolyline)) {
      const ChartPoint* pts = model.Picture().Points(p);
      const bool today = pts[0].x >= joint;
      for (std::uint32_t i = 0; i < p.count; ++i) EXPECT_EQ(pts[i].x >= joint, today) << i;
      ++lines;
    }
    EXPECT_GT(lines, 0);
  }
}

TEST(ChartPicture, EmptySlotsDrawNothingAndTheNextRecordJoinsTheLastDrawn) {
  QuoteMarket m;
  m.AddCatalogue("sh580009", "W", "sh600009");
  CHqData& day = m.AddDay("2024-03-05");
  QuoteMarket::AddSeries(day, "sh000001", "SH", 3000.0f);
  QuoteMarket::AddSeries(day, "sz399001", "SZ", 10000.0f);
  CHqSeries& w = QuoteMarket::AddSeries(day, "sh580009", "W", 1.0f);
  // Records at 9:30:15, 9:31:15 and 9:34:15: slots 9:30:30 and 9:31:30 drawn, then a gap.
  for (const auto& [mm, price] : {std::pair{30, 1.0f}, {31, 1.01f}, {34, 1.02f}})
    QuoteMarket::Merge(w, test::Quote(day.date, 9, mm, 15, price, 10 * mm, 100u * mm));
  ChartModel model;
  ChartOptions o = Options(kModePractical);
  o.showAvgLine = o.showMa2 = o.showMa3 = false;
  model.Build(SourceOf(m.store, "sh580009"), o, 800, 600);
  const auto& slots = model.Slots();
  const std::vector<ChartPrim> white = MainPolylines(model, kChartWhite);
  ASSERT_EQ(white.size(), 1u);
  ASSERT_EQ(white[0].count, 3u);
  const ChartPoint* pts = model.Picture().Points(white[0]);
  auto xOf = [&](int second) { return slots[static_cast<std::size_t>(model.SlotOf(0, second))].x; };
  EXPECT_EQ(pts[0].x, xOf(270));
  EXPECT_EQ(pts[1].x, xOf(90));
  EXPECT_EQ(pts[2].x, xOf(30));
  EXPECT_EQ(pts[0].y, model.PriceY(w.records[2]->price));
}

TEST(ChartPicture, TimeGridOnTheHalfHours) {
  ChartMarket m;
  m.AddTradingDay("2024-03-05", 9900, 0);
  ChartModel model;
  model.Build(SourceOf(m.store), Options(kModeOneDay), 800, 600);
  const ChartPicture& pic = model.Picture();
  const ChartLayout& l = model.Layout();
  // 9:30 on the left edge in light grey with the day of the month, 15:00 likewise without.
  bool open = false, close = false;
  int hours = 0, halves = 0;
  for (const ChartPrim& p : PrimsOf(pic, PrimKind::kLine)) {
    if (p.y1 != l.main.top || p.y2 != l.pane4.bottom || p.x1 != p.x2) continue;
    if (p.colour == kChartGridGrey) (p.x1 == l.area.left ? open : close) = true;
    if (p.colour == kChartDarkRed) (p.style == PenStyle::kSolid ? hours : halves)++;
  }
  EXPECT_TRUE(open);
  EXPECT_TRUE(close);
  // By trading second: 10:30, 11:30 and 14:00 are whole hours, 10:00, 11:00, 13:30 and 14:30 halves.
  EXPECT_EQ(hours, 3);
  EXPECT_EQ(halves, 4);
  EXPECT_TRUE(HasText(pic, "5日", kChartRed));
  EXPECT_TRUE(HasText(pic, "10:30", kChartRed));
  EXPECT_TRUE(HasText(pic, "10:00", kChartHalfHourGrey));
  EXPECT_TRUE(HasText(pic, "13:30", kChartHalfHourGrey));
}

TEST(ChartPicture, ZeroSpanIndicatorPaneDividesByNothing) {
  QuoteMarket m;
  m.AddCatalogue("sh580009", "W", "sh600009");
  CHqData& day = m.AddDay("2024-03-05");
  CHqSeries& w = QuoteMarket::AddSeries(day, "sh580009", "W", 1.0f);
  QuoteMarket::Merge(w, test::Quote(day.date, 9, 30, 15, 1.0f, 10, 100));
  // MACD is 0 three times and both bands equal the price (KDJ's three values differ already).
  for (int indicator : {kIndicatorMacd, kIndicatorBoll}) {
    ChartModel model;
    ChartOptions o = Options(kModeOneDay);
    o.indicator = indicator;
    model.Build(SourceOf(m.store, "sh580009"), o, 800, 600);
    const Rect& plot = model.Layout().pane3Plot;
    EXPECT_EQ(model.Pane3Scale().k, 0) << indicator;
    EXPECT_EQ(model.Pane3Scale().Y(12345.0), plot.top + plot.Height() / 2);
  }
}

TEST(ChartPicture, TurnoverBarsEmptyWithoutTurnoverAndHeldAtTheTop) {
  QuoteMarket m;
  m.AddCatalogue("sh580009", "W", "sh600009");
  CHqData& day = m.AddDay("2024-03-05");
  CHqSeries& w = QuoteMarket::AddSeries(day, "sh580009", "W", 1.0f);
  auto put = [&](int sec, float price, std::uint32_t turnover) {
    QuoteMarket::Put(w, test::Quote(day.date, 9, 30, 0, price, 10, turnover)).tradeSec = static_cast<std::int16_t>(sec);
  };
  // No turnover gained for ten minutes (empty bars), then one slot far above five times the
  // average.
  for (int i = 0; i < 20; ++i) put(15 + 30 * i, 1.0f + 0.001f * i, i < 19 ? 100u : 100000u);
  ChartModel model;
  model.Build(SourceOf(m.store, "sh580009"), Options(kModePractical), 800, 600);
  const Rect& pane = model.Layout().pane2;
  std::vector<ChartPrim> bars;
  for (const ChartPrim& p : PrimsOf(model.Picture(), PrimKind::kFillRect))
    if (p.x2 - p.x1 == 1 && p.y2 == pane.bottom - 1 && (p.colour == kChartRising || p.colour == kChartFalling))
      bars.push_back(p);
  ASSERT_EQ(bars.size(), 1u);
  EXPECT_EQ(bars[0].y1, pane.top);
  EXPECT_EQ(bars[0].colour, kChartRising);
}

TEST(ChartPicture, SignalsAreMarkedAtTheirRecords) {
  QuoteMarket m;
  m.AddCatalogue("sh580009", "W", "sh600009");
  CHqData& day = m.AddDay("2024-03-05");
  CHqSeries& w = QuoteMarket::AddSeries(day, "sh580009", "W", 1.0f);
  for (int i = 0; i < 6; ++i) QuoteMarket::Merge(w, test::Quote(day.date, 9, 31 + i, 0, 1.0f + 0.01f * i, 10 * (i + 1), 100u * (i + 1)));
  w.signals.push_back({kSignalEntry, 1, false});
  w.signals.push_back({kSignalEscape, 4, true});
  ChartModel model;
  ChartOptions o = Options(kModeOneDay);
  model.Build(SourceOf(m.store, "sh580009"), o, 800, 600);
  const ChartPicture& pic = model.Picture();
  const auto ellipses = PrimsOf(pic, PrimKind::kEllipse);
  std::vector<ChartPrim> signals;
  for (const ChartPrim& p : ellipses)
    if (p.x2 - p.x1 == 17) signals.push_back(p);
  ASSERT_EQ(signals.size(), 2u);
  // Record 4 (escape) is the newer: drawn first, above the higher of its segment's ends.
  const int y4 = model.PriceY(w.records[4]->price);
  const int y5 = model.PriceY(w.records[5]->price);
  EXPECT_EQ(signals[0].fill, Rgb(0, 128, 0));
  EXPECT_EQ(signals[0].y2, std::min(y4, y5) - 9);
  const int y1 = model.PriceY(w.records[1]->price);
  const int y2 = model.PriceY(w.records[2]->price);
  EXPECT_EQ(signals[1].fill, Rgb(192, 0, 0));
  EXPECT_EQ(signals[1].y1, std::max(y1, y2) + 8);
  EXPECT_TRUE(HasText(pic, "逃", kChartWhite));
  EXPECT_TRUE(HasText(pic, "入", kChartWhite));
}

// The user switches a signal's circle off through its system warning's chart mark; the others stay.
TEST(ChartPicture, ASignalWhoseSystemWarningHasNoChartMarkIsNotDrawn) {
  QuoteMarket m;
  m.AddCatalogue("sh580009", "W", "sh600009");
  CHqData& day = m.AddDay("2024-03-05");
  CHqSeries& w = QuoteMarket::AddSeries(day, "sh580009", "W", 1.0f);
  for (int i = 0; i < 6; ++i) QuoteMarket::Merge(w, test::Quote(day.date, 9, 31 + i, 0, 1.0f + 0.01f * i, 10 * (i + 1), 100u * (i + 1)));
  w.signals.push_back({kSignalEntry, 1, false});
  w.signals.push_back({kSignalEscape, 4, true});
  WarnDefList warnings;
  warnings.At(SystemWarningFor(kSignalEntry)).chartMark = 0;
  ChartSource source = SourceOf(m.store, "sh580009");
  source.warnings = &warnings;
  ChartModel model;
  const ChartPicture& pic = model.Build(source, Options(kModeOneDay), 800, 600);
  int circles = 0;
  for (const ChartPrim& p : PrimsOf(pic, PrimKind::kEllipse)) circles += p.x2 - p.x1 == 17;
  EXPECT_EQ(circles, 1);
  EXPECT_TRUE(HasText(pic, "逃", kChartWhite));
  EXPECT_FALSE(HasText(pic, "入", kChartWhite));
}

TEST(ChartPicture, HiddenMarketPaneLeavesItsHotSpotsOnTheStrip) {
  ChartMarket m;
  test::TwoDays(m);
  ChartModel model;
  ChartOptions o = Options(kModeOneDay);
  o.showPane4 = false;
  ApplyPaneSwitches(o);
  model.Build(SourceOf(m.store), o, 800, 600);
  for (const Rect& r : model.HotSpots().pane4Checks) EXPECT_EQ(r, model.Layout().strip);
  for (const Rect& r : model.HotSpots().pane4Radios) EXPECT_EQ(r, model.Layout().strip);
  // The main legend is drawn: its check boxes' spots widened by 85 to the right.
  EXPECT_EQ(model.HotSpots().mainLegend[0], (Rect{41 + 246, 1, 41 + 248 + 14 + 85, 16}));
}

TEST(ChartPicture, BuyPointAndCurrentRecordMarker) {
  ChartMarket m;
  test::TwoDays(m);
  ChartSource source = SourceOf(m.store);
  source.buyPoint = BuyPoint{BuyPointState::kFilled, 1.25f, 1000, 3000};
  ChartModel model;
  ChartOptions o = Options(kModeOneDay);
  o.crosshair = true;
  model.Build(source, o, 800, 600);
  const ChartPicture& pic = model.Picture();
  const int bx = model.Slots()[static_cast<std::size_t>(model.SlotOf(0, 3000))].x;
  const int by = model.PriceY(1.25);
  EXPECT_EQ(model.HotSpots().buyPoint, (Rect{bx - 13, by - 13, bx + 14, by + 14}));
  bool circle = false;
  for (const ChartPrim& p : PrimsOf(pic, PrimKind::kEllipse))
    if (p.x1 == bx - 7 && p.y1 == by - 7 && p.width == 2 && p.colour == kChartYellow) circle = true;
  EXPECT_TRUE(circle);
  // The newest record at 13:44:45 sits in the 13:45 slot: the grey cross-hair and the boxes.
  const CHqSeries* w = m.store.dayOnShow->FindByCode(test::kChartWarrant);
  const int cx = model.Slots()[static_cast<std::size_t>(model.SlotOf(0, 9900))].x;
  ASSERT_EQ(w->CurrentRecord()->tradeSec, 9885);
  const int cy = model.PriceY(w->CurrentRecord()->price);
  bool vertical = false, horizontal = false, navy = false;
  for (const ChartPrim& p : pic.Prims()) {
    if (p.kind == PrimKind::kLine && p.colour == kChartGrey && p.x1 == cx && p.x2 == cx) vertical = true;
    if (p.kind == PrimKind::kLine && p.colour == kChartGrey && p.y1 == cy && p.y2 == cy) horizontal = true;
    if (p.kind == PrimKind::kFillRect && p.colour == kChartNavy && p.x1 == model.Layout().area.right) navy = true;
  }
  EXPECT_TRUE(vertical && horizontal && navy);
  EXPECT_TRUE(HasText(pic, "13:45", kChartRed));
}


// A previous close near zero makes a MACD ratio huge: the bars in the main pane (1.5 ratio k) and
// in the market pane (2.5 ratio k) are held where a cast is defined, as a scale's y is, and keep
// their colour and direction: up red, down green, to the pane's edge.
TEST(ChartPicture, HugeMacdRatiosGiveBarsToThePaneEdge) {
  const struct {
    const char* what;
    bool market;  // the market pane's Shanghai bars, else the main pane's overlay
    float ratio;
    bool up;
  } cases[] = {
      {"main pane, up", false, 1e12f, true},
      {"main pane, down", false, -1e12f, false},
      {"market pane, up", true, 1e12f, true},
      {"market pane, down", true, -1e12f, false},
  };
  for (const auto& c : cases) {
    ChartMarket m;
    test::TwoDays(m);
    CHqData& today = *m.store.days.front();
    const std::string code = c.market ? "sh000001" : test::kChartWarrant;
    CHqSeries& list = *today.FindByCode(code);
    list.records.back()->macdRatio = c.ratio;
    ChartModel model;
    ChartOptions o = Options(kModeOneDay);
    o.macdOverlay = !c.market;
    o.currentOverlay = kSeriesShanghai;
    model.Build(SourceOf(m.store), o, 800, 600);
    const Rect& pane = c.market ? model.Layout().pane4 : model.Layout().main;
    // The records lie 15 seconds before their slot's end.
    const int x = model.Slots()[static_cast<std::size_t>(model.SlotOf(0, list.records.back()->tradeSec + 15))].x;
    const ChartPrim* bar = nullptr;
    for (const ChartPrim& p : model.Picture().Prims())
      if (p.kind == PrimKind::kFillRect && p.x1 == x && p.x2 == x + 1 && p.y1 < pane.bottom && p.y2 > pane.top &&
          (p.colour == kChartRed || p.colour == kChartBarGreen))
        bar = &p;
    ASSERT_NE(bar, nullptr) << c.what;
    EXPECT_EQ(bar->colour, c.up ? kChartRed : kChartBarGreen) << c.what;
    if (c.up) {
      EXPECT_LE(bar->y1, pane.top + 1) << c.what;
    } else {
      EXPECT_GE(bar->y2, pane.bottom) << c.what;
    }
  }
}

}  // namespace
}  // namespace kv
