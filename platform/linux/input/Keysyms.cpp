/*
 * Sorts keysyms into portable keys with one switch, which folds keypad and main-block variants
 * together, and finds characters by a range check. The switch falls back on that check for
 * whatever it does not name.
 */
#include "platform/linux/input/Keysyms.h"

namespace platform {

namespace {

// The keysyms named here, by their values (the same in X11's keysymdef.h
// and xkbcommon's keysyms header).
enum : unsigned long {
  kEscape = 0xff1b,
  kReturn = 0xff0d,
  kKeypadEnter = 0xff8d,
  kSpace = 0x0020,
  kKeypadSpace = 0xff80,
  kTab = 0xff09,
  kLeftTab = 0xfe20,  // Shift+Tab
  kKeypadTab = 0xff89,
  kBackSpace = 0xff08,
  kLeft = 0xff51,
  kUp = 0xff52,
  kRight = 0xff53,
  kDown = 0xff54,
  // X's names for Page Up and Page Down.
  kPrior = 0xff55,
  kNext = 0xff56,
  kEnd = 0xff57,
  kHome = 0xff50,
  // The keypad sends these navigation keysyms while Num Lock is off.
  kKeypadHome = 0xff95,
  kKeypadLeft = 0xff96,
  kKeypadUp = 0xff97,
  kKeypadRight = 0xff98,
  kKeypadDown = 0xff99,
  kKeypadPrior = 0xff9a,
  kKeypadNext = 0xff9b,
  kKeypadEnd = 0xff9c,
  kF4 = 0xffc1,
};

}  // namespace

Key KeyOfKeysym(unsigned long keysym) {
  switch (keysym) {
    case kEscape:
      return Key::Escape;
    case kReturn:
    case kKeypadEnter:
      return Key::Enter;
    case kSpace:
    case kKeypadSpace:
      return Key::Space;
    case kTab:
    // The result no longer tells Shift+Tab from Tab; only the modifier state can.
    case kLeftTab:
    case kKeypadTab:
      return Key::Tab;
    case kBackSpace:
      return Key::Backspace;
    case kLeft:
    case kKeypadLeft:
      return Key::Left;
    case kRight:
    case kKeypadRight:
      return Key::Right;
    case kUp:
    case kKeypadUp:
      return Key::Up;
    case kDown:
    case kKeypadDown:
      return Key::Down;
    case kHome:
    case kKeypadHome:
      return Key::Home;
    case kEnd:
    case kKeypadEnd:
      return Key::End;
    case kPrior:
    case kKeypadPrior:
      return Key::PageUp;
    case kNext:
    case kKeypadNext:
      return Key::PageDown;
    case kF4:
      return Key::F4;
    default:
      // For example 0x61 (a) becomes Character, while 0xffc2 (F5) has no character and becomes
      // Other.
      return CharOfKeysym(keysym) != 0 ? Key::Character : Key::Other;
  }
}

char32_t CharOfKeysym(unsigned long keysym) {
  // The gap from 0x7F to 0x9F holds Delete and the C1 control codes, which are not text.
  if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF)) {
    return static_cast<char32_t>(keysym);
  }
  return 0;
}

}  // namespace platform
