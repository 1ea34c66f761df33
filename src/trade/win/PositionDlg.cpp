/*
 * Corrects one Position by hand. OnInitDialog fills the fields from the position, the spin buttons
 * step the price through StepPrice and the quantity by whole lots, and OnOK passes the edited
 * price, quantity, strategy flag and filled state to Position::Correct. Cancel leaves the position
 * untouched.
 */
#include "trade/win/PositionDlg.h"

#include <commctrl.h>

#include <algorithm>

#include "base/Number.h"
#include "dialogs/trade.h"
#include "market/HqData.h"
#include "trade/TradePanelRules.h"

namespace kv {

namespace {

constexpr COLORREF kBackground = RGB(250, 200, 200);

}  // namespace

CPositionDlg::CPositionDlg(Position& position, const std::string& code, HWND parent)
    : CSkinDialog(IDD_POSITION, parent, kBackground), position_(position), code_(code) {}

BOOL CPositionDlg::OnInitDialog() {
  ok_.Attach(Hwnd(), IDOK);
  ok_.LoadStandardBitmaps(Instance());
  cancel_.Attach(Hwnd(), IDCANCEL);
  cancel_.LoadStandardBitmaps(Instance());
  for (int spin : {IDC_POS_PRICE_SPIN, IDC_POS_QUANTITY_SPIN}) {
    // Each spin starts mid-range, and OnNotify rejects every change, so it never moves from there.
    SendMessageA(Item(spin), UDM_SETRANGE32, 0, 100);
    SendMessageA(Item(spin), UDM_SETPOS32, 0, 50);
  }
  SetItemText(IDC_POS_CODE, SixDigitsOf(code_));
  SetItemText(IDC_POS_PRICE, PriceText(position_.buyPrice));
  SetItemText(IDC_POS_QUANTITY, std::to_string(position_.quantity));
  SetCheck(IDC_POS_STRATEGY, position_.strategy ? BST_CHECKED : BST_UNCHECKED);
  const bool filled = position_.state == PositionState::kHeld;
  // Any state other than kHeld shows as pending.
  SetCheck(IDC_POS_PENDING, filled ? BST_UNCHECKED : BST_CHECKED);
  SetCheck(IDC_POS_FILLED, filled ? BST_CHECKED : BST_UNCHECKED);
  SetWindowPos(Hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  return TRUE;
}

bool CPositionDlg::OnNotify(const NMHDR& header, LRESULT& result) {
  if (header.code != UDN_DELTAPOS) return false;
  // Only the sign of the delta is used, so one click is one step whatever the spin reports.
  const int direction = reinterpret_cast<const NMUPDOWN*>(&header)->iDelta > 0 ? +1 : -1;
  if (header.idFrom == IDC_POS_PRICE_SPIN) {
    SetItemText(IDC_POS_PRICE, PriceText(StepPrice(static_cast<float>(RealPrefix(GetItemText(IDC_POS_PRICE))), direction)));
  } else if (header.idFrom == IDC_POS_QUANTITY_SPIN) {
    // 300 stepped up becomes 400; 100 stepped down would be 0 and is held at one lot.
    const int quantity = std::max(kLotShares, DecimalPrefix(GetItemText(IDC_POS_QUANTITY)) + direction * kLotShares);
    SetItemText(IDC_POS_QUANTITY, std::to_string(quantity));
  } else {
    return false;
  }
  result = TRUE;  // the spin's own position stays where it is
  return true;
}

void CPositionDlg::OnOK() {
  // The last argument is true when pending is unchecked, that is, filled.
  position_.Correct(static_cast<float>(RealPrefix(GetItemText(IDC_POS_PRICE))),
                    DecimalPrefix(GetItemText(IDC_POS_QUANTITY)), GetCheck(IDC_POS_STRATEGY) != 0,
                    GetCheck(IDC_POS_PENDING) == 0);
  EndDialog(IDOK);
}

}  // namespace kv
