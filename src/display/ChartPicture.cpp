/*
 * Records drawing calls as a flat list of primitives. Polyline points and text bytes live in two
 * side buffers, and each primitive points into them by a first index and a count. The list can
 * also be dumped as text, one line per primitive. A polyline is built with BeginPolyline, then
 * AddPoint, then EndPolyline through a pending primitive, which joins the list only once it has at
 * least two points. Beginning a new polyline ends any open one first, and Clear resets all three
 * buffers and the open state.
 */
#include "display/ChartPicture.h"

#include <cstdio>

namespace kv {

namespace {

// Sets only the kind, the colour and the two corners; width, style, align, fill, first and count
// keep the ChartPrim defaults.
ChartPrim Prim(PrimKind kind, Colour colour, int x1, int y1, int x2, int y2) {
  ChartPrim p;
  p.kind = kind;
  p.colour = colour;
  p.x1 = x1;
  p.y1 = y1;
  p.x2 = x2;
  p.y2 = y2;
  return p;
}

void AppendColour(std::string& out, Colour c) {
  char buf[16];
  // Red is read from the low byte, green from the next and blue from the third, so 0x00FF8000
  // prints as "#0080ff"; the top byte is ignored.
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", static_cast<unsigned>(c & 0xFF), static_cast<unsigned>((c >> 8) & 0xFF),
                static_cast<unsigned>((c >> 16) & 0xFF));
  out += buf;
}

void AppendRect(std::string& out, const ChartPrim& p) {
  char buf[64];
  std::snprintf(buf, sizeof buf, " %d,%d %d,%d ", p.x1, p.y1, p.x2, p.y2);
  out += buf;
}

void AppendQuoted(std::string& out, std::string_view text) {
  out += '"';
  for (char ch : text) {
    const auto u = static_cast<unsigned char>(ch);
    // Control bytes, DEL, bytes 0x80 and above, and the quote and backslash themselves become
    // \xNN, so the text stays on one line and its closing quote is unambiguous; a multi-byte UTF-8
    // character turns into several escapes.
    if (u < 0x20 || u >= 0x7F || ch == '"' || ch == '\\') {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", u);
      out += buf;
    } else {
      out += ch;
    }
  }
  out += '"';
}

const char* AlignText(int align) {
  static const char* const names[] = {"LT", "RT", "CT", "??", "LB", "RB", "CB", "??"};
  return names[align & 7];
}

}  // namespace

void ChartPicture::Clear() {
  prims_.clear();
  points_.clear();
  texts_.clear();
  open_ = false;
}

void ChartPicture::Line(int x1, int y1, int x2, int y2, Colour colour, int width, PenStyle style) {
  ChartPrim p = Prim(PrimKind::kLine, colour, x1, y1, x2, y2);
  p.width = static_cast<std::uint8_t>(width);
  p.style = style;
  prims_.push_back(p);
}

void ChartPicture::FillRect(const Rect& r, Colour colour) {
  // An empty or inverted rectangle, such as right equal to left, is dropped; Line, Ellipse and
  // Clip make no such check.
  if (r.right <= r.left || r.bottom <= r.top) return;
  prims_.push_back(Prim(PrimKind::kFillRect, colour, r.left, r.top, r.right, r.bottom));
}

void ChartPicture::FrameRect(const Rect& r, Colour colour) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  prims_.push_back(Prim(PrimKind::kFrameRect, colour, r.left, r.top, r.right, r.bottom));
}

void ChartPicture::Ellipse(const Rect& box, Colour outline, int width, Colour fill) {
  ChartPrim p = Prim(PrimKind::kEllipse, outline, box.left, box.top, box.right, box.bottom);
  p.width = static_cast<std::uint8_t>(width);
  p.fill = fill;
  prims_.push_back(p);
}

void ChartPicture::Text(int x, int y, std::string_view text, Colour colour, int align) {
  // Empty texts add nothing.
  if (text.empty()) return;
  ChartPrim p = Prim(PrimKind::kText, colour, x, y, x, y);
  p.align = static_cast<std::uint8_t>(align);
  // The bytes are appended to texts_ and the primitive keeps their offset and length, not a
  // pointer, so later appends that move the buffer leave it valid.
  p.first = static_cast<std::uint32_t>(texts_.size());
  p.count = static_cast<std::uint32_t>(text.size());
  texts_.append(text);
  prims_.push_back(p);
}

void ChartPicture::Clip(const Rect& r) {
  prims_.push_back(Prim(PrimKind::kClip, 0, r.left, r.top, r.right, r.bottom));
}

void ChartPicture::NoClip() { prims_.push_back(Prim(PrimKind::kNoClip, 0, 0, 0, 0, 0)); }

void ChartPicture::BeginPolyline(Colour colour, int width) {
  // Beginning while a polyline is open closes the earlier one first, and it is kept if it has two
  // points.
  if (open_) EndPolyline();
  polyline_ = Prim(PrimKind::kPolyline, colour, 0, 0, 0, 0);
  polyline_.width = static_cast<std::uint8_t>(width);
  // The points of this polyline follow on from this index; AddPoint only counts them.
  polyline_.first = static_cast<std::uint32_t>(points_.size());
  polyline_.count = 0;
  open_ = true;
}

void ChartPicture::AddPoint(int x, int y) {
  // Points given while no polyline is open are ignored.
  if (!open_) return;
  points_.push_back({x, y});
  ++polyline_.count;
}

void ChartPicture::EndPolyline() {
  if (!open_) return;
  open_ = false;
  // A run of zero or one point is discarded, and its point is removed by cutting points_ back to
  // its size at BeginPolyline.
  if (polyline_.count < 2) {
    points_.resize(polyline_.first);
    return;
  }
  prims_.push_back(polyline_);
}

std::string ChartPicture::ToText() const {
  std::string out;
  // Reserves a rough 40 bytes per output line.
  out.reserve(prims_.size() * 40);
  char buf[96];
  for (const ChartPrim& p : prims_) {
    switch (p.kind) {
      case PrimKind::kLine:
        std::snprintf(buf, sizeof buf, "line %d,%d %d,%d ", p.x1, p.y1, p.x2, p.y2);
        out += buf;
        AppendColour(out, p.colour);
        std::snprintf(buf, sizeof buf, " w%d%s", p.width, p.style == PenStyle::kDot ? " dot" : "");
        out += buf;
        break;
      case PrimKind::kPolyline: {
        out += "poly ";
        AppendColour(out, p.colour);
        std::snprintf(buf, sizeof buf, " w%d:", p.width);
        out += buf;
        const ChartPoint* pts = Points(p);
        for (std::uint32_t i = 0; i < p.count; ++i) {
          std::snprintf(buf, sizeof buf, " %d,%d", pts[i].x, pts[i].y);
          out += buf;
        }
        break;
      }
      case PrimKind::kFillRect:
        out += "fill";
        AppendRect(out, p);
        AppendColour(out, p.colour);
        break;
      case PrimKind::kFrameRect:
        out += "frame";
        AppendRect(out, p);
        AppendColour(out, p.colour);
        break;
      case PrimKind::kEllipse:
        out += "ellipse";
        AppendRect(out, p);
        // An outline or fill of kNoColour prints as "-".
        if (p.colour == kNoColour) {
          out += "-";
        } else {
          AppendColour(out, p.colour);
        }
        std::snprintf(buf, sizeof buf, " w%d ", p.width);
        out += buf;
        if (p.fill == kNoColour) {
          out += "-";
        } else {
          AppendColour(out, p.fill);
        }
        break;
      case PrimKind::kText:
        std::snprintf(buf, sizeof buf, "text %d,%d %s ", p.x1, p.y1, AlignText(p.align));
        out += buf;
        AppendColour(out, p.colour);
        out += ' ';
        AppendQuoted(out, Text(p));
        break;
      case PrimKind::kClip:
        out += "clip";
        AppendRect(out, p);
        // AppendRect ends with a space, and the clip line removes it because nothing follows.
        out.pop_back();
        break;
      case PrimKind::kNoClip:
        out += "noclip";
        break;
    }
    out += '\n';
  }
  return out;
}

}  // namespace kv
