// The main window's menus (the system menu, the switches, the tray's) and the dialogs they open.
#include "app/win/MainDlg.h"

#include "analysis/win/IndicatorParamDlg.h"
#include "app/win/DialogLook.h"
#include "net/ClientVersion.h"
#include "trade/win/DealsDlg.h"

namespace kv {

namespace {

// Fills menu with items; false when the system gave no menu for a sub-menu or took no item.
bool Fill(PopupMenu& menu, const std::vector<MenuItem>& items) {
  // Stops at the first item the system refuses. A partly built menu then counts as a failure, and
  // callers do not show it.
  for (const MenuItem& item : items) {
    bool added = false;
    if (!item.items.empty()) {
      PopupMenu sub;
      // The sub-menu is filled completely before it is moved into its parent.
      added = sub && Fill(sub, item.items) && menu.AddSub(std::move(sub), item.text.c_str());
    } else if (item.command == 0) {
      // An item with no sub-items and command 0 is a separator.
      added = menu.AddSeparator();
    } else {
      added = menu.Add(item.command, item.text.c_str(), item.enabled, item.checked);
      // The default item is set by command id (FALSE means by identifier, not by position).
      if (added && item.isDefault) SetMenuDefaultItem(menu.Get(), static_cast<UINT>(item.command), FALSE);
    }
    if (!added) return false;
  }
  return true;
}

}  // namespace

void CMainDlg::PopUpBelow(const PopupMenu& menu, int buttonId) {
  RECT r;
  GetWindowRect(Item(buttonId), &r);
  SetForegroundWindow(Hwnd());
  // The menu opens just under the button's left edge, overlapping its bottom border by two pixels.
  // The SetForegroundWindow before it and the WM_NULL after it let the menu close when the user
  // clicks elsewhere.
  menu.Track(Hwnd(), {r.left + 1, r.bottom - 2}, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON);
  PostMessageA(Hwnd(), WM_NULL, 0, 0);
}

void CMainDlg::ShowSystemMenu() {
  const auto& pages = session_.handshake.webPages;
  MenuOffers offers;
  // The help page, home page, service page and mail items are offered only when the handshake
  // supplied a non-empty page or address.
  offers.helpPage = !pages[kPageHelp].empty();
  offers.homePage = !pages[kPageHome].empty();
  offers.servicePage = !pages[kPageService].empty();
  offers.mail = !session_.handshake.mailAddress.empty();
  PopupMenu menu;
  if (menu && Fill(menu, SystemMenu(offers))) PopUpBelow(menu, IDC_MAIN_SYSTEM_MENU);
}

void CMainDlg::ShowSwitchMenu() {
  PopupMenu menu;
  // The menu's check marks are read from the check boxes as they stand now.
  if (menu && Fill(menu, SwitchMenu([this](int control) { return GetCheck(control) != 0; })))
    PopUpBelow(menu, IDC_MAIN_SWITCH_MENU);
}

void CMainDlg::RunIndicatorParams() {
  // RedrawChart is handed in so the parameter loop can redraw the chart after a change.
  RunIndicatorParamLoop(Hwnd(), Instance(), session_.store, progress_, [this] { RedrawChart(); });
}

// Asked first, No preselected: a change here can stop one-key trading from working.
void CMainDlg::ShowTradeSettings() {
  if (!tradeSet_ || !tradeSet_->Hwnd()) return;
  if (MessageBoxA(Hwnd(), kTradeSettingsQuestion, kRemindCaption, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
    return;
  tradeSet_->Show();
}

void CMainDlg::ShowShortcutKeys() {
  MessageBoxA(Hwnd(), ShortcutKeysText().c_str(), kMessageCaption, MB_OK | MB_ICONINFORMATION);
}

void CMainDlg::ShowAbout() {
  const std::string text = std::string("岚翎权证 ") + kClientVersionText + "\r\n\r\n权证行情、预警与一键交易";
  MessageBoxA(Hwnd(), text.c_str(), "关于岚翎权证", MB_OK | MB_ICONINFORMATION);
}

void CMainDlg::OpenPage(int page) {
  // The page index goes straight into the handshake's list; callers pass the kPage constants.
  OpenWebPage(session_.handshake.webPages[static_cast<std::size_t>(page)]);
}

void CMainDlg::OnTray(WPARAM id, LPARAM mouseMessage) {
  switch (TrayActionOf(static_cast<unsigned>(id), static_cast<unsigned>(mouseMessage))) {
    case TrayAction::kNone:
      break;
    case TrayAction::kMenu: {
      PopupMenu menu;
      if (menu && Fill(menu, TrayMenu())) tray_.PopUp(menu);
      break;
    }
    case TrayAction::kShowMain:
      // The command is posted rather than called, so the main window appears through the same
      // WM_COMMAND path as the menu item, after the tray message returns.
      PostMessageA(Hwnd(), WM_COMMAND, kCmdShowMain, 0);
      break;
  }
}

void CMainDlg::ShowDeals() {
  std::vector<std::string> days;
  // The day list is taken from the store in the store's order.
  for (const auto& day : session_.store.days) days.push_back(day->dateText);
  CDealsDlg dialog(trading_->Book(), std::move(days), Hwnd());
  dialog.SetInstance(Instance());
  dialog.DoModal();
}

// Posting routes through the same command as the menu, so the trade-settings question is asked
// after the panel's call has returned.
void CMainDlg::PanelSettings() { PostMessageA(Hwnd(), WM_COMMAND, kCmdTradeSettings, 0); }

}  // namespace kv
