// Base of our control classes: a C++ object attached to an existing control (usually one from a
// dialog template) through a window subclass. The owner dialog reflects the owner-draw messages
// back to the control (kReflectDrawItem, kReflectMeasureItem), so a control draws itself.
#pragma once

#include <windows.h>

namespace kv {

// The owner-draw messages as the control receives them back from its dialog (the usual reflection
// base): wParam and lParam as in the original message; a non-zero result means handled.
constexpr UINT kReflectBase = WM_USER + 0x1C00;
constexpr UINT kReflectDrawItem = kReflectBase + WM_DRAWITEM;
constexpr UINT kReflectMeasureItem = kReflectBase + WM_MEASUREITEM;

class CSubclassedControl {
 public:
  CSubclassedControl() = default;
  virtual ~CSubclassedControl();
  CSubclassedControl(const CSubclassedControl&) = delete;
  CSubclassedControl& operator=(const CSubclassedControl&) = delete;

  // Attaches to the dialog's control id (false when there is none or it is taken).
  bool Attach(HWND dialog, int id);
  bool Attach(HWND control);
  void Detach();
  HWND Hwnd() const { return hwnd_; }
  int Id() const { return hwnd_ ? GetDlgCtrlID(hwnd_) : 0; }

 protected:
  // Every message of the control; the base passes it on to the control's own procedure.
  virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT Default(UINT msg, WPARAM wParam, LPARAM lParam);
  // Called once the control is attached.
  virtual void OnAttached() {}

 private:
  static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                       UINT_PTR idSubclass, DWORD_PTR refData);
  HWND hwnd_ = nullptr;
};

}  // namespace kv
