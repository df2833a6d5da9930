#pragma once
// Which of several monitors a window is on, by the rule every backend that
// lists monitors itself shares.

#include <cstddef>
#include <span>

#include "platform/Geometry.h"

namespace platform {

// The index of the monitor that holds the most of `area`; when it lies on
// none, the one nearest to it; 0 for an empty list.
std::size_t MonitorHolding(std::span<const Rect> monitors, const Rect& area);

}  // namespace platform
