/*
 * Picks a monitor in two passes: the largest overlap wins, and only without one does the smallest
 * gap decide.
 */
#include "platform/Monitors.h"

#include <algorithm>

namespace platform {

namespace {

long long OverlapArea(const Rect& a, const Rect& b) {
  // Disjoint rectangles give an all-zero Rect, so two negative sides never multiply into a
  // positive area.
  Rect common = a.Intersect(b);
  return static_cast<long long>(common.Width()) * common.Height();
}

// How far apart two rectangles lie, squared; 0 when they touch or overlap.
long long GapSquared(const Rect& a, const Rect& b) {
  // A monitor ending at 1920 and an area starting at 2000 give 80.
  long long dx = std::max({0, b.Left - a.Right, a.Left - b.Right});
  long long dy = std::max({0, b.Top - a.Bottom, a.Top - b.Bottom});
  return dx * dx + dy * dy;
}

}  // namespace

std::size_t MonitorHolding(std::span<const Rect> monitors, const Rect& area) {
  std::size_t best = 0;
  long long bestOverlap = 0;
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    long long overlap = OverlapArea(monitors[i], area);
    // Strictly greater, so the earlier monitor wins a tie.
    if (overlap > bestOverlap) {
      best = i;
      bestOverlap = overlap;
    }
  }
  if (bestOverlap > 0) return best;
  for (std::size_t i = 1; i < monitors.size(); ++i) {
    if (GapSquared(monitors[i], area) < GapSquared(monitors[best], area)) best = i;
  }
  return best;
}

}  // namespace platform
