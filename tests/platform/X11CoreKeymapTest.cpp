// The core protocol's rules for the keysym a key types, used on a server
// without XKB, and the modifier mapping's meaning they depend on.

#include "platform/linux/x11/X11CoreKeymap.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::CoreKeysym;
using platform::CoreModifiers;
using platform::CoreModifiersOf;
using Lock = platform::CoreModifiers::LockMeaning;

// State and modifier masks number the modifiers in the protocol's order, Shift, Lock, Control,
// then Mod1 to Mod5, so Mod2 is bit 4 and Mod5 is bit 7.
constexpr std::uint16_t kShift = 1 << 0;
constexpr std::uint16_t kLock = 1 << 1;
constexpr std::uint16_t kMod2 = 1 << 4;  // Num Lock, as most servers bind it
constexpr std::uint16_t kMod5 = 1 << 7;  // Mode_switch, here

TEST(X11CoreKeymapTest, KeysymsFollowTheProtocolsRulesForGroupsShiftLockAndNumLock) {
  // The two sets differ only in what Lock means, so the same kLock state on {'1', '!'} must give
  // '1' with the first and '!' with the second.
  const CoreModifiers caps{kMod2, kMod5, Lock::CapsLock};
  const CoreModifiers shiftLock{kMod2, kMod5, Lock::ShiftLock};
  struct Case {
    const char* Name;
    // Ordered as first group plain, first group shifted, second group plain, second group shifted.
    // With kMod5 and kShift, {'a', 'A', 0xE6, 0xC6} therefore gives the fourth, 0xC6, while a
    // second group of zeros falls back to the first group.
    std::vector<std::uint32_t> Symbols;
    std::uint16_t State;
    CoreModifiers Modifiers;
    std::uint32_t Expected;
  };
  const Case cases[] = {
      {"a letter alone", {'a', 'A'}, 0, caps, 'a'},
      {"with Shift", {'a', 'A'}, kShift, caps, 'A'},
      {"one keysym: both cases", {'a'}, kShift, caps, 'A'},
      {"one upper-case keysym: both cases", {'A'}, 0, caps, 'a'},
      {"one keysym without case: itself", {'1'}, kShift, caps, '1'},
      {"Caps Lock raises a letter", {'a', 'A'}, kLock, caps, 'A'},
      {"Caps Lock leaves a digit", {'1', '!'}, kLock, caps, '1'},
      {"Caps Lock with Shift", {'1', '!'}, kLock | kShift, caps, '!'},
      {"Caps Lock with Shift raises a lower-case second", {0xE9, 0xE9}, kLock | kShift, caps, 0xC9},
      {"Shift Lock shifts a digit", {'1', '!'}, kLock, shiftLock, '!'},
      {"Lock bound to nothing", {'a', 'A'}, kLock, CoreModifiers{}, 'a'},
      {"Num Lock: the keypad's digit", {0xFF95, 0xFFB7}, kMod2, caps, 0xFFB7},
      {"Num Lock with Shift: the keypad's motion", {0xFF95, 0xFFB7}, kMod2 | kShift, caps, 0xFF95},
      {"Num Lock leaves other keys", {'a', 'A'}, kMod2, caps, 'a'},
      {"Mode_switch: the second group", {'a', 'A', 0xE6, 0xC6}, kMod5, caps, 0xE6},
      {"Mode_switch with Shift", {'a', 'A', 0xE6, 0xC6}, kMod5 | kShift, caps, 0xC6},
      {"Mode_switch on a key with one group", {'a', 'A', 0, 0}, kMod5, caps, 'a'},
      {"no keysyms", {}, 0, caps, 0},
  };
  // The name is streamed because a failed expectation would otherwise not tell which row it came
  // from, and the loop goes on to the remaining rows.
  for (const Case& c : cases) {
    EXPECT_EQ(CoreKeysym(c.Symbols, c.State, c.Modifiers), c.Expected) << c.Name;
  }
}

TEST(X11CoreKeymapTest, TheModifierMappingTellsNumLockModeSwitchAndLock) {
  // Keycodes 8 to 12, two keysyms each: Caps_Lock, Shift_Lock, Num_Lock,
  // Mode_switch, and a letter.
  const std::vector<std::uint32_t> keysyms = {0xFFE5, 0, 0xFFE6, 0, 0xFF7F, 0, 0xFF7E, 0, 'a', 'A'};
  struct Case {
    const char* Name;
    // Modifier n owns entries 2n and 2n + 1, with 0 for an empty slot. In the usual layout keycode
    // 10 stands at index 8, so its modifier is 8 / 2 = 4 and its mask 1 << 4. Its keysyms start at
    // (10 - 8) * 2 = 4, where Num_Lock is.
    std::vector<std::uint8_t> Keycodes;  // two per modifier
    CoreModifiers Expected;
  };
  // The rows also cover keycodes on both sides of the keysym table: 3 lies below the first
  // keycode, 8, and 200 would start at index 384 of ten entries. The last row ends halfway through
  // Lock's pair, and the keycode it does hold must still count.
  const Case cases[] = {
      {"a usual layout",
       {0, 0, 8, 0, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0, 11, 0},
       {1 << 4, 1 << 7, Lock::CapsLock}},
      {"Caps Lock goes before Shift Lock",
       {0, 0, 9, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {0, 0, Lock::CapsLock}},
      {"Shift Lock alone",
       {0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {0, 0, Lock::ShiftLock}},
      {"Lock on a letter", {0, 0, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, Lock::None}},
      {"keycodes beyond the mapping are skipped",
       {0, 0, 200, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {0, 0, Lock::None}},
      {"a short mapping", {0, 0, 8}, {0, 0, Lock::CapsLock}},
  };
  for (const Case& c : cases) {
    // Each 2 is the width of the array before it, and 8 is the keycode that the first keysym pair
    // belongs to.
    CoreModifiers found = CoreModifiersOf(c.Keycodes, 2, keysyms, 2, 8);
    EXPECT_EQ(found.NumLock, c.Expected.NumLock) << c.Name;
    EXPECT_EQ(found.ModeSwitch, c.Expected.ModeSwitch) << c.Name;
    EXPECT_EQ(found.Lock, c.Expected.Lock) << c.Name;
  }
}

}  // namespace
