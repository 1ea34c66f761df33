// The main window's side of the chart's mouse, the quote board, the deal list, the warrant
// information window and the trade panel. What is traded is MainTrading's.
#include "app/win/MainDlg.h"

#include <commctrl.h>

#include "dialogs/trade.h"
#include "display/win/WarrantInfoDlg.h"
#include "feed/LineList.h"
#include "trade/win/PositionDlg.h"

namespace kv {

namespace {

constexpr int kMainLegendControls[4] = {IDC_MAIN_AVERAGES, IDC_MAIN_MA5, IDC_MAIN_MA15, IDC_MAIN_MA30};
constexpr int kPane4Controls[4] = {IDC_MAIN_LINE_MARKET, IDC_MAIN_LINE_SHENZHEN, IDC_MAIN_LINE_WARRANT_INDEX,
                                   IDC_MAIN_LINE_STOCK};

}  // namespace

void CMainDlg::ConnectChart() {
  // A legend click changed the chart's options; the hidden switch that carries the setting
  // follows, so the form keeps it and the next copy of the switches does not undo it.
  chart_->onLegend = [this](ChartTarget target, int index) {
    if (index < 0 || index >= 4 || !chart_) return;
    const ChartOptions& o = chart_->options;
    if (target == ChartTarget::kMainLegend) {
      const bool on[4] = {o.showAvgLine, o.showMa1, o.showMa2, o.showMa3};
      SetCheck(kMainLegendControls[index], on[index] ? BST_CHECKED : BST_UNCHECKED);
    } else if (target == ChartTarget::kPane4Check) {
      const bool on[4] = {o.showIndexSh, o.showIndexSz, o.showIndexWarrant, o.showStock};
      SetCheck(kPane4Controls[index], on[index] ? BST_CHECKED : BST_UNCHECKED);
    } else if (target == ChartTarget::kPane4Radio) {
      SetComboSel(IDC_MAIN_OVERLAY_INDEX, index);
    }
  };
  chart_->onBuyPointCommand = [this](int command) {
    static_assert(CChartWnd::kCmdSellNow == CHqListCtrl::kChartSell && CChartWnd::kCmdCorrect == CHqListCtrl::kChartCorrect &&
                  CChartWnd::kCmdClearBuyPoint == CHqListCtrl::kChartClear);
    OnQuoteChartCommand(command);
  };
  chart_->onTradeAt = [this](float price) { trading_->ChartClick(price, list_.CurrentCode()); };
  chart_->onLineMode = [this](bool on) { SetCheck(IDC_MAIN_DRAW_LINE, on ? BST_CHECKED : BST_UNCHECKED); };
  chart_->onLinesChanged = [this] { SaveDrawnLines(); };
  board_.onPick = [this](const BoardPick& pick) { trading_->BoardClick(pick, list_.CurrentCode()); };
  board_.onRightClick = [this] {
    if (PanelShown()) ClosePanel();
  };
}

// The lines drawn on the charts are kept with the trade files: read once the days are loaded, and
// written whenever one is drawn, moved or deleted, so a crash keeps them.
void CMainDlg::LoadDrawnLines() {
  if (session_.store.days.empty() || !session_.store.dayOnShow) return;
  LoadLineList(session_.paths.folder, session_.store.days.back()->dateText, session_.store.catalogue);
}

void CMainDlg::SaveDrawnLines() {
  if (!session_.store.dayOnShow) return;
  std::string error;
  if (!SaveLineList(session_.paths.folder, session_.store.catalogue, &error))
    MessageBoxA(Hwnd(), ("画线记录无法保存：" + error).c_str(), kMessageCaption, MB_OK | MB_ICONWARNING);
}

void CMainDlg::RefreshSidePanel() {
  const CHqSeries* warrant = FindWarrant(list_.CurrentCode());
  const WarrantInfo* info = warrant ? session_.store.FindWarrant(warrant->code) : nullptr;
  const CHqSeries* stock = info && session_.store.dayOnShow ? session_.store.dayOnShow->FindByCode(info->stockCode) : nullptr;
  board_.SetRows(BoardRows(warrant, stock, info));
}

void CMainDlg::RefreshTimeSales() {
  const CHqSeries* warrant = FindWarrant(list_.CurrentCode());
  const CHqData* day = session_.store.dayOnShow;
  timeSales_.SetRows(warrant && day ? TickRows(*warrant, day->date) : std::vector<TickRow>());
}

void CMainDlg::ShowWarrantInfo() {
  CWarrantInfoDlg dialog(session_.store.catalogue, list_.CurrentCode(), Hwnd());
  dialog.SetInstance(Instance());
  dialog.DoModal();
}

// ---- Trading ------------------------------------------------------------------------------------

// F1 / F2: confirms a shown panel of that side, else opens the panel.
void CMainDlg::OneKey(OrderSide side) {
  if (panel_ && panel_->Hwnd()) trading_->OneKey(side, list_.CurrentCode());
}

// The panel's own Page Up / Page Down: the previous or next warrant of the quote list, which the
// panel moves to as to any warrant the user picks (OnQuoteSelectionChanged).
void CMainDlg::PanelStep(UINT vk) {
  MoveRow(vk == VK_PRIOR ? RowKey::kPageUp : RowKey::kPageDown, SelectionCause::kPanelStep);
}

void CMainDlg::OnQuoteChartCommand(int command) {
  switch (command) {
    case CHqListCtrl::kChartSell:
      trading_->RunBuyPointCommand(BuyPointCommand::kSellNow, list_.CurrentCode());
      return;
    case CHqListCtrl::kChartCorrect:
      trading_->RunBuyPointCommand(BuyPointCommand::kCorrect, list_.CurrentCode());
      return;
    case CHqListCtrl::kChartClear:
      trading_->RunBuyPointCommand(BuyPointCommand::kClear, list_.CurrentCode());
      return;
    default:
      return;
  }
}

void CMainDlg::LoadTradeFiles() {
  const std::string refused = trading_->LoadFiles();
  if (!refused.empty())
    MessageBoxA(Hwnd(), ("以下交易数据文件内容有误，未读入：\n" + refused).c_str(), kMessageCaption,
                MB_OK | MB_ICONWARNING);
  if (quoteList_) quoteList_->RedrawList();
}

bool CMainDlg::PanelShown() const { return panel_ && panel_->Shown(); }
OrderSide CMainDlg::PanelSide() const { return panel_ ? panel_->Side() : OrderSide::kBuy; }
std::string CMainDlg::PanelCode() const { return panel_ ? panel_->Code() : std::string(); }

// The trade panel's "挂" (post an order on the own side) turns a click's side around.
bool CMainDlg::PanelPosts() const {
  return panel_ && panel_->Hwnd() && IsDlgButtonChecked(panel_->Hwnd(), IDC_TP_OWN_SIDE) == BST_CHECKED;
}

void CMainDlg::OpenPanel(const CHqSeries& warrant, OrderSide side, float price, int quantity) {
  if (panel_ && panel_->Hwnd()) panel_->Open(side, warrant.code, price, quantity);
}

void CMainDlg::ConfirmPanel() {
  if (panel_) panel_->Confirm();
}

void CMainDlg::ClosePanel() {
  if (panel_ && panel_->Hwnd()) SendMessageA(panel_->Hwnd(), WM_COMMAND, IDCANCEL, 0);
}

bool CMainDlg::StrategySellOn() const { return Hwnd() && GetCheck(IDC_MAIN_STRATEGY_SELL) == BST_CHECKED; }

StrategySettings CMainDlg::Strategy() const { return panel_ ? panel_->Strategy() : StrategySettings{}; }

bool CMainDlg::CorrectPosition(Position& position, const std::string& code) {
  CPositionDlg dialog(position, code, Hwnd());
  dialog.SetInstance(Instance());
  return dialog.DoModal() == IDOK;
}

void CMainDlg::PositionsChanged() {
  if (quoteList_) quoteList_->RedrawList();
  RedrawChart();
}

}  // namespace kv
