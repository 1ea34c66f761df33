// The main window's keys: those it takes before the dialog's own handling, the keys the quote list
// hands on, the hot keys, the boss key and the keyboard wizard.
#include "app/win/MainDlg.h"

#include "dialogs/hqlist.h"

namespace kv {

namespace {

// The key map names keys by the codes the system hands over.
static_assert(kKeyReturn == VK_RETURN && kKeyEscape == VK_ESCAPE && kKeyPageUp == VK_PRIOR && kKeyPageDown == VK_NEXT &&
              kKeyEnd == VK_END && kKeyHome == VK_HOME && kKeyLeft == VK_LEFT && kKeyUp == VK_UP &&
              kKeyRight == VK_RIGHT && kKeyDown == VK_DOWN);
static_assert(kKeyF1 == VK_F1 && kKeyF2 == VK_F2 && kKeyF5 == VK_F5 && kKeyF6 == VK_F6 && kKeyF7 == VK_F7 &&
              kKeyF8 == VK_F8 && kKeyF9 == VK_F9 && kKeyF10 == VK_F10 && kKeyF11 == VK_F11 && kKeyF12 == VK_F12);

bool KeyDown(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

unsigned HeldModifiers() {
  unsigned held = kModNone;
  if (KeyDown(VK_CONTROL)) held |= kModCtrl;
  if (KeyDown(VK_SHIFT)) held |= kModShift;
  return held;
}

}  // namespace

void CMainDlg::StepChoice(ChoiceKey k) {
  const int id = ChoiceControlOf(ChoiceOfKey(k));
  const int next = NextChoice(k, GetComboSel(id), GetComboCount(id));
  if (next < 0 || next == GetComboSel(id)) return;
  SetComboSel(id, next);
  ApplyChartOptions();
  RedrawChart();
}

void CMainDlg::MoveRow(RowKey key, SelectionCause cause) {
  const int row = RowAfterKey(key, list_.Selected(), list_.RowCount());
  if (row >= 0 && quoteList_) quoteList_->SelectRow(row, cause);
}

// The keys the quote list hands on (PgUp, PgDn, F1, F2) act as in this window.
void CMainDlg::OnQuoteListKey(UINT vk) { RunKey(MainKeyOf(static_cast<int>(vk), kModNone)); }

void CMainDlg::RaiseQuoteList() {
  if (!quoteList_ || !quoteList_->Hwnd() || !IsWindowVisible(quoteList_->Hwnd())) return;
  SetWindowPos(quoteList_->Hwnd(), HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetWindowPos(quoteList_->Hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void CMainDlg::ToggleQuoteList() {
  if (quoteList_->ShownAndNotEdgeHidden())
    ShowWindow(quoteList_->Hwnd(), SW_HIDE);
  else
    quoteList_->ShowAndRestore();
}

HWND CMainDlg::DialogOf(HWND target) const {
  if (!target) return nullptr;
  if (Hwnd() && (target == Hwnd() || IsChild(Hwnd(), target))) return Hwnd();
  if (quoteList_ && quoteList_->Hwnd() && (target == quoteList_->Hwnd() || IsChild(quoteList_->Hwnd(), target)))
    return quoteList_->Hwnd();
  if (warnWnd_ && warnWnd_->Hwnd() && (target == warnWnd_->Hwnd() || IsChild(warnWnd_->Hwnd(), target)))
    return warnWnd_->Hwnd();
  return nullptr;
}

void CMainDlg::AfterMessage() {
  TickToScreen& figure = live_->TickToScreenFigure();
  if (figure.Waiting() == 0) return;
  HWND list = quoteList_ ? GetDlgItem(quoteList_->Hwnd(), IDC_HQLIST_LIST) : nullptr;
  HWND chart = chart_ ? chart_->Hwnd() : nullptr;
  figure.Check(list && GetUpdateRect(list, nullptr, FALSE), chart && GetUpdateRect(chart, nullptr, FALSE),
               TickToScreen::Clock::now());
}

bool CMainDlg::PreTranslate(const MSG& msg) {
  if (panel_ && panel_->Owns(msg.hwnd)) return panel_->PreTranslate(msg);
  if (!Hwnd() || DialogOf(msg.hwnd) != Hwnd()) return false;
  if (msg.message == WM_MOUSEWHEEL) {
    if (const std::optional<RowKey> key = RowKeyOfWheel(GET_WHEEL_DELTA_WPARAM(msg.wParam)))
      MoveRow(*key, SelectionCause::kRowKey);
    return true;
  }
  if (msg.message == WM_CHAR) {
    const TypedKey typed = MainTypedKey(static_cast<int>(msg.wParam));
    switch (typed.action) {
      case TypedAction::kNone:
        return false;
      case TypedAction::kWizard:
        OnWizardChar(typed.ch);
        return true;
      case TypedAction::kZoomIn:
      case TypedAction::kZoomOut:
        if (chart_) {
          chart_->SetZoom(chart_->options.zoom + (typed.action == TypedAction::kZoomIn ? 1 : -1));
          RedrawChart();
        }
        return true;
    }
    return false;
  }
  // F10 comes as a system key (it would open the menu bar), though it is one of this window's keys.
  const bool f10 = msg.message == WM_SYSKEYDOWN && msg.wParam == VK_F10;
  if (msg.message != WM_KEYDOWN && !f10) return false;
  return RunKey(MainKeyOf(static_cast<int>(msg.wParam), HeldModifiers(), WizardShown()));
}

bool CMainDlg::RunKey(const KeyBinding& key) {
  switch (key.action) {
    case MainKeyAction::kNone:
      return false;
    case MainKeyAction::kToggleCandles:
      ToggleSwitch(IDC_MAIN_CANDLES);
      return true;
    case MainKeyAction::kToggleQuoteList:
      ToggleQuoteList();
      return true;
    case MainKeyAction::kStepChoice:
      StepChoice(key.choice);
      return true;
    case MainKeyAction::kMoveRow:
      MoveRow(key.row, SelectionCause::kRowKey);
      return true;
    case MainKeyAction::kWizardTake:
      TakeWizardSelection();
      return true;
    case MainKeyAction::kWizardHide:
      if (wizard_) wizard_->Hide();
      return true;
    case MainKeyAction::kWizardList:
      if (wizard_) wizard_->MoveSelection(key.row == RowKey::kUp ? -1 : 1);
      return true;
    case MainKeyAction::kWarnSettings:
      RunWarnSettings();
      return true;
    case MainKeyAction::kOneKeyBuy:
      OneKey(OrderSide::kBuy);
      return true;
    case MainKeyAction::kOneKeySell:
      OneKey(OrderSide::kSell);
      return true;
    case MainKeyAction::kWarrantInfo:
      ShowWarrantInfo();
      return true;
    case MainKeyAction::kChart:
      if (chart_) chart_->OnKey(static_cast<UINT>(key.key), (HeldModifiers() & kModCtrl) != 0);
      return true;
    case MainKeyAction::kTradeSettings:
      ShowTradeSettings();
      return true;
  }
  return false;
}

void CMainDlg::OnHotKey(LPARAM parameter) {
  const std::optional<HotKey> key = hotKeys_ ? hotKeys_->KeyOfMessage(parameter) : std::nullopt;
  if (!key) return;
  switch (*key) {
    case HotKey::kBoss:
      PressBossKey();
      break;
    case HotKey::kQuoteWindow:
      quoteList_->ShowAndRestore();
      break;
    case HotKey::kWarnWindow:
      ShowWarningWindow();
      break;
  }
}

// The windows that stand on their own beside the main window; the boss key hides the ones on
// screen with it. The order never changes while the window lives.
std::vector<HWND> CMainDlg::BossCompanions() const {
  return {quoteList_ ? quoteList_->Hwnd() : nullptr, history_ ? history_->Hwnd() : nullptr,
          panel_ ? panel_->Hwnd() : nullptr, warnWnd_ ? warnWnd_->Hwnd() : nullptr};
}

void CMainDlg::PressBossKey() {
  const std::vector<HWND> companions = BossCompanions();
  std::vector<bool> visible;
  for (HWND h : companions) visible.push_back(h && IsWindowVisible(h));
  ApplyBossStep(boss_.Press(IsWindowVisible(Hwnd()) != FALSE, visible, hotKeys_->BossHidesTray()), companions);
}

void CMainDlg::ApplyBossStep(const BossKey::Step& step, const std::vector<HWND>& companions) {
  if (step.hideMain) {
    if (wizard_) wizard_->Hide();
    for (std::size_t i : step.companions) ShowWindow(companions[i], SW_HIDE);
    ShowWindow(Hwnd(), SW_HIDE);
    if (step.removeTray) tray_.RemoveForBoss();
    return;
  }
  if (step.restoreTray) tray_.RestoreAfterBoss();
  ShowWindow(Hwnd(), SW_SHOW);
  for (std::size_t i : step.companions)
    if (i < companions.size() && IsWindow(companions[i])) ShowWindow(companions[i], SW_SHOWNOACTIVATE);
  SetForegroundWindow(Hwnd());
  // The main window may have been active all along (the tray menu makes it so): the quote list
  // is put back on top as after an activation, and once more on the next tick of the timer for a
  // window manager that restacks late when the machine is busy.
  SetTimer(Hwnd(), kRaiseTimerId, kRaiseDelayMs, nullptr);
  raiseOnFirstTick_ = true;
}

// The tray icon and its menu bring the main window back, and with it what the boss key hid.
void CMainDlg::ShowMainWindow(bool restoreMinimised) {
  ApplyBossStep(boss_.Restore(), BossCompanions());
  if (restoreMinimised && IsIconic(Hwnd())) ShowWindow(Hwnd(), SW_RESTORE);
}

void CMainDlg::OnWizardChar(char ch) {
  if (!wizard_ || !wizard_->Hwnd()) return;
  std::vector<WizardCandidate> rows;
  rows.reserve(static_cast<std::size_t>(list_.RowCount()));
  for (int i = 0; i < list_.RowCount(); ++i) {
    const WarrantInfo* w = list_.Row(i).warrant;
    if (w) rows.push_back({w->code, w->name});
  }
  const WizardStep step = TypeIntoWizard(wizard_->Text(), wizard_->IsShown(), ch, rows);
  wizard_->SetText(step.text);
  if (step.refill) wizard_->SetEntries(step.entries);
  if (step.show) wizard_->ShowAt(Hwnd());
  if (step.hide) wizard_->Hide();
  if (step.take) LocateWarrant(*step.take);
  if (step.tip) MessageBoxA(Hwnd(), kWizardTip, kMessageCaption, MB_OK | MB_ICONINFORMATION);
}

void CMainDlg::TakeWizardSelection() {
  if (!wizard_) return;
  const std::string code = wizard_->SelectedCode();
  if (code.empty()) return;
  wizard_->Hide();
  LocateWarrant(code);
}

void CMainDlg::LocateWarrant(const std::string& code) {
  for (int i = 0; i < list_.RowCount(); ++i) {
    const WarrantInfo* w = list_.Row(i).warrant;
    if (w && w->code == code) {
      if (quoteList_) quoteList_->SelectRow(i, SelectionCause::kWizard);
      return;
    }
  }
}

}  // namespace kv
