#pragma once
// Keysyms (the X11 and xkbcommon key symbols, which share their values)
// turned into the portable key event's key and character: the keysym after
// the modifiers names the key, and a Latin-1 keysym is the character it
// types. Both Linux window backends read keys through this.

#include "platform/WindowBackend.h"

namespace platform {

Key KeyOfKeysym(unsigned long keysym);
// The character a keysym types: Latin-1 keysyms are their own code points;
// 0 for none.
char32_t CharOfKeysym(unsigned long keysym);

}  // namespace platform
