#include "platform/linux/x11/X11Keys.h"

#include <X11/keysym.h>

namespace platform {

Key KeyOfKeysym(unsigned long keysym) {
  switch (keysym) {
    case XK_Escape:
      return Key::Escape;
    case XK_Return:
    case XK_KP_Enter:
      return Key::Enter;
    case XK_space:
    case XK_KP_Space:
      return Key::Space;
    case XK_Tab:
    case XK_ISO_Left_Tab:  // Shift+Tab
    case XK_KP_Tab:
      return Key::Tab;
    case XK_BackSpace:
      return Key::Backspace;
    case XK_Left:
    case XK_KP_Left:
      return Key::Left;
    case XK_Right:
    case XK_KP_Right:
      return Key::Right;
    case XK_Up:
    case XK_KP_Up:
      return Key::Up;
    case XK_Down:
    case XK_KP_Down:
      return Key::Down;
    case XK_Home:
    case XK_KP_Home:
      return Key::Home;
    case XK_End:
    case XK_KP_End:
      return Key::End;
    case XK_Prior:
    case XK_KP_Prior:
      return Key::PageUp;
    case XK_Next:
    case XK_KP_Next:
      return Key::PageDown;
    case XK_F4:
      return Key::F4;
    default:
      return CharOfKeysym(keysym) != 0 ? Key::Character : Key::Other;
  }
}

char32_t CharOfKeysym(unsigned long keysym) {
  if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF)) {
    return static_cast<char32_t>(keysym);
  }
  return 0;
}

bool X11KeysDown::Press(unsigned keycode) {
  if (keycode >= down_.size()) return false;
  bool repeat = down_.test(keycode);
  down_.set(keycode);
  return repeat;
}

void X11KeysDown::Release(unsigned keycode) {
  if (keycode < down_.size()) down_.reset(keycode);
}

}  // namespace platform
