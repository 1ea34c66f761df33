// The chart of the selected warrant as data: its options, the pane layout, the time axis of
// fixed-length slots that can reach back over several loaded days, the scales of the main pane and
// the three sub-panes, and the whole picture as a list of drawing primitives (ChartPicture). The
// chart window only executes that list; the mouse and key handling reads the geometry kept here
// (slot <-> x, price <-> y, the panes, the legends' hot spots).
//
// Decisions kept throughout:
// - A slot is in view when its x is at or right of the chart area's left edge (x >= left): the
//   oldest slot of a full-width mode lands exactly on that edge and is painted.
// - A line never joins two points of different days (the 15:00 slot of an older day shares its x
//   with the 9:30 slot of the day after it), whether or not the older day has a 15:00 record.
// - Each series is painted as whole polylines in the order the slot loop visits the series
//   (market pane, overlay, candles, turnover, MACD overlay, indicator pane, price line, averages,
//   signals); the panes do not overlap, so only the main pane's layers cover one another.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "display/BuyPoint.h"
#include "analysis/IndicatorParams.h"
#include "display/ChartPicture.h"
#include "market/HqData.h"

namespace kv {

class WarnDefList;

// ---- Options ------------------------------------------------------------------------------------

enum ChartMode : int {
  kModePractical = 0,  // "实用模式": zoom pixels per slot, the right edge a little ahead of the market
  kModeHalfDay = 1,
  kModeOneDay = 2,
  kModeOneAndHalfDays = 3,
  kModeTwoDays = 4,
  kModeThreeDays = 5,
};

enum ChartIndicator : int { kIndicatorOwn = 0, kIndicatorMacd = 1, kIndicatorKdj = 2, kIndicatorBoll = 3 };

// The series of the market pane, in the order of its radio buttons (currentOverlay); the main
// pane's overlay choice is this plus one (0 is "none").
enum ChartSeries : int {
  kSeriesShanghai = 0,
  kSeriesShenzhen = 1,
  kSeriesComposite = 2,
  kSeriesStock = 3,
  kSeriesWarrant = 4,
  kSeriesCount = 5,
};

inline constexpr double kDefaultPane2Ratio = 0.23;
inline constexpr double kDefaultPane3Ratio = 0.2;
inline constexpr double kDefaultPane4Ratio = 0.18;
// A sub-pane is painted only above this share of the height.
inline constexpr double kPaneMinRatio = 0.04;

struct ChartOptions {
  int mode = kModeOneDay;
  int period = 30;  // slot length in seconds: 30, 60, 90 or 120
  int zoom = 2;     // pixels per slot in kModePractical, 2 to 7
  int indicator = kIndicatorMacd;
  int overlay = 0;         // 0 none, else the ChartSeries + 1 drawn grey in the main pane
  int currentOverlay = 0;  // the ChartSeries of the market pane's scale and bars
  bool showAvgLine = true, showMa1 = false, showMa2 = true, showMa3 = true;
  bool candles = false;
  bool macdOverlay = false;
  bool showPane2 = true, showPane3 = true, showPane4 = true;
  bool showIndexSh = true, showIndexSz = false, showIndexWarrant = true, showStock = false;
  bool colourLine = false;
  bool threeDayCandles = false;
  double pane2Ratio = kDefaultPane2Ratio;
  double pane3Ratio = kDefaultPane3Ratio;
  double pane4Ratio = kDefaultPane4Ratio;
  bool crosshair = false;
};

// 30, 60, 90 or 120; anything else is 30.
int NormalPeriod(int seconds);
// 2 to 7.
int ClampZoom(int zoom);
// A pane switched off gets a ratio of 0; one switched on with a ratio below kPaneMinRatio gets its
// default back. The chart applies this at every build, so the ratios it keeps are these.
void ApplyPaneSwitches(ChartOptions& o);

// ---- Geometry -----------------------------------------------------------------------------------

struct ChartLayout {
  Rect client;
  Rect area;              // the client less 41 (57 with three-day candles) left, 1 top, 34 right, 2 bottom
  Rect strip;             // the lowest 16 pixels of the area: the market headers
  Rect main;              // the main pane (two header lines, plot, time labels)
  Rect mainPlot;          // the main pane less 25 at the top and 11 at the bottom
  Rect pane2;             // turnover, plotted over its whole height
  Rect pane3, pane3Plot;  // indicator; the plot leaves 12 at the top (legend) and 4 below
  Rect pane4, pane4Plot;  // market comparison; likewise
  bool shown2 = false, shown3 = false, shown4 = false;
};

// The panes of a client of width x height with the (switched) ratios of o. Each cut is rounded
// towards zero, pane 4 first from the bottom up.
ChartLayout LayOutChart(const ChartOptions& o, int width, int height);

// ---- Time axis ----------------------------------------------------------------------------------

// The trading second of the rightmost slot, from the second of the newest composite index record
// (0 when there is none yet).
int ChartExtent(int mode, int period, int newestSecond);
// Pixels per slot.
double ChartSlotWidth(int mode, int zoom, int period, int areaWidth);

struct ChartSlot {
  int x = 0;          // pixel column
  int second = 0;     // trading second of the slot's end
  int joint = 1;      // 0 for the 15:00 slot of an older day, at the x of the next day's 9:30
  double time = 0;    // date-time of the slot's end
  int day = 0;        // index into ChartModel::Days()
};

// "HH:MM" of a trading second (11:30 for the whole lunch break).
std::string SlotTimeText(int second);

// ---- Scales -------------------------------------------------------------------------------------

// A pixel coordinate or length, truncated. Far outside any window (or no number, from a faulty
// quote or a previous close near zero): held where the cast is defined.
inline int BoundedPixels(double v) {
  if (!(v > -1.0e6)) return -1000000;
  if (v > 1.0e6) return 1000000;
  return static_cast<int>(v);
}

// y = y0 - value * k, truncated.
struct ChartScale {
  double hi = 0;
  double lo = 0;
  double k = 0;   // pixels per unit
  double y0 = 0;  // y of the value 0
  int Y(double value) const { return BoundedPixels(y0 - value * k); }
  double ValueAt(int y) const { return k != 0 ? (y0 - y) / k : 0.0; }
};

// The running maximum and minimum that the range calls of one pane share.
struct RangeRun {
  double max = -100000.0;
  double min = 100000.0;
};

// A security's change ratio at price against base (0 when either is below 0.00001).
double ChangeOf(double price, double base);

// The scale of a pane that shows lists (one security, newest day first) as changes against the
// newest list's previous close. lastStart: the first trading second looked at in the last list
// (the oldest day in view); earlier records there are left out. Widens by 2 % of the span, takes
// in run's extremes, spans at least 1.2 %, and leaves run at the result. turnoverFullScale, when
// given, gets 5 times the average turnover per second over the records looked at (units of 100
// yuan per second), at least 1 so that the turnover pane always has a scale.
ChartScale RangeOfSeries(const CHqSeries* const* lists, int count, int lastStart, const Rect& rect, RangeRun& run,
                         std::uint32_t* turnoverFullScale = nullptr);

// The step of a ratio grid: (hi - lo) / divisions cut to thousandths, at least 0.001.
double RatioGridStep(double hi, double lo, int divisions);

// The grid of a pane drawn as changes: lines at 0, +-step, +-2 step ... at least 2 pixels inside
// rect (the zero line a 3-pixel band), labelled right with the percentage and left with the price
// base * (1 +- v) in the format of kind; kind kRawGrid labels both sides with v itself. Returns
// the y of the line nearest the rectangle's middle (the pane's bar base).
inline constexpr int kRawGrid = -1;
int DrawRatioGrid(ChartPicture& pic, double base, int kind, const Rect& rect, int divisions,
                  const ChartScale& scale);

// ---- Colours and texts --------------------------------------------------------------------------

inline constexpr Colour kChartWhite = Rgb(255, 255, 255);
inline constexpr Colour kChartRed = Rgb(255, 0, 0);
inline constexpr Colour kChartDarkRed = Rgb(128, 0, 0);
inline constexpr Colour kChartGridGrey = Rgb(224, 224, 224);
inline constexpr Colour kChartHalfHourGrey = Rgb(192, 192, 192);
inline constexpr Colour kChartGrey = Rgb(128, 128, 128);
inline constexpr Colour kChartLabelGreen = Rgb(0, 224, 0);
inline constexpr Colour kChartGreen = Rgb(0, 255, 0);
inline constexpr Colour kChartBarGreen = Rgb(0, 192, 0);
inline constexpr Colour kChartYellow = Rgb(255, 255, 0);
inline constexpr Colour kChartMagenta = Rgb(255, 0, 255);
inline constexpr Colour kChartOrange = Rgb(255, 128, 0);
inline constexpr Colour kChartBlue = Rgb(0, 128, 255);
inline constexpr Colour kChartRising = Rgb(255, 81, 82);
inline constexpr Colour kChartFalling = Rgb(82, 255, 255);
inline constexpr Colour kChartNavy = Rgb(0, 0, 128);
inline constexpr Colour kChartStrip = Rgb(32, 32, 32);

// The colour of the coloured price line for a slope g (change per trading second).
Colour SlopeColour(double g);
// The label of a ratio grid line at v: the percentage with one decimal and no sign.
std::string GridPercentText(double v);
Colour GridLabelColour(double v);

// ---- Candles ------------------------------------------------------------------------------------

struct ChartCandle {
  float open = 0, close = 0, high = 0, low = 0;
  bool Rising() const { return close >= open - 0.00001f; }
};

// The candle of the traded records of list (cumulative volume above 0) in the trading seconds
// (from, to]; none when there is none. High and low start from the first price.
std::optional<ChartCandle> CandleOf(const CHqSeries& list, int from, int to);

// ---- The model ----------------------------------------------------------------------------------

// What a build reads.
struct ChartSource {
  const MarketStore* store = nullptr;
  const CHqData* day = nullptr;  // the newest day of the axis; none: the day on show, else the newest
  std::string warrantCode;       // empty: no warrant selected
  const IndicatorParams* params = nullptr;  // none: the process-wide set
  std::optional<BuyPoint> buyPoint;
  const WarnDefList* warnings = nullptr;  // whose system warnings' chart marks pick the signals drawn
};

// A loaded day the time axis reaches, with the five day lists the chart reads of it.
struct ChartDay {
  const CHqData* table = nullptr;
  const CHqSeries* lists[kSeriesCount] = {};
  bool inView = false;  // its lists are among the data sets (its first slot is in view)
};

// Hot spots of the legends, for the mouse. Reset to the bottom strip at every build, then set by
// the legends that are drawn.
struct ChartHotSpots {
  Rect mainLegend[4];   // average line, MA1, MA2, MA3
  Rect pane4Checks[4];  // Shanghai, Shenzhen, composite, stock
  Rect pane4Radios[4];  // currentOverlay 0..3
  Rect buyPoint;        // empty when there is none
};

class ChartModel {
 public:
  // Builds geometry, slots, scales and the picture for a client of width x height. options should
  // have had ApplyPaneSwitches; period and zoom are taken normalised.
  const ChartPicture& Build(const ChartSource& source, const ChartOptions& options, int width, int height);

  const ChartPicture& Picture() const { return picture_; }
  const ChartLayout& Layout() const { return layout_; }
  const std::vector<ChartSlot>& Slots() const { return slots_; }
  const std::vector<ChartDay>& Days() const { return days_; }
  int Extent() const { return extent_; }
  double SlotWidth() const { return slotWidth_; }
  int VisibleStart() const { return visibleStart_; }
  bool InView(const ChartSlot& s) const { return s.x >= layout_.area.left; }

  // The first slot from the right whose x is not right of x + zoom / 2; -1 when none is.
  int SlotAt(int x) const;
  // The first slot from the right of day (an index of Days()) whose second is not after second;
  // -1 when there is none.
  int SlotOf(int day, int second) const;

  // Main pane: ratio against the warrant's previous close <-> y.
  const ChartScale& MainScale() const { return main_; }
  double WarrantBase() const { return base_[kSeriesWarrant]; }
  int PriceY(double price) const { return main_.Y(ChangeOf(price, WarrantBase())); }
  double PriceAt(int y) const { return (main_.ValueAt(y) + 1.0) * WarrantBase(); }
  // Pane 2: the full scale in units of 100 yuan per second (at least 1).
  std::uint32_t TurnoverFullScale() const { return fullScale_; }
  // Pane 3: the scale of its values and its reference (50 for KDJ, the warrant's previous close
  // for MACD and BOLL).
  const ChartScale& Pane3Scale() const { return pane3_; }
  double Pane3Reference() const { return pane3Ref_; }
  // Pane 4: the scale and the previous close of currentOverlay's series.
  const ChartScale& Pane4Scale() const { return pane4_; }
  double Pane4Base() const { return pane4Base_; }

  const ChartHotSpots& HotSpots() const { return hot_; }
  // Primitives from this index on are the headers and legends; lines drawn over the chart go
  // before them.
  std::size_t HeadersStart() const { return headersStart_; }

 private:
  struct Sample {
    int slot;
    int record;
    int day;
  };

  void ResolveDays(const ChartSource& source);
  void BuildSlots();
  void SampleSeries();
  void ComputeScales();
  void DrawFrame();
  void DrawGrids();
  void DrawTimeGrid();
  void DrawThreeDayCandles();
  void DrawPane4Series();
  void DrawOverlay();
  void DrawCandles();
  void DrawPane2Series();
  void DrawMacdOverlay();
  void DrawPane3Series();
  void DrawPriceLine();
  void DrawAverages();
  void DrawSignals();
  void DrawExtremes();
  void DrawBuyPoint();
  void DrawCurrentMarker();
  void DrawHeaders();
  void DrawLegends();
  void DrawMainLegend(int y);
  void DrawPane2Legend(int y);
  void DrawPane3Legend(int y);
  void DrawPane4Legend(int y);

  const CHqRecord& RecordOf(int series, const Sample& s) const;
  const CHqSeries* NewestList(int series) const { return days_.empty() ? nullptr : days_[0].lists[series]; }
  double Ratio(int series, const CHqRecord& r) const { return ChangeOf(r.price, base_[series]); }
  // Draws one line of values over the samples of a series; a run ends at a day change and where
  // value gives nothing.
  template <typename ValueY>
  void SeriesLine(int series, Colour colour, ValueY valueY);
  void CheckBox(int x, int y, bool on);
  void Radio(int x, int y, bool on);
  void ArrowAt(int x, int top, bool up);
  void PointerLabel(int px, int py, bool toLeft, const std::string& text, Colour colour);

  // Inputs of the build.
  const MarketStore* store_ = nullptr;
  const IndicatorParams* params_ = nullptr;
  ChartOptions o_;
  std::optional<BuyPoint> buyPoint_;
  const WarnDefList* warnings_ = nullptr;
  std::size_t newestIndex_ = 0;  // of days_[0] in the store
  std::string warrantCode_;

  ChartLayout layout_;
  std::vector<ChartDay> days_;
  std::vector<ChartSlot> slots_;
  int inViewSlots_ = 0;  // slots_[0 .. inViewSlots_) are in view
  int extent_ = 0;
  double slotWidth_ = 0;
  int visibleStart_ = 0;
  int inViewDays_ = 0;  // days_[0 .. inViewDays_) are data sets

  std::vector<Sample> samples_[kSeriesCount];
  double base_[kSeriesCount] = {};
  ChartScale main_;
  int mainBarBase_ = 0;
  std::uint32_t fullScale_ = 1;
  ChartScale pane3_;
  double pane3Ref_ = 0;
  ChartScale pane4_;
  double pane4Base_ = 0;
  int pane4BarBase_ = 0;
  ChartHotSpots hot_;
  std::size_t headersStart_ = 0;

  std::vector<const CHqSeries*> scratchLists_;
  ChartPicture picture_;
};

}  // namespace kv
