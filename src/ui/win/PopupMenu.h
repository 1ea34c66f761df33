// A pop-up menu that is destroyed, with every sub-menu added to it, when its owner goes. Menus are
// built each time they open, so a menu lives on the stack of the handler that shows it.
#pragma once

#include <windows.h>

namespace kv {

class PopupMenu {
 public:
  // An empty pop-up menu; empty (false) when the system gives none.
  PopupMenu();
  ~PopupMenu();
  PopupMenu(const PopupMenu&) = delete;
  PopupMenu& operator=(const PopupMenu&) = delete;
  PopupMenu(PopupMenu&& other) noexcept;
  PopupMenu& operator=(PopupMenu&& other) noexcept;

  HMENU Get() const { return menu_; }
  explicit operator bool() const { return menu_ != nullptr; }

  // A command item, grey when not enabled, with a check mark when checked. False when nothing was
  // added.
  bool Add(int command, const char* text, bool enabled = true, bool checked = false);
  bool AddSeparator();
  // Adds sub under text. Once added it belongs to this menu and sub is left empty; when it cannot
  // be added, sub keeps it.
  bool AddSub(PopupMenu&& sub, const char* text);

  // Shows the menu at a screen point for owner and returns what TrackPopupMenu returns: with
  // TPM_RETURNCMD the chosen command (0 for none), otherwise nonzero when it was shown and the
  // command goes to owner as WM_COMMAND.
  int Track(HWND owner, POINT screen, UINT flags) const;

 private:
  HMENU menu_ = nullptr;
};

}  // namespace kv
