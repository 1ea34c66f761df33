// The main window's side of the chart's mouse, the quote board, the deal list and the warrant
// information window.
#include "app/win/MainDlg.h"

#include <commctrl.h>

#include "dialogs/trade.h"
#include "display/win/WarrantInfoDlg.h"
#include "feed/LineList.h"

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
  chart_->onTradeAt = [this](float price) { ChartTrade(price); };
  chart_->onLineMode = [this](bool on) { SetCheck(IDC_MAIN_DRAW_LINE, on ? BST_CHECKED : BST_UNCHECKED); };
  chart_->onLinesChanged = [this] { SaveDrawnLines(); };
  board_.onPick = [this](const BoardPick& pick) { BoardTrade(pick); };
  board_.onRightClick = [this] {
    if (panel_ && panel_->Shown()) SendMessageA(panel_->Hwnd(), WM_COMMAND, IDCANCEL, 0);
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

// The trade panel's "挂" (post an order on the own side) turns a click's side around.
bool CMainDlg::PanelPosts() const {
  return panel_ && panel_->Hwnd() && IsDlgButtonChecked(panel_->Hwnd(), IDC_TP_OWN_SIDE) == BST_CHECKED;
}

void CMainDlg::TradeAtPrice(float price, bool buy) {
  const CHqSeries* warrant = FindWarrant(list_.CurrentCode());
  if (!warrant) return;
  TradeRequest request;
  request.warrant = warrant;
  request.side = buy ? OrderSide::kBuy : OrderSide::kSell;
  request.direct = false;
  request.automatic = false;
  request.price = price;
  RequestTrade(request, trades_, Entry(), *this);
}

// A right click on the chart: a shown panel goes; otherwise the click proposes a buy or a sell.
void CMainDlg::ChartTrade(float price) {
  if (panel_ && panel_->Shown()) {
    SendMessageA(panel_->Hwnd(), WM_COMMAND, IDCANCEL, 0);
    return;
  }
  const CHqSeries* warrant = FindWarrant(list_.CurrentCode());
  const CHqRecord* last = warrant ? warrant->LastRecord() : nullptr;
  if (!last) return;
  TradeAtPrice(0.0f, ChartClickBuys(price, last->price, PanelPosts()));
}

void CMainDlg::BoardTrade(const BoardPick& pick) { TradeAtPrice(pick.price, BoardPickBuys(pick.side, PanelPosts())); }

void CMainDlg::ShowWarrantInfo() {
  CWarrantInfoDlg dialog(session_.store.catalogue, list_.CurrentCode(), Hwnd());
  dialog.SetInstance(Instance());
  dialog.DoModal();
}

}  // namespace kv
