/*
 * Implements the dialog base. One static procedure binds the object to its window at WM_INITDIALOG
 * through DWLP_USER and passes each message to HandleMessage, which routes it to the virtual OnXxx
 * handlers; AfterMessage then repaints the edge strip where a message may have drawn over it.
 * mode_ records how the window runs (modeless, a system dialog box, or RunModal's own loop over an
 * existing window), and EndDialog finishes it according to that mode. hwnd_ is set on
 * WM_INITDIALOG and cleared on WM_NCDESTROY, so the helpers that touch the window check it first.
 */
#include "ui/win/SkinDialog.h"

#include <commctrl.h>

#include <algorithm>

#include "platform/Platform.h"
#include "ui/ClearPlace.h"
#include "ui/win/FormHostWin.h"
#include "ui/win/SubclassedControl.h"

namespace kv {

namespace {

// The slide of edge hiding runs on a timer of its own, so the window keeps answering meanwhile.
constexpr UINT_PTR kSlideTimerId = 0x6B77;

// Size of the primary display in pixels; edge hiding measures edges against this, not against the
// monitor the window is on.
UiSize ScreenSize() { return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

// HTLEFT through HTBORDER is the run of hit-test codes for the sizing edges, the corners and the
// plain border, so one range test covers all of them.
bool IsSizingBorder(int hitTest) { return hitTest >= HTLEFT && hitTest <= HTBORDER; }

// The always-on-top windows that would stand over a dialog: shown, not minimised, and neither in
// the dialog's owner chain nor owned by it (ownership keeps those below or above it anyway). Pop-ups
// that never take the focus (the chart's read-out) come and go with the pointer and are left out.
struct CoverSearch {
  // The window being placed; it is skipped when the enumeration reaches it.
  HWND dialog = nullptr;
  // The dialog's owner chain from its direct owner upward, filled before enumeration so
  // CollectCover can skip those windows.
  std::vector<HWND> owners;
  // Screen rectangles of the windows found to stand over the dialog, handed to PlaceClearOf.
  std::vector<Rect> covers;
};

// EnumThreadWindows callback: lParam carries the CoverSearch, and returning TRUE continues the
// enumeration while FALSE stops it.
BOOL CALLBACK CollectCover(HWND hwnd, LPARAM lParam) {
  auto& search = *reinterpret_cast<CoverSearch*>(lParam);
  if (hwnd == search.dialog || !IsWindowVisible(hwnd) || IsIconic(hwnd)) return TRUE;
  const LONG_PTR ex = GetWindowLongPtrA(hwnd, GWL_EXSTYLE);
  if (!(ex & WS_EX_TOPMOST) || (ex & WS_EX_NOACTIVATE)) return TRUE;
  // Only the direct owner is compared with the dialog; owners are matched anywhere in the
  // collected chain.
  if (GetWindow(hwnd, GW_OWNER) == search.dialog ||
      std::find(search.owners.begin(), search.owners.end(), hwnd) != search.owners.end())
    return TRUE;
  RECT r{};
  GetWindowRect(hwnd, &r);
  // push_back may throw bad_alloc, which must not cross the system's enumeration code, so it
  // becomes the end of the enumeration instead.
  try {
    search.covers.push_back({r.left, r.top, r.right, r.bottom});
  } catch (...) {
    return FALSE;  // no memory: the covers found so far
  }
  return TRUE;
}

}  // namespace

// sink_ is declared before form_, so it already exists when its address is handed to the FormFile.
// With kNoBackground no brush is made, backgroundBrush_ stays empty, and the system colours are
// used.
CSkinDialog::CSkinDialog(int resourceId, HWND parent, COLORREF background)
    : resourceId_(resourceId),
      parent_(parent),
      instance_(GetModuleHandleA(nullptr)),
      background_(background),
      form_(std::make_unique<FormFile>(resourceId, platform::ExecutableFolder(), &sink_)) {
  if (background_ != kNoBackground) backgroundBrush_ = gdi::MakeSolidBrush(background_);
}

// DestroyWindow normally reaches WM_NCDESTROY in DialogProc, which clears DWLP_USER and hwnd_. If
// hwnd_ is unchanged afterwards, the link is cut here, so a later message finds no object.
CSkinDialog::~CSkinDialog() {
  if (hwnd_) {
    // The window must not outlive the object its procedure points to.
    HWND h = hwnd_;
    DestroyWindow(h);
    if (hwnd_ == h) {
      SetWindowLongPtrA(h, DWLP_USER, 0);
      hwnd_ = nullptr;
    }
  }
}

// ---- Creation and modal runs -----------------------------------------------------------------

bool CSkinDialog::Create() {
  // When a window already exists, this returns true at once. Otherwise WM_INITDIALOG sets hwnd_
  // inside CreateDialogParamA, before it returns.
  if (hwnd_) return true;
  mode_ = RunMode::Modeless;
  HWND h = CreateDialogParamA(instance_, MAKEINTRESOURCEA(resourceId_), parent_, DialogProc,
                              reinterpret_cast<LPARAM>(this));
  return h != nullptr;
}

INT_PTR CSkinDialog::DoModal() {
  // The mode is DialogBox only while DialogBoxParamA runs, so an EndDialog from a handler reaches
  // ::EndDialog; when the box returns, its window is already gone.
  if (hwnd_) return -1;
  mode_ = RunMode::DialogBox;
  const INT_PTR r = DialogBoxParamA(instance_, MAKEINTRESOURCEA(resourceId_), parent_, DialogProc,
                                    reinterpret_cast<LPARAM>(this));
  mode_ = RunMode::Modeless;
  return r;
}

INT_PTR CSkinDialog::RunModal() {
  // Needs a window made earlier by Create.
  if (!hwnd_) return -1;
  HWND owner = GetWindow(hwnd_, GW_OWNER);

  // Centre on the owner when it shows, else on the work area.
  RECT area{};
  if (owner && IsWindowVisible(owner) && !IsIconic(owner)) {
    GetWindowRect(owner, &area);
  } else {
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  }
  const Rect me = WindowPlace();
  // Example: an owner at left 100 and 800 wide, with a dialog 300 wide, gives left 100 + (800 -
  // 300) / 2 = 350; the size is kept.
  MoveTo(me.MovedTo(area.left + (area.right - area.left - me.Width()) / 2,
                    area.top + (area.bottom - area.top - me.Height()) / 2));
  // Runs after centring, so the move clear of topmost windows starts from the centred place.
  KeepClearOfTopmost();

  // Only an owner that was enabled is disabled and enabled again later, so an owner already
  // disabled by an outer modal run stays disabled.
  const bool disableOwner = owner && IsWindowEnabled(owner);
  if (disableOwner) EnableWindow(owner, FALSE);
  mode_ = RunMode::RunModal;
  modalDone_ = false;
  // IDCANCEL is what returns when the loop ends without EndDialog, on WM_QUIT or when the window
  // is destroyed during the run.
  modalResult_ = IDCANCEL;
  ShowWindow(hwnd_, SW_SHOW);
  SetForegroundWindow(hwnd_);

  MSG msg;
  // hwnd_ turns null once the window is destroyed, which also ends the loop.
  while (!modalDone_ && hwnd_) {
    const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    // GetMessageA returns 0 for WM_QUIT, whose exit code is in msg.wParam.
    if (got == 0) {
      PostQuitMessage(static_cast<int>(msg.wParam));  // the outer loop must see the quit too
      break;
    }
    // -1 is a GetMessageA error; the loop gives up rather than spin.
    if (got < 0) break;
    // IsDialogMessageA gives the dialog the keyboard handling of a dialog box: Tab between
    // controls, Enter and Escape.
    if (hwnd_ && IsDialogMessageA(hwnd_, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }

  // The owner comes back before this one hides, so activation returns to it.
  if (disableOwner) EnableWindow(owner, TRUE);
  if (hwnd_) ShowWindow(hwnd_, SW_HIDE);
  mode_ = RunMode::Modeless;
  return modalResult_;
}

void CSkinDialog::KeepClearOfTopmost() {
  // Minimised and maximised windows are left where they are, as are windows with no owner (checked
  // below) and windows that are topmost themselves.
  if (!hwnd_ || IsIconic(hwnd_) || IsZoomed(hwnd_)) return;
  HWND owner = GetWindow(hwnd_, GW_OWNER);
  if (!owner || (GetWindowLongPtrA(hwnd_, GWL_EXSTYLE) & WS_EX_TOPMOST)) return;
  CoverSearch search;
  search.dialog = hwnd_;
  // The whole owner chain is collected, up to the window with no owner.
  for (HWND o = owner; o; o = GetWindow(o, GW_OWNER)) search.owners.push_back(o);
  // Only windows of the calling thread are searched.
  EnumThreadWindows(GetCurrentThreadId(), &CollectCover, reinterpret_cast<LPARAM>(&search));
  if (search.covers.empty()) return;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  // The new place stays within the work area of the monitor nearest the dialog; without monitor
  // information nothing moves.
  if (!GetMonitorInfoA(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST), &monitor)) return;
  const RECT& work = monitor.rcWork;
  const Rect now = WindowPlace();
  const Rect place = PlaceClearOf(now, {work.left, work.top, work.right, work.bottom}, search.covers);
  if (place != now) MoveTo(place);
}

void CSkinDialog::EndDialog(INT_PTR result) {
  if (!hwnd_) return;
  // How the run ends depends on mode_.
  switch (mode_) {
    case RunMode::RunModal:
      modalResult_ = result;
      modalDone_ = true;
      // GetMessageA in RunModal would otherwise wait for some other message before it saw
      // modalDone_; WM_NULL does nothing else.
      PostMessageA(hwnd_, WM_NULL, 0, 0);  // wakes the loop
      break;
    case RunMode::DialogBox:
      ::EndDialog(hwnd_, result);
      break;
    case RunMode::Modeless:
      // The window goes at once; WM_NCDESTROY then clears hwnd_ in DialogProc.
      DestroyWindow(hwnd_);
      break;
  }
}

// ---- The window procedure ---------------------------------------------------------------------

INT_PTR CALLBACK CSkinDialog::DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  CSkinDialog* self;
  // The object pointer arrives in lParam of WM_INITDIALOG and is kept in DWLP_USER for later
  // messages. hwnd_ is set before any handler runs, so OnInitDialog can use the window.
  if (msg == WM_INITDIALOG) {
    self = reinterpret_cast<CSkinDialog*>(lParam);
    SetWindowLongPtrA(hwnd, DWLP_USER, lParam);
    self->hwnd_ = hwnd;
  } else {
    self = reinterpret_cast<CSkinDialog*>(GetWindowLongPtrA(hwnd, DWLP_USER));
  }
  if (!self) return FALSE;  // messages before WM_INITDIALOG (WM_SETFONT)

  INT_PTR result = FALSE;
  try {
    result = self->HandleMessage(msg, wParam, lParam);
    // WM_NCDESTROY is the last message, so the window and the object are unlinked after it.
    // AfterMessage is skipped because there is no window left to paint.
    if (msg == WM_NCDESTROY) {
      SetWindowLongPtrA(hwnd, DWLP_USER, 0);
      self->hwnd_ = nullptr;
    } else {
      self->AfterMessage(msg);
    }
  } catch (...) {
    // Nothing may unwind into the system's code; the message takes its default handling.
    result = FALSE;
  }
  return result;
}

// FALSE lets the system do its default handling and TRUE means handled; messages whose real answer
// is not a BOOL put it in DWLP_MSGRESULT through SetMsgResult.
INT_PTR CSkinDialog::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      sink_.SetOwner(hwnd_);
      const BOOL result = OnInitDialog();
      // Its place is final here (template, centring or form file); the dialog shows next.
      if (mode_ == RunMode::DialogBox) KeepClearOfTopmost();
      return result;
    }
    case WM_COMMAND:
      return OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
    case WM_NOTIFY: {
      LRESULT r = 0;
      // A handler that declines leaves the default handling; one that handles the message gives
      // its answer through r.
      if (!OnNotify(*reinterpret_cast<const NMHDR*>(lParam), r)) return FALSE;
      SetMsgResult(r);
      return TRUE;
    }
    case WM_TIMER:
      // edgeTimer_ is 0 until StartEdgeHiding, and the check keeps a timer with id 0 from being
      // taken for it. Every WM_TIMER is reported handled.
      if (wParam == kSlideTimerId || (edgeTimer_ && wParam == edgeTimer_)) {
        OnEdgeTimer(wParam);
      } else {
        OnTimer(wParam);
      }
      return TRUE;
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSCROLLBAR:
      // The returned brush paints the control's background; nullptr keeps the default colours.
      return reinterpret_cast<INT_PTR>(
          OnCtlColor(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam), msg));
    case WM_ERASEBKGND:
      // Without a brush of its own, the dialog leaves erasing to the system.
      if (!backgroundBrush_) return FALSE;
      SetMsgResult(OnEraseBackground(reinterpret_cast<HDC>(wParam)));
      return TRUE;
    case WM_MOUSEMOVE:
      // The coordinates are cast to short so that negative client positions keep their sign.
      OnMouseMove({static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
      return FALSE;
    case WM_MOUSELEAVE:
      for (auto& link : links_) SetLinkHover(*link, false);
      return FALSE;
    case WM_LBUTTONDOWN:
      return OnLeftButtonDown();
    case WM_SETCURSOR:
      // The TRUE in DWLP_MSGRESULT stops the system from setting its own cursor over the hand.
      if (!OnSetCursor(reinterpret_cast<HWND>(wParam), LOWORD(lParam))) return FALSE;
      SetMsgResult(TRUE);
      return TRUE;
    case WM_DRAWITEM:
      // Owner-draw requests go back to the control that asked, as kReflectDrawItem with the same
      // lParam.
      return OnReflect(kReflectDrawItem, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->hwndItem,
                       lParam);
    case WM_MEASUREITEM:
      // MEASUREITEMSTRUCT carries no window handle, so the control is found from its id.
      return OnReflect(kReflectMeasureItem,
                       GetDlgItem(hwnd_, static_cast<int>(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->CtlID)),
                       lParam);
    case WM_NCMOUSEMOVE:
      OnNcMouseMove(static_cast<int>(wParam));
      return FALSE;
    case WM_NCPAINT:
    case WM_NCACTIVATE:
      // The strip goes over the frame after the system drew it.
      if (!StripShown()) return FALSE;
      // DefWindowProcA draws the system frame first, and AfterMessage then paints the strip over
      // it.
      SetMsgResult(DefWindowProcA(hwnd_, msg, wParam, lParam));
      return TRUE;
    case WM_DESTROY:
      // The edge timer exists only once StartEdgeHiding has set a partner.
      if (partner_) KillTimer(hwnd_, edgeTimer_);
      StopSlide();
      OnDestroy();
      return FALSE;
    default:
      return FALSE;
  }
}

void CSkinDialog::AfterMessage(UINT msg) {
  // Runs after the handler, for messages that move the window or may paint over its frame, and
  // paints the strip again.
  switch (msg) {
    case WM_MOVE:
    case WM_PAINT:
    case WM_NOTIFY:
    case WM_NCPAINT:
    case WM_NCACTIVATE:
      if (StripShown()) PaintStrip();
      break;
    default:
      break;
  }
}

void CSkinDialog::SetMsgResult(LRESULT result) { SetWindowLongPtrA(hwnd_, DWLP_MSGRESULT, result); }

bool CSkinDialog::OnCommand(int id, int code, HWND control) {
  // Only BN_CLICKED is handled; ids other than IDOK and IDCANCEL are left to derived classes.
  if (code != BN_CLICKED) return false;
  if (id == IDOK) {
    OnOK();
    return true;
  }
  if (id == IDCANCEL) {
    OnCancel();
    return true;
  }
  return false;
}

INT_PTR CSkinDialog::OnReflect(UINT reflected, HWND control, LPARAM lParam) {
  if (!control) return FALSE;
  // A zero answer from the control leaves the message to default handling.
  if (!SendMessageA(control, reflected, 0, lParam)) return FALSE;
  SetMsgResult(TRUE);
  return TRUE;
}

// ---- Colours and link labels ------------------------------------------------------------------

HBRUSH CSkinDialog::OnCtlColor(HDC dc, HWND control, UINT msg) {
  HBRUSH brush = nullptr;
  // Edit and scroll bar controls keep the system colours even when a background is set; statics,
  // buttons and list boxes draw their text transparently over the dialog brush.
  if (backgroundBrush_) {
    switch (msg) {
      case WM_CTLCOLORDLG:
        brush = backgroundBrush_.Get();
        break;
      case WM_CTLCOLORSTATIC:
      case WM_CTLCOLORBTN:
      case WM_CTLCOLORLISTBOX:
        SetBkMode(dc, TRANSPARENT);
        brush = backgroundBrush_.Get();
        break;
      default:
        break;
    }
  }
  if (LinkLabel* link = FindLink(control)) {
    SetTextColor(dc, link->hovered ? kHoverLinkColour : link->colour);
    SetBkMode(dc, TRANSPARENT);
    // A link label needs a brush even without a dialog background, so it takes the system
    // button-face brush, which is not freed.
    if (!brush) brush = GetSysColorBrush(COLOR_BTNFACE);
  }
  return brush;
}

BOOL CSkinDialog::OnEraseBackground(HDC dc) {
  RECT rc;
  GetClientRect(hwnd_, &rc);
  FillRect(dc, &rc, backgroundBrush_.Get());
  return TRUE;
}

void CSkinDialog::RegisterLinkLabel(int id, COLORREF colour) {
  HWND control = Item(id);
  // A missing control is ignored. The hit rectangle is taken once, so it stays right when the
  // dialog moves, but not if the label itself is moved. If the underlined font cannot be made,
  // SetLinkHover keeps the normal font.
  if (!control) return;
  auto link = std::make_unique<LinkLabel>();
  link->id = id;
  link->colour = colour;
  link->rect = GetItemRect(id);
  link->normalFont = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
  link->hoverFont = gdi::MakeUnderlinedFont(link->normalFont);
  links_.push_back(std::move(link));
}

bool CSkinDialog::IsLinkHovered(int id) const {
  for (const auto& link : links_) {
    // Only the first label registered with the id counts.
    if (link->id == id) return link->hovered;
  }
  return false;
}

CSkinDialog::LinkLabel* CSkinDialog::FindLink(HWND control) {
  if (!control) return nullptr;
  for (auto& link : links_) {
    if (Item(link->id) == control) return link.get();
  }
  return nullptr;
}

void CSkinDialog::SetLinkHover(LinkLabel& link, bool hovered) {
  // Only a change of state does work: the font is swapped and the label redrawn, which also
  // redraws its colour through OnCtlColor.
  if (link.hovered == hovered) return;
  link.hovered = hovered;
  HWND control = Item(link.id);
  HFONT font = hovered && link.hoverFont ? link.hoverFont.Get() : link.normalFont;
  SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  InvalidateRect(control, nullptr, TRUE);
}

void CSkinDialog::OnMouseMove(POINT client) {
  bool any = false;
  for (auto& link : links_) {
    // A disabled label is never hovered.
    const bool over = IsWindowEnabled(Item(link->id)) && PtInRect(&link->rect, client);
    SetLinkHover(*link, over);
    any = any || over;
  }
  if (any) {
    SetCursor(LoadCursor(nullptr, IDC_HAND));
    // The mouse may leave the dialog straight from a label: hear of it to clear the mark.
    TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, hwnd_, 0};
    TrackMouseEvent(&tme);
  }
}

bool CSkinDialog::OnSetCursor(HWND, int hitTest) {
  // Outside the client area the system picks the cursor.
  if (hitTest != HTCLIENT) return false;
  for (const auto& link : links_) {
    if (link->hovered) {
      SetCursor(LoadCursor(nullptr, IDC_HAND));
      return true;
    }
  }
  return false;
}

bool CSkinDialog::OnLeftButtonDown() {
  for (const auto& link : links_) {
    // A click on the first hovered label calls OnLinkClicked and is reported handled.
    if (link->hovered) {
      OnLinkClicked(link->id);
      return true;
    }
  }
  return false;
}

// ---- Form file --------------------------------------------------------------------------------

void CSkinDialog::RegisterPersistedControl(int id, int def) { form_->RegisterControl(id, def); }

void CSkinDialog::SetFormFolder(const std::string& programFolder) {
  // The form file is bound to its folder when it is made, so a new one is built and the registered
  // controls are copied over in their order.
  auto form = std::make_unique<FormFile>(resourceId_, programFolder, &sink_);
  for (const FormFile::Control& c : form_->Controls()) form->RegisterControl(c.id, c.def);
  form_ = std::move(form);
}

bool CSkinDialog::LoadForm(bool withPosition) {
  if (!hwnd_) return false;
  // The host wraps the live window for the form file, so loading and saving need the window to
  // exist.
  CFormHostWin host(hwnd_);
  return form_->Load(host, withPosition);
}

bool CSkinDialog::SaveForm(bool withPosition) {
  if (!hwnd_) return false;
  CFormHostWin host(hwnd_);
  return form_->Save(host, withPosition);
}

// ---- Edge hiding ------------------------------------------------------------------------------

void CSkinDialog::EnableEdgeHiding(bool on) {
  // Switched off while out of sight, the window would stay lost beyond the screen edge.
  if (!on && hidden_ != HiddenEdge::None) RestoreFromEdge(false);
  edgeOn_ = on;
  hidden_ = HiddenEdge::None;
}

void CSkinDialog::StartEdgeHiding(HWND partner, UINT_PTR timerId, COLORREF stripColour) {
  // A timer id of 0, or one equal to the slide timer's, could not be told apart in HandleMessage's
  // WM_TIMER routing, so it is refused. An earlier edge timer with another id is killed; the same
  // id is simply reset by SetTimer.
  if (!hwnd_ || !partner || timerId == 0 || timerId == kSlideTimerId) return;
  if (partner_ && edgeTimer_ != timerId) KillTimer(hwnd_, edgeTimer_);
  partner_ = partner;
  edgeTimer_ = timerId;
  stripColour_ = stripColour;
  SetTimer(hwnd_, edgeTimer_, kEdgeTimerMs, nullptr);
}

Rect CSkinDialog::WindowPlace() const {
  RECT rc{};
  GetWindowRect(hwnd_, &rc);
  return {rc.left, rc.top, rc.right, rc.bottom};
}

void CSkinDialog::MoveTo(const Rect& place) {
  SetWindowPos(hwnd_, nullptr, place.left, place.top, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CSkinDialog::StopSlide() {
  // Without a slide this does nothing, and the timer is killed only while a window exists.
  if (slide_.empty()) return;
  if (hwnd_) KillTimer(hwnd_, kSlideTimerId);
  slide_.clear();
  slideNext_ = 0;
}

void CSkinDialog::OnEdgeTimer(UINT_PTR id) {
  if (id == kSlideTimerId) {
    // Example: with three steps, EdgeTick makes step 0 itself; the first tick moves to step 1 and
    // the second to step 2, so slideNext_ reaches 3 and the slide ends.
    if (slideNext_ < slide_.size()) MoveTo(slide_[slideNext_++]);
    if (slideNext_ >= slide_.size()) {
      StopSlide();
      ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
      if (StripShown()) PaintStrip();
    }
    return;
  }
  EdgeTick();
}

void CSkinDialog::EdgeTick() {
  // Nothing happens while a slide runs, while a window of this thread holds the mouse capture, or
  // while the window is in the foreground.
  if (!hwnd_ || !edgeOn_ || !partner_ || !slide_.empty()) return;
  if (GetCapture() != nullptr || GetForegroundWindow() == hwnd_) return;

  const UiSize screen = ScreenSize();
  Rect place = WindowPlace();
  // The edge is chosen only while the window is not hidden; ChooseHiddenEdge may also move it, and
  // that move becomes the place used below.
  if (hidden_ == HiddenEdge::None) {
    const EdgeChoice choice = ChooseHiddenEdge(place, screen);
    hidden_ = choice.edge;
    if (choice.place != place) {
      MoveTo(choice.place);
      place = choice.place;
    }
  }
  if (!IsWindowVisible(hwnd_) || hidden_ == HiddenEdge::None) return;

  POINT cursor;
  // With the pointer over the window it counts as not hidden, and the next tick chooses its edge
  // again.
  if (GetCursorPos(&cursor) && place.Contains(cursor.x, cursor.y)) {
    hidden_ = HiddenEdge::None;
    return;
  }
  const Rect target = HiddenPlace(place, hidden_, screen);
  // Already in its hidden place: no slide.
  if (target == place) return;
  slide_ = SlideSteps(place, target);
  slideNext_ = 0;
  // The first step is made at once and the rest by the slide timer.
  MoveTo(slide_[slideNext_++]);
  SetTimer(hwnd_, kSlideTimerId, kSlideStepMs, nullptr);
}

void CSkinDialog::RestoreFromEdge(bool bringToFront) {
  if (!hwnd_) return;
  if (hidden_ != HiddenEdge::None) {
    // A running slide stops first, or its timer would carry on moving the window after the move
    // back.
    StopSlide();
    MoveTo(RestoredPlace(WindowPlace(), hidden_, ScreenSize()));
    hidden_ = HiddenEdge::None;
  }
  if (bringToFront) SetForegroundWindow(hwnd_);
  // The frame is redrawn even when the window was not hidden, so a strip painted earlier is drawn
  // over.
  RedrawWindow(hwnd_, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
}

void CSkinDialog::OnNcMouseMove(int hitTest) {
  // Reaching a sizing border of a window whose strip is shown brings it back, so it can be
  // resized.
  if (StripShown() && IsSizingBorder(hitTest)) RestoreFromEdge(false);
}

void CSkinDialog::PaintStrip() {
  const bool sizing = (GetWindowLongPtrA(hwnd_, GWL_STYLE) & WS_THICKFRAME) != 0;
  // The frame thickness depends on whether the window has a sizing border; the strip is drawn
  // through a device context for the whole window, frame included.
  const int frameW = GetSystemMetrics(sizing ? SM_CXFRAME : SM_CXDLGFRAME);
  const int frameH = GetSystemMetrics(sizing ? SM_CYFRAME : SM_CYDLGFRAME);
  const Rect r = StripRect(WindowPlace(), hidden_, frameW, frameH);
  const RECT rc = {r.left, r.top, r.right, r.bottom};
  gdi::WindowDC dc(hwnd_, gdi::WindowDC::Whole);
  gdi::Brush brush = gdi::MakeSolidBrush(stripColour_);
  if (dc && brush) FillRect(dc.Get(), &rc, brush.Get());
}

// ---- Control helpers --------------------------------------------------------------------------

std::string CSkinDialog::GetItemText(int id) const { return WindowText(Item(id)); }

void CSkinDialog::SetItemText(int id, const std::string& text) {
  SetDlgItemTextA(hwnd_, id, text.c_str());
}

RECT CSkinDialog::GetItemRect(int id) const {
  RECT rc{};
  HWND control = Item(id);
  if (!control) return rc;
  GetWindowRect(control, &rc);
  // Both corners of the control's screen rectangle are mapped into the dialog's client
  // coordinates; a missing control gives an empty rectangle.
  MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&rc), 2);
  return rc;
}

int CSkinDialog::GetComboSel(int id) const {
  const LRESULT r = SendDlgItemMessageA(hwnd_, id, CB_GETCURSEL, 0, 0);
  // CB_ERR is negative, so no selection, or an error, gives -1.
  return r < 0 ? -1 : static_cast<int>(r);
}

void CSkinDialog::SetComboSel(int id, int index) {
  SendDlgItemMessageA(hwnd_, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

int CSkinDialog::GetComboCount(int id) const {
  const LRESULT r = SendDlgItemMessageA(hwnd_, id, CB_GETCOUNT, 0, 0);
  // An error counts as an empty list.
  return r < 0 ? 0 : static_cast<int>(r);
}

void CSkinDialog::SetTextOrSelect(int id, const std::string& text) {
  char cls[32];
  // The class name is compared with the combo box class without regard to case. Searching from -1
  // covers the whole list, and with no exact match the selection stays as it was.
  if (GetClassNameA(Item(id), cls, sizeof cls) > 0 && lstrcmpiA(cls, WC_COMBOBOXA) == 0) {
    const LRESULT i = SendDlgItemMessageA(hwnd_, id, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                          reinterpret_cast<LPARAM>(text.c_str()));
    if (i >= 0) SetComboSel(id, static_cast<int>(i));
    return;
  }
  SetItemText(id, text);
}

// Gives 0, 1 or 2 for unchecked, checked and indeterminate.
int CSkinDialog::GetCheck(int id) const { return static_cast<int>(IsDlgButtonChecked(hwnd_, id)); }

void CSkinDialog::SetCheck(int id, int state) { CheckDlgButton(hwnd_, id, static_cast<UINT>(state)); }

}  // namespace kv
