#pragma once
// Points and rectangles in pixels under their classic names: the platform's
// own types (platform/Geometry.h), so that they pass between the layers as
// they are. A rectangle covers Left..Right-1 and Top..Bottom-1.

#include "platform/Geometry.h"

using TPoint = platform::Point;
using TRect = platform::Rect;

inline TRect Bounds(int left, int top, int width, int height) {
  return {left, top, left + width, top + height};
}
