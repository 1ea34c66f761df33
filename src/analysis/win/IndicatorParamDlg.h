// The indicator parameter dialog (resource 231) and the loop in which the main window runs it:
// every "应  用" recomputes the indicators of every loaded day, redraws the chart and opens the
// dialog again, so a trader can try settings one after another; "返  回" ends the loop.
#pragma once

#include <windows.h>

#include <functional>

#include "analysis/IndicatorParams.h"
#include "ui/win/BitmapButtonEx.h"
#include "ui/win/SkinDialog.h"

namespace kv {

class ProgressSink;
struct MarketStore;

class CIndicatorParamDlg : public CSkinDialog {
 public:
  // Shows and edits params. "默  认" resets params at once; "应  用" stores the edits clamped and
  // ends with IDOK; "返  回" ends with IDCANCEL and leaves params as they are.
  CIndicatorParamDlg(IndicatorParams& params, HWND parent);

 protected:
  INT_PTR HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  BOOL OnInitDialog() override;
  bool OnCommand(int id, int code, HWND control) override;
  void OnOK() override;

 private:
  void ShowParams();

  IndicatorParams& params_;
  CBitmapButtonEx defaults_;
  CBitmapButtonEx ok_;
  CBitmapButtonEx cancel_;
};

// The main window's indicator command: the dialog over the process-wide parameter set, and after
// each "应  用" RecomputeAllIndicators over store with progress, then redrawChart, then the dialog
// again, until it ends otherwise.
void RunIndicatorParamLoop(HWND owner, HINSTANCE instance, MarketStore& store, ProgressSink& progress,
                           std::function<void()> redrawChart);

}  // namespace kv
