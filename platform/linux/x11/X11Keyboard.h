#pragma once
// The keysyms of the keyboard's keys, as XKB gives them: the server's own
// keymap read through libxkbcommon-x11, loaded (dlopen) at the first key,
// which also asks XKB for detectable auto-repeat (a held key then sends
// presses without releases). Without XKB or the libraries, the core
// keyboard mapping and its rules (X11CoreKeymap).

#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

#include "platform/linux/x11/X11CoreKeymap.h"

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace platform {

class X11Keyboard {
 public:
  explicit X11Keyboard(xcb_connection_t* connection) : connection_(connection) {}
  ~X11Keyboard();
  X11Keyboard(const X11Keyboard&) = delete;
  X11Keyboard& operator=(const X11Keyboard&) = delete;

  // The keysym of the key `keycode` under the modifiers and group of a key
  // event's `state`; 0 for none. Reads the keymap when it has none.
  std::uint32_t Keysym(std::uint8_t keycode, std::uint16_t state);
  // The server's mapping has changed: it is read again at the next key.
  void MappingChanged();
  // XKB's keymap is in use (rather than the core mapping).
  bool UsesXkb() const { return keymap_ != nullptr; }

 private:
  void Load();
  bool LoadXkb();
  void LoadCore();
  void Forget();

  xcb_connection_t* connection_;
  bool loaded_ = false;
  bool xkbSetUp_ = false;  // the extension answered; its client flags are set
  xkb_context* context_ = nullptr;
  xkb_keymap* keymap_ = nullptr;
  xkb_state* state_ = nullptr;
  // The core mapping.
  std::uint8_t firstKeycode_ = 0;
  int perKeycode_ = 0;
  std::vector<std::uint32_t> keysyms_;
  CoreModifiers modifiers_;
};

}  // namespace platform
