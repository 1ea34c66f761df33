// The trade panel (dialog 198): the small topmost window in which the user checks a one-key buy or
// sell before it is entered, with the price proposed from the order book and the quantity from the
// capital; its buy face also holds the strategy sell settings that apply to every position. The
// main window creates it once, hidden, and shows it through the trade request.
//
// The proposals and the strategy rules are kvcore's (trade/TradePanelRules.h); this class fills
// and reads its controls.
#pragma once

#include <windows.h>

#include <string>

#include "trade/OrderTypes.h"
#include "trade/TradeBook.h"
#include "trade/TradePanelRules.h"
#include "ui/win/BitmapButtonEx.h"
#include "ui/win/Gdi.h"
#include "ui/win/SkinDialog.h"

namespace kv {

class CHqSeries;

// The main window as the panel sees it.
class TradePanelHost {
 public:
  virtual ~TradePanelHost() = default;
  virtual HWND MainWindow() const = 0;
  virtual OrderEntry& Entry() = 0;
  virtual TradeBook& Book() = 0;
  // The day list of a code on the day on show, none when it is gone.
  virtual const CHqSeries* FindWarrant(const std::string& code) const = 0;
  // Page Up / Page Down in the panel: the previous or next warrant of the quote list.
  virtual void PanelStep(UINT vk) = 0;
  // F1 on the sell face, F2 on the buy face: the main window's one-key request for that side.
  virtual void PanelAsk(OrderSide side) = 0;
  // An order was booked or a position cleared.
  virtual void PanelTraded() = 0;
  // The trade settings, asked for by a failed order or the settings button.
  virtual void PanelSettings() = 0;
};

class CTradePanelDlg : public CSkinDialog {
 public:
  static constexpr COLORREF kBuyColour = RGB(250, 200, 200);
  static constexpr COLORREF kSellColour = RGB(90, 182, 255);

  CTradePanelDlg(TradePanelHost& host, HWND owner);

  // Shows the panel for a side and warrant; a price above 0 selects the default-price level it
  // matches, a quantity above 0 is proposed as it is.
  void Open(OrderSide side, const std::string& code, float price, int quantity);
  // Code, price, quantity and amount anew for a warrant.
  void SetWarrant(const std::string& code);
  // The user picked another warrant while the panel is shown: the panel moves to it on its side,
  // its price and quantity proposed anew (a sell proposes that warrant's position), and leaves the
  // focus where it is, so the keys go on acting where the user pressed them.
  void MoveTo(const std::string& code);
  // The quotes moved: a shown panel whose price follows them proposes its price anew.
  void RefreshPrice();
  // The confirm of the shown face (button 1, Enter, F1 on the buy face, F2 on the sell face).
  void Confirm();

  bool Shown() const { return Hwnd() && IsWindowVisible(Hwnd()); }
  OrderSide Side() const { return side_; }
  const std::string& Code() const { return code_; }
  // The strategy sell as set on the panel now; every position with its flag is checked by it.
  const StrategySettings& Strategy() const { return strategy_; }

  // Keys inside the panel that the dialog manager would otherwise take; true when used.
  bool PreTranslate(const MSG& msg);
  bool Owns(HWND target) const;

 protected:
  INT_PTR HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  BOOL OnInitDialog() override;
  bool OnCommand(int id, int code, HWND control) override;
  bool OnNotify(const NMHDR& header, LRESULT& result) override;
  HBRUSH OnCtlColor(HDC dc, HWND control, UINT msg) override;
  void OnOK() override { Confirm(); }
  void OnCancel() override;
  void OnDestroy() override;

 private:
  void LoadSettings();
  void PlaceFirstTime();
  void FillDefaultPriceLists();
  void ApplyFace();
  void ComputePrice();
  void ComputeQuantity();
  void ShowAmount();
  void StepQuantity(int direction);
  void StepPrice(int direction);
  void ReadStrategy();
  void EnableStrategyValues();
  void Record();
  void Hide();
  int DefaultPriceList() const;
  float OrderPrice(const CHqSeries* warrant) const;
  PanelBook BookOf(const CHqSeries& warrant) const;

  TradePanelHost& host_;
  OrderSide side_ = OrderSide::kBuy;
  std::string code_;
  float price_ = 0;
  int handedOver_ = 0;
  bool filling_ = false;  // the panel itself is changing its controls
  bool placed_ = false;   // the window has a place: from the form, or from its first showing
  StrategySettings strategy_;

  gdi::Brush buyBrush_;
  gdi::Brush sellBrush_;
  CBitmapButtonEx confirm_;
  CBitmapButtonEx record_;
  CBitmapButtonEx settings_;
};

}  // namespace kv
