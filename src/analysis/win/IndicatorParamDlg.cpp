#include "analysis/win/IndicatorParamDlg.h"

#include "analysis/Derive.h"
#include "analysis/IndicatorForm.h"
#include "dialogs/indicator.h"
#include "market/HqData.h"
#include "base/Progress.h"

namespace kv {

namespace {

constexpr COLORREF kBackground = RGB(255, 220, 220);

// The dialog manager turns Enter into a command of the default button id. The dialog names this
// id, which no control has, so Enter (in an edit or on a button) moves the focus on and never
// applies or closes by accident.
constexpr int kEnterId = 0x7E01;

// The template and the portable edit table must name the same edits.
constexpr bool TemplateMatchesTable() {
  const int ids[] = {IDC_IND_MA1,    IDC_IND_MA2,    IDC_IND_MA3,    IDC_IND_MACD_SHORT, IDC_IND_MACD_LONG,
                     IDC_IND_MACD_MID, IDC_IND_KDJ_N, IDC_IND_KDJ_M1, IDC_IND_KDJ_M2,     IDC_IND_BOLL_N};
  if (sizeof ids / sizeof ids[0] != kIndicatorEditCount) return false;
  for (int i = 0; i < kIndicatorEditCount; ++i) {
    if (ids[i] != kIndicatorEdits[i].id) return false;
  }
  return true;
}
static_assert(TemplateMatchesTable(), "dialogs/indicator.h and kIndicatorEdits differ");

}  // namespace

CIndicatorParamDlg::CIndicatorParamDlg(IndicatorParams& params, HWND parent)
    : CSkinDialog(IDD_INDICATOR, parent, kBackground), params_(params) {}

INT_PTR CIndicatorParamDlg::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == DM_GETDEFID) {
    SetMsgResult(MAKELONG(kEnterId, DC_HASDEFID));
    return TRUE;
  }
  return CSkinDialog::HandleMessage(msg, wParam, lParam);
}

BOOL CIndicatorParamDlg::OnInitDialog() {
  defaults_.Attach(Hwnd(), IDC_IND_DEFAULTS);
  defaults_.LoadStandardBitmaps(Instance());
  ok_.Attach(Hwnd(), IDOK);
  ok_.LoadStandardBitmaps(Instance());
  cancel_.Attach(Hwnd(), IDCANCEL);
  cancel_.LoadStandardBitmaps(Instance());
  ShowParams();
  return TRUE;
}

void CIndicatorParamDlg::ShowParams() {
  for (const IndicatorEdit& edit : kIndicatorEdits) SetItemText(edit.id, IndicatorEditText(params_, edit.field));
}

bool CIndicatorParamDlg::OnCommand(int id, int code, HWND control) {
  if (id == kEnterId) {
    SendMessageA(Hwnd(), WM_NEXTDLGCTL, 0, FALSE);
    return true;
  }
  if (id == IDC_IND_DEFAULTS && code == BN_CLICKED) {
    params_.Reset();
    ShowParams();
    return true;
  }
  return CSkinDialog::OnCommand(id, code, control);
}

void CIndicatorParamDlg::OnOK() {
  StoreIndicatorEdits(params_, [this](int id) { return GetItemText(id); });
  EndDialog(IDOK);
}

void RunIndicatorParamLoop(HWND owner, HINSTANCE instance, MarketStore& store, ProgressSink& progress,
                           std::function<void()> redrawChart) {
  for (;;) {
    CIndicatorParamDlg dlg(TheIndicatorParams(), owner);
    dlg.SetInstance(instance);
    // Anything but "应  用" ends the loop, a dialog that could not be made included.
    if (dlg.DoModal() != IDOK) return;
    RecomputeAllIndicators(store, &progress);
    if (redrawChart) redrawChart();
  }
}

}  // namespace kv
