// What the chart's mouse and keys do, as values: which part of a drawn line is under a point,
// which pane border a point arms and the ratio a drag gives, what the read-out window says, the
// browse moves of the day lists' current records, and the line editing states. The chart window
// feeds its mouse and key messages here and executes what comes back.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "display/ChartModel.h"
#include "market/HqData.h"

namespace kv {

// ---- Drawn lines --------------------------------------------------------------------------------

enum LinePart : int { kPartNone = 0, kPartBody = 1, kPartFirstEnd = 2, kPartSecondEnd = 3 };

// The part of the line p1-p2 under c: within 5 pixels of the line (and at most a hundredth of its
// length beyond either end), an end when the foot of c is less than 5 pixels from it. A line of
// length 0 (one end dragged onto the other) has no direction: its first end is hit by distance.
int LinePartAt(ChartPoint p1, ChartPoint p2, ChartPoint c);

// A drawn line as the chart shows it now.
struct LineHit {
  ChartPoint first, second;
  int line = -1;  // index into the warrant's lines
};

// The pixel ends of a line on the model's time axis and main scale; none when either end's day is
// not on the axis or has no slot at or before the end's second.
std::optional<LineHit> PlaceLine(const ChartModel& model, const ChartLine& line);
// The lines of a warrant that the chart can show, in drawing order.
std::vector<LineHit> LineHitList(const ChartModel& model, const std::vector<ChartLine>& lines);

struct HoveredLine {
  int line = -1;
  int part = kPartNone;
  bool operator==(const HoveredLine& o) const { return line == o.line && part == o.part; }
};
// The states of drawing and moving lines (LineEditor below).
enum LineState : int { kLineIdle = 0, kLineWaiting = 1, kLineDragging = 2, kLineMoving = 3 };

// The first line of the list that c hits.
HoveredLine HitLines(const std::vector<LineHit>& hits, ChartPoint c);

// A line end made from a pixel point: the slot at x gives the day and the second, the main scale
// the price. None when no slot lies at or left of x.
struct LineEnd {
  std::string day;
  int second = 0;
  float price = 0;
};
std::optional<LineEnd> LineEndAt(const ChartModel& model, ChartPoint p);
// A line from two pixel points; none when an end has no slot.
std::optional<ChartLine> LineFromPoints(const ChartModel& model, ChartPoint a, ChartPoint b);

// The shown lines as dotted yellow lines clipped to the main pane.
void DrawChartLines(ChartPicture& pic, const ChartModel& model, const std::vector<LineHit>& hits);

// Shorter lines are discarded when drawn: a click without a drag makes none.
inline constexpr int kMinLineLength = 40;

// ---- Pane borders -------------------------------------------------------------------------------

enum ChartBorder : int { kBorderNone = 0, kBorderPane2 = 2, kBorderPane3 = 3, kBorderPane4 = 4 };

// The border a point arms: the top of a shown pane 2, 3 or 4, from 5 pixels above to 2 below
// (pane 2) or 2 above to 5 below (panes 3 and 4) the edge, across the chart area.
int BorderAt(const ChartLayout& layout, ChartPoint p);
// The pane's ratio when its top border is dragged to y, held to 0 .. 0.5.
double DragRatio(const ChartLayout& layout, int border, int y);
// Sets the dragged pane's ratio in the options.
void SetPaneRatio(ChartOptions& o, int border, double ratio);

// ---- Read-out -----------------------------------------------------------------------------------

struct ReadOutLine {
  std::string left, right;
  Colour leftColour = kChartWhite;
  Colour rightColour = kChartWhite;
};
using ReadOut = std::array<ReadOutLine, 3>;

inline constexpr Colour kReadOutBack = Rgb(64, 64, 0);
inline constexpr Colour kReadOutLabel = Rgb(192, 192, 192);

// Three hint texts: the first yellow when it says "已委托", the second when it says "成交:", the
// third green or red by the sign of the number after "盈亏:"; otherwise white.
ReadOut HintReadOut(const std::string& h1, const std::string& h2, const std::string& h3);
// The hint while the line drawing mode waits for the line's start.
ReadOut LineStartHint();
// The value under p: none when p lies outside the chart area from 16 pixels below the main pane's
// top down to pane 4's bottom, or no slot is at or left of it.
std::optional<ReadOut> ValueReadOut(const ChartModel& model, const ChartOptions& o, ChartPoint p);

// The read-out is always on top, so left standing it floats over whatever took the pointer or the
// foreground: another program's window, or a dialog of the client. It stands only while the pointer
// is over the chart itself (no other window in front of the chart there) and the chart's top-level
// window is the foreground window; otherwise it goes, the hint of a line waiting for its start
// included.
bool ReadOutMayShow(bool pointerOnChart, bool chartForeground);

// What lies under the mouse while no line is being drawn or moved.
enum class ChartTarget {
  kNone,
  kMainLegend,   // index: average line, MA1, MA2, MA3
  kPane4Check,   // index: Shanghai, Shenzhen, composite, stock
  kPane4Radio,   // index: currentOverlay
  kBorder,       // index: ChartBorder
  kBuyPoint,
};
struct TargetAt {
  ChartTarget target = ChartTarget::kNone;
  int index = 0;
};
TargetAt ChartTargetAt(const ChartModel& model, ChartPoint p);
// The hint texts of a legend, border or buy point target (none for kNone).
std::optional<ReadOut> TargetHints(const TargetAt& t, const std::optional<BuyPoint>& buyPoint, double lastPrice);

// The main legend box or pane 4 check box flips; the last market line that is on stays on. The
// index of the main window's check box that follows is the caller's.
void FlipMainLegend(ChartOptions& o, int index);
bool FlipPane4Check(ChartOptions& o, int index);

// ---- Mouse priority -----------------------------------------------------------------------------

// What the chart window keeps between mouse messages, as the routing reads it.
struct ChartMouse {
  bool warrant = false;         // a warrant is selected; without one the chart takes no mouse input
  int editor = kLineIdle;       // the line editor's state (LineState)
  int armed = kBorderNone;      // the border the last move armed
  bool draggingBorder = false;  // the left button went down on the armed border
  HoveredLine hovered;          // the line under the mouse at the last move
  int lineCount = 0;            // the warrant's lines
  bool crosshair = false;       // browse mode
  std::optional<BuyPoint> buyPoint;
};

enum class MoveAction {
  kNone,           // no warrant
  kDragBorder,     // the armed border follows the mouse
  kLineStartHint,  // waiting for a new line's start: the hint follows the mouse
  kRubberLine,     // the new line's end follows the mouse
  kHideReadOut,    // a new line is drawn but the mouse left the main pane: only the read-out goes
  kMoveLine,       // the held line follows the mouse
  kTarget,         // a legend, a border or the buy point: its hints
  kHover,          // the lines under the mouse and the value read-out
};
struct MoveRoute {
  MoveAction action = MoveAction::kNone;
  TargetAt target;               // kTarget
  std::optional<ReadOut> hints;  // kTarget
  int arm = kBorderNone;         // the border armed after the move
};
// The first that applies: a border dragged with the left button held, the line editor's state, a
// target that has hints (the buy point's need one), the lines and the values. lastPrice: the
// warrant's newest price, for the buy point's profit.
MoveRoute RouteMouseMove(const ChartModel& model, const ChartMouse& m, ChartPoint p, bool leftHeld, double lastPrice);

enum class PressAction {
  kNone,
  kDragBorder,      // the armed border is taken
  kStartLine,       // the waiting line editor takes the press
  kBuyPointMenu,    // the buy point's menu opens
  kFlipMainLegend,  // index: average line, MA1, MA2, MA3
  kFlipPane4Check,  // index: the market line
  kChooseOverlay,   // index: currentOverlay
  kHoldLine,        // index: the hovered line, taken to be moved
  kBrowse,          // browse mode moves the lists to the slot under the mouse
};
struct PressRoute {
  PressAction action = PressAction::kNone;
  int index = 0;
};
// A left press: the armed border, the waiting line editor, a target, the hovered line (only while
// no line is edited), then browsing in browse mode.
PressRoute RouteLeftPress(const ChartModel& model, const ChartMouse& m, ChartPoint p);

enum class RightAction {
  kNone,
  kCancelLine,    // a line being drawn or moved is given up
  kDeleteLine,    // index: the hovered line
  kBuyPointMenu,  // the buy point's menu opens
  kTradeAt,       // a trade is proposed at the price under the mouse
};
struct RightRoute {
  RightAction action = RightAction::kNone;
  int index = 0;
};
// A right press: the line editor, the hovered line, the buy point, then a trade at the price.
RightRoute RouteRightPress(const ChartModel& model, const ChartMouse& m, ChartPoint p);

// A double click switches browse mode unless a line is being drawn or moved.
inline bool DoubleClickBrowses(const ChartMouse& m) { return m.warrant && m.editor == kLineIdle; }

// ---- Browse -------------------------------------------------------------------------------------

// Every day list of the day (and its composite index) to its last record.
void ResetDayPositions(CHqData& day);
// Leaving browse mode: every list of every loaded day back on its newest record.
void EndBrowse(MarketStore& store);
// Every day list of the day (and its composite index) to its last record not later than t.
void MoveDayPositions(CHqData& day, double t);
// The warrant's current position moves by step records and every other list of its day follows to
// that record's time; false (nothing moved) when the new position lies outside the warrant's list.
bool StepWarrant(CHqData& day, const std::string& code, int step);

// ---- Line editing -------------------------------------------------------------------------------

// The drawing and moving of lines of one warrant, pixel by pixel. The lines belong to the caller.
class LineEditor {
 public:
  int State() const { return state_; }
  ChartPoint Start() const { return start_; }
  ChartPoint End() const { return end_; }

  // Waiting for the start of a new line; a second call cancels.
  void Begin();
  // Back to idle; whether a line was pending.
  bool Cancel();
  // A left press: starts the new line inside the main plot, or takes hold of the hovered line.
  // Whether the press was used.
  bool Press(const ChartModel& model, std::vector<ChartLine>& lines, const HoveredLine& hovered, ChartPoint p);
  // A move with the button held: the rubber line's end, or the held line moves. Whether lines
  // changed.
  bool Drag(const ChartModel& model, std::vector<ChartLine>& lines, ChartPoint p);
  // The button released: a dragged-out line of at least kMinLineLength pixels is appended. Whether
  // lines changed.
  bool Release(const ChartModel& model, std::vector<ChartLine>& lines);

 private:
  int state_ = kLineIdle;
  ChartPoint start_, end_, last_;
};

// "HH:MM:SS" of a date-time.
std::string ClockText(double dateTime);
// Up red, down green, white within 0.00001 of 0.
Colour ChangeColour(double change);

}  // namespace kv
