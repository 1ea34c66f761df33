/*
 * A black CSkinDialog that holds the quote list control. It paints three index header lines in its
 * top band and lays out the option check boxes, the columns button, the list and a docked warning
 * pane. OnInitDialog restores the saved form, then copies the edit texts and check boxes into the
 * model before the list is opened and filled. OnDestroy writes the model's sort and unticked codes
 * back into those edits before the form is saved. The main window's operations go to the list
 * control, and the list's notifications are handed to it.
 */
#include "display/win/HqListDlg.h"

#include <commctrl.h>

#include <algorithm>

#include "dialogs/hqlist.h"
#include "display/HeaderLine.h"
#include "display/win/ColumnSetDlg.h"
#include "display/win/QuoteDraw.h"

namespace kv {

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);
// The check box ids serve three purposes: they are persisted, unthemed in OnInitDialog, and
// recognised by IsOption in OnCommand.
constexpr int kOptionIds[] = {IDC_HQLIST_FOLLOW_FIRST, IDC_HQLIST_FOLLOW_WARNING, IDC_HQLIST_SEPARATE_WARN,
                              IDC_HQLIST_TICKED_FIRST, IDC_HQLIST_HIDE_AT_EDGE};
// Edit controls whose text carries model state through the form file.
constexpr int kStateEditIds[] = {IDC_HQLIST_VISIBILITY, IDC_HQLIST_UNTICKED, IDC_HQLIST_SORT};

// Size before a form gives one: every column of the table and the scroll bar fit.
constexpr int kDefaultWidth = 570;
constexpr int kDefaultHeight = 420;

// The header lines: Shanghai index, Shenzhen index, warrant composite index.
constexpr int kHeaderX = 3;
constexpr int kHeaderY[] = {2, 17, 32};

// The options stand in two columns of three rows at the right of the band.
constexpr int kOptionWidth = 124;
constexpr int kOptionHeight = 15;
constexpr int kOptionTop = 1;
constexpr int kOptionRowStep = 16;
constexpr int kOptionRightMargin = 4;

bool IsOption(int id) { return std::find(std::begin(kOptionIds), std::end(kOptionIds), id) != std::end(kOptionIds); }

// Themed check boxes ignore the text colour their dialog gives; these must be readable on black.
// Without themes (uxtheme not loaded) there is nothing to undo.
void PlainLook(HWND control) {
  // GetModuleHandleA does not load the library; only an already loaded uxtheme is used.
  HMODULE ux = GetModuleHandleA("uxtheme.dll");
  if (!ux || !control) return;
  using SetWindowThemeFn = HRESULT(WINAPI*)(HWND, LPCWSTR, LPCWSTR);
  auto fn = reinterpret_cast<SetWindowThemeFn>(reinterpret_cast<void*>(GetProcAddress(ux, "SetWindowTheme")));
  // Empty strings turn off visual styles for this control only.
  if (fn) fn(control, L"", L"");
}

}  // namespace

CHqListDlg::CHqListDlg(HqListModel& model, const MarketStore& store, HqListHost& host, HWND owner)
    : CSkinDialog(IDD_HQLIST, owner, kBlack), model_(model), store_(store), host_(host), list_(model, host) {}

CHqListDlg::~CHqListDlg() {
  // Destroyed here, so OnDestroy still runs as this class and saves the form.
  if (Hwnd()) DestroyWindow(Hwnd());
}

BOOL CHqListDlg::OnInitDialog() {
  // SWP_NOMOVE sets only the size here; the form loaded afterwards can give the saved place.
  SetWindowPos(Hwnd(), HWND_TOPMOST, 0, 0, kDefaultWidth, kDefaultHeight, SWP_NOMOVE | SWP_NOACTIVATE);
  // Controls are registered before LoadForm so that the loaded form fills them.
  for (int id : kStateEditIds) RegisterPersistedControl(id, 0);
  for (int id : kOptionIds) RegisterPersistedControl(id, 0);
  LoadForm(true);

  // The model gets its visibility and sort before list_.Open reads column widths and sort state.
  model_.SetVisibilityText(GetItemText(IDC_HQLIST_VISIBILITY));
  model_.SetSortText(GetItemText(IDC_HQLIST_SORT));
  model_.SetUntickedCodes(GetItemText(IDC_HQLIST_UNTICKED));
  // Options are read before the first Refresh, since ticked-first changes the row order.
  ApplyOptions();

  headerFont_ = gdi::MakeArialFont();
  for (int id : kOptionIds) PlainLook(Item(id));
  // Attach must come before Open, which does nothing without a window.
  list_.Attach(Hwnd(), IDC_HQLIST_LIST);
  list_.Open();
  // Layout sizes the list before its first fill.
  Layout();
  list_.Refresh(false);

  StartEdgeHiding(host_.MainWindow(), kEdgeTimerId, kStripColour);
  EnableEdgeHiding(model_.options.hideAtEdge);
  // FALSE: the dialog sets no initial focus itself.
  return FALSE;
}

void CHqListDlg::ApplyOptions() {
  HqListOptions& o = model_.options;
  o.followFirstRow = GetCheck(IDC_HQLIST_FOLLOW_FIRST) == BST_CHECKED;
  o.followFirstWarning = GetCheck(IDC_HQLIST_FOLLOW_WARNING) == BST_CHECKED;
  o.separateWarnWindow = GetCheck(IDC_HQLIST_SEPARATE_WARN) == BST_CHECKED;
  o.tickedFirst = GetCheck(IDC_HQLIST_TICKED_FIRST) == BST_CHECKED;
  o.hideAtEdge = GetCheck(IDC_HQLIST_HIDE_AT_EDGE) == BST_CHECKED;
}

void CHqListDlg::OnDestroy() {
  // The model's state goes into the edits before SaveForm, so the form file keeps it.
  SetItemText(IDC_HQLIST_SORT, model_.SortText());
  SetItemText(IDC_HQLIST_UNTICKED, model_.UntickedCodes());
  SaveForm(true);
}

void CHqListDlg::OnCancel() {
  // Closing only hides the window, which keeps its state for the next show.
  ShowWindow(Hwnd(), SW_HIDE);
  if (HWND main = host_.MainWindow()) SetForegroundWindow(main);
}

// ---- The operations of the main window ---------------------------------------------------------

void CHqListDlg::RefreshRows(bool selectFirst) { list_.Refresh(selectFirst); }

void CHqListDlg::SelectRow(int index, SelectionCause cause) { list_.Select(index, cause); }

void CHqListDlg::RedrawList() { list_.Redraw(); }

void CHqListDlg::RepaintHeaders() {
  if (!Hwnd()) return;
  RECT rc{};
  GetClientRect(Hwnd(), &rc);
  // Only the header band is repainted, and RDW_UPDATENOW paints it at once.
  rc.bottom = kBandHeight;
  RedrawWindow(Hwnd(), &rc, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void CHqListDlg::ShowNoActivate() {
  if (Hwnd()) ShowWindow(Hwnd(), SW_SHOWNOACTIVATE);
}

void CHqListDlg::ShowAndRestore() {
  if (!Hwnd()) return;
  ShowWindow(Hwnd(), SW_SHOW);
  RestoreFromEdge(true);
}

bool CHqListDlg::ShownAndNotEdgeHidden() const {
  // A window hidden at a screen edge counts as not shown.
  return Hwnd() && IsWindowVisible(Hwnd()) && GetHiddenEdge() == HiddenEdge::None;
}

void CHqListDlg::SetWarnPane(HWND pane) {
  warnPane_ = pane;
  Layout();
}

void CHqListDlg::ChooseColumns() {
  CColumnSetDlg dlg(model_, Hwnd());
  if (dlg.DoModal() == IDOK) {
    list_.ApplyColumnWidths();
    Layout();
    // The visibility text changes only when the column dialog ends with OK.
    SetItemText(IDC_HQLIST_VISIBILITY, model_.VisibilityText());
  }
  // Focus returns to the list after either result.
  if (list_.Hwnd()) SetFocus(list_.Hwnd());
}

// ---- Messages -----------------------------------------------------------------------------------

INT_PTR CHqListDlg::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SIZE:
      Layout();
      // FALSE lets the default dialog processing go on after the layout.
      return FALSE;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      info->ptMinTrackSize.x = kMinWidth;
      info->ptMinTrackSize.y = kMinHeight;
      return TRUE;
    }
    case WM_PAINT: {
      // Only the header band is painted here; the child controls paint themselves.
      gdi::PaintDC dc(Hwnd());
      PaintHeaders(dc.Get());
      return TRUE;
    }
    default:
      return CSkinDialog::HandleMessage(msg, wParam, lParam);
  }
}

bool CHqListDlg::OnCommand(int id, int code, HWND control) {
  if (code == BN_CLICKED && id == IDC_HQLIST_COLUMNS) {
    ChooseColumns();
    return true;
  }
  // Any option click re-reads every check box into the model.
  if (code == BN_CLICKED && IsOption(id)) {
    ApplyOptions();
    // Ticked-first changes the order of the rows, so they are rebuilt.
    if (id == IDC_HQLIST_TICKED_FIRST) list_.Refresh(false);
    if (id == IDC_HQLIST_HIDE_AT_EDGE) EnableEdgeHiding(model_.options.hideAtEdge);
    if (id == IDC_HQLIST_SEPARATE_WARN || id == IDC_HQLIST_HIDE_AT_EDGE) host_.OnWarnWindowOptions();
    Layout();
    return true;
  }
  return CSkinDialog::OnCommand(id, code, control);
}

bool CHqListDlg::OnNotify(const NMHDR& header, LRESULT& result) {
  // Only notifications from the list are handled; all others return false.
  if (header.idFrom == IDC_HQLIST_LIST) return list_.OnNotify(header, result);
  return false;
}

HBRUSH CHqListDlg::OnCtlColor(HDC dc, HWND control, UINT msg) {
  HBRUSH brush = CSkinDialog::OnCtlColor(dc, control, msg);
  // The base class supplies the brush; static and button text is switched to light grey so it
  // reads on black.
  if (msg == WM_CTLCOLORSTATIC || msg == WM_CTLCOLORBTN) SetTextColor(dc, kLightGrey);
  return brush;
}

void CHqListDlg::Layout() {
  if (!Hwnd()) return;
  RECT rc{};
  GetClientRect(Hwnd(), &rc);
  const int w = rc.right;
  // A client shorter than kListTop gives the list a height of 0, never a negative one.
  const int height = std::max(0, static_cast<int>(rc.bottom) - kListTop);
  // Below the headers' band: the list, and the docked warning window at its right.
  const bool docked = warnPane_ && IsWindow(warnPane_) && GetParent(warnPane_) == Hwnd();
  RECT pane{};
  if (docked) GetWindowRect(warnPane_, &pane);
  const HqListPlaces split = PlaceListAndWarnings(w, docked, pane.right - pane.left);
  if (HWND list = Item(IDC_HQLIST_LIST)) MoveWindow(list, 0, kListTop, split.listWidth, height, TRUE);
  if (docked) MoveWindow(warnPane_, split.paneLeft, kListTop, split.paneWidth, height, TRUE);
  // With w = 570: right = 570 - 4 - 124 = 442 and left = 318. The rows sit at y = 1, 17 and 33.
  const int right = w - kOptionRightMargin - kOptionWidth;
  const int left = right - kOptionWidth;
  const struct {
    int id, x, row;
  } places[] = {
      {IDC_HQLIST_FOLLOW_FIRST, left, 0}, {IDC_HQLIST_FOLLOW_WARNING, left, 1}, {IDC_HQLIST_TICKED_FIRST, left, 2},
      {IDC_HQLIST_SEPARATE_WARN, right, 0}, {IDC_HQLIST_HIDE_AT_EDGE, right, 1}, {IDC_HQLIST_COLUMNS, right, 2},
  };
  for (const auto& p : places) {
    SetWindowPos(Item(p.id), nullptr, p.x, kOptionTop + p.row * kOptionRowStep, kOptionWidth, kOptionHeight,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  RECT band = {0, 0, w, kBandHeight};
  // The band is invalidated because a width change moves the options above it.
  InvalidateRect(Hwnd(), &band, FALSE);
}

void CHqListDlg::PaintHeaders(HDC dc) {
  RECT rc{};
  GetClientRect(Hwnd(), &rc);
  // A client of zero width paints nothing.
  if (rc.right <= 0) return;
  gdi::MemoryBitmap pic(dc, rc.right, kBandHeight);
  // If the band bitmap cannot be made, nothing is painted over the band.
  if (!pic) return;
  const RECT band = {0, 0, rc.right, kBandHeight};
  gdi::Brush black = gdi::MakeSolidBrush(kBlack);
  FillRect(pic.Dc(), &band, black.Get());
  // With no day on show, the band stays plain black.
  if (const CHqData* day = store_.dayOnShow) {
    gdi::SelectGuard font(pic.Dc(), headerFont_);
    const CHqSeries* lines[] = {day->shanghaiIndex, day->shenzhenIndex, day->composite.get()};
    for (int i = 0; i < 3; ++i) {
      // A null series skips its line; the other lines keep their fixed y.
      if (lines[i]) DrawHeaderLine(pic.Dc(), kHeaderX, kHeaderY[i], HeaderLine(*lines[i]));
    }
  }
  pic.BlitTo(dc, 0, 0);
}

}  // namespace kv
