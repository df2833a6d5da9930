/*
 * Feeds a WaylandKeyboard what a compositor would send, without any compositor: a keymap in a file
 * descriptor, modifier masks, and a repeat rate and delay. The fixture loads the client libraries,
 * compiles a US layout and keeps its text and modifier bits for the tests. A keyboard must get a
 * keymap before its keys can be looked up, and Ready tells whether the last one was usable. Repeat
 * timing is tested without a keymap.
 */
#include "platform/linux/wayland/WaylandKeyboard.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/linux/wayland/WaylandLibrary.h"

namespace {

using platform::Key;
using platform::WaylandKeyboard;
using platform::WaylandLibrary;

// A keymap as a compositor hands it over: the text, with its terminating
// zero, in a file.
int KeymapFile(const std::string& text) {
  // An anonymous file in memory, so there is no path to clean up. The write leaves the offset at
  // the end: a reader has to map the file or seek back first.
  int fd = memfd_create("keymap", MFD_CLOEXEC);
  if (fd < 0) return -1;
  if (write(fd, text.c_str(), text.size() + 1) != static_cast<ssize_t>(text.size() + 1)) {
    close(fd);
    return -1;
  }
  return fd;
}

class WaylandKeyboardTest : public ::testing::Test {
 protected:
  // Skipping here also keeps the test body from running, so the bodies can dereference lib_
  // without a check.
  void SetUp() override {
    lib_ = WaylandLibrary::Load({});
    if (lib_ == nullptr || !lib_->HasKeyboard())
      GTEST_SKIP() << "no libwayland-client or xkbcommon";
    // The US layout, as the text a compositor would send.
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_rule_names names{"evdev", "pc105", "us", "", ""};
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    ASSERT_NE(keymap, nullptr);
    // The string is allocated by xkbcommon and belongs to the caller, hence the copy and the free.
    char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    keymapText_ = text;
    std::free(text);
    // The shift modifier's bit, as the compositor's modifiers event gives it.
    shiftMask_ = 1u << xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_SHIFT);
    // The index is a bit position: an index of 2 gives the mask 4. Asking the keymap avoids fixed
    // positions in the tests.
    ctrlMask_ = 1u << xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_CTRL);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
  }

  // The size handed over counts the terminating zero, as the protocol's text format expects. A
  // failed assertion leaves only this helper, so callers check Ready themselves.
  void Give(WaylandKeyboard& keyboard, const std::string& text) {
    int fd = KeymapFile(text);
    ASSERT_GE(fd, 0);
    keyboard.SetKeymap(WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                       static_cast<std::uint32_t>(text.size() + 1));
  }

  const WaylandLibrary* lib_ = nullptr;
  std::string keymapText_;
  std::uint32_t shiftMask_ = 0;
  std::uint32_t ctrlMask_ = 0;
};

// Evdev codes are the keymap's less 8; the modifiers the compositor reports
// change the character and the Shift bits.
TEST_F(WaylandKeyboardTest, KeysAndModifiersFromTheCompositorsKeymap) {
  WaylandKeyboard keyboard(*lib_);
  EXPECT_FALSE(keyboard.Ready());
  Give(keyboard, keymapText_);
  ASSERT_TRUE(keyboard.Ready());
  struct Case {
    std::uint32_t Code;
    std::uint32_t Mods;
    Key Expected;
    char32_t Char;
    std::uint16_t Shift;
  };
  // KEY_A is 30, which the keymap knows as 38. Ctrl+L must still give the letter l, not the
  // control character 12, and Shift+Tab must stay Tab although the layout has a keysym of its own
  // for it.
  const Case cases[] = {
      {KEY_ESC, 0, Key::Escape, 0, 0},
      {KEY_A, 0, Key::Character, U'a', 0},
      {KEY_A, shiftMask_, Key::Character, U'A', platform::kShift},
      {KEY_L, ctrlMask_, Key::Character, U'l', platform::kCtrl},
      {KEY_TAB, shiftMask_, Key::Tab, 0, platform::kShift},
      {KEY_SPACE, 0, Key::Space, U' ', 0},
      {KEY_ENTER, 0, Key::Enter, 0, 0},
      {KEY_F4, 0, Key::F4, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Code);
    // Each call replaces the whole modifier state, so a row does not inherit Shift or Ctrl from
    // the one before.
    keyboard.SetModifiers(c.Mods, 0, 0, 0);
    WaylandKeyboard::KeyInfo info = keyboard.Lookup(c.Code);
    EXPECT_EQ(info.Code, c.Expected);
    EXPECT_EQ(info.Char, c.Char);
    EXPECT_EQ(keyboard.Modifiers(), c.Shift);
  }
  keyboard.SetModifiers(0, 0, 0, 0);
  EXPECT_TRUE(keyboard.Lookup(KEY_A).Repeats);
  // Whether a key repeats comes from the keymap: letters do, a held Shift must not.
  EXPECT_FALSE(keyboard.Lookup(KEY_LEFTSHIFT).Repeats);
}

// A keymap that cannot be read leaves no keyboard (no keys), never a crash.
TEST_F(WaylandKeyboardTest, ABrokenKeymapGivesNoKeys) {
  WaylandKeyboard keyboard(*lib_);
  // A good keymap goes in first, so the check after the broken one shows that the old keymap is
  // dropped and not kept in use.
  Give(keyboard, keymapText_);
  ASSERT_TRUE(keyboard.Ready());
  Give(keyboard, "xkb_keymap { this is no keymap");
  EXPECT_FALSE(keyboard.Ready());
  EXPECT_EQ(keyboard.Lookup(KEY_A).Code, Key::None);
  // Without its terminating zero inside the size given.
  int fd = KeymapFile(keymapText_);
  ASSERT_GE(fd, 0);
  // One byte short: the zero is in the file but outside the stated size, so the text may not be
  // read as a terminated string.
  keyboard.SetKeymap(WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                     static_cast<std::uint32_t>(keymapText_.size()));
  EXPECT_FALSE(keyboard.Ready());
  // Another format than XKB's text.
  fd = KeymapFile(keymapText_);
  ASSERT_GE(fd, 0);
  // The content and size are good here; the format alone must cause the refusal.
  keyboard.SetKeymap(WL_KEYBOARD_KEYMAP_FORMAT_NO_KEYMAP, fd,
                     static_cast<std::uint32_t>(keymapText_.size() + 1));
  EXPECT_FALSE(keyboard.Ready());
}

TEST_F(WaylandKeyboardTest, RepeatsFollowTheCompositorsRateAndDelay) {
  WaylandKeyboard keyboard(*lib_);
  struct Case {
    std::int32_t Rate;
    std::int32_t Delay;
    std::uint32_t DelayMs;
    std::uint32_t IntervalMs;
  };
  // The rate is in keys per second, so the interval is 1000 / rate in whole milliseconds: 25 gives
  // 40, 33 gives 30. A rate of 2000 would come to 0 and is raised to 1. A rate of 0 or below turns
  // repeating off, and the delay reads 0 as well.
  const Case cases[] = {
      {25, 600, 600, 40}, {33, 250, 250, 30}, {2000, 100, 100, 1}, {0, 600, 0, 0}, {-5, 600, 0, 0},
  };
  for (const Case& c : cases) {
    keyboard.SetRepeat(c.Rate, c.Delay);
    EXPECT_EQ(keyboard.RepeatDelayMs(), c.DelayMs) << c.Rate;
    EXPECT_EQ(keyboard.RepeatIntervalMs(), c.IntervalMs) << c.Rate;
  }
}

}  // namespace
