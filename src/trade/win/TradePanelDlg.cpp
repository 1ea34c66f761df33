/*
 * Fills and reads the trade panel's controls. Opening sets a side and a warrant, then proposes the
 * price, the quantity and the amount in that order, each step reading what the one before wrote
 * into the controls. The face (title, visible controls, height, background colour) follows the
 * side. The persisted controls are registered and loaded in OnInitDialog, get defaults where the
 * form gave none, and are saved on destroy. Keys reach the panel through PreTranslate before the
 * dialog manager, and Confirm and Record hand orders to EnterOrder and then tell the host.
 */
#include "trade/win/TradePanelDlg.h"

#include <commctrl.h>

#include <algorithm>

#include "base/Number.h"
#include "dialogs/trade.h"
#include "market/HqData.h"
#include "storage/MessageSink.h"
#include "trade/Trading.h"

namespace kv {

namespace {

// Shown only on the buy face; ApplyFace hides them on the sell face.
constexpr int kCapitalControls[] = {IDC_TP_CAPITAL_LABEL, IDC_TP_CAPITAL, IDC_TP_SHARE_LABEL, IDC_TP_SHARE};
// Also buy-face only; ApplyFace shows or hides them together with the capital controls.
constexpr int kStrategyControls[] = {IDC_TP_STRATEGY_HEAD, IDC_TP_STOP_LOSS,       IDC_TP_STOP_LOSS_VALUE,
                                     IDC_TP_STOP_LOSS_UNIT, IDC_TP_TAKE_PROFIT,    IDC_TP_TAKE_PROFIT_VALUE,
                                     IDC_TP_TAKE_PROFIT_UNIT, IDC_TP_FALL_BACK,    IDC_TP_FALL_BACK_VALUE,
                                     IDC_TP_FALL_BACK_UNIT, IDC_TP_EXIT_SIGNAL};
// Filled into the share list in this order, so a stored index picks the same item; index 5 is the
// default.
constexpr const char* kShareItems[] = {"锁仓", "10%", "20%", "30%", "40%", "50%", "60%", "70%", "80%", "90%", "100%"};
constexpr int kDefaultShareIndex = 5;  // "50%"
constexpr const char* kDefaultCapital = "10000";

// One strategy rule: its check box, its editable list with the offered values, the default value.
struct StrategyRow {
  // Check box ID; its state enables the value list (EnableStrategyValues) and sets the rule's flag
  // (ReadStrategy).
  int check;
  // Editable combo ID; ValueOf maps it to the StrategySettings field that its text fills.
  int value;
  // Offered values, added to the value list once in OnInitDialog.
  const char* items[6];
  // Written into the value box by LoadSettings when the loaded text reads as below 0.00001.
  const char* fallback;
};
// ReadStrategy dereferences ValueOf for each row's value ID, so ValueOf needs a case for every
// value ID listed here.
constexpr StrategyRow kStrategyRows[] = {
    {IDC_TP_STOP_LOSS, IDC_TP_STOP_LOSS_VALUE, {"0.1", "0.2", "0.3", "0.5", "0.7", "1.0"}, "0.5"},
    {IDC_TP_TAKE_PROFIT, IDC_TP_TAKE_PROFIT_VALUE, {"0.5", "1.0", "1.5", "2.0", "3.0", "5.0"}, "2.0"},
    {IDC_TP_FALL_BACK, IDC_TP_FALL_BACK_VALUE, {"0.1", "0.2", "0.3", "0.5", "0.7", "1.0"}, "0.3"},
};
constexpr int kFaceMargin = 7;  // pixels below the last control of a face

// Appends each item with CB_ADDSTRING, keeping the vector's order unless the box sorts.
void AddItems(HWND box, const std::vector<std::string>& items) {
  for (const std::string& item : items) SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
}

// Reads a list item rather than the edit field: during CBN_SELCHANGE the edit still holds the old
// text, so the new choice has to come from the list.
std::string ListItemText(HWND box, int index) {
  const LRESULT n = SendMessageA(box, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  // An index of -1 or one out of range gives CB_ERR, and the result is then empty.
  if (n == CB_ERR || n < 0) return {};
  // One extra char for the terminating null that CB_GETLBTEXT writes, then trimmed: "0.5" has
  // length 3, gets a 4-char buffer and comes back as 3 chars.
  std::string text(static_cast<std::size_t>(n) + 1, '\0');
  SendMessageA(box, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(n));
  return text;
}

// Returns nullptr for any ID outside the three value lists, and both callers dereference the
// result, so only value IDs from kStrategyRows may be passed.
double* ValueOf(StrategySettings& s, int valueId) {
  switch (valueId) {
    case IDC_TP_STOP_LOSS_VALUE:
      return &s.stopLossPct;
    case IDC_TP_TAKE_PROFIT_VALUE:
      return &s.takeProfitPct;
    case IDC_TP_FALL_BACK_VALUE:
      return &s.fallBackPct;
    default:
      return nullptr;
  }
}

}  // namespace

// Both brushes live as long as the dialog; WM_ERASEBKGND and OnCtlColor return them without
// creating new ones.
CTradePanelDlg::CTradePanelDlg(TradePanelHost& host, HWND owner)
    : CSkinDialog(IDD_TRADE_PANEL, owner, kNoBackground),
      host_(host),
      buyBrush_(gdi::MakeSolidBrush(kBuyColour)),
      sellBrush_(gdi::MakeSolidBrush(kSellColour)) {}

// ---- Opening ------------------------------------------------------------------------------------

BOOL CTradePanelDlg::OnInitDialog() {
  confirm_.Attach(Hwnd(), IDOK);
  record_.Attach(Hwnd(), IDC_TP_RECORD);
  settings_.Attach(Hwnd(), IDC_TP_SETTINGS);
  // Each of the three buttons gets the standard bitmaps from the dialog's instance.
  for (CBitmapButtonEx* b : {&confirm_, &record_, &settings_}) b->LoadStandardBitmaps(Instance());

  // Stays set through LoadSettings, so the capital box's EN_CHANGE while the form loads does not
  // clear handedOver_.
  filling_ = true;
  HWND share = Item(IDC_TP_SHARE);
  // The lists get their items before LoadSettings runs, so the saved selections find entries to
  // select.
  for (const char* item : kShareItems) SendMessageA(share, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  for (const StrategyRow& row : kStrategyRows)
    for (const char* item : row.items) SendMessageA(Item(row.value), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  FillDefaultPriceLists();
  // The spins only step: their own position never moves (see OnNotify).
  for (int spin : {IDC_TP_PRICE_SPIN, IDC_TP_QUANTITY_SPIN}) {
    // A range of 0–100 with the position at 50 leaves room to step both ways, and OnNotify keeps
    // the position from moving.
    SendMessageA(Item(spin), UDM_SETRANGE32, 0, 100);
    SendMessageA(Item(spin), UDM_SETPOS32, 0, 50);
  }
  LoadSettings();
  filling_ = false;
  // Runs only after loading, so the enabled state and strategy_ come from the saved checks and
  // values.
  EnableStrategyValues();
  ReadStrategy();
  ApplyFace();
  // Returning FALSE keeps the system from setting a default focus; Open puts the focus on the
  // quantity box.
  return FALSE;
}

// Each persisted control is registered with its default before LoadForm reads the saved values
// into it.
void CTradePanelDlg::LoadSettings() {
  RegisterPersistedControl(IDC_TP_CAPITAL, 0);
  RegisterPersistedControl(IDC_TP_SHARE, kDefaultShareIndex);
  RegisterPersistedControl(IDC_TP_BUY_DEFAULT, 0);
  RegisterPersistedControl(IDC_TP_SELL_DEFAULT, 0);
  RegisterPersistedControl(IDC_TP_FOLLOW, 1);
  RegisterPersistedControl(IDC_TP_OWN_SIDE, 0);
  for (const StrategyRow& row : kStrategyRows) {
    RegisterPersistedControl(row.check, 0);
    RegisterPersistedControl(row.value, 0);
  }
  RegisterPersistedControl(IDC_TP_EXIT_SIGNAL, 0);
  // Its result becomes placed_, so a window whose form was read is not centred again.
  const bool read = LoadForm(true);

  // A capital that reads as 0 through RealPrefix (for example empty) is replaced by "10000".
  if (RealPrefix(GetItemText(IDC_TP_CAPITAL)) == 0) SetItemText(IDC_TP_CAPITAL, kDefaultCapital);
  if (GetComboSel(IDC_TP_SHARE) < 0) SetComboSel(IDC_TP_SHARE, kDefaultShareIndex);
  for (int list : {IDC_TP_BUY_DEFAULT, IDC_TP_SELL_DEFAULT})
    if (GetComboSel(list) < 0) SetComboSel(list, 0);
  // A value below 0.00001 takes the row's fallback; a stop-loss box reading 0 becomes "0.5".
  for (const StrategyRow& row : kStrategyRows)
    if (RealPrefix(GetItemText(row.value)) < 0.00001) SetItemText(row.value, row.fallback);
  // FillDefaultPriceLists ran before the form: the own-side box may have changed the lists.
  FillDefaultPriceLists();

  placed_ = read;
}

// Without a saved place the panel first shows in the middle of the main window, which has its
// final size only once it is shown.
void CTradePanelDlg::PlaceFirstTime() {
  // placed_ is set before the window rect is read, so the panel is centred at most once, even when
  // that read fails.
  if (placed_) return;
  placed_ = true;
  RECT main{}, own{};
  if (!GetWindowRect(host_.MainWindow(), &main)) return;
  GetWindowRect(Hwnd(), &own);
  // Centres on the main window: main 100..1100 and panel 300 wide gives x = (100 + 1100 - 300) / 2
  // = 450.
  const int x = (main.left + main.right - (own.right - own.left)) / 2;
  const int y = (main.top + main.bottom - (own.bottom - own.top)) / 2;
  // Clamped at 0, so a panel larger than the main window is not pushed past the screen's top or
  // left edge.
  SetWindowPos(Hwnd(), nullptr, std::max(0, x), std::max(0, y), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The items depend on the own-side check box, so both lists are rebuilt whenever it changes.
void CTradePanelDlg::FillDefaultPriceLists() {
  const bool own = GetCheck(IDC_TP_OWN_SIDE) != 0;
  const struct {
    int id;
    OrderSide side;
  } lists[] = {{IDC_TP_BUY_DEFAULT, OrderSide::kBuy}, {IDC_TP_SELL_DEFAULT, OrderSide::kSell}};
  for (const auto& l : lists) {
    HWND box = Item(l.id);
    // The selected index is kept across the rebuild, and -1 (none) becomes the first item.
    const int kept = GetComboSel(l.id);
    SendMessageA(box, CB_RESETCONTENT, 0, 0);
    AddItems(box, DefaultPriceItems(l.side, own));
    SetComboSel(l.id, kept < 0 ? 0 : kept);
  }
}

void CTradePanelDlg::Open(OrderSide side, const std::string& code, float price, int quantity) {
  side_ = side;
  // Only a hidden panel is placed and shown; a panel already on screen keeps its place.
  if (!Shown()) {
    PlaceFirstTime();
    ShowWindow(Hwnd(), SW_SHOW);
  }
  // A price at or below 0.00001 leaves the default-price selection as it was, and so does a code
  // with no series.
  if (price > 0.00001f) {
    if (const CHqSeries* w = host_.FindWarrant(code))
      SetComboSel(DefaultPriceList(),
                  MatchDefaultPrice(side, GetCheck(IDC_TP_OWN_SIDE) != 0, price, BookOf(*w)));
  }
  // Set before SetWarrant because ComputeQuantity reads it; a negative quantity is proposed as 0.
  handedOver_ = std::max(0, quantity);
  SetWarrant(code);
  SetForegroundWindow(Hwnd());
  // The quantity box gets the focus, where ComputeQuantity has selected the hundreds for typing
  // over.
  SetFocus(Item(IDC_TP_QUANTITY));
  RedrawWindow(Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// The order is needed: ComputeQuantity uses the price_ that ComputePrice sets, ShowAmount reads
// both boxes, and ApplyFace titles the window with the warrant's name.
void CTradePanelDlg::SetWarrant(const std::string& code) {
  code_ = code;
  SetItemText(IDC_TP_CODE, SixDigitsOf(code));
  ComputePrice();
  ComputeQuantity();
  ShowAmount();
  ApplyFace();
}

void CTradePanelDlg::MoveTo(const std::string& code) {
  // A sell proposes the quantity of the new warrant's position; unlike Open, the focus is not
  // moved.
  handedOver_ = MovedQuantity(side_, host_.Book().FindPosition(code));
  SetWarrant(code);
}

void CTradePanelDlg::ApplyFace() {
  const bool buying = side_ == OrderSide::kBuy;
  const CHqSeries* w = host_.FindWarrant(code_);
  const std::string name = w ? w->name : std::string();
  // The name is empty when the code has no series, leaving only the side text in the title.
  SetWindowTextA(Hwnd(), ((buying ? " 买入<" : " 卖出<") + name + ">").c_str());
  SetItemText(IDOK, buying ? "买入<F1>" : "卖出<F2>");
  SetItemText(IDC_TP_RECORD, buying ? "补" : "清");
  // SW_SHOWNA shows the controls without activating them.
  const int show = buying ? SW_SHOWNA : SW_HIDE;
  for (int id : kCapitalControls) ShowWindow(Item(id), show);
  for (int id : kStrategyControls) ShowWindow(Item(id), show);
  ShowWindow(Item(IDC_TP_BUY_DEFAULT), show);
  ShowWindow(Item(IDC_TP_SELL_DEFAULT), buying ? SW_HIDE : SW_SHOWNA);

  // The lowest visible control sets the height: the exit-signal box on the buy face, the confirm
  // button on the sell face.
  const RECT last = GetItemRect(buying ? IDC_TP_EXIT_SIGNAL : IDOK);
  RECT window{}, client{};
  GetWindowRect(Hwnd(), &window);
  GetClientRect(Hwnd(), &client);
  // frame is the height that is not client area: a window 300 tall with a 270-pixel client gives
  // 30, and with last.bottom at 200 the new height is 200 + 7 + 30 = 237.
  const int frame = (window.bottom - window.top) - client.bottom;
  SetWindowPos(Hwnd(), nullptr, 0, 0, window.right - window.left, last.bottom + kFaceMargin + frame,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RedrawWindow(Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// ---- Proposals ----------------------------------------------------------------------------------

namespace {

// Gives 0 when there is no series or no record yet, which the price rules receive as the newest
// price.
float NewestPrice(const CHqSeries* warrant) {
  const CHqRecord* r = warrant ? warrant->LastRecord() : nullptr;
  return r ? r->price : 0.0f;
}

}  // namespace

int CTradePanelDlg::DefaultPriceList() const {
  return side_ == OrderSide::kBuy ? IDC_TP_BUY_DEFAULT : IDC_TP_SELL_DEFAULT;
}

// Copies at most kPanelLevels prices per side; levels beyond the record's count, or a series
// without records, leave PanelBook's own values.
PanelBook CTradePanelDlg::BookOf(const CHqSeries& warrant) const {
  PanelBook book;
  const CHqRecord* r = warrant.LastRecord();
  if (!r) return book;
  for (int i = 0; i < std::min(r->LevelCount(kAskSide), kPanelLevels); ++i)
    book.ask[static_cast<std::size_t>(i)] = r->Level(kAskSide, i).price;
  for (int i = 0; i < std::min(r->LevelCount(kBidSide), kPanelLevels); ++i)
    book.bid[static_cast<std::size_t>(i)] = r->Level(kBidSide, i).price;
  return book;
}

// price_ is kept so that ComputeQuantity can size the order from it.
void CTradePanelDlg::ComputePrice() {
  const CHqSeries* w = host_.FindWarrant(code_);
  price_ = ProposedPrice(side_, GetCheck(IDC_TP_OWN_SIDE) != 0, GetComboSel(DefaultPriceList()), NewestPrice(w),
                         w ? BookOf(*w) : PanelBook{});
  filling_ = true;
  SetItemText(IDC_TP_PRICE, PriceText(price_));
  filling_ = false;
}

void CTradePanelDlg::ComputeQuantity() {
  const int share = ShareOfText(GetItemText(IDC_TP_SHARE));
  SetItemText(IDC_TP_CAPITAL_LABEL, CapitalLabel(share));
  const int quantity =
      ProposedQuantity(side_, handedOver_, RealPrefix(GetItemText(IDC_TP_CAPITAL)), share, price_);
  // The first two characters are selected: for 2500 the text is "2500" and the selection covers
  // "25".
  const std::string text = std::to_string(quantity);
  SetItemText(IDC_TP_QUANTITY, text);
  // Typing replaces the number of hundreds.
  SendMessageA(Item(IDC_TP_QUANTITY), EM_SETSEL, 0, static_cast<LPARAM>(text.size() - 2));
}

// Reads both boxes rather than price_, so typed or stepped values are counted.
void CTradePanelDlg::ShowAmount() {
  const float price = static_cast<float>(RealPrefix(GetItemText(IDC_TP_PRICE)));
  SetItemText(IDC_TP_AMOUNT, AmountText(price, DecimalPrefix(GetItemText(IDC_TP_QUANTITY))));
}

// The quantity is not proposed again, so a typed quantity survives quote updates.
void CTradePanelDlg::RefreshPrice() {
  if (!Shown() || !GetCheck(IDC_TP_FOLLOW)) return;
  ComputePrice();
  ShowAmount();
}

// Selects the hundreds again, as ComputeQuantity does.
void CTradePanelDlg::StepQuantity(int direction) {
  const std::string text = std::to_string(kv::StepQuantity(DecimalPrefix(GetItemText(IDC_TP_QUANTITY)), direction));
  SetItemText(IDC_TP_QUANTITY, text);
  SendMessageA(Item(IDC_TP_QUANTITY), EM_SETSEL, 0, static_cast<LPARAM>(text.size() - 2));
}

void CTradePanelDlg::StepPrice(int direction) {
  const float price = kv::StepPrice(static_cast<float>(RealPrefix(GetItemText(IDC_TP_PRICE))), direction);
  SetItemText(IDC_TP_PRICE, PriceText(price));
}

// ---- Strategy -----------------------------------------------------------------------------------

void CTradePanelDlg::ReadStrategy() {
  // Flags come from the check boxes and percentages from the value texts; each value is read even
  // when its rule is unchecked.
  strategy_.stopLoss = GetCheck(IDC_TP_STOP_LOSS) != 0;
  strategy_.takeProfit = GetCheck(IDC_TP_TAKE_PROFIT) != 0;
  strategy_.fallBack = GetCheck(IDC_TP_FALL_BACK) != 0;
  strategy_.exitSignal = GetCheck(IDC_TP_EXIT_SIGNAL) != 0;
  for (const StrategyRow& row : kStrategyRows) CommitPercent(GetItemText(row.value), *ValueOf(strategy_, row.value));
}

void CTradePanelDlg::EnableStrategyValues() {
  for (const StrategyRow& row : kStrategyRows) EnableWindow(Item(row.value), GetCheck(row.check) != 0);
}

// ---- Orders -------------------------------------------------------------------------------------

void CTradePanelDlg::Hide() { ShowWindow(Hwnd(), SW_HIDE); }

// What the price box says, or the newest price a step beyond when it says no price.
float CTradePanelDlg::OrderPrice(const CHqSeries* warrant) const {
  // OrderPriceOf receives 0 as the newest price when there is no warrant or no record.
  return OrderPriceOf(side_, GetItemText(IDC_TP_PRICE), NewestPrice(warrant));
}

void CTradePanelDlg::Confirm() {
  const CHqSeries* warrant = host_.FindWarrant(code_);
  const float price = OrderPrice(warrant);
  // !(price > 0) also catches a NaN price, and the panel stays open only when a warrant is known.
  if (warrant && !(price > 0)) {
    // Neither the box nor the quotes give a price: the panel stays for one to be typed.
    MessageBoxA(Hwnd(), kNoPriceText, kMessageCaption, MB_OK | MB_ICONWARNING);
    SetFocus(Item(IDC_TP_PRICE));
    return;
  }
  // The panel is hidden before the order goes in; with no warrant it just returns the focus to the
  // main window.
  Hide();
  HWND main = host_.MainWindow();
  if (!warrant) {
    SetForegroundWindow(main);
    return;
  }
  OrderRequest order;
  order.side = side_;
  order.automatic = false;
  order.warrant = warrant;
  order.price = price;
  // A negative quantity is sent as "0".
  order.quantityText = std::to_string(std::max(0, DecimalPrefix(GetItemText(IDC_TP_QUANTITY))));
  order.enter = true;
  // A failure is said by the host's order entry, once, with the question about the trade settings
  // where they can be the cause.
  const OrderOutcome outcome = EnterOrder(host_.Entry(), host_.Book(), order);
  SetForegroundWindow(main);
  // The host is told only when EnterOrder reports that the order was booked.
  if (outcome.book) host_.PanelTraded();
}

// The record-only button: "补" books a buy as held without typing anything (at the price an order
// would go in at; with no price at all nothing is booked), "清" clears the position. Nothing is
// booked while no broker program is set; the host's order entry says why.
void CTradePanelDlg::Record() {
  // Hides first; PanelTraded is called in every case, including no warrant and a buy with no
  // price.
  const CHqSeries* warrant = host_.FindWarrant(code_);
  Hide();
  if (warrant) {
    const float price = OrderPrice(warrant);
    if (side_ == OrderSide::kBuy && price > 0) {
      OrderRequest order;
      order.side = OrderSide::kBuy;
      order.warrant = warrant;
      order.price = price;
      order.quantityText = std::to_string(std::max(0, DecimalPrefix(GetItemText(IDC_TP_QUANTITY))));
      order.enter = false;
      EnterOrder(host_.Entry(), host_.Book(), order);
    } else if (side_ == OrderSide::kSell) {
      host_.Book().PositionOf(warrant->code).Clear();
    }
  }
  SetForegroundWindow(host_.MainWindow());
  host_.PanelTraded();
}

void CTradePanelDlg::OnCancel() {
  Hide();
  SetForegroundWindow(host_.MainWindow());
}

// ---- Messages -----------------------------------------------------------------------------------

bool CTradePanelDlg::Owns(HWND target) const {
  // The panel window itself or any of its descendants; a null handle on either side gives false.
  return Hwnd() && target && (target == Hwnd() || IsChild(Hwnd(), target));
}

bool CTradePanelDlg::PreTranslate(const MSG& msg) {
  // Only key-downs in the panel's own windows are taken; all other messages go on to the dialog
  // manager.
  if (msg.message != WM_KEYDOWN || !Owns(msg.hwnd)) return false;
  const UINT vk = static_cast<UINT>(msg.wParam);
  switch (vk) {
    case VK_PRIOR:
    case VK_NEXT:
      // Page keys always go to the host, whatever control has the focus.
      host_.PanelStep(vk);
      return true;
    case VK_UP:
    case VK_DOWN: {
      // Up is +1 and Down is -1, for both the quantity and the price.
      const int direction = vk == VK_UP ? +1 : -1;
      if (msg.hwnd == Item(IDC_TP_QUANTITY)) {
        StepQuantity(direction);
        return true;
      }
      if (msg.hwnd == Item(IDC_TP_PRICE)) {
        StepPrice(direction);
        return true;
      }
      // Arrows in any other control are left to it, so combo boxes still move their selection.
      return false;
    }
    case VK_F1:
    case VK_F2: {
      const OrderSide key = vk == VK_F1 ? OrderSide::kBuy : OrderSide::kSell;
      // The key of the shown face confirms it; the other side's key asks the host to start a
      // request for that side.
      if (side_ == key)
        Confirm();
      else
        host_.PanelAsk(key);
      return true;
    }
    default:
      return false;
  }
}

INT_PTR CTradePanelDlg::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Fills the whole client area with the side's brush and reports the background as erased.
  if (msg == WM_ERASEBKGND) {
    RECT rc;
    GetClientRect(Hwnd(), &rc);
    FillRect(reinterpret_cast<HDC>(wParam), &rc, (side_ == OrderSide::kBuy ? buyBrush_ : sellBrush_).Get());
    SetMsgResult(TRUE);
    return TRUE;
  }
  return CSkinDialog::HandleMessage(msg, wParam, lParam);
}

HBRUSH CTradePanelDlg::OnCtlColor(HDC dc, HWND control, UINT msg) {
  // Dialog, static and button backgrounds take the side colour with transparent text; edits and
  // lists keep the base dialog's colours.
  if (msg == WM_CTLCOLORDLG || msg == WM_CTLCOLORSTATIC || msg == WM_CTLCOLORBTN) {
    SetBkMode(dc, TRANSPARENT);
    return (side_ == OrderSide::kBuy ? buyBrush_ : sellBrush_).Get();
  }
  return CSkinDialog::OnCtlColor(dc, control, msg);
}

bool CTradePanelDlg::OnCommand(int id, int code, HWND control) {
  switch (id) {
    case IDC_TP_RECORD:
      if (code == BN_CLICKED) Record();
      return true;
    case IDC_TP_SETTINGS:
      if (code == BN_CLICKED) {
        Hide();
        host_.PanelSettings();
      }
      return true;
    case IDC_TP_OWN_SIDE:
      if (code == BN_CLICKED) {
        FillDefaultPriceLists();
        ComputePrice();
        ShowAmount();
      }
      return true;
    case IDC_TP_BUY_DEFAULT:
    case IDC_TP_SELL_DEFAULT:
      if (code == CBN_SELCHANGE) {
        ComputePrice();
        ComputeQuantity();
        ShowAmount();
      }
      return true;
    case IDC_TP_SHARE:
      if (code == CBN_SELCHANGE) {
        // A share change drops the handed-over quantity, so the proposal comes from capital and
        // share again.
        handedOver_ = 0;
        ComputeQuantity();
      }
      return true;
    case IDC_TP_CAPITAL:
      // Skipped while the panel fills the box itself; a typed capital drops the handed-over
      // quantity.
      if (code == EN_CHANGE && !filling_) {
        handedOver_ = 0;
        ComputeQuantity();
      }
      return true;
    case IDC_TP_PRICE:
    case IDC_TP_QUANTITY:
      // Runs even during ComputePrice's own update, so the amount follows every price the panel
      // writes.
      if (code == EN_CHANGE) ShowAmount();
      return true;
    case IDC_TP_STOP_LOSS:
    case IDC_TP_TAKE_PROFIT:
    case IDC_TP_FALL_BACK:
    case IDC_TP_EXIT_SIGNAL:
      if (code == BN_CLICKED) {
        // ReadStrategy reads all four flags and all three values again, not only the one clicked.
        EnableStrategyValues();
        ReadStrategy();
      }
      return true;
    case IDC_TP_STOP_LOSS_VALUE:
    case IDC_TP_TAKE_PROFIT_VALUE:
    case IDC_TP_FALL_BACK_VALUE:
      if (code == CBN_EDITCHANGE) {
        CommitPercent(GetItemText(id), *ValueOf(strategy_, id));
      } else if (code == CBN_SELCHANGE) {
        // On a selection change the text comes from the list item, since the edit part still shows
        // the previous value.
        CommitPercent(ListItemText(Item(id), GetComboSel(id)), *ValueOf(strategy_, id));
      }
      return true;
    default:
      return CSkinDialog::OnCommand(id, code, control);
  }
}

bool CTradePanelDlg::OnNotify(const NMHDR& header, LRESULT& result) {
  if (header.code != UDN_DELTAPOS) return false;
  if (header.idFrom != IDC_TP_PRICE_SPIN && header.idFrom != IDC_TP_QUANTITY_SPIN) return false;
  const auto& change = reinterpret_cast<const NMUPDOWN&>(header);
  // The delta only gives the direction; one notification steps once, whatever its size.
  const int direction = change.iDelta > 0 ? +1 : -1;
  if (header.idFrom == IDC_TP_PRICE_SPIN)
    StepPrice(direction);
  else
    StepQuantity(direction);
  // Returning TRUE cancels the change, so the position stays at 50.
  result = TRUE;  // the spin's own position stays where it is
  return true;
}

// Writes the registered controls back, so the next OnInitDialog loads them again.
void CTradePanelDlg::OnDestroy() { SaveForm(true); }

}  // namespace kv
