// The main window's controls: their set-up and saved settings, the layout of the chart and the
// side column, the switches and their state labels, and the chart's options copied from them.
#include "app/win/MainDlg.h"

#include <commctrl.h>

#include "base/Number.h"

namespace kv {

namespace {

// Grey marks a plain caption or a switch that is off; orange marks a switch that is on. OnCtlColor
// picks between them on every repaint of the two state labels.
constexpr COLORREF kLabelGrey = RGB(224, 224, 224);
constexpr COLORREF kLabelOrange = RGB(255, 128, 0);

// The switches menu names its check boxes by number.
static_assert(IDC_MAIN_THREE_DAY == 1263 && IDC_MAIN_CANDLES == 1203 && IDC_MAIN_COLOURED == 1262 &&
              IDC_MAIN_MACD_OVERLAY == 1204 && IDC_MAIN_PANE2 == 1208 && IDC_MAIN_PANE3 == 1213 &&
              IDC_MAIN_PANE4 == 1214 && IDC_MAIN_STRATEGY_SELL == 1270 && IDC_MAIN_AUTO_TRADE == 1269);

// Shown and disabled: this window has no trader window to open.
constexpr int kDisabledControls[] = {IDC_MAIN_TRADER};
// The chart's saved zoom and ratio edits are these same dialog controls. LoadSettings can
// therefore register them as persisted, and Load/SaveChartSettings can read and write them under
// either name.
static_assert(IDC_MAIN_CHART_INT == kChartZoomEdit && IDC_MAIN_CHART_REAL1 == kChartRatioEdits[0] &&
              IDC_MAIN_CHART_REAL2 == kChartRatioEdits[1] && IDC_MAIN_CHART_REAL3 == kChartRatioEdits[2]);

}  // namespace

// Searches kChoices in order for the choice's combo box. A choice with no entry yields 0, which is
// none of the listed ids.
int CMainDlg::ChoiceControlOf(MainChoice choice) {
  for (const ChoiceControl& c : kChoices)
    if (c.choice == choice) return c.id;
  return 0;
}

// Buttons are attached by index, which keeps buttons_ and kSkinnedButtons in step. Each combo box
// gets its items and default selection here, and LoadSettings may later replace that selection
// with a saved one.
void CMainDlg::SetUpControls() {
  for (std::size_t i = 0; i < std::size(kSkinnedButtons); ++i) {
    buttons_[i].Attach(Hwnd(), kSkinnedButtons[i]);
    buttons_[i].LoadStandardBitmaps(Instance());
  }
  for (const ChoiceControl& c : kChoices) {
    HWND box = Item(c.id);
    for (const std::string& text : ChoiceItems(c.choice))
      SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageA(box, CB_SETCURSEL, static_cast<WPARAM>(ChoiceDefault(c.choice)), 0);
  }
  for (int id : kDisabledControls) EnableWindow(Item(id), FALSE);

  // The quote panel: its four columns, no rows.
  HWND panel = Item(IDC_MAIN_PANEL);
  // The background and the text background are both set to kBackground, so cells and empty space
  // match the window's black.
  SendMessageA(panel, LVM_SETBKCOLOR, 0, kBackground);
  SendMessageA(panel, LVM_SETTEXTBKCOLOR, 0, kBackground);
  const int formats[4] = {LVCFMT_CENTER, LVCFMT_RIGHT, LVCFMT_RIGHT, LVCFMT_RIGHT};
  for (int i = 0; i < 4; ++i) {
    LVCOLUMNA column{};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
    column.fmt = formats[i];
    column.cx = kPanelColumnWidths[i];
    // The headers are empty because the columns only give width and alignment; board_ draws the
    // content.
    column.pszText = const_cast<char*>("");
    SendMessageA(panel, LVM_INSERTCOLUMNA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
  }
  // The time-and-sales rows take kPanelRowHeight, the same height LayOut multiplies by kPanelRows
  // to size the panel.
  SendMessageA(Item(IDC_MAIN_TIME_SALES), LB_SETITEMHEIGHT, 0, kPanelRowHeight);
  board_.Attach(Hwnd(), IDC_MAIN_PANEL);
  timeSales_.Attach(Hwnd(), IDC_MAIN_TIME_SALES);
}

// Every control must be registered with its default before LoadForm restores saved values.
// settingsLoaded_ turns true only afterwards, so SaveChartSettings cannot write chart defaults
// over edits that have not been restored yet.
void CMainDlg::LoadSettings() {
  for (const MainSwitch& s : MainSwitches()) RegisterPersistedControl(s.id, s.defaultOn);
  for (const ChoiceControl& c : kChoices) RegisterPersistedControl(c.id, ChoiceDefault(c.choice));
  for (int id : {IDC_MAIN_CODE, IDC_MAIN_CHART_INT, IDC_MAIN_CHART_REAL1, IDC_MAIN_CHART_REAL2, IDC_MAIN_CHART_REAL3})
    RegisterPersistedControl(id, 0);
  LoadForm(false);
  settingsLoaded_ = true;

  // If the zoom text starts with no decimal number of at least 1, it becomes "2". This covers an
  // empty edit, "0" and text without digits.
  if (DecimalPrefix(GetItemText(IDC_MAIN_CHART_INT)) < 1) SetItemText(IDC_MAIN_CHART_INT, "2");
  // The four market-line check states go in and the ids to check come out. This step only turns
  // lines on and never clears one.
  for (int id : MarketLinesToTurnOn(GetCheck(IDC_MAIN_LINE_MARKET) != 0, GetCheck(IDC_MAIN_LINE_SHENZHEN) != 0,
                                    GetCheck(IDC_MAIN_LINE_WARRANT_INDEX) != 0, GetCheck(IDC_MAIN_LINE_STOCK) != 0))
    SetCheck(id, BST_CHECKED);
  SetCheck(IDC_MAIN_AUTO_TRADE, BST_UNCHECKED);  // automatic trading is off at every start
  // The labels follow the restored checks. LoadChartSettings then reads the restored edits into
  // the chart options, and ApplyChartOptions lays the switches and choices over them.
  UpdateStateLabels();
  LoadChartSettings();
  ApplyChartOptions();
}

void CMainDlg::FillDayListControl() {
  HWND box = Item(IDC_MAIN_DAY_LIST);
  SendMessageA(box, LB_RESETCONTENT, 0, 0);
  for (const std::string& day : live_->Days())
    SendMessageA(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(day.c_str()));
  SendMessageA(box, LB_SETCURSEL, static_cast<WPARAM>(live_->SelectedDay()), 0);
}

HBRUSH CMainDlg::OnCtlColor(HDC dc, HWND control, UINT msg) {
  // The skin's brush is returned unchanged, so backgrounds stay the skin's; only the text colour
  // of the listed labels changes.
  HBRUSH brush = CSkinDialog::OnCtlColor(dc, control, msg);
  const int id = GetDlgCtrlID(control);
  switch (id) {
    case IDC_MAIN_STRATEGY_LABEL:
      SetTextColor(dc, GetCheck(IDC_MAIN_STRATEGY_SELL) ? kLabelOrange : kLabelGrey);
      break;
    case IDC_MAIN_AUTO_LABEL:
      SetTextColor(dc, GetCheck(IDC_MAIN_AUTO_TRADE) ? kLabelOrange : kLabelGrey);
      break;
    case IDC_MAIN_POSITION_LABEL:
    case IDC_MAIN_PERIOD_LABEL:
    case IDC_MAIN_INDICATOR_LABEL:
    case IDC_MAIN_OVERLAY_LABEL:
      SetTextColor(dc, kLabelGrey);
      break;
    default:
      break;
  }
  return brush;
}

void CMainDlg::LayOut() {
  // Nothing is done while minimised, because the client rectangle then has no usable size.
  if (!Hwnd() || IsIconic(Hwnd())) return;
  RECT client;
  GetClientRect(Hwnd(), &client);
  // For example, column widths of 60, 50, 50 and 50 would give 4 + 210 = 214.
  int column = 4;  // the panel's borders
  for (int w : kPanelColumnWidths) column += w;
  const MainLayout layout = LayOutMainWindow(GetComboSel(IDC_MAIN_POSITION), {client.right, client.bottom}, column,
                                             kPanelRows * kPanelRowHeight);
  HWND panel = Item(IDC_MAIN_PANEL);
  HWND sales = Item(IDC_MAIN_TIME_SALES);
  if (!layout.sideShown) {
    ShowWindow(panel, SW_HIDE);
    ShowWindow(sales, SW_HIDE);
  } else {
    const Rect& p = layout.panel;
    const Rect& s = layout.timeSales;
    MoveWindow(panel, p.left, p.top, p.Width(), p.Height(), TRUE);
    MoveWindow(sales, s.left, s.top, s.Width(), s.Height(), TRUE);
    // SW_SHOWNA shows the side column without activating it, so focus stays where it was.
    ShowWindow(panel, SW_SHOWNA);
    ShowWindow(sales, SW_SHOWNA);
  }
  if (chart_ && chart_->Hwnd()) {
    const Rect& c = layout.chart;
    MoveWindow(chart_->Hwnd(), c.left, c.top, c.Width(), c.Height(), TRUE);
  }
  // The whole client area is invalidated with erase, so space uncovered by the moves is repainted.
  InvalidateRect(Hwnd(), nullptr, TRUE);
}

void CMainDlg::UpdateStateLabels() {
  SetItemText(IDC_MAIN_STRATEGY_LABEL, GetCheck(IDC_MAIN_STRATEGY_SELL) ? kStrategySellOn : kStrategySellOff);
  SetItemText(IDC_MAIN_AUTO_LABEL, GetCheck(IDC_MAIN_AUTO_TRADE) ? kAutoTradeOn : kAutoTradeOff);
}

void CMainDlg::ToggleSwitch(int id) {
  // The automatic-trading box goes its own way because turning it on needs the user's consent.
  // Other switches flip at once, and only chart switches push new options and a redraw.
  if (id == IDC_MAIN_AUTO_TRADE) {
    ToggleAutoTrading();
    return;
  }
  SetCheck(id, GetCheck(id) ? BST_UNCHECKED : BST_CHECKED);
  UpdateStateLabels();
  if (IsChartSwitch(id)) {
    ApplyChartOptions();
    RedrawChart();
  }
}

void CMainDlg::ToggleAutoTrading() {
  if (trading_->AutoTradingOn()) {
    trading_->SetAutoTrading(false);
    SetCheck(IDC_MAIN_AUTO_TRADE, BST_UNCHECKED);
    UpdateStateLabels();
    MessageBoxA(Hwnd(), kAutoTradeCancelledText, kMessageCaption, MB_OK | MB_ICONINFORMATION);
    return;
  }
  // No is the default button. Any answer but Yes, including closing the box, leaves trading off
  // and the box unchecked.
  const int answer = MessageBoxA(Hwnd(), kAutoTradeTermsText, kAutoTradeTermsCaption,
                                 MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION);
  trading_->SetAutoTrading(answer == IDYES);
  SetCheck(IDC_MAIN_AUTO_TRADE, answer == IDYES ? BST_CHECKED : BST_UNCHECKED);
  UpdateStateLabels();
}

void CMainDlg::ApplyChartOptions() {
  const int trend = GetComboSel(IDC_MAIN_TREND);
  // The zoom buttons follow the trend choice even before a chart exists.
  const bool zoom = ZoomEnabled(trend);
  EnableWindow(Item(IDC_MAIN_ZOOM_IN), zoom);
  EnableWindow(Item(IDC_MAIN_ZOOM_OUT), zoom);
  if (!chart_) return;
  ChartOptions& o = chart_->options;
  // Each check box is copied into its options field through a pointer-to-member, so a new chart
  // switch needs only a ChartSwitchControls entry.
  for (const ChartSwitchControl& c : ChartSwitchControls()) o.*c.field = GetCheck(c.id) != 0;
  // The period goes in as the combo box's text, not its index.
  ApplyChartChoices(o, {trend, GetItemText(IDC_MAIN_PERIOD), GetComboSel(IDC_MAIN_INDICATOR),
                        GetComboSel(IDC_MAIN_OVERLAY), GetComboSel(IDC_MAIN_OVERLAY_INDEX)});
}

void CMainDlg::LoadChartSettings() {
  if (!chart_) return;
  const std::string ratios[3] = {GetItemText(kChartRatioEdits[0]), GetItemText(kChartRatioEdits[1]),
                                 GetItemText(kChartRatioEdits[2])};
  ApplyChartSettings(chart_->options, GetItemText(kChartZoomEdit), ratios);
}

void CMainDlg::SaveChartSettings() {
  if (!chart_ || !settingsLoaded_) return;
  SetItemText(kChartZoomEdit, ChartZoomText(chart_->options));
  // Ratio i goes to edit kChartRatioEdits[i], the same order LoadChartSettings reads them in.
  for (int i = 0; i < 3; ++i) SetItemText(kChartRatioEdits[i], ChartRatioText(ChartRatioOf(chart_->options, i)));
}

void CMainDlg::RedrawChart() {
  if (chart_) chart_->Redraw();
}

}  // namespace kv
