#pragma once
// Points, rectangles and views of pixels: one vocabulary for every layer,
// from the backends up to the controls (which call them TPoint and TRect).
// A rectangle covers Left..Right-1 and Top..Bottom-1.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace platform {

struct Point {
  int X = 0;
  int Y = 0;
  bool operator==(const Point&) const = default;
};

// (std::min) and (std::max) in brackets: <windows.h> defines min and max.
struct Rect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;

  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  bool Contains(Point p) const { return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom; }
  Rect Offset(int dx, int dy) const { return {Left + dx, Top + dy, Right + dx, Bottom + dy}; }
  Rect Intersect(const Rect& o) const {
    Rect r{(std::max)(Left, o.Left), (std::max)(Top, o.Top), (std::min)(Right, o.Right),
           (std::min)(Bottom, o.Bottom)};
    if (r.IsEmpty()) return {};
    return r;
  }
  Rect Union(const Rect& o) const {
    if (IsEmpty()) return o;
    if (o.IsEmpty()) return *this;
    return {(std::min)(Left, o.Left), (std::min)(Top, o.Top), (std::max)(Right, o.Right),
            (std::max)(Bottom, o.Bottom)};
  }
  bool operator==(const Rect&) const = default;
};

// 32-bit pixels, 0x00RRGGBB in native order, rows top to bottom. One view
// for reading and writing: a PixelTarget (what text is drawn into) passes
// wherever a PixelView (what a window presents, reading only) is asked for.
template <class Pixel>
struct BasicPixelView {
  Pixel* Pixels = nullptr;
  int Width = 0;
  int Height = 0;
  int Stride = 0;  // in pixels

  Pixel* Row(int y) const { return Pixels + static_cast<std::ptrdiff_t>(y) * Stride; }
  operator BasicPixelView<const Pixel>() const requires(!std::is_const_v<Pixel>) {
    return {Pixels, Width, Height, Stride};
  }
};
using PixelView = BasicPixelView<const std::uint32_t>;
using PixelTarget = BasicPixelView<std::uint32_t>;

}  // namespace platform
