// The main window's side of the warnings: the warning window, the settings dialog, the blink and
// the tray's pictures. What is kept and when it changes is MainWarnings'.
#include "app/win/MainDlg.h"

#include "analysis/IndicatorParams.h"
#include "resource.h"
#include "warn/win/WarnSetDlg.h"

namespace kv {

void CMainDlg::CreateWarningWindow() {
  warnWnd_ = std::make_unique<CWarnWndDlg>(warnings_.Lines(), *this);
  warnWnd_->SetInstance(Instance());
  warnWnd_->SetFormFolder(session_.paths.folder);
  warnWnd_->Create();
  OnWarnWindowOptions();
}

// The warnings of ini\warn.cfg, and the lines of the trading day on show when db\warnlist.dat
// belongs to it (restored lines do not blink).
void CMainDlg::LoadWarnings() {
  const MainWarnings::Loaded loaded = warnings_.Load();
  if (!loaded.refusedText.empty())
    MessageBoxA(Hwnd(), loaded.refusedText.c_str(), kMessageCaption, MB_OK | MB_ICONWARNING);
  if (loaded.linesRestored && warnWnd_) warnWnd_->LinesReset();
}

void CMainDlg::SaveWarningLines() {
  if (!warnings_.SaveLines()) MessageBoxA(Hwnd(), "预警记录无法保存！", kMessageCaption, MB_OK | MB_ICONWARNING);
}

// Lines the engine added since the window last looked.
void CMainDlg::FollowWarningLines() {
  if (warnings_.TakeNewLines() && warnWnd_) warnWnd_->LinesAdded();
}

void CMainDlg::LocateWarning(const WarnLines::Target& target, SelectionCause cause) {
  const int row = list_.RowOfWarning(target.code, target.name);
  if (row >= 0 && quoteList_) quoteList_->SelectRow(row, cause);
}

void CMainDlg::OnWarnLineChosen(const WarnLines::Target& target) {
  if (IsIconic(Hwnd())) ShowWindow(Hwnd(), SW_RESTORE);
  SetForegroundWindow(Hwnd());
  LocateWarning(target, SelectionCause::kWarningLine);
}

void CMainDlg::ShowWarningWindow() {
  if (!warnWnd_) return;
  if (warnWnd_->Docked()) {
    quoteList_->ShowAndRestore();
  } else {
    warnWnd_->ShowAndRestore();
  }
  LocateWarning(warnWnd_->SelectNewest(), SelectionCause::kNewestWarning);
}

void CMainDlg::OnWarnWindowOptions() {
  if (!warnWnd_ || !quoteList_) return;
  if (list_.options.separateWarnWindow) {
    warnWnd_->Float(list_.options.hideAtEdge);
  } else {
    warnWnd_->Dock(quoteList_->Hwnd());
  }
  quoteList_->SetWarnPane(warnWnd_->Hwnd());
}

void CMainDlg::RunWarnSettings() {
  const IndicatorParams& p = TheIndicatorParams();
  CWarnSetDlg dlg(warnings_.Defs(), warnings_.ConfigPath(), p.ma1, p.ma2, p.ma3, player_, Hwnd());
  dlg.SetInstance(Instance());
  dlg.SetFormFolder(session_.paths.folder);
  dlg.onHelp = [this] { OpenPage(kPageHelp); };
  dlg.DoModal();
  InvalidateRect(Hwnd(), nullptr, FALSE);
  // A system warning's chart mark may have changed.
  RedrawChart();
}

// The blink of the newest lines and the tray's flash, on each tick of the 500 ms timer.
void CMainDlg::TickWarnings() {
  const MainWarnings::TickResult tick = warnings_.Tick();
  if (tick.linesBlinked && warnWnd_) warnWnd_->RedrawLines();
  if (tick.trayChanged) tray_.SetIcon(TrayPicture(warnings_.Flash().Shown()));
}

// The tray's pictures: normal, buy signal, sell signal, user warning. Shared icons of the module,
// which the system frees with it.
void CMainDlg::LoadTrayIcons() {
  const int ids[] = {IDI_TRAY, IDI_TRAY_BUY, IDI_TRAY_SELL, IDI_TRAY_WARN};
  static_assert(std::size(ids) == std::size(decltype(trayIcons_){}));
  for (std::size_t i = 0; i < std::size(ids); ++i)
    trayIcons_[i] = static_cast<HICON>(LoadImageA(Instance(), MAKEINTRESOURCEA(ids[i]), IMAGE_ICON,
                                                  GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                                                  LR_SHARED));
}

HICON CMainDlg::TrayPicture(TrayIcon icon) const {
  switch (icon) {
    case TrayIcon::kNormal: return trayIcons_[0];
    case TrayIcon::kBuySignal: return trayIcons_[1];
    case TrayIcon::kSellSignal: return trayIcons_[2];
    case TrayIcon::kUserWarning: return trayIcons_[3];
  }
  return trayIcons_[0];
}

}  // namespace kv
