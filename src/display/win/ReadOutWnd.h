// The read-out window: a small caption-less pop-up with rounded corners beside the mouse that
// shows the chart's value under it (or three hints). It never takes the focus; a click on it
// brings its owner to the front.
#pragma once

#include <windows.h>

#include "display/ChartInteract.h"
#include "ui/win/Gdi.h"

namespace kv {

class CReadOutWnd {
 public:
  static constexpr int kWidth = 104;
  static constexpr int kHeight = 44;

  CReadOutWnd();
  ~CReadOutWnd();
  CReadOutWnd(const CReadOutWnd&) = delete;
  CReadOutWnd& operator=(const CReadOutWnd&) = delete;

  bool Create(HWND owner, HINSTANCE instance);
  HWND Hwnd() const { return hwnd_; }

  // Shows the texts with the window's top left at (x, y) in screen pixels.
  void Show(const ReadOut& texts, int x, int y);
  void Hide();
  bool Shown() const { return hwnd_ && IsWindowVisible(hwnd_); }
  const ReadOut& Texts() const { return texts_; }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  void OnPaint();

  HWND hwnd_ = nullptr;
  HWND owner_ = nullptr;
  ReadOut texts_;
  gdi::Font font_;
  gdi::Brush back_;
};

}  // namespace kv
