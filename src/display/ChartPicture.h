// The chart's picture as data: a list of drawing primitives (lines, polylines, filled and framed
// rectangles, ellipses, texts, clip changes) in the order they are painted. The chart model fills
// it; the chart window executes it with GDI, one call per primitive, into its off-screen bitmap.
// Every text is drawn in the one chart font (Arial, 12 pixels) on a transparent background.
//
// Coordinates are client pixels. Rectangles (fills, frames, ellipse boxes, clips) are
// left-inclusive and right-exclusive like a Win32 RECT; a line runs from its first point up to,
// but without, its second point, like MoveToEx and LineTo.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "display/HqListModel.h"
#include "display/Rect.h"

namespace kv {

// No colour: an ellipse without outline or fill.
inline constexpr Colour kNoColour = 0xFFFFFFFFu;

enum class PrimKind : std::uint8_t {
  kLine,       // x1,y1 -> x2,y2 with the pen
  kPolyline,   // points[first .. first + count) with the pen
  kFillRect,   // rectangle x1,y1,x2,y2 filled with colour
  kFrameRect,  // 1-pixel outline of the rectangle in colour
  kEllipse,    // in the box x1,y1,x2,y2: outline in colour (kNoColour: none), filled with fill
  kText,       // texts[first .. first + count) at x1,y1, aligned by align, in colour
  kClip,       // later primitives are clipped to the rectangle x1,y1,x2,y2
  kNoClip,     // clipping ends
};

enum class PenStyle : std::uint8_t { kSolid, kDot };

// Where a text's point lies on it: a horizontal and a vertical choice, or-ed.
enum TextAlign : std::uint8_t {
  kTextLeft = 0,
  kTextRight = 1,
  kTextCentre = 2,
  kTextTop = 0,
  kTextBottom = 4,
};

struct ChartPoint {
  int x = 0;
  int y = 0;
  bool operator==(const ChartPoint& o) const { return x == o.x && y == o.y; }
};

struct ChartPrim {
  PrimKind kind = PrimKind::kLine;
  std::uint8_t width = 1;  // pen width of lines, polylines and ellipse outlines
  PenStyle style = PenStyle::kSolid;
  std::uint8_t align = kTextLeft | kTextTop;
  Colour colour = 0;
  Colour fill = kNoColour;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::uint32_t first = 0;  // polylines: into points; texts: into texts
  std::uint32_t count = 0;
};

class ChartPicture {
 public:
  const std::vector<ChartPrim>& Prims() const { return prims_; }
  const ChartPoint* Points(const ChartPrim& p) const { return points_.data() + p.first; }
  std::string_view Text(const ChartPrim& p) const { return std::string_view(texts_).substr(p.first, p.count); }
  std::size_t Size() const { return prims_.size(); }

  // Empties the picture and keeps its memory for the next one.
  void Clear();

  void Line(int x1, int y1, int x2, int y2, Colour colour, int width = 1, PenStyle style = PenStyle::kSolid);
  void FillRect(const Rect& r, Colour colour);
  void FrameRect(const Rect& r, Colour colour);
  void Ellipse(const Rect& box, Colour outline, int width, Colour fill);
  void Text(int x, int y, std::string_view text, Colour colour, int align = kTextLeft | kTextTop);
  void Clip(const Rect& r);
  void NoClip();

  // A polyline point by point; a run of fewer than two points draws nothing.
  void BeginPolyline(Colour colour, int width = 1);
  void AddPoint(int x, int y);
  void EndPolyline();
  bool InPolyline() const { return open_; }

  // One line per primitive, the whole picture as readable text (texts in quotes, bytes outside
  // printable ASCII as \xNN, colours as #rrggbb).
  std::string ToText() const;

 private:
  std::vector<ChartPrim> prims_;
  std::vector<ChartPoint> points_;
  std::string texts_;
  bool open_ = false;
  ChartPrim polyline_;
};

}  // namespace kv
