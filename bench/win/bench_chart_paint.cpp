// Figures of the chart window's redraw on real GDI (a Windows program, run under Wine): the chart
// model builds the picture and ChartPainter executes it into an off-screen bitmap of 1920 x 1080,
// exactly what CChartWnd::Redraw does. The picture is bench_chart_model's (three-day mode,
// 30-second slots, everything on).
//
// The figure that counts is its ratio to a floor measured in the same run: the same number of
// MoveToEx, LineTo, TextOut and FillRect calls as the painter reports for that picture (a polyline
// counts as its MoveToEx and LineTo calls, a frame or ellipse as one FillRect), at the picture's
// own coordinates and texts, issued straight into a memory DC of the same size with one pen, one
// brush and the chart's font selected once. The ratio (counter ratio_to_floor) should be at most
// 1.5. Both are timed in alternating rounds and the medians compared, so a slow spell of the
// machine hits both.
//
// Google Benchmark is not built for Windows here, so this program has its own small harness and
// prints in Google Benchmark's console form. Run it under Wine on a virtual display:
//   tests/e2e/run-e2e.sh win64 build/win64/e2e-out/bench build/win64/bench/win/bench_chart_paint.exe
// (win32 and build/win32 where 32-bit programs run). Arguments: [rounds] [iterations per round].
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ChartBenchMarket.h"
#include "display/win/ChartWnd.h"
#include "display/win/QuoteDraw.h"
#include "ui/win/Gdi.h"

namespace kv {
namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

double Now() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// The floor's calls, taken from the picture once: only the calls themselves are timed.
struct FloorCall {
  enum Kind { kMoveTo, kLineTo, kText, kFill } kind;
  int x1, y1, x2, y2;
  std::string text;
};

std::vector<FloorCall> FloorCallsOf(const ChartPicture& picture) {
  std::vector<FloorCall> calls;
  for (const ChartPrim& p : picture.Prims()) {
    switch (p.kind) {
      case PrimKind::kLine:
        calls.push_back({FloorCall::kMoveTo, p.x1, p.y1, 0, 0, {}});
        calls.push_back({FloorCall::kLineTo, p.x2, p.y2, 0, 0, {}});
        break;
      case PrimKind::kPolyline: {
        const ChartPoint* pts = picture.Points(p);
        calls.push_back({FloorCall::kMoveTo, pts[0].x, pts[0].y, 0, 0, {}});
        for (std::uint32_t i = 1; i < p.count; ++i) calls.push_back({FloorCall::kLineTo, pts[i].x, pts[i].y, 0, 0, {}});
        break;
      }
      case PrimKind::kFillRect:
      case PrimKind::kFrameRect:
      case PrimKind::kEllipse:
        calls.push_back({FloorCall::kFill, p.x1, p.y1, p.x2, p.y2, {}});
        break;
      case PrimKind::kText:
        calls.push_back({FloorCall::kText, p.x1, p.y1, 0, 0, std::string(picture.Text(p))});
        break;
      case PrimKind::kClip:
      case PrimKind::kNoClip:
        break;
    }
  }
  return calls;
}

void IssueFloor(HDC dc, const std::vector<FloorCall>& calls, HBRUSH brush) {
  for (const FloorCall& c : calls) {
    switch (c.kind) {
      case FloorCall::kMoveTo:
        MoveToEx(dc, c.x1, c.y1, nullptr);
        break;
      case FloorCall::kLineTo:
        LineTo(dc, c.x1, c.y1);
        break;
      case FloorCall::kText:
        TextOutA(dc, c.x1, c.y1, c.text.data(), static_cast<int>(c.text.size()));
        break;
      case FloorCall::kFill: {
        const RECT rc{c.x1, c.y1, c.x2, c.y2};
        FillRect(dc, &rc, brush);
        break;
      }
    }
  }
}

int Run(int rounds, int perRound) {
  const bench::ChartBenchMarket market;
  const ChartSource source = market.Source();
  const ChartOptions options = bench::ChartBenchMarket::AllOn();

  gdi::WindowDC screen(nullptr);
  gdi::MemoryBitmap chartBitmap(screen.Get(), kWidth, kHeight);
  gdi::MemoryBitmap floorBitmap(screen.Get(), kWidth, kHeight);
  if (!chartBitmap || !floorBitmap) {
    std::fprintf(stderr, "bench_chart_paint: no %dx%d bitmap (is there a display?)\n", kWidth, kHeight);
    return 1;
  }

  ChartModel model;
  ChartPainter painter;
  auto redraw = [&] {
    painter.Paint(chartBitmap.Dc(), model.Build(source, options, kWidth, kHeight));
    GdiFlush();
  };
  redraw();
  const ChartPainter::Calls counts = painter.LastCalls();
  const std::vector<FloorCall> floorCalls = FloorCallsOf(model.Picture());
  long floorCounts[4] = {};
  for (const FloorCall& c : floorCalls) ++floorCounts[c.kind];
  if (floorCounts[FloorCall::kMoveTo] != counts.moveTo || floorCounts[FloorCall::kLineTo] != counts.lineTo ||
      floorCounts[FloorCall::kText] != counts.textOut || floorCounts[FloorCall::kFill] != counts.fillRect) {
    std::fprintf(stderr, "bench_chart_paint: the floor does not issue the painter's calls\n");
    return 1;
  }

  // The floor's DC: one pen, one brush and the chart's font, selected once.
  HDC floorDc = floorBitmap.Dc();
  gdi::Pen pen = gdi::MakePen(PS_SOLID, 1, RGB(255, 255, 255));
  gdi::Brush brush = gdi::MakeSolidBrush(RGB(82, 255, 255));
  gdi::Font font = gdi::MakeArialFont();
  gdi::SelectGuard penSel(floorDc, pen.Get());
  gdi::SelectGuard fontSel(floorDc, font.Get());
  SetBkMode(floorDc, TRANSPARENT);
  SetTextColor(floorDc, RGB(255, 255, 255));
  auto floor = [&] {
    IssueFloor(floorDc, floorCalls, brush.Get());
    GdiFlush();
  };
  floor();

  // Each round: the redraw, the floor, then the model alone and the painting alone for the note.
  std::vector<double> chartTimes, floorTimes, modelTimes, paintTimes;
  for (int r = 0; r < rounds; ++r) {
    double t0 = Now();
    for (int i = 0; i < perRound; ++i) redraw();
    chartTimes.push_back((Now() - t0) / perRound);
    t0 = Now();
    for (int i = 0; i < perRound; ++i) floor();
    floorTimes.push_back((Now() - t0) / perRound);
    t0 = Now();
    for (int i = 0; i < perRound; ++i) model.Build(source, options, kWidth, kHeight);
    modelTimes.push_back((Now() - t0) / perRound);
    t0 = Now();
    for (int i = 0; i < perRound; ++i) {
      painter.Paint(chartBitmap.Dc(), model.Picture());
      GdiFlush();
    }
    paintTimes.push_back((Now() - t0) / perRound);
  }

  const double chart = Median(chartTimes);
  const double floorTime = Median(floorTimes);
  const double ratio = floorTime > 0 ? chart / floorTime : 0.0;
  std::printf("Run on Windows (or Wine): %d rounds of %d iterations, medians per iteration\n", rounds, perRound);
  std::printf("calls per picture: MoveToEx %ld, LineTo %ld, TextOut %ld, FillRect %ld (%zu primitives)\n",
              counts.moveTo, counts.lineTo, counts.textOut, counts.fillRect, model.Picture().Size());
  std::printf("%s\n", std::string(100, '-').c_str());
  std::printf("%-32s %13s %15s %12s %s\n", "Benchmark", "Time", "CPU", "Iterations", "UserCounters...");
  std::printf("%s\n", std::string(100, '-').c_str());
  // Wall-clock times only: Wine's thread clock is too coarse to tell CPU time at this scale.
  std::printf("%-32s %10.3f ms %15s %12d floor_ms=%.3f model_ms=%.3f paint_ms=%.3f ratio_to_floor=%.3f\n",
              "BM_ChartPaintMode5FullHd", chart * 1e3, "-", rounds * perRound, floorTime * 1e3,
              Median(modelTimes) * 1e3, Median(paintTimes) * 1e3, ratio);
  std::printf("%-32s %10.3f ms %15s %12d\n", "BM_ChartPaintFloor", floorTime * 1e3, "-", rounds * perRound);
  std::fflush(stdout);
  return 0;
}

}  // namespace
}  // namespace kv

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  const int perRound = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
  return kv::Run(rounds, perRound);
}
