// The look of the four-bitmap push button: which bitmap shows in which state, and the text colour.
#pragma once

#include <cstdint>

namespace kv {

enum class ButtonBitmap { Normal = 0, Pressed = 1, Default = 2, Hover = 3 };

struct ButtonState {
  bool pressed = false;     // the item is selected (mouse or space held down)
  bool hover = false;       // the mouse is over it
  bool disabled = false;
  bool isDefault = false;   // the owner made it the dialog's default button
  bool hasPressed = false;  // which optional bitmaps were loaded
  bool hasDefault = false;
  bool hasHover = false;
};

// A disabled button shows its hover bitmap: the hover picture doubles as the "inactive" one.
ButtonBitmap ChooseButtonBitmap(const ButtonState& s);

// Windows colour values (red in the low byte) of the caption.
constexpr std::uint32_t kButtonTextColour = 0x00804000;          // red 0, green 64, blue 128
constexpr std::uint32_t kButtonDisabledTextColour = 0x00808080;  // grey 128

}  // namespace kv
