// The chart window on real GDI: the painter executes each kind of primitive where the picture
// says, puts back what the DC held and counts its calls; the window shows the model's picture in
// its place; and a thousand redraws leave the GDI objects and the memory of the process as they
// were.
#include "display/win/ChartWnd.h"

#include <gtest/gtest.h>

#include <psapi.h>

#include "unit/display/ChartMarket.h"
#include "unit/uiwin/WinTestSupport.h"

namespace kv {
namespace {

// The picture begins with a black fill, so any pixel nothing else reached reads as this.
constexpr COLORREF kBlackPixel = RGB(0, 0, 0);

TEST(ChartPainter, ExecutesEveryKindOfPrimitive) {
  ChartPicture pic;
  // Painted first, so every later primitive lands on a known background.
  pic.FillRect({0, 0, 100, 100}, Rgb(0, 0, 0));
  pic.Line(10, 10, 50, 10, Rgb(255, 0, 0));
  pic.BeginPolyline(Rgb(255, 255, 0));
  pic.AddPoint(10, 20);
  pic.AddPoint(50, 20);
  pic.AddPoint(50, 40);
  pic.EndPolyline();
  pic.FillRect({60, 60, 70, 70}, Rgb(82, 255, 255));
  pic.FrameRect({70, 10, 90, 30}, Rgb(255, 255, 255));
  // Only x below 30 is drawn until NoClip. The green line from 10 to 90 shows at (20,50) and not
  // at (40,50).
  pic.Clip({0, 0, 30, 100});
  pic.Line(10, 50, 90, 50, Rgb(0, 255, 0));
  pic.NoClip();
  // The bounds run from 60 to 77; the test reads the dark red fill at (68,88) and the red outline
  // on the left edge at (60,88).
  pic.Ellipse({60, 80, 77, 97}, Rgb(255, 0, 0), 1, Rgb(192, 0, 0));
  // Anchored by its bottom at y 92, so the glyphs lie above it; the loop below counts lit pixels
  // in rows 78 to 91.
  pic.Text(10, 92, "88", Rgb(255, 255, 255), kTextLeft | kTextBottom);

  gdi::WindowDC screen(nullptr);
  gdi::MemoryBitmap bitmap(screen.Get(), 100, 100);
  ASSERT_TRUE(bitmap);
  HDC dc = bitmap.Dc();
  // The selected objects before painting; after Paint the same handles must be back in the DC,
  // since a GDI object that is still selected into a DC cannot be deleted.
  const HGDIOBJ pen = GetCurrentObject(dc, OBJ_PEN);
  const HGDIOBJ brush = GetCurrentObject(dc, OBJ_BRUSH);
  const HGDIOBJ font = GetCurrentObject(dc, OBJ_FONT);
  ChartPainter painter;
  painter.Paint(dc, pic);

  struct Pixel {
    int x, y;
    COLORREF colour;
  } pixels[] = {
      {10, 10, RGB(255, 0, 0)},   {49, 10, RGB(255, 0, 0)},   {50, 10, kBlackPixel},  // a line ends before its end
      {30, 20, RGB(255, 255, 0)}, {50, 30, RGB(255, 255, 0)}, {50, 40, kBlackPixel},
      {65, 65, RGB(82, 255, 255)}, {70, 70, kBlackPixel},
      {70, 20, RGB(255, 255, 255)}, {89, 20, RGB(255, 255, 255)}, {80, 20, kBlackPixel},
      {20, 50, RGB(0, 255, 0)},   {40, 50, kBlackPixel},  // clipped
      {68, 88, RGB(192, 0, 0)},   {60, 88, RGB(255, 0, 0)},
  };
  // Right and bottom edges are exclusive: the polyline's last point (50,40), the fill's corner
  // (70,70) and the middle (80,20) of the frame stay black, while the frame's columns 70 and 89
  // are white.
  for (const Pixel& p : pixels) EXPECT_EQ(GetPixel(dc, p.x, p.y), p.colour) << p.x << "," << p.y;
  int lit = 0;
  for (int y = 78; y < 92; ++y)
    for (int x = 10; x < 30; ++x) lit += GetPixel(dc, x, y) != kBlackPixel;
  EXPECT_GT(lit, 10);  // the text is there, above its bottom

  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), brush);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), font);
  const ChartPainter::Calls& calls = painter.LastCalls();
  // Three moves start the two lines and the polyline; four line-tos are the two lines plus the
  // polyline's two segments.
  EXPECT_EQ(calls.moveTo, 3);
  EXPECT_EQ(calls.lineTo, 4);
  EXPECT_EQ(calls.fillRect, 4);  // two fills, the frame and the ellipse
  EXPECT_EQ(calls.textOut, 1);
}

// A top-level window holding the chart over the fixed market, the first warrant selected.
class ChartWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The market is filled first; RefreshRows(true) builds the rows and must leave one selected,
    // for the chart shows the selected warrant.
    test::TwoDays(market_);
    list_ = std::make_unique<HqListModel>(market_.store);
    list_->RefreshRows(true);
    ASSERT_NE(list_->SelectedRow(), nullptr);
    // A visible top-level parent, so the chart child created below with id 2002 gets real paint
    // messages.
    parent_ = CreateWindowExA(0, "STATIC", "chart", WS_POPUP | WS_VISIBLE, 0, 0, 820, 620, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(parent_, nullptr);
    chart_ = std::make_unique<CChartWnd>(market_.store, *list_);
    ASSERT_TRUE(chart_->Create(parent_, 2002, GetModuleHandleA(nullptr)));
  }
  void TearDown() override {
    // The chart object goes first, while its parent window still exists.
    chart_.reset();
    if (parent_) DestroyWindow(parent_);
  }

  // Members are destroyed in reverse order, so the market outlives the list model and the chart
  // built over its store.
  test::ChartMarket market_;
  std::unique_ptr<HqListModel> list_;
  HWND parent_ = nullptr;
  std::unique_ptr<CChartWnd> chart_;
};

TEST_F(ChartWndTest, ShowsTheModelsPictureInItsPlace) {
  // The resize gives the layout its 800 x 600 client, which every point below is computed from.
  MoveWindow(chart_->Hwnd(), 0, 0, 800, 600, TRUE);  // a size: the chart draws itself
  const ChartModel& model = chart_->Model();
  ASSERT_EQ(model.Layout().client.right, 800);
  gdi::WindowDC screen(nullptr);
  gdi::MemoryBitmap shot(screen.Get(), 800, 600);
  // WM_PRINTCLIENT has the window paint its client area into the given DC, so the picture is read
  // back from the memory bitmap rather than from the screen.
  SendMessageA(chart_->Hwnd(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(shot.Dc()), PRF_CLIENT);
  const ChartLayout& l = model.Layout();
  const int y0 = model.MainScale().Y(0);
  const int mid = (l.area.left + l.area.right) / 2;
  // Slot of day 0, 3600 trading seconds after the open; its x is where that time's mark is
  // expected.
  const int hour = model.Slots()[static_cast<std::size_t>(model.SlotOf(0, 3600))].x;  // 10:30
  struct Pixel {
    const char* what;
    int x, y;
    COLORREF colour;
  } pixels[] = {
      {"the frame", l.area.left - 1, 300, RGB(224, 224, 224)},
      {"9:30 on the left edge", l.area.left, l.mainPlot.top + 5, RGB(224, 224, 224)},
      {"zero band", mid + 3, y0 - 1, RGB(128, 0, 0)},
      {"zero band", mid + 3, y0 + 1, RGB(128, 0, 0)},
      {"10:30 in dark red", hour, l.mainPlot.top + 3, RGB(128, 0, 0)},
      {"pane 2's top", mid + 5, l.pane2.top, RGB(224, 224, 224)},
      {"pane 3's top", mid + 5, l.pane3.top, RGB(224, 224, 224)},
      {"the strip", l.strip.right - 3, l.strip.bottom - 2, RGB(32, 32, 32)},
  };
  for (const Pixel& p : pixels) EXPECT_EQ(GetPixel(shot.Dc(), p.x, p.y), p.colour) << p.what;
  // The erase does nothing; the paint copies only what is invalid.
  EXPECT_EQ(SendMessageA(chart_->Hwnd(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(shot.Dc()), 0), 1);
}

TEST_F(ChartWndTest, GdiObjectsAndMemoryStayFlatOverAThousandRedraws) {
  MoveWindow(chart_->Hwnd(), 0, 0, 800, 600, TRUE);
  // Each redraw changes what the picture holds, so every colour, pen width and style is met.
  auto redraw = [&](int i) {
    ChartOptions& o = chart_->options;
    // The modulo choices repeat every 420 redraws (the least common multiple of 2 to 7), so 1000
    // redraws pass through the cycle more than twice.
    o.mode = i % 6;
    o.candles = i % 2 == 1;
    o.colourLine = i % 3 == 0;
    o.indicator = i % 4;
    o.overlay = i % 5;
    o.macdOverlay = i % 2 == 0;
    o.crosshair = i % 7 == 0;
    o.threeDayCandles = i % 4 == 1;
    chart_->Redraw();
    // UpdateWindow sends WM_PAINT at once if anything is invalid, so each picture is painted
    // before the next options change it.
    UpdateWindow(chart_->Hwnd());
  };
  // Sixty redraws first, so caches and one-time allocations are already made when the baseline is
  // taken.
  for (int i = 0; i < 60; ++i) redraw(i);
  // The process's private bytes (kernel32 has the call since Windows 7; the tree names an older
  // system, so it is looked up).
  using MemoryInfo = BOOL(WINAPI*)(HANDLE, PROCESS_MEMORY_COUNTERS*, DWORD);
  // GetProcAddress gives a FARPROC; it is cast through void* to the exact signature. A null result
  // means the export is absent and the test stops.
  const auto memoryInfo = reinterpret_cast<MemoryInfo>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "K32GetProcessMemoryInfo")));
  ASSERT_NE(memoryInfo, nullptr);
  auto privateBytes = [&] {
    PROCESS_MEMORY_COUNTERS_EX pmc{};
    // cb is set to the size of the extended structure so the call also fills PrivateUsage, which
    // the plain structure lacks.
    pmc.cb = sizeof pmc;
    memoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&pmc), sizeof pmc);
    return static_cast<long long>(pmc.PrivateUsage);
  };
  const long objects = gdi::GdiObjectCount();
  const long long memory = privateBytes();
  for (int i = 0; i < 1000; ++i) redraw(i);
  EXPECT_EQ(gdi::GdiObjectCount(), objects);
  // Up to 1 << 20 = 1048576 bytes of growth is allowed for heap noise; a leak of even one object
  // per redraw in the GDI count above would fail.
  EXPECT_LT(privateBytes() - memory, 1 << 20) << "bytes grown";
  EXPECT_LT(chart_->Painter().CachedObjects(), 64u);
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// The chart's mouse and keys through its window messages, on the fixed market.
class ChartMouseTest : public ChartWndTest {
 protected:
  void SetUp() override {
    ChartWndTest::SetUp();
    // Every test here works out its points from the 800 x 600 layout.
    MoveWindow(chart_->Hwnd(), 0, 0, 800, 600, TRUE);
  }
  LRESULT Send(UINT msg, ChartPoint p, WPARAM keys = 0) {
    // Mouse messages carry client coordinates with x in the low word and y in the high word, as
    // MAKELPARAM packs them.
    return SendMessageA(chart_->Hwnd(), msg, keys, MAKELPARAM(p.x, p.y));
  }
  // The drawn lines kept in the first catalogue entry.
  std::vector<ChartLine>& Lines() { return market_.store.catalogue.front().lines; }
  // Whether the chart told its parent that the current records moved, taking the message.
  bool MovedNotified() {
    MSG msg;
    // PM_REMOVE takes the message off the queue, so a later call sees only a new notification; the
    // test calls this once first to clear any pending one.
    return PeekMessageA(&msg, parent_, CChartWnd::kMsgCurrentMoved, CChartWnd::kMsgCurrentMoved, PM_REMOVE) != 0;
  }
};

TEST_F(ChartMouseTest, TheReadOutFollowsTheMouseWithTheValueUnderIt) {
  const ChartLayout& l = chart_->Model().Layout();
  // Fifty pixels inside the right edge, halfway down the main plot: over data, so the read-out
  // shows.
  Send(WM_MOUSEMOVE, {l.area.right - 50, (l.mainPlot.top + l.mainPlot.bottom) / 2});
  ASSERT_TRUE(chart_->ReadOutWindow().Shown());
  const ReadOut& r = chart_->ReadOutWindow().Texts();
  EXPECT_EQ(r[0].left, "时间");
  EXPECT_EQ(r[1].left, "价值:");
  // The main pane's top above its plot holds the headers, where the read-out hides.
  Send(WM_MOUSEMOVE, {l.area.right - 50, l.main.top + 5});  // over the headers
  EXPECT_FALSE(chart_->ReadOutWindow().Shown());
}

TEST_F(ChartMouseTest, LegendClicksFlipTheirLinesAndTellTheMainWindow) {
  std::vector<std::pair<ChartTarget, int>> told;
  chart_->onLegend = [&](ChartTarget t, int i) { told.emplace_back(t, i); };
  // The average line's legend hot spot; a press and release inside it turn showAvgLine from true
  // to false and call onLegend once.
  const Rect avg = chart_->Model().HotSpots().mainLegend[0];
  ASSERT_TRUE(chart_->options.showAvgLine);
  Send(WM_LBUTTONDOWN, {avg.left + 3, avg.top + 3}, MK_LBUTTON);
  Send(WM_LBUTTONUP, {avg.left + 3, avg.top + 3});
  EXPECT_FALSE(chart_->options.showAvgLine);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].first, ChartTarget::kMainLegend);
}

TEST_F(ChartMouseTest, DraggingPaneTwosBorderStopsAtHalf) {
  const ChartLayout before = chart_->Model().Layout();
  const int x = (before.area.left + before.area.right) / 2;
  Send(WM_MOUSEMOVE, {x, before.main.bottom - 1});
  Send(WM_LBUTTONDOWN, {x, before.main.bottom - 1}, MK_LBUTTON);
  // The border moves 40 pixels up, so pane two's share grows above its default.
  Send(WM_MOUSEMOVE, {x, before.main.bottom - 40}, MK_LBUTTON);
  EXPECT_GT(chart_->options.pane2Ratio, kDefaultPane2Ratio);
  EXPECT_LT(chart_->Model().Layout().main.bottom, before.main.bottom);
  // Dragging almost to the area's top would ask for far more, but the ratio stops at 0.5.
  Send(WM_MOUSEMOVE, {x, before.area.top + 2}, MK_LBUTTON);
  EXPECT_DOUBLE_EQ(chart_->options.pane2Ratio, 0.5);
  Send(WM_LBUTTONUP, {x, before.area.top + 2});
}

TEST_F(ChartMouseTest, DrawnLinesAreKeptInTheCatalogueAndARightClickDeletesOne) {
  bool pressed = false;
  chart_->onLineMode = [&](bool on) { pressed = on; };
  const ChartLayout& l = chart_->Model().Layout();
  const ChartPoint a{l.area.left + 100, l.mainPlot.top + 30}, b{l.area.left + 300, l.mainPlot.bottom - 30};
  // Line mode reports itself through onLineMode: on here, off again when the drag from a to b is
  // released.
  chart_->BeginLine();
  EXPECT_TRUE(pressed);
  Send(WM_LBUTTONDOWN, a, MK_LBUTTON);
  Send(WM_MOUSEMOVE, b, MK_LBUTTON);
  Send(WM_LBUTTONUP, b);
  EXPECT_FALSE(pressed);
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_EQ(Lines()[0].firstDay, "2024-03-05");

  // The midpoint lies on the drawn segment, so a right click there is over the line.
  const ChartPoint middle{(a.x + b.x) / 2, (a.y + b.y) / 2};
  Send(WM_MOUSEMOVE, middle);
  Send(WM_RBUTTONDOWN, middle);
  EXPECT_TRUE(Lines().empty());

  chart_->BeginLine();
  Send(WM_LBUTTONDOWN, a, MK_LBUTTON);
  Send(WM_MOUSEMOVE, b, MK_LBUTTON);
  Send(WM_LBUTTONUP, b);
  chart_->DeleteAllLines();
  EXPECT_TRUE(Lines().empty());
}

TEST_F(ChartMouseTest, TheSelectedWarrantsBuyPointIsAskedForAndGetsItsHotSpot) {
  std::string askedCode, askedDay;
  chart_->buyPointOf = [&](const std::string& code, const std::string& day) -> std::optional<BuyPoint> {
    askedCode = code;
    askedDay = day;
    return BuyPoint{BuyPointState::kFilled, 1.2f, 1000, 600};
  };
  // A redraw asks buyPointOf for the selected warrant on the day on show; the test expects the
  // returned point to read out as "成交:10手".
  chart_->Redraw();
  EXPECT_EQ(askedCode, test::kChartWarrant);
  EXPECT_EQ(askedDay, "2024-03-05");
  const Rect spot = chart_->Model().HotSpots().buyPoint;
  ASSERT_GT(spot.Width(), 0);
  Send(WM_MOUSEMOVE, {(spot.left + spot.right) / 2, (spot.top + spot.bottom) / 2});
  ASSERT_TRUE(chart_->ReadOutWindow().Shown());
  EXPECT_EQ(chart_->ReadOutWindow().Texts()[0].left, "状态:已成交");
  EXPECT_EQ(chart_->ReadOutWindow().Texts()[1].left, "成交:10手");
}

TEST_F(ChartMouseTest, LeftStepsBackInBrowseModeAndADoubleClickLeavesIt) {
  CHqData& day = *market_.store.dayOnShow;
  CHqSeries& w = *day.FindByCode(test::kChartWarrant);
  const int last = static_cast<int>(w.records.size()) - 1;
  // Clears any notification already pending, so the checks below see only those the keys cause.
  MovedNotified();
  EXPECT_TRUE(chart_->OnKey(VK_LEFT, false));
  EXPECT_TRUE(chart_->options.crosshair);
  EXPECT_EQ(w.currentPos, last - 1);
  EXPECT_TRUE(MovedNotified());
  EXPECT_TRUE(chart_->OnKey(VK_LEFT, true));
  // With the second argument true the step is ten records: from last - 1 to last - 11.
  EXPECT_EQ(w.currentPos, last - 11);
  // The underlying stock's current record follows the warrant's to the same time.
  EXPECT_EQ(day.FindByCode(test::kChartStock)->CurrentRecord()->time, w.CurrentRecord()->time);
  // Keys the chart does not handle return false.
  EXPECT_FALSE(chart_->OnKey('A', false));

  const ChartLayout& l = chart_->Model().Layout();
  // A double click in the plot leaves browse mode and puts the current record back on the last
  // one.
  Send(WM_LBUTTONDBLCLK, {(l.area.left + l.area.right) / 2, l.mainPlot.top + 40}, MK_LBUTTON);
  EXPECT_FALSE(chart_->options.crosshair);
  EXPECT_EQ(w.currentPos, last);
  EXPECT_TRUE(MovedNotified());

  // Browsing into the older day moves that day's lists; the day on show stays the newest, where
  // the live quotes go.
  chart_->options.mode = kModeTwoDays;
  chart_->Redraw();
  const ChartModel& model = chart_->Model();
  int older = -1;
  // Looks for a visible slot on day 1, the older day, at 3600 trading seconds.
  for (std::size_t i = 0; i < model.Slots().size() && older < 0; ++i)
    if (model.Slots()[i].day == 1 && model.InView(model.Slots()[i]) && model.Slots()[i].second == 3600) older = static_cast<int>(i);
  ASSERT_GE(older, 0);
  const ChartPoint at{model.Slots()[static_cast<std::size_t>(older)].x, l.mainPlot.top + 40};
  // A double click on the older day enters browse mode again; only that day's lists move.
  Send(WM_LBUTTONDBLCLK, at, MK_LBUTTON);
  ASSERT_TRUE(chart_->options.crosshair);
  EXPECT_EQ(market_.store.dayOnShow, &day);
  EXPECT_EQ(w.currentPos, last);
  const CHqSeries& past = *market_.store.days[1]->FindByCode(test::kChartWarrant);
  const ChartSlot& slot = model.Slots()[static_cast<std::size_t>(model.SlotAt(at.x))];
  EXPECT_EQ(slot.day, 1);
  EXPECT_LE(past.CurrentRecord()->tradeSec, slot.second);
  // Together the two checks put the slot's second within the 30 seconds starting at the current
  // record's trading second.
  EXPECT_GT(past.CurrentRecord()->tradeSec + 30, slot.second);
}

}  // namespace
}  // namespace kv
