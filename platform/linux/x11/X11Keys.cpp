/*
 * Keeps one bit per keycode, so a press that finds its bit set is a repeat; keycodes beyond the
 * set are ignored.
 */
#include "platform/linux/x11/X11Keys.h"

namespace platform {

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
