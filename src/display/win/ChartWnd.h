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

#include "display/ChartModel.h"
#include "display/HqListModel.h"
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
  // store and list outlive the window: the chart shows the store's day on show and the quote
  // list's selected warrant.
  CChartWnd(const MarketStore& store, const HqListModel& list);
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
  std::function<std::optional<ChartBuyPoint>(const std::string& code, const std::string& day)> buyPointOf;

  // Rebuilds the model and the off-screen picture and invalidates the window; nothing while the
  // window has no area.
  void Redraw();

  const ChartModel& Model() const { return model_; }
  const ChartPainter& Painter() const { return painter_; }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  void OnPaint();

  const MarketStore& store_;
  const HqListModel& list_;
  HWND hwnd_ = nullptr;
  ChartModel model_;
  ChartPainter painter_;
  std::unique_ptr<gdi::MemoryBitmap> picture_;
  const WarnDefList* warnings_ = nullptr;
};

}  // namespace kv
