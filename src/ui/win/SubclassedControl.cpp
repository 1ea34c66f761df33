#include "ui/win/SubclassedControl.h"

#include <commctrl.h>

namespace kv {

namespace {
// One subclass id for all our controls: a control has at most one C++ object.
constexpr UINT_PTR kSubclassId = 0x6B76;  // "kv"
// Marks a control that has its object, so a second one is refused.
constexpr char kAttachedProp[] = "kv.control";
}  // namespace

CSubclassedControl::~CSubclassedControl() { Detach(); }

bool CSubclassedControl::Attach(HWND dialog, int id) { return Attach(GetDlgItem(dialog, id)); }

bool CSubclassedControl::Attach(HWND control) {
  if (!control || hwnd_) return false;
  if (GetPropA(control, kAttachedProp)) return false;
  if (!SetWindowSubclass(control, SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this))) {
    return false;
  }
  SetPropA(control, kAttachedProp, reinterpret_cast<HANDLE>(this));
  hwnd_ = control;
  OnAttached();
  return true;
}

void CSubclassedControl::Detach() {
  if (!hwnd_) return;
  RemoveWindowSubclass(hwnd_, SubclassProc, kSubclassId);
  RemovePropA(hwnd_, kAttachedProp);
  hwnd_ = nullptr;
}

LRESULT CSubclassedControl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  return Default(msg, wParam, lParam);
}

LRESULT CSubclassedControl::Default(UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefSubclassProc(hwnd_, msg, wParam, lParam);
}

LRESULT CALLBACK CSubclassedControl::SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                                  UINT_PTR, DWORD_PTR refData) {
  auto* self = reinterpret_cast<CSubclassedControl*>(refData);
  if (msg == WM_NCDESTROY) {
    // The control goes away before its object: let go of it, then let it finish.
    self->Detach();
    return DefSubclassProc(hwnd, msg, wParam, lParam);
  }
  try {
    return self->WindowProc(msg, wParam, lParam);
  } catch (...) {
    // Nothing may unwind into the system's code.
    return DefSubclassProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace kv
