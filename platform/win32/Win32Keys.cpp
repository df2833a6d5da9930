/*
 * Translates a virtual key into the portable key through one switch, and builds the modifier mask
 * by testing Shift, Ctrl and Alt in turn.
 */
#include "platform/win32/Win32Keys.h"

#include <windows.h>

namespace platform {

Key KeyOfVirtualKey(unsigned vk, char32_t ch) {
  switch (vk) {
    case VK_ESCAPE:
      return Key::Escape;
    case VK_RETURN:
      return Key::Enter;
    case VK_SPACE:
      return Key::Space;
    case VK_TAB:
      return Key::Tab;
    case VK_BACK:
      return Key::Backspace;
    case VK_LEFT:
      return Key::Left;
    case VK_RIGHT:
      return Key::Right;
    case VK_UP:
      return Key::Up;
    case VK_DOWN:
      return Key::Down;
    case VK_HOME:
      return Key::Home;
    case VK_END:
      return Key::End;
    case VK_PRIOR:
      return Key::PageUp;
    case VK_NEXT:
      return Key::PageDown;
    case VK_F4:
      return Key::F4;
    default:
      // `ch` decides only here: VK_F4 is F4 whatever it types, while an unlisted key gives
      // Character for 'a' and Other for 0.
      return ch != 0 ? Key::Character : Key::Other;
  }
}

std::uint16_t KeyboardShift() {
  std::uint16_t shift = 0;
  // GetKeyState sets the top bit of its signed result while the key is down, so held reads as
  // negative; the low bit is only the toggle.
  if (GetKeyState(VK_SHIFT) < 0) shift |= kShift;
  if (GetKeyState(VK_CONTROL) < 0) shift |= kCtrl;
  if (GetKeyState(VK_MENU) < 0) shift |= kAlt;
  return shift;
}

}  // namespace platform
