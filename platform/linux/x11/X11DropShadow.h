#pragma once
// The soft drop shadow the X11 backend draws itself around a window whose
// class asks for one, when a compositing manager blends translucent pixels.
// The shadow falls down and to the right, as the classic desktop draws it.

#include <cstdint>

namespace platform {

struct ShadowMargins {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  bool operator==(const ShadowMargins&) const = default;
};

// The transparent margin around the window's own pixels that holds the shadow.
ShadowMargins DropShadowMargins();

// Fills the margin of a `width` by `height` picture of premultiplied
// 0xAARRGGBB pixels with the shadow of the rectangle that `margins` leave in
// the middle; the middle itself is not touched.
void RenderDropShadow(std::uint32_t* pixels, int stride, int width, int height,
                      const ShadowMargins& margins);

}  // namespace platform
