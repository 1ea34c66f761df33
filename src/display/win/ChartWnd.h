// The chart window (the main window's child 2002): ChartModel draws the selected warrant's chart
// as a list of primitives; this window executes the list into an off-screen bitmap of its size at
// every Redraw and only copies the invalid part of that bitmap when it paints. It erases nothing.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "display/ChartInteract.h"
#include "display/ChartModel.h"
#include "display/HqListModel.h"
#include "display/win/ReadOutWnd.h"
#include "ui/win/Gdi.h"

namespace kv {

// Executes a chart picture with GDI. Pens and brushes are made once per colour (and width and
// style) and kept for later pictures; the font (Arial, 12 pixels) once. Every object it selects
// into the DC is put back at the end of a Paint.
class ChartPainter {
 public:
  // The GDI calls of a Paint by kind: a polyline of n points counts as the MoveToEx and n - 1
  // LineTo calls it replaces, a frame or an ellipse as one rectangle fill.
  struct Calls {
    long moveTo = 0;
    long lineTo = 0;
    long textOut = 0;
    long fillRect = 0;
  };

  ChartPainter();
  void Paint(HDC dc, const ChartPicture& picture);
  const Calls& LastCalls() const { return calls_; }
  // Pens and brushes kept (the number stays bounded by the chart's colours).
  std::size_t CachedObjects() const { return pens_.size() + brushes_.size(); }

 private:
  struct PenKey {
    Colour colour;
    int width;
    PenStyle style;
  };
  HPEN PenOf(Colour colour, int width, PenStyle style);
  HBRUSH BrushOf(Colour colour);

  gdi::Font font_;
  std::vector<std::pair<PenKey, gdi::Pen>> pens_;
  std::vector<std::pair<Colour, gdi::Brush>> brushes_;
  std::vector<POINT> points_;
  Calls calls_;
};

class CChartWnd {
 public:
  // The message the chart sends its parent after the current records moved (browse mode): what
  // shows values of the current record follows.
  static constexpr UINT kMsgCurrentMoved = 0x75D;
  // The buy point menu's commands, as the quote list's chart menu has them.
  static constexpr int kCmdSellNow = 91;
  static constexpr int kCmdCorrect = 92;
  static constexpr int kCmdClearBuyPoint = 93;

  // store and list outlive the window: the chart shows the store's day on show and the quote
  // list's selected warrant. Browse mode moves the current records of the day lists, and the
  // lines drawn are kept in the warrant's catalogue entry.
  CChartWnd(MarketStore& store, const HqListModel& list);
  ~CChartWnd();
  CChartWnd(const CChartWnd&) = delete;
  CChartWnd& operator=(const CChartWnd&) = delete;

  // A visible child window of parent with the control id.
  bool Create(HWND parent, int id, HINSTANCE instance);
  HWND Hwnd() const { return hwnd_; }

  // The options; the main window writes them and then calls Redraw.
  ChartOptions options;
  void SetPeriod(int seconds) { options.period = NormalPeriod(seconds); }
  void SetZoom(int zoom) { options.zoom = ClampZoom(zoom); }
  // The user's warnings, whose system warnings' chart marks pick the signals drawn; it outlives
  // the window. None draws every signal.
  void SetWarnings(const WarnDefList* warnings) { warnings_ = warnings; }
  // The buy point of a warrant (by code) on the day of that date, if it has one there.
  std::function<std::optional<BuyPoint>(const std::string& code, const std::string& day)> buyPointOf;

  // A legend was clicked and options changed: the main window's control for it follows.
  std::function<void(ChartTarget target, int index)> onLegend;
  // A command of the buy point menu.
  std::function<void(int command)> onBuyPointCommand;
  // A right click that is not taken by a line or the buy point: the price there (main scale).
  std::function<void(float price)> onTradeAt;
  // The line drawing mode went on or off: the main window's button follows.
  std::function<void(bool on)> onLineMode;
  // A line was drawn, moved or deleted: the lines are to be kept.
  std::function<void()> onLinesChanged;

  // Rebuilds the model and the off-screen picture and invalidates the window; nothing while the
  // window has no area.
  void Redraw();

  // Line drawing: BeginLine waits for the start of a new line (a second call cancels); CancelLine
  // ends drawing and tells whether a line was pending; DeleteAllLines removes the selected
  // warrant's lines.
  void BeginLine();
  bool CancelLine();
  void DeleteAllLines();
  int LineState() const { return editor_.State(); }
  // The chart's keys: Left and Right browse (ctrl: 10 records), Up and Down zoom in the practical
  // mode. Whether the key was used.
  bool OnKey(UINT vk, bool ctrl);
  const CReadOutWnd& ReadOutWindow() const { return readOut_; }

  const ChartModel& Model() const { return model_; }
  const ChartPainter& Painter() const { return painter_; }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  void OnPaint();
  // What the mouse routing reads of the window.
  ChartMouse MouseState();
  void OnMouseMove(ChartPoint p, WPARAM keys);
  void OnLeftDown(ChartPoint p);
  void OnLeftDouble(ChartPoint p);
  void OnLeftUp();
  void OnRightDown(ChartPoint p);
  // The read-out beside the pointer, when ReadOutMayShow allows it (else it goes); watched on a
  // timer while it stands.
  void ShowReadOut(const ReadOut& texts);
  void HideReadOut();
  bool ReadOutAllowed() const;
  void ShowBuyPointMenu(ChartPoint p);
  void Browse(ChartPoint p);
  void NotifyMoved();
  void LinesChanged();
  void InvertRubberLine();
  void ToggleEndSquares(const HoveredLine& h);
  std::vector<ChartLine>* Lines();
  std::string WarrantCode() const;

  MarketStore& store_;
  const HqListModel& list_;
  HWND hwnd_ = nullptr;
  ChartModel model_;
  ChartPainter painter_;
  ChartPicture linePicture_;
  std::unique_ptr<gdi::MemoryBitmap> picture_;
  const WarnDefList* warnings_ = nullptr;
  std::optional<BuyPoint> buyPoint_;
  CReadOutWnd readOut_;
  LineEditor editor_;
  std::vector<LineHit> hits_;
  HoveredLine hovered_;
  int armed_ = kBorderNone;
  bool dragging_ = false;
  LPCSTR cursor_ = IDC_ARROW;
};

}  // namespace kv
