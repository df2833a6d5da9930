/*
 * Checks the two lookups from an X keysym, one to the program's key and one to the character it
 * types, over a single table. Both functions see every row, so a key that types nothing must also
 * give character 0.
 */
#include "platform/linux/input/Keysyms.h"

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

namespace {

using platform::CharOfKeysym;
using platform::Key;
using platform::KeyOfKeysym;

// Named by xkbcommon's own constants: the X11 backend reads the same values.
TEST(KeysymsTest, EachKeysymIsItsKeyAndCharacter) {
  struct Case {
    unsigned long Keysym;
    Key Expected;
    char32_t Char;
  };
  // Keypad keys share the key of their main counterparts, and ISO_Left_Tab, which Shift+Tab
  // commonly produces, is still Tab. Only the main space bar types a space; the keypad's gives 0.
  // Latin-1 keysyms equal their code points, so adiaeresis is 0xE4 in both. EuroSign lies outside
  // that range and counts as Other.
  const Case cases[] = {
      {XKB_KEY_Escape, Key::Escape, 0},
      {XKB_KEY_Return, Key::Enter, 0},
      {XKB_KEY_KP_Enter, Key::Enter, 0},
      {XKB_KEY_space, Key::Space, U' '},
      {XKB_KEY_KP_Space, Key::Space, 0},
      {XKB_KEY_Tab, Key::Tab, 0},
      {XKB_KEY_ISO_Left_Tab, Key::Tab, 0},
      {XKB_KEY_KP_Tab, Key::Tab, 0},
      {XKB_KEY_BackSpace, Key::Backspace, 0},
      {XKB_KEY_Left, Key::Left, 0},
      {XKB_KEY_KP_Left, Key::Left, 0},
      {XKB_KEY_Right, Key::Right, 0},
      {XKB_KEY_KP_Right, Key::Right, 0},
      {XKB_KEY_Up, Key::Up, 0},
      {XKB_KEY_KP_Up, Key::Up, 0},
      {XKB_KEY_Down, Key::Down, 0},
      {XKB_KEY_KP_Down, Key::Down, 0},
      {XKB_KEY_Home, Key::Home, 0},
      {XKB_KEY_KP_Home, Key::Home, 0},
      {XKB_KEY_End, Key::End, 0},
      {XKB_KEY_KP_End, Key::End, 0},
      {XKB_KEY_Prior, Key::PageUp, 0},
      {XKB_KEY_KP_Prior, Key::PageUp, 0},
      {XKB_KEY_Next, Key::PageDown, 0},
      {XKB_KEY_KP_Next, Key::PageDown, 0},
      {XKB_KEY_F4, Key::F4, 0},
      {XKB_KEY_a, Key::Character, U'a'},
      {XKB_KEY_L, Key::Character, U'L'},
      {XKB_KEY_asciitilde, Key::Character, U'~'},
      {XKB_KEY_adiaeresis, Key::Character, U'\u00e4'},
      {XKB_KEY_nobreakspace, Key::Character, U'\u00a0'},
      {XKB_KEY_F5, Key::Other, 0},
      {XKB_KEY_Shift_L, Key::Other, 0},
      {XKB_KEY_EuroSign, Key::Other, 0},
  };
  for (const Case& c : cases) {
    // Hex matches the way the xkbcommon header writes keysyms, so a failing row is easy to look
    // up.
    EXPECT_EQ(KeyOfKeysym(c.Keysym), c.Expected) << std::hex << c.Keysym;
    EXPECT_EQ(CharOfKeysym(c.Keysym), c.Char) << std::hex << c.Keysym;
  }
}

}  // namespace
