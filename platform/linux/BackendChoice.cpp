/*
 * Turns the two environment values into an ordered list of backends: a recognised forced name
 * gives a list of one, otherwise the list ends with X11.
 */
#include "platform/linux/BackendChoice.h"

#include <string_view>

namespace platform {

const char* BackendName(BackendKind kind) {
  return kind == BackendKind::Wayland ? "wayland" : "x11";
}

BackendChoice ChooseBackend(const char* forced, const char* waylandDisplay) {
  BackendChoice choice;
  // Null becomes an empty name, so an unset and an empty variable act alike and neither produces a
  // message.
  std::string_view name = forced != nullptr ? forced : "";
  for (BackendKind kind : {BackendKind::Wayland, BackendKind::X11}) {
    if (name == BackendName(kind)) {
      choice.Order = {kind};
      choice.Forced = true;
      return choice;
    }
  }
  if (!name.empty()) {
    choice.Message = "quellon: QUELLON_BACKEND=\"" + std::string(name) +
                     "\" is not a backend (accepted: x11, wayland); choosing as without it";
  }
  if (waylandDisplay != nullptr && *waylandDisplay != '\0') {
    choice.Order.push_back(BackendKind::Wayland);
  }
  choice.Order.push_back(BackendKind::X11);
  return choice;
}

}  // namespace platform
