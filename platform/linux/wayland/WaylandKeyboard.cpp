/*
 * Turns the compositor's keymap and modifier masks into the key codes, characters and modifier
 * flags that events carry. SetKeymap compiles the keymap and makes a state from it; SetModifiers
 * updates that state, and Lookup and Modifiers read it. While there is no state, as after a keymap
 * that failed, updates are dropped and lookups give empty results.
 */
#include "platform/linux/wayland/WaylandKeyboard.h"

#include <sys/mman.h>
#include <unistd.h>

#include "platform/linux/input/Keysyms.h"
#include "platform/linux/wayland/WaylandLibrary.h"

namespace platform {

namespace {

// Evdev key codes are XKB's less 8.
constexpr std::uint32_t kXkbKeycodeOffset = 8;

}  // namespace

WaylandKeyboard::WaylandKeyboard(const WaylandLibrary& library) : lib_(library) {}

WaylandKeyboard::~WaylandKeyboard() {
  Clear();
  if (context_ != nullptr) lib_.ContextUnref(context_);
}

void WaylandKeyboard::Clear() {
  if (state_ != nullptr) lib_.StateUnref(state_);
  if (keymap_ != nullptr) lib_.KeymapUnref(keymap_);
  state_ = nullptr;
  keymap_ = nullptr;
}

// Takes over `fd` and closes it on every path. The old keymap goes first, so a failure leaves
// none.
void WaylandKeyboard::SetKeymap(std::uint32_t format, int fd, std::uint32_t size) {
  Clear();
  // xkbcommon is loaded with the first keymap: a seat without a keyboard
  // never needs it.
  if (context_ == nullptr && lib_.HasKeyboard()) context_ = lib_.ContextNew(XKB_CONTEXT_NO_FLAGS);
  if (context_ == nullptr || format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || size == 0) {
    close(fd);
    return;
  }
  void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  // The mapping outlives the descriptor.
  close(fd);
  if (text == MAP_FAILED) return;
  // The text ends with its terminating zero, inside `size`.
  const char* keymapText = static_cast<const char*>(text);
  // The parser reads up to a zero, so without one it could run past the mapping.
  if (keymapText[size - 1] == '\0') {
    keymap_ = lib_.KeymapNewFromString(context_, keymapText, XKB_KEYMAP_FORMAT_TEXT_V1,
                                       XKB_KEYMAP_COMPILE_NO_FLAGS);
  }
  munmap(text, size);
  if (keymap_ != nullptr) state_ = lib_.StateNew(keymap_);
}

void WaylandKeyboard::SetModifiers(std::uint32_t depressed, std::uint32_t latched,
                                   std::uint32_t locked, std::uint32_t group) {
  // The two zeros are the depressed and latched layouts; `group` is passed as the locked one.
  if (state_ != nullptr) lib_.StateUpdateMask(state_, depressed, latched, locked, 0, 0, group);
}

void WaylandKeyboard::SetRepeat(std::int32_t rate, std::int32_t delay) {
  repeatRate_ = rate > 0 ? static_cast<std::uint32_t>(rate) : 0;
  repeatDelay_ = delay > 0 ? static_cast<std::uint32_t>(delay) : 0;
}

WaylandKeyboard::KeyInfo WaylandKeyboard::Lookup(std::uint32_t key) const {
  KeyInfo info;
  if (state_ == nullptr) return info;
  // Key 30 is looked up as 38.
  xkb_keycode_t code = key + kXkbKeycodeOffset;
  xkb_keysym_t keysym = lib_.StateKeyGetOneSym(state_, code);
  info.Code = KeyOfKeysym(keysym);
  info.Char = CharOfKeysym(keysym);
  info.Repeats = lib_.KeymapKeyRepeats(keymap_, code) != 0;
  return info;
}

std::uint16_t WaylandKeyboard::Modifiers() const {
  if (state_ == nullptr) return 0;
  auto active = [this](const char* name) {
    // A modifier the keymap lacks gives -1, which must not count as held.
    return lib_.StateModNameIsActive(state_, name, XKB_STATE_MODS_EFFECTIVE) > 0;
  };
  std::uint16_t shift = 0;
  if (active(XKB_MOD_NAME_SHIFT)) shift |= kShift;
  if (active(XKB_MOD_NAME_ALT)) shift |= kAlt;
  if (active(XKB_MOD_NAME_CTRL)) shift |= kCtrl;
  return shift;
}

}  // namespace platform
