#include "display/win/ChartWnd.h"

#include "display/win/QuoteDraw.h"

namespace kv {

namespace {

constexpr char kClassName[] = "KvChartWnd";
// More than the chart ever uses: a picture with other colours starts the caches afresh.
constexpr std::size_t kMaxCached = 64;

RECT RectOf(const ChartPrim& p) { return RECT{p.x1, p.y1, p.x2, p.y2}; }

UINT TextAlignOf(int align) {
  UINT a = (align & kTextBottom) ? TA_BOTTOM : TA_TOP;
  if (align & kTextRight) {
    a |= TA_RIGHT;
  } else if (align & kTextCentre) {
    a |= TA_CENTER;
  } else {
    a |= TA_LEFT;
  }
  return a | TA_NOUPDATECP;
}

bool RegisterChartClass(HINSTANCE instance, WNDPROC proc) {
  WNDCLASSEXA wc{};
  if (GetClassInfoExA(instance, kClassName, &wc)) return true;
  wc.cbSize = sizeof wc;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = nullptr;  // the window erases nothing: it copies its picture
  wc.lpszClassName = kClassName;
  return RegisterClassExA(&wc) != 0;
}

}  // namespace

// ---- Painter ------------------------------------------------------------------------------------

ChartPainter::ChartPainter() : font_(MakeQuoteFont()) {}

HPEN ChartPainter::PenOf(Colour colour, int width, PenStyle style) {
  for (auto& [key, pen] : pens_)
    if (key.colour == colour && key.width == width && key.style == style) return pen.Get();
  pens_.emplace_back(PenKey{colour, width, style},
                     gdi::MakePen(style == PenStyle::kDot ? PS_DOT : PS_SOLID, width, colour));
  return pens_.back().second.Get();
}

HBRUSH ChartPainter::BrushOf(Colour colour) {
  for (auto& [key, brush] : brushes_)
    if (key == colour) return brush.Get();
  brushes_.emplace_back(colour, gdi::MakeSolidBrush(colour));
  return brushes_.back().second.Get();
}

void ChartPainter::Paint(HDC dc, const ChartPicture& picture) {
  calls_ = Calls();
  // Nothing of ours is selected between two paints, so the caches may start afresh here.
  if (pens_.size() + brushes_.size() > kMaxCached) {
    pens_.clear();
    brushes_.clear();
  }
  gdi::SelectGuard fontSel(dc, font_);
  gdi::SelectGuard penSel(dc, GetStockObject(NULL_PEN));
  gdi::SelectGuard brushSel(dc, GetStockObject(NULL_BRUSH));
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColour = GetTextColor(dc);
  const UINT oldAlign = GetTextAlign(dc);
  HGDIOBJ pen = GetStockObject(NULL_PEN);
  HGDIOBJ brush = GetStockObject(NULL_BRUSH);
  COLORREF textColour = CLR_INVALID;
  UINT align = GDI_ERROR;
  auto usePen = [&](HGDIOBJ p) {
    if (p != pen) SelectObject(dc, pen = p);
  };
  auto useBrush = [&](HGDIOBJ b) {
    if (b != brush) SelectObject(dc, brush = b);
  };

  for (const ChartPrim& p : picture.Prims()) {
    switch (p.kind) {
      case PrimKind::kLine:
        usePen(PenOf(p.colour, p.width, p.style));
        MoveToEx(dc, p.x1, p.y1, nullptr);
        LineTo(dc, p.x2, p.y2);
        ++calls_.moveTo;
        ++calls_.lineTo;
        break;
      case PrimKind::kPolyline: {
        usePen(PenOf(p.colour, p.width, p.style));
        const ChartPoint* pts = picture.Points(p);
        points_.resize(p.count);
        for (std::uint32_t i = 0; i < p.count; ++i) points_[i] = POINT{pts[i].x, pts[i].y};
        Polyline(dc, points_.data(), static_cast<int>(p.count));
        ++calls_.moveTo;
        calls_.lineTo += static_cast<long>(p.count) - 1;
        break;
      }
      case PrimKind::kFillRect: {
        const RECT rc = RectOf(p);
        FillRect(dc, &rc, BrushOf(p.colour));
        ++calls_.fillRect;
        break;
      }
      case PrimKind::kFrameRect: {
        const RECT rc = RectOf(p);
        FrameRect(dc, &rc, BrushOf(p.colour));
        ++calls_.fillRect;
        break;
      }
      case PrimKind::kEllipse:
        usePen(p.colour == kNoColour ? GetStockObject(NULL_PEN) : PenOf(p.colour, p.width, PenStyle::kSolid));
        useBrush(p.fill == kNoColour ? GetStockObject(NULL_BRUSH) : BrushOf(p.fill));
        Ellipse(dc, p.x1, p.y1, p.x2, p.y2);
        ++calls_.fillRect;
        break;
      case PrimKind::kText: {
        if (p.colour != textColour) SetTextColor(dc, textColour = p.colour);
        const UINT a = TextAlignOf(p.align);
        if (a != align) SetTextAlign(dc, align = a);
        const std::string_view text = picture.Text(p);
        TextOutA(dc, p.x1, p.y1, text.data(), static_cast<int>(text.size()));
        ++calls_.textOut;
        break;
      }
      case PrimKind::kClip:
        SelectClipRgn(dc, nullptr);
        IntersectClipRect(dc, p.x1, p.y1, p.x2, p.y2);
        break;
      case PrimKind::kNoClip:
        SelectClipRgn(dc, nullptr);
        break;
    }
  }
  SelectClipRgn(dc, nullptr);
  SetTextAlign(dc, oldAlign);
  SetTextColor(dc, oldColour);
  SetBkMode(dc, oldMode);
}

// ---- Window -------------------------------------------------------------------------------------

CChartWnd::CChartWnd(const MarketStore& store, const HqListModel& list) : store_(store), list_(list) {}

CChartWnd::~CChartWnd() {
  if (hwnd_) DestroyWindow(hwnd_);
}

bool CChartWnd::Create(HWND parent, int id, HINSTANCE instance) {
  if (hwnd_ || !RegisterChartClass(instance, &CChartWnd::Proc)) return false;
  return CreateWindowExA(0, kClassName, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, this) != nullptr;
}

LRESULT CALLBACK CChartWnd::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* self = static_cast<CChartWnd*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<CChartWnd*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcA(hwnd, msg, wParam, lParam);
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
    self->hwnd_ = nullptr;
    self->picture_.reset();
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
  try {
    return self->OnMessage(msg, wParam, lParam);
  } catch (...) {
    // A picture that cannot be made (no memory) leaves the old one on the screen.
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

LRESULT CChartWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_PRINTCLIENT:
      if (picture_ && *picture_) picture_->BlitTo(reinterpret_cast<HDC>(wParam), 0, 0);
      return 0;
    case WM_SIZE:
      if (LOWORD(lParam) > 0 && HIWORD(lParam) > 0) Redraw();
      return 0;
    default:
      return DefWindowProcA(hwnd_, msg, wParam, lParam);
  }
}

void CChartWnd::Redraw() {
  if (!hwnd_) return;
  RECT rc;
  GetClientRect(hwnd_, &rc);
  if (rc.right <= 0 || rc.bottom <= 0) return;
  if (!picture_ || picture_->Width() != rc.right || picture_->Height() != rc.bottom) {
    picture_.reset();
    gdi::WindowDC screen(hwnd_);
    auto made = std::make_unique<gdi::MemoryBitmap>(screen.Get(), rc.right, rc.bottom);
    if (!*made) return;
    picture_ = std::move(made);
  }
  ApplyPaneSwitches(options);
  ChartSource source;
  source.store = &store_;
  source.day = store_.dayOnShow;
  source.warnings = warnings_;
  if (buyPointOf && !source.warrantCode.empty() && source.day) source.buyPoint = buyPointOf(source.warrantCode, source.day->dateText);
  if (const QuoteRow* row = list_.SelectedRow(); row && row->warrant) source.warrantCode = row->warrant->code;
  const ChartPicture& picture = model_.Build(source, options, rc.right, rc.bottom);
  painter_.Paint(picture_->Dc(), picture);
  InvalidateRect(hwnd_, nullptr, FALSE);
}

void CChartWnd::OnPaint() {
  gdi::PaintDC paint(hwnd_);
  const RECT& r = paint.Info().rcPaint;
  if (picture_ && *picture_) {
    BitBlt(paint.Get(), r.left, r.top, r.right - r.left, r.bottom - r.top, picture_->Dc(), r.left, r.top, SRCCOPY);
  }
}

}  // namespace kv
