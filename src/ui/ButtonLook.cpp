/*
 * Bitmaps are chosen by priority: pressed, then hover or disabled, then default; a missing
 * optional bitmap falls back to normal.
 */
#include "ui/ButtonLook.h"

namespace kv {

ButtonBitmap ChooseButtonBitmap(const ButtonState& s) {
  if (s.pressed && s.hasPressed) return ButtonBitmap::Pressed;
  if ((s.hover || s.disabled) && s.hasHover) return ButtonBitmap::Hover;
  if (s.isDefault && s.hasDefault) return ButtonBitmap::Default;
  return ButtonBitmap::Normal;
}

}  // namespace kv
