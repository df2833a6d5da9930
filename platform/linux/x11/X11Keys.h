#pragma once
// Keys as X reports them: the keysym (after the modifiers, as XKB gives
// it: X11Keyboard) becomes the portable key (Keysyms.h), and a key
// pressed again while it is down is a repeat. With detectable auto-repeat (XKB) a held key sends
// presses without releases; without it, each repeat is a release and a
// press at the same time, which the backend joins before they get here.

#include <bitset>
#include <cstdint>

#include "platform/WindowBackend.h"
#include "platform/linux/input/Keysyms.h"

namespace platform {

// Which keys (by keycode) are down, for telling a repeat from a press.
class X11KeysDown {
 public:
  // A press of `keycode`: true when the key was down already.
  bool Press(unsigned keycode);
  void Release(unsigned keycode);
  // The window lost the keyboard: what it held went up elsewhere.
  void Clear() { down_.reset(); }

 private:
  std::bitset<256> down_;
};

}  // namespace platform
