#pragma once
// The keysym a key types on a server without XKB: the core protocol's
// keyboard mapping (a list of keysyms per keycode) read with its rules for
// groups, Shift, Lock and Num Lock.

#include <cstdint>
#include <span>
#include <vector>

namespace platform {

// What the modifier mapping binds: the modifier bits (of an event's state)
// that hold Num_Lock and Mode_switch, and what Lock means.
struct CoreModifiers {
  std::uint16_t NumLock = 0;
  std::uint16_t ModeSwitch = 0;
  enum class LockMeaning { None, CapsLock, ShiftLock } Lock = LockMeaning::None;
};

// The keysym of a key whose mapping lists `symbols` (group 1's two, then
// group 2's), under the modifiers of `state`; 0 for none.
std::uint32_t CoreKeysym(std::span<const std::uint32_t> symbols, std::uint16_t state,
                         const CoreModifiers& modifiers);

// The meaning of the modifier mapping's keycodes (`perModifier` for each
// of the eight modifiers in order), given the keysyms each keycode lists.
CoreModifiers CoreModifiersOf(std::span<const std::uint8_t> keycodes, int perModifier,
                              std::span<const std::uint32_t> keysyms, int perKeycode,
                              std::uint8_t firstKeycode);

}  // namespace platform
