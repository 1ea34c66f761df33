// The trading side of the main window, without the window: the book of positions and trades and
// its files, the one gate every order passes, the automatic trader, and what the one-key keys, the
// chart, the quote board and the buy point's commands ask for. The window shows the trade panel,
// the correction dialog and the boxes; it answers through TradingView and forwards its input here.
//
// Nothing here opens a box: what an order or a failed write has to say waits in the notice queue
// until no cycle and no order is under way.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/MainWarnings.h"
#include "app/NoticeQueue.h"
#include "display/ChartModel.h"
#include "display/HqListModel.h"
#include "display/QuotePanels.h"
#include "feed/UpdateEngine.h"
#include "market/HqData.h"
#include "trade/AutoTrader.h"
#include "trade/OrderGate.h"
#include "trade/TradeBook.h"
#include "trade/TradeFiles.h"
#include "trade/Trading.h"

namespace kv {

// The main window as the trading side sees it.
class TradingView {
 public:
  virtual ~TradingView() = default;
  // The trade panel: shown or not, its side and warrant, its "挂" (post on the own side) ticked.
  virtual bool PanelShown() const = 0;
  virtual OrderSide PanelSide() const = 0;
  virtual std::string PanelCode() const = 0;
  virtual bool PanelPosts() const = 0;
  virtual void OpenPanel(const CHqSeries& warrant, OrderSide side, float price, int quantity) = 0;
  virtual void ConfirmPanel() = 0;  // as its OK button
  virtual void ClosePanel() = 0;    // as its Cancel button
  // Check box 1270 and the strategy sell's settings as the panel holds them.
  virtual bool StrategySellOn() const = 0;
  virtual StrategySettings Strategy() const = 0;
  // The correction dialog of a position; true when the user changed it.
  virtual bool CorrectPosition(Position& position, const std::string& code) = 0;
  // What shows positions (the quote list's rows, the chart) is to be redrawn.
  virtual void PositionsChanged() = 0;
};

// The buy point's commands (the chart's and the quote list's menu).
enum class BuyPointCommand { kSellNow, kCorrect, kClear };

class MainTrading : public TradeDesk, public AutoTradeHost, public BuyPointSource {
 public:
  // Everything given outlives this. folder: the program folder (trade files live below it);
  // entry: the replay of orders into the broker's program, which every order reaches through the
  // gate.
  MainTrading(MarketStore& store, const std::string& folder, MainWarnings& warnings, NoticeQueue& notices,
              TradingView& view, OrderEntry& entry);
  MainTrading(const MainTrading&) = delete;
  MainTrading& operator=(const MainTrading&) = delete;

  // An order is being typed or waits for its confirmation.
  bool OrderUnderWay() const { return gate_.Busy(); }

  AutoTrader& Trader() { return trader_; }
  TradeBook& Book() { return book_; }
  // The day list of a code on the day on show, none when it is gone.
  const CHqSeries* FindWarrant(const std::string& code) const;

  // Switch 1269: off at every start; the window asks the user before it is turned on.
  void SetAutoTrading(bool on) { autoTrading_ = on; }

  // ---- What the user asks for (current: the quote list's current warrant) ----------------------

  // F1 / F2: refused with a notice while an order is under way; a shown panel of that side is
  // confirmed; otherwise the panel opens for the warrant it shows (shown) or the current one.
  void OneKey(OrderSide side, const std::string& current);
  // "立即卖出" sells the whole position at once, two per cent below the newest price; "修改参数"
  // opens the correction; "清除买点" forgets the position.
  void RunBuyPointCommand(BuyPointCommand command, const std::string& current);
  // A right click on the chart at a price: a shown panel closes; otherwise it proposes a buy above
  // the newest price and a sell below it (turned around while the panel posts).
  void ChartClick(float price, const std::string& current);
  // A click on a level of the quote board proposes the other side at the level's price.
  void BoardClick(const BoardPick& pick, const std::string& current);

  // ---- What the windows show -------------------------------------------------------------------

  BuyPoint BuyPointOf(const CHqSeries& warrant) const override;
  // The chart's mark of a position: none for a position bought on another day, which has no place
  // on this day's time axis.
  std::optional<BuyPoint> ChartBuyPointOf(const std::string& code, const std::string& day) const;

  // ---- Files -----------------------------------------------------------------------------------

  // Reads the trade files once the day on show is set; the lines about refused or partly read
  // files, empty when all were taken.
  std::string LoadFiles();
  // Empty, or what the user is to be told of a failed write (the old files stay).
  std::string SaveFiles(bool withTicks);

  // TradeDesk: every booking is written at once, so a crash or a kill loses nothing booked.
  void OpenPanel(const CHqSeries& warrant, OrderSide side, float price, int quantity) override;
  void TradeBooked() override;

  // AutoTradeHost
  bool AutoTradingOn() const override { return autoTrading_; }
  bool StrategySellOn() const override { return view_.StrategySellOn(); }
  StrategySettings Strategy() const override { return view_.Strategy(); }
  OrderEntry& Entry() override { return gate_; }
  void AutoTradeNotice(const CHqSeries& warrant, const std::string& text, std::uint32_t colour) override;

 private:
  void OrderFinished(const OrderRequest& request, const OrderOutcome& outcome);
  void SayOrderFailure(const OrderOutcome& outcome, bool automatic);
  void ProposeAt(const std::string& current, float price, bool buy);

  MarketStore& store_;
  MainWarnings& warnings_;
  NoticeQueue& notices_;
  TradingView& view_;
  TradeBook book_;
  TradeFiles files_;
  OrderGate gate_;
  AutoTrader trader_;
  bool autoTrading_ = false;
};

// The engines see every push in this order: the warnings first, then the automatic trading, which
// acts on the warnings that fired on that same push (it reads their firings, which the warnings'
// engine refills at every batch).
std::vector<UpdateEngine*> MainEngineOrder(MainWarnings& warnings, MainTrading& trading);

}  // namespace kv
