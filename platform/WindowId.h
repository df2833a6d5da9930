#pragma once
// The framework's names for native windows and timers. A backend maps them to
// its system's own handles; nothing else ever sees those.

#include <cstdint>

namespace platform {

using WindowId = std::uint32_t;  // 0 is no window
using TimerId = std::uint32_t;   // 0 is no timer

}  // namespace platform
