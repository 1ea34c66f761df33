/*
 * Wraps a pop-up HMENU so it is destroyed once: moves hand the handle over and leave the source
 * empty, and AddSub passes ownership of a sub-menu to its parent only when appending succeeds.
 */
#include "ui/win/PopupMenu.h"

#include <utility>

namespace kv {

PopupMenu::PopupMenu() : menu_(CreatePopupMenu()) {}

PopupMenu::~PopupMenu() {
  if (menu_) DestroyMenu(menu_);
}

PopupMenu::PopupMenu(PopupMenu&& other) noexcept : menu_(std::exchange(other.menu_, nullptr)) {}

PopupMenu& PopupMenu::operator=(PopupMenu&& other) noexcept {
  if (this != &other) {
    // Move assignment destroys the menu held until now before taking the other one.
    if (menu_) DestroyMenu(menu_);
    menu_ = std::exchange(other.menu_, nullptr);
  }
  return *this;
}

bool PopupMenu::Add(int command, const char* text, bool enabled, bool checked) {
  if (!menu_) return false;
  UINT flags = MF_STRING;
  if (!enabled) flags |= MF_GRAYED;
  if (checked) flags |= MF_CHECKED;
  return AppendMenuA(menu_, flags, static_cast<UINT_PTR>(command), text) != FALSE;
}

bool PopupMenu::AddSeparator() {
  return menu_ && AppendMenuA(menu_, MF_SEPARATOR, 0, nullptr) != FALSE;
}

bool PopupMenu::AddSub(PopupMenu&& sub, const char* text) {
  // Both menus must exist and differ; a menu cannot be added under itself.
  if (!menu_ || !sub.menu_ || sub.menu_ == menu_) return false;
  // On failure sub.menu_ stays set, so sub still destroys its own menu.
  if (!AppendMenuA(menu_, MF_POPUP, reinterpret_cast<UINT_PTR>(sub.menu_), text)) return false;
  // DestroyMenu of this menu destroys it from now on.
  sub.menu_ = nullptr;
  return true;
}

int PopupMenu::Track(HWND owner, POINT screen, UINT flags) const {
  if (!menu_) return 0;
  // The zero reserved value and null rectangle are what TrackPopupMenu expects; its answer's
  // meaning depends on the flags passed.
  return static_cast<int>(TrackPopupMenu(menu_, flags, screen.x, screen.y, 0, owner, nullptr));
}

}  // namespace kv
