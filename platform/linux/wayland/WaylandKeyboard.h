#pragma once
// The keyboard as a Wayland compositor describes it: its keymap (an XKB
// text handed over as a file), the modifiers it reports, and its repeat
// rate, turned into the portable key event's fields through xkbcommon.

#include <algorithm>
#include <cstdint>

#include "platform/WindowBackend.h"

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace platform {

struct WaylandLibrary;

class WaylandKeyboard {
 public:
  explicit WaylandKeyboard(const WaylandLibrary& library);
  ~WaylandKeyboard();
  WaylandKeyboard(const WaylandKeyboard&) = delete;
  WaylandKeyboard& operator=(const WaylandKeyboard&) = delete;

  // A new keymap; `fd` is closed here. A keymap that cannot be read leaves
  // the keyboard without one (no keys arrive).
  void SetKeymap(std::uint32_t format, int fd, std::uint32_t size);
  void SetModifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                    std::uint32_t group);
  // rate: keys per second (0: no repeat); delay: ms before the first repeat.
  void SetRepeat(std::int32_t rate, std::int32_t delay);

  struct KeyInfo {
    Key Code = Key::None;
    char32_t Char = 0;
    bool Repeats = false;
  };
  bool Ready() const { return state_ != nullptr; }
  // The key of an evdev key code, as the modifiers are now.
  KeyInfo Lookup(std::uint32_t key) const;
  // kShift, kAlt and kCtrl as the modifiers are now.
  std::uint16_t Modifiers() const;
  // 0 when keys do not repeat.
  std::uint32_t RepeatDelayMs() const { return repeatRate_ > 0 ? repeatDelay_ : 0; }
  std::uint32_t RepeatIntervalMs() const {
    return repeatRate_ > 0 ? std::max<std::uint32_t>(1, 1000 / repeatRate_) : 0;
  }

 private:
  void Clear();

  const WaylandLibrary& lib_;
  xkb_context* context_ = nullptr;
  xkb_keymap* keymap_ = nullptr;
  xkb_state* state_ = nullptr;
  // What compositors default to before they say (as weston and sway do).
  std::uint32_t repeatRate_ = 25;
  std::uint32_t repeatDelay_ = 600;
};

}  // namespace platform
