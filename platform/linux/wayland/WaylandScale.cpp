/*
 * Converts between compositor scales, pixel densities and lengths in plain integer arithmetic,
 * without any state.
 */
#include "platform/linux/wayland/WaylandScale.h"

#include <algorithm>

#include "platform/Scale.h"

namespace platform {

// Scale 150 gives 96 * 150 / 120 = 120 pixels per inch; zero and negative scales count as 1.
int PixelsPerInchOfScale(int scale120) {
  return static_cast<int>(
      MulDivRounded(Scale::kNormalPixelsPerInch, std::max(scale120, 1), kWaylandScaleUnit));
}

// 150 device pixels at 120 per inch are 150 * 96 / 120 = 120 logical units.
int LogicalLength(int deviceLength, int pixelsPerInch) {
  if (pixelsPerInch <= 0) pixelsPerInch = Scale::kNormalPixelsPerInch;
  return std::max(
      1, static_cast<int>(MulDivRounded(deviceLength, Scale::kNormalPixelsPerInch, pixelsPerInch)));
}

// 192 gives 2, while 144 and 48 give 0.
int IntegerScaleOf(int pixelsPerInch) {
  if (pixelsPerInch < Scale::kNormalPixelsPerInch ||
      pixelsPerInch % Scale::kNormalPixelsPerInch != 0) {
    return 0;
  }
  return pixelsPerInch / Scale::kNormalPixelsPerInch;
}

// Length 101 at factor 2 becomes 102 / 2 * 2 = 102.
int PaddedLength(int length, int factor) {
  if (factor <= 1) return length;
  return (length + factor - 1) / factor * factor;
}

Rect BoundsAtDensity(const Rect& bounds, int logicalWidth, int logicalHeight, int pixelsPerInch) {
  Scale scale(pixelsPerInch);
  return {bounds.Left, bounds.Top, bounds.Left + scale.Apply(logicalWidth),
          bounds.Top + scale.Apply(logicalHeight)};
}

}  // namespace platform
