/*
 * Works out keysyms from tables the caller already holds, without asking the server.
 * CoreModifiersOf reduces the modifier mapping to the Num_Lock and Mode_switch bits and the
 * meaning of Lock; CoreKeysym then applies that result to one key's symbols and an event's state.
 * Neither keeps anything between calls.
 */
#include "platform/linux/x11/X11CoreKeymap.h"

#include <xcb/xcb.h>

#include <utility>

namespace platform {

namespace {

constexpr std::uint32_t kNoSymbol = 0;
constexpr std::uint32_t kNumLock = 0xFF7F;
constexpr std::uint32_t kModeSwitch = 0xFF7E;
constexpr std::uint32_t kCapsLock = 0xFFE5;
constexpr std::uint32_t kShiftLock = 0xFFE6;
constexpr int kLockIndex = 1;

bool IsKeypad(std::uint32_t keysym) {
  return keysym >= 0xFF80 && keysym <= 0xFFBD;  // KP_Space to KP_Equal
}

// The lower and upper case of a Latin-1 keysym; the keysym itself for both
// when it has no case.
std::pair<std::uint32_t, std::uint32_t> CasesOf(std::uint32_t keysym) {
  if (keysym >= 'a' && keysym <= 'z') return {keysym, keysym - 0x20};
  if (keysym >= 'A' && keysym <= 'Z') return {keysym + 0x20, keysym};
  // The cases lie 0x20 apart, so 0xE9 gives 0xE9 and 0xC9. The division sign 0xF7 and the
  // multiplication sign 0xD7 sit among the letters but have no case; 0xFF is left out because its
  // capital is not in Latin-1.
  if (keysym >= 0xE0 && keysym <= 0xFE && keysym != 0xF7) return {keysym, keysym - 0x20};
  if (keysym >= 0xC0 && keysym <= 0xDE && keysym != 0xD7) return {keysym + 0x20, keysym};
  return {keysym, keysym};
}

bool IsLower(std::uint32_t keysym) {
  auto [lower, upper] = CasesOf(keysym);
  return keysym == lower && lower != upper;
}

}  // namespace

std::uint32_t CoreKeysym(std::span<const std::uint32_t> symbols, std::uint16_t state,
                         const CoreModifiers& modifiers) {
  // The group: the second when Mode_switch is down and the key has one.
  std::size_t first = 0;
  if ((state & modifiers.ModeSwitch) != 0 && symbols.size() > 2 &&
      (symbols[2] != kNoSymbol || (symbols.size() > 3 && symbols[3] != kNoSymbol))) {
    first = 2;
  }
  std::uint32_t k1 = first < symbols.size() ? symbols[first] : kNoSymbol;
  std::uint32_t k2 = first + 1 < symbols.size() ? symbols[first + 1] : kNoSymbol;
  // A group of one keysym: both cases of a letter, else the keysym twice.
  if (k2 == kNoSymbol) {
    // A key listing only 'A' therefore types 'a' plain and 'A' with Shift.
    auto [lower, upper] = CasesOf(k1);
    if (lower != upper) {
      k1 = lower;
      k2 = upper;
    } else {
      k2 = k1;
    }
  }
  const bool shift = (state & XCB_MOD_MASK_SHIFT) != 0;
  const bool lock = (state & XCB_MOD_MASK_LOCK) != 0;
  const bool capsLock = lock && modifiers.Lock == CoreModifiers::LockMeaning::CapsLock;
  const bool shiftLock = lock && modifiers.Lock == CoreModifiers::LockMeaning::ShiftLock;
  // Decided before the ordinary Shift rules, because Num Lock turns them round on the keypad: with
  // KP_Home and KP_7 listed, Num Lock alone gives KP_7, and Shift with it KP_Home.
  if ((state & modifiers.NumLock) != 0 && IsKeypad(k2)) {
    return shift || shiftLock ? k1 : k2;
  }
  if (!shift && !lock) return k1;
  // Caps Lock touches letters alone: a key with '1' and '!' still gives '1', where Shift Lock
  // would give '!'.
  if (!shift && capsLock) return IsLower(k1) ? CasesOf(k1).second : k1;
  if (shift && capsLock) return IsLower(k2) ? CasesOf(k2).second : k2;
  if (shift || shiftLock) return k2;
  // Reached when Lock is on but bound to neither meaning, and Shift is up.
  return k1;
}

CoreModifiers CoreModifiersOf(std::span<const std::uint8_t> keycodes, int perModifier,
                              std::span<const std::uint32_t> keysyms, int perKeycode,
                              std::uint8_t firstKeycode) {
  CoreModifiers modifiers;
  bool capsFound = false;
  bool shiftLockFound = false;
  for (int modifier = 0; modifier < 8; ++modifier) {
    for (int i = 0; i < perModifier; ++i) {
      std::size_t at = static_cast<std::size_t>(modifier) * perModifier + i;
      // Unused slots hold keycode 0; anything below firstKeycode would make the row index wrap
      // round.
      if (at >= keycodes.size() || keycodes[at] < firstKeycode || perKeycode <= 0) continue;
      std::size_t row = static_cast<std::size_t>(keycodes[at] - firstKeycode) * perKeycode;
      for (int column = 0; column < perKeycode && row + column < keysyms.size(); ++column) {
        std::uint32_t keysym = keysyms[row + column];
        auto bit = static_cast<std::uint16_t>(1U << modifier);
        if (keysym == kNumLock) modifiers.NumLock |= bit;
        if (keysym == kModeSwitch) modifiers.ModeSwitch |= bit;
        if (modifier == kLockIndex && keysym == kCapsLock) capsFound = true;
        if (modifier == kLockIndex && keysym == kShiftLock) shiftLockFound = true;
      }
    }
  }
  // Caps_Lock wins when Lock's keys list both keysyms, in whatever order they were found.
  if (capsFound) {
    modifiers.Lock = CoreModifiers::LockMeaning::CapsLock;
  } else if (shiftLockFound) {
    modifiers.Lock = CoreModifiers::LockMeaning::ShiftLock;
  }
  return modifiers;
}

}  // namespace platform
