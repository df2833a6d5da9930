#pragma once
// The arithmetic between a Wayland surface's scale and the framework's
// pixels. Compositors give a surface's scale in 120ths (the fractional
// scale protocol's unit; an output of integer scale N is 120 N); the
// framework draws a window at a density in pixels per inch, 96 being 100 %,
// and its bounds are device pixels. The compositor places and sizes
// surfaces in logical units: device pixels at 96 dpi.

#include "platform/Geometry.h"

namespace platform {

inline constexpr int kWaylandScaleUnit = 120;

// The density a window on a surface of `scale120` is drawn at.
int PixelsPerInchOfScale(int scale120);

// A device length drawn at `pixelsPerInch` in logical units (at least 1).
int LogicalLength(int deviceLength, int pixelsPerInch);

// The integer buffer scale of a density: N for N × 96 pixels per inch, 0
// for a density between them.
int IntegerScaleOf(int pixelsPerInch);

// A buffer's side for a picture side at integer scale `factor`: rounded up
// to a multiple of it (a compositor refuses a buffer its scale does not
// divide); the picture's last pixel fills the rest.
int PaddedLength(int length, int factor);

// A window's bounds for a new density: the same top-left corner, the
// logical size drawn at `pixelsPerInch`.
Rect BoundsAtDensity(const Rect& bounds, int logicalWidth, int logicalHeight, int pixelsPerInch);

}  // namespace platform
