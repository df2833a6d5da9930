#pragma once
// Which window backend the Linux platform tries at start-up, and in which
// order: QUELLON_BACKEND=x11|wayland forces one; otherwise a set
// WAYLAND_DISPLAY means a Wayland session (X11 after it, for a compositor
// that cannot be reached), and X11 is tried last. The first one that opens
// is used; with none, windows live in memory.

#include <string>
#include <vector>

namespace platform {

enum class BackendKind { Wayland, X11 };

struct BackendChoice {
  std::vector<BackendKind> Order;
  // QUELLON_BACKEND named the one backend to try.
  bool Forced = false;
  // A line for standard error about the variable (an unknown value), or empty.
  std::string Message;
};

// `forced`, `waylandDisplay`: the variables' values, null when unset.
BackendChoice ChooseBackend(const char* forced, const char* waylandDisplay);

// The name QUELLON_BACKEND gives a backend.
const char* BackendName(BackendKind kind);

}  // namespace platform
