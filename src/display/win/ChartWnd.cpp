/*
 * Hosts the chart as a Win32 child window that keeps its picture in a memory bitmap. Redraw asks
 * the chart model for a ChartPicture, ChartPainter replays its primitives with cached pens and
 * brushes, the selected warrant's drawn lines are painted on top, and WM_PAINT only copies the
 * bitmap. Each mouse message becomes a ChartMouse snapshot handed to the route functions, and the
 * window carries out the action they choose: dragging a pane border, drawing or moving lines
 * through the line editor, flipping legends, browsing back, or opening the buy-point menu. A
 * floating read-out follows the pointer, and a timer hides it once the pointer or the foreground
 * leaves. The selected warrant is looked up from the list model on each use, and its lines live in
 * the store's catalogue entry.
 */
#include "display/win/ChartWnd.h"

#include "display/win/QuoteDraw.h"
#include "ui/win/PopupMenu.h"

namespace kv {

namespace {

// Registered once per instance and shared by every chart window.
constexpr char kClassName[] = "KvChartWnd";
// While the read-out stands, the chart looks this often whether the pointer is still over it and
// its window still in the foreground: neither a window that comes up under a resting pointer nor
// a change of foreground tells the chart.
constexpr UINT_PTR kReadOutWatchTimer = 0x524F;
constexpr UINT kReadOutWatchMs = 150;
// More than the chart ever uses: a picture with other colours starts the caches afresh.
constexpr std::size_t kMaxCached = 64;

// Primitives carry their corners in RECT order.
RECT RectOf(const ChartPrim& p) { return RECT{p.x1, p.y1, p.x2, p.y2}; }

// Bottom beats top, and right beats centre, which beats left. TA_NOUPDATECP makes TextOut draw at
// the given point and leave the current position alone.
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

// Going through short keeps a captured pointer left of or above the window negative rather than a
// large positive value.
ChartPoint PointOf(LPARAM lParam) {
  return {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

// A class that is already registered counts as success. CS_DBLCLKS is needed for WM_LBUTTONDBLCLK
// to arrive at all.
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

ChartPainter::ChartPainter() : font_(gdi::MakeArialFont()) {}

// Linear search on colour, width and style; a miss creates the pen and stores it. The cache keeps
// ownership, so the returned handle is only borrowed.
HPEN ChartPainter::PenOf(Colour colour, int width, PenStyle style) {
  for (auto& [key, pen] : pens_)
    if (key.colour == colour && key.width == width && key.style == style) return pen.Get();
  pens_.emplace_back(PenKey{colour, width, style},
                     gdi::MakePen(style == PenStyle::kDot ? PS_DOT : PS_SOLID, width, colour));
  return pens_.back().second.Get();
}

// Same cache scheme as PenOf, keyed by colour alone.
HBRUSH ChartPainter::BrushOf(Colour colour) {
  for (auto& [key, brush] : brushes_)
    if (key == colour) return brush.Get();
  brushes_.emplace_back(colour, gdi::MakeSolidBrush(colour));
  return brushes_.back().second.Get();
}

void ChartPainter::Paint(HDC dc, const ChartPicture& picture) {
  // Counters restart each paint. A polyline counts as one move plus count − 1 lines, and frames
  // and ellipses are counted with fills.
  calls_ = Calls();
  // Nothing of ours is selected between two paints, so the caches may start afresh here.
  if (pens_.size() + brushes_.size() > kMaxCached) {
    pens_.clear();
    brushes_.clear();
  }
  // The guards put the DC's own font, pen and brush back when Paint returns, after the explicit
  // restores at the end.
  gdi::SelectGuard fontSel(dc, font_);
  gdi::SelectGuard penSel(dc, GetStockObject(NULL_PEN));
  gdi::SelectGuard brushSel(dc, GetStockObject(NULL_BRUSH));
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColour = GetTextColor(dc);
  const UINT oldAlign = GetTextAlign(dc);
  // These remember what is selected now, so runs of primitives in the same style cost no GDI
  // calls. CLR_INVALID and GDI_ERROR never equal a real value, so the first text sets both.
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
        // points_ is reused across paints and only resized.
        points_.resize(p.count);
        for (std::uint32_t i = 0; i < p.count; ++i) points_[i] = POINT{pts[i].x, pts[i].y};
        Polyline(dc, points_.data(), static_cast<int>(p.count));
        ++calls_.moveTo;
        calls_.lineTo += static_cast<long>(p.count) - 1;
        break;
      }
      case PrimKind::kFillRect: {
        const RECT rc = RectOf(p);
        // FillRect and FrameRect take the brush directly, so the selected brush is left alone.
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
        // kNoColour picks the null pen or brush, giving an ellipse with no outline or a hollow
        // one.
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
        // Clearing first makes each kClip replace the previous clip instead of narrowing it.
        SelectClipRgn(dc, nullptr);
        IntersectClipRect(dc, p.x1, p.y1, p.x2, p.y2);
        break;
      case PrimKind::kNoClip:
        SelectClipRgn(dc, nullptr);
        break;
    }
  }
  // The clip and text state go back to what the DC had before, so a later paint into it starts the
  // same.
  SelectClipRgn(dc, nullptr);
  SetTextAlign(dc, oldAlign);
  SetTextColor(dc, oldColour);
  SetBkMode(dc, oldMode);
}

// ---- Window -------------------------------------------------------------------------------------

CChartWnd::CChartWnd(MarketStore& store, const HqListModel& list) : store_(store), list_(list) {}

CChartWnd::~CChartWnd() {
  // Destroying the window runs WM_NCDESTROY, which unbinds this object.
  if (hwnd_) DestroyWindow(hwnd_);
}

bool CChartWnd::Create(HWND parent, int id, HINSTANCE instance) {
  // Fails when already created or the class cannot be registered. this travels in the create
  // parameters so Proc can bind it at WM_NCCREATE. The window starts at zero size, so drawing
  // waits for a WM_SIZE with a real size.
  if (hwnd_ || !RegisterChartClass(instance, &CChartWnd::Proc)) return false;
  if (!CreateWindowExA(0, kClassName, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0, parent,
                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, this))
    return false;
  // Without its read-out the chart still draws and browses.
  readOut_.Create(GetAncestor(parent, GA_ROOT), instance);
  return true;
}

LRESULT CALLBACK CChartWnd::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Messages before WM_NCCREATE and after WM_NCDESTROY find no bound object and go to
  // DefWindowProc.
  if (msg == WM_NCCREATE) {
    auto* self = static_cast<CChartWnd*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<CChartWnd*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcA(hwnd, msg, wParam, lParam);
  if (msg == WM_NCDESTROY) {
    // Unbinding here keeps later messages off this object and drops the bitmap together with the
    // window.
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
      // The background is never erased; WM_PAINT covers the invalid area from the picture, so
      // nothing shows between an erase and the copy.
      return 1;
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_PRINTCLIENT:
      // Copies the whole picture to the given DC at its origin.
      if (picture_ && *picture_) picture_->BlitTo(reinterpret_cast<HDC>(wParam), 0, 0);
      return 0;
    case WM_SIZE:
      // A zero width or height keeps the old picture.
      if (LOWORD(lParam) > 0 && HIWORD(lParam) > 0) Redraw();
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove(PointOf(lParam), wParam);
      return 0;
    case WM_MOUSELEAVE:
      // Comes once after the TrackMouseEvent made in OnMouseMove.
      HideReadOut();
      return 0;
    case WM_TIMER:
      // Only the read-out watch timer is handled here.
      if (wParam == kReadOutWatchTimer && !ReadOutAllowed()) HideReadOut();
      return 0;
    case WM_LBUTTONDOWN:
      OnLeftDown(PointOf(lParam));
      return 0;
    case WM_LBUTTONDBLCLK:
      OnLeftDouble(PointOf(lParam));
      return 0;
    case WM_LBUTTONUP:
      OnLeftUp();
      return 0;
    case WM_RBUTTONDOWN:
      OnRightDown(PointOf(lParam));
      return 0;
    case WM_CAPTURECHANGED:
      // Losing capture by any means ends a border drag.
      dragging_ = false;
      return 0;
    case WM_SETCURSOR:
      if (LOWORD(lParam) == HTCLIENT) {
        // In the client area, the cursor chosen by the last mouse move is used; elsewhere the
        // default handling picks one.
        SetCursor(LoadCursor(nullptr, cursor_));
        return TRUE;
      }
      return DefWindowProcA(hwnd_, msg, wParam, lParam);
    case WM_GETDLGCODE:
      // Asks a dialog parent to pass arrow keys to the chart instead of moving focus.
      return DLGC_WANTARROWS;
    default:
      return DefWindowProcA(hwnd_, msg, wParam, lParam);
  }
}

void CChartWnd::Redraw() {
  if (!hwnd_) return;
  RECT rc;
  GetClientRect(hwnd_, &rc);
  // An empty client area builds nothing.
  if (rc.right <= 0 || rc.bottom <= 0) return;
  // The bitmap is only made anew when the size changes, and the old one is released first. If the
  // new one fails, picture_ stays empty and paints copy nothing until a later Redraw succeeds.
  if (!picture_ || picture_->Width() != rc.right || picture_->Height() != rc.bottom) {
    picture_.reset();
    gdi::WindowDC screen(hwnd_);
    auto made = std::make_unique<gdi::MemoryBitmap>(screen.Get(), rc.right, rc.bottom);
    if (!*made) return;
    picture_ = std::move(made);
  }
  // The pane switches go into options before the model reads them in Build.
  ApplyPaneSwitches(options);
  ChartSource source;
  source.store = &store_;
  source.day = store_.dayOnShow;
  source.warnings = warnings_;
  source.warrantCode = WarrantCode();
  // The warrant first: the buy point is the selected warrant's.
  if (buyPointOf && !source.warrantCode.empty() && source.day) source.buyPoint = buyPointOf(source.warrantCode, source.day->dateText);
  // Kept for MouseState, so the routes see the buy point of the picture on the screen.
  buyPoint_ = source.buyPoint;
  const ChartPicture& picture = model_.Build(source, options, rc.right, rc.bottom);
  painter_.Paint(picture_->Dc(), picture);
  // The drawn lines go over the finished picture, clipped to the main pane.
  hits_.clear();
  // The hit list is rebuilt from the model as just built, so hit-testing matches the lines painted
  // next. Without a selected warrant or its catalogue entry, there are neither lines nor hits.
  if (std::vector<ChartLine>* lines = Lines()) hits_ = LineHitList(model_, *lines);
  linePicture_.Clear();
  DrawChartLines(linePicture_, model_, hits_);
  painter_.Paint(picture_->Dc(), linePicture_);
  // A fresh picture carries no inverted end squares, so nothing counts as hovered until the next
  // move.
  hovered_ = {};
  // Invalidated without erasing; OnPaint copies the new picture.
  InvalidateRect(hwnd_, nullptr, FALSE);
}

std::string CChartWnd::WarrantCode() const {
  const QuoteRow* row = list_.SelectedRow();
  // An empty code stands for no selected row or no warrant on it.
  return row && row->warrant ? row->warrant->code : std::string();
}

std::vector<ChartLine>* CChartWnd::Lines() {
  const std::string code = WarrantCode();
  if (code.empty()) return nullptr;
  // The first catalogue entry with the selected code owns the lines. The pointer points into
  // store_.catalogue, so each handler fetches it afresh instead of keeping it.
  for (WarrantInfo& w : store_.catalogue)
    if (w.code == code) return &w.lines;
  return nullptr;
}

// ---- Mouse and keys -----------------------------------------------------------------------------

bool CChartWnd::ReadOutAllowed() const {
  POINT at{};
  if (!hwnd_ || !GetCursorPos(&at)) return false;
  // The topmost window under the pointer must be the chart itself, not one lying over it, and the
  // chart's top-level window must be in the foreground; ReadOutMayShow decides from both.
  return ReadOutMayShow(WindowFromPoint(at) == hwnd_, GetForegroundWindow() == GetAncestor(hwnd_, GA_ROOT));
}

void CChartWnd::ShowReadOut(const ReadOut& texts) {
  POINT at{};
  // When it may not show, the read-out is hidden rather than left at its old place.
  if (!ReadOutAllowed() || !GetCursorPos(&at)) {
    HideReadOut();
    return;
  }
  // Placed 20 pixels right of and 10 below the pointer, in screen coordinates.
  readOut_.Show(texts, at.x + 20, at.y + 10);
  // The watch timer runs only while the read-out is shown; setting it again with the same id
  // restarts it.
  if (readOut_.Shown()) SetTimer(hwnd_, kReadOutWatchTimer, kReadOutWatchMs, nullptr);
}

void CChartWnd::HideReadOut() {
  readOut_.Hide();
  // KillTimer needs the window; the read-out is hidden either way.
  if (hwnd_) KillTimer(hwnd_, kReadOutWatchTimer);
}

ChartMouse CChartWnd::MouseState() {
  // A snapshot of everything the route functions decide on.
  ChartMouse m;
  m.warrant = !WarrantCode().empty();
  m.editor = editor_.State();
  m.armed = armed_;
  m.draggingBorder = dragging_;
  m.hovered = hovered_;
  const std::vector<ChartLine>* lines = Lines();
  m.lineCount = lines ? static_cast<int>(lines->size()) : 0;
  m.crosshair = options.crosshair;
  m.buyPoint = buyPoint_;
  return m;
}

void CChartWnd::OnMouseMove(ChartPoint p, WPARAM keys) {
  HWND top = GetAncestor(hwnd_, GA_ROOT);
  // While the application is active, the chart takes the focus under the pointer so key messages
  // come to it.
  if (GetActiveWindow() == top && GetFocus() != hwnd_) SetFocus(hwnd_);
  TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, hwnd_, 0};
  // Re-armed on every move so one WM_MOUSELEAVE arrives when the pointer leaves.
  TrackMouseEvent(&track);

  const CHqData* day = store_.dayOnShow;
  const CHqSeries* w = day ? day->FindByCode(WarrantCode()) : nullptr;
  // The last price is that of the warrant's last record, and 0 without a day, a warrant or a
  // record.
  const CHqRecord* last = w ? w->LastRecord() : nullptr;
  const MoveRoute route = RouteMouseMove(model_, MouseState(), p, (keys & MK_LBUTTON) != 0, last ? last->price : 0.0);
  // kNone leaves armed_ and everything else as it is.
  if (route.action == MoveAction::kNone) return;
  armed_ = route.arm;
  switch (route.action) {
    case MoveAction::kDragBorder:
      // The ratio follows the pointer's y. UpdateWindow paints at once so the border keeps up with
      // the drag.
      SetPaneRatio(options, armed_, DragRatio(model_.Layout(), armed_, p.y));
      Redraw();
      UpdateWindow(hwnd_);
      return;
    case MoveAction::kLineStartHint:
      cursor_ = IDC_ARROW;
      ShowReadOut(LineStartHint());
      return;
    case MoveAction::kRubberLine:
      cursor_ = IDC_ARROW;
      HideReadOut();
      // The old rubber line is inverted away, the editor moves the end, and the new line is
      // inverted in. Without lines, the two inversions cancel out.
      InvertRubberLine();
      if (std::vector<ChartLine>* lines = Lines()) editor_.Drag(model_, *lines, p);
      InvertRubberLine();
      return;
    case MoveAction::kHideReadOut:
      cursor_ = IDC_ARROW;
      HideReadOut();
      return;
    case MoveAction::kMoveLine:
      HideReadOut();
      cursor_ = IDC_HAND;
      // Only a drag that changed the line redraws.
      if (std::vector<ChartLine>* lines = Lines(); lines && editor_.Drag(model_, *lines, p)) Redraw();
      return;
    case MoveAction::kTarget:
      // A pane border shows the vertical sizing cursor, and other targets show the hand.
      cursor_ = route.target.target == ChartTarget::kBorder ? IDC_SIZENS : IDC_HAND;
      SetCursor(LoadCursor(nullptr, cursor_));
      ShowReadOut(*route.hints);
      return;
    default:
      // Any other action falls through to the line hover and value read-out below.
      break;
  }

  const HoveredLine hovered = HitLines(hits_, p);
  // When the hovered line changes, the old line's end squares are inverted back and the new one's
  // are drawn; no line means no squares.
  if (hovered.line != hovered_.line) {
    ToggleEndSquares(hovered_);
    ToggleEndSquares(hovered);
  }
  hovered_ = hovered;
  cursor_ = hovered_.line >= 0 ? IDC_HAND : IDC_ARROW;
  SetCursor(LoadCursor(nullptr, cursor_));
  if (std::optional<ReadOut> value = ValueReadOut(model_, options, p)) {
    ShowReadOut(*value);
  } else {
    HideReadOut();
  }
}

void CChartWnd::OnLeftDown(ChartPoint p) {
  const PressRoute route = RouteLeftPress(model_, MouseState(), p);
  std::vector<ChartLine>* lines = Lines();
  switch (route.action) {
    case PressAction::kDragBorder:
      dragging_ = true;
      // Capture keeps moves coming while the pointer is outside the window during the drag; button
      // up or WM_CAPTURECHANGED ends it.
      SetCapture(hwnd_);
      return;
    case PressAction::kStartLine:
      // A new line starts with no hovered line, and capture is taken only when the editor accepts
      // the press.
      if (lines && editor_.Press(model_, *lines, {}, p)) SetCapture(hwnd_);
      return;
    case PressAction::kBuyPointMenu:
      ShowBuyPointMenu(p);
      return;
    case PressAction::kFlipMainLegend:
      FlipMainLegend(options, route.index);
      if (onLegend) onLegend(ChartTarget::kMainLegend, route.index);
      Redraw();
      return;
    case PressAction::kFlipPane4Check:
      // The callback hears only of a flip that took effect, but the chart redraws either way.
      if (FlipPane4Check(options, route.index) && onLegend) onLegend(ChartTarget::kPane4Check, route.index);
      Redraw();
      return;
    case PressAction::kChooseOverlay:
      options.currentOverlay = route.index;
      if (onLegend) onLegend(ChartTarget::kPane4Radio, route.index);
      Redraw();
      return;
    case PressAction::kHoldLine:
      // Holds the hovered line for moving, then redraws to show it held.
      if (lines && editor_.Press(model_, *lines, hovered_, p)) {
        SetCapture(hwnd_);
        Redraw();
      }
      return;
    case PressAction::kBrowse:
      Browse(p);
      return;
    case PressAction::kNone:
      return;
  }
}

// A double click switches browse mode; leaving it puts every list back on its newest record.
void CChartWnd::OnLeftDouble(ChartPoint p) {
  if (!DoubleClickBrowses(MouseState())) return;
  options.crosshair = !options.crosshair;
  // Leaving browse mode puts the lists back and tells the parent. Entering browses at the clicked
  // point at once.
  if (!options.crosshair) {
    EndBrowse(store_);
    Redraw();
    NotifyMoved();
    return;
  }
  Browse(p);
}

// The day lists of the slot's day move to its time. The day on show stays the newest: the live
// quotes, positions and trades keep working on it while the user looks back.
void CChartWnd::Browse(ChartPoint p) {
  const int slot = model_.SlotAt(p.x);
  // A point outside every slot, a day without a table, or a day the store lacks does nothing.
  if (slot < 0) return;
  const ChartSlot& s = model_.Slots()[static_cast<std::size_t>(slot)];
  const ChartDay& d = model_.Days()[static_cast<std::size_t>(s.day)];
  CHqData* day = d.table ? store_.FindDay(d.table->dateText) : nullptr;
  if (!day) return;
  MoveDayPositions(*day, s.time);
  Redraw();
  NotifyMoved();
}

void CChartWnd::NotifyMoved() {
  // Posted rather than sent, so the parent handles it after this handler returns.
  if (HWND parent = GetParent(hwnd_)) PostMessageA(parent, kMsgCurrentMoved, 0, 0);
}

void CChartWnd::OnLeftUp() {
  // Capture is released before the editor finishes, and dragging_ is cleared in any case.
  if (GetCapture() == hwnd_) ReleaseCapture();
  dragging_ = false;
  std::vector<ChartLine>* lines = Lines();
  const int state = editor_.State();
  if (state == kLineDragging) {
    // A finished drag may or may not make a line. CancelLine then leaves line mode and hides the
    // hint, and only a made line is reported. A finished move is always reported.
    const bool made = lines && editor_.Release(model_, *lines);
    CancelLine();
    Redraw();
    if (made) LinesChanged();
  } else if (state == kLineMoving) {
    if (lines) editor_.Release(model_, *lines);
    Redraw();
    LinesChanged();
  }
}

void CChartWnd::LinesChanged() {
  if (onLinesChanged) onLinesChanged();
}

void CChartWnd::OnRightDown(ChartPoint p) {
  const RightRoute route = RouteRightPress(model_, MouseState(), p);
  switch (route.action) {
    case RightAction::kCancelLine:
      CancelLine();
      return;
    case RightAction::kDeleteLine:
      // The index is checked against the lines as they are now. The chart redraws whether or not a
      // line was deleted.
      if (std::vector<ChartLine>* lines = Lines(); lines && route.index < static_cast<int>(lines->size())) {
        lines->erase(lines->begin() + route.index);
        LinesChanged();
      }
      Redraw();
      return;
    case RightAction::kBuyPointMenu:
      ShowBuyPointMenu(p);
      return;
    case RightAction::kTradeAt:
      // The price at the pointer's y goes to the trade callback as a float.
      if (onTradeAt) onTradeAt(static_cast<float>(model_.PriceAt(p.y)));
      return;
    case RightAction::kNone:
      return;
  }
}

void CChartWnd::ShowBuyPointMenu(ChartPoint p) {
  PopupMenu menu;
  if (!menu) return;
  menu.Add(kCmdSellNow, "立即卖出");
  menu.Add(kCmdCorrect, "修改参数");
  menu.Add(kCmdClearBuyPoint, "清除买点");
  POINT at{p.x, p.y};
  ClientToScreen(hwnd_, &at);
  HideReadOut();
  // TPM_RETURNCMD makes Track return the chosen id, or 0 when the menu is dismissed; TPM_NONOTIFY
  // sends no notifications. The read-out is hidden first so it does not stand over the menu.
  const int command = menu.Track(hwnd_, at, TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN | TPM_TOPALIGN);
  if (command && onBuyPointCommand) onBuyPointCommand(command);
}

void CChartWnd::BeginLine() {
  editor_.Begin();
  // Listeners learn whether the editor now waits for a start point, and the hint stands only while
  // it waits.
  if (onLineMode) onLineMode(editor_.State() == kLineWaiting);
  if (editor_.State() == kLineWaiting) ShowReadOut(LineStartHint());
  else HideReadOut();
}

bool CChartWnd::CancelLine() {
  // Returns whether a line was pending. Line mode is reported off in any case.
  const bool pending = editor_.Cancel();
  if (onLineMode) onLineMode(false);
  HideReadOut();
  return pending;
}

void CChartWnd::DeleteAllLines() {
  std::vector<ChartLine>* lines = Lines();
  // Only a list that had lines reports a change, but the chart always redraws.
  const bool had = lines && !lines->empty();
  if (lines) lines->clear();
  Redraw();
  if (had) LinesChanged();
}

bool CChartWnd::OnKey(UINT vk, bool ctrl) {
  switch (vk) {
    case VK_LEFT:
    case VK_RIGHT: {
      // Arrows turn the crosshair on and step the warrant's records by one, or by ten with Ctrl.
      // NotifyMoved is called only when a step happened.
      options.crosshair = true;
      CHqData* day = store_.dayOnShow;
      const int step = (vk == VK_LEFT ? -1 : 1) * (ctrl ? 10 : 1);
      const bool moved = day && StepWarrant(*day, WarrantCode(), step);
      Redraw();
      if (moved) NotifyMoved();
      return true;
    }
    case VK_UP:
    case VK_DOWN:
      // Up and Down zoom only in the practical mode but count as handled in every mode. Other keys
      // return false to the caller.
      if (options.mode != kModePractical) return true;
      SetZoom(options.zoom + (vk == VK_UP ? 1 : -1));
      Redraw();
      return true;
    default:
      return false;
  }
}

// The rubber line and the hovered line's end squares are inverted on the screen: drawing them a
// second time takes them away, and the next Redraw's copy of the picture covers them anyway.
void CChartWnd::InvertRubberLine() {
  // Drawn on the window rather than on the picture, and clipped to the main pane. R2_NOT inverts
  // pixels, so the same line drawn twice vanishes.
  gdi::WindowDC dc(hwnd_);
  const Rect& main = model_.Layout().main;
  IntersectClipRect(dc.Get(), main.left, main.top, main.right, main.bottom);
  const int old = SetROP2(dc.Get(), R2_NOT);
  const ChartPoint a = editor_.Start(), b = editor_.End();
  MoveToEx(dc.Get(), a.x, a.y, nullptr);
  LineTo(dc.Get(), b.x, b.y);
  SetROP2(dc.Get(), old);
}

void CChartWnd::ToggleEndSquares(const HoveredLine& h) {
  if (h.line < 0) return;
  gdi::WindowDC dc(hwnd_);
  for (const LineHit& hit : hits_) {
    if (hit.line != h.line) continue;
    for (const ChartPoint& e : {hit.first, hit.second}) {
      // Eight-by-eight squares centred on each end of every hit piece of the line; inverting them
      // twice restores the pixels.
      RECT r{e.x - 4, e.y - 4, e.x + 4, e.y + 4};
      InvertRect(dc.Get(), &r);
    }
  }
}

void CChartWnd::OnPaint() {
  gdi::PaintDC paint(hwnd_);
  const RECT& r = paint.Info().rcPaint;
  if (picture_ && *picture_) {
    // Only the invalid rectangle is copied, from the same place in the picture. With no picture,
    // nothing is drawn.
    BitBlt(paint.Get(), r.left, r.top, r.right - r.left, r.bottom - r.top, picture_->Dc(), r.left, r.top, SRCCOPY);
  }
}

}  // namespace kv
