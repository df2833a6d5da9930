#pragma once
// A 32-bit pixel buffer, 0x00RRGGBB per pixel, rows top to bottom: what a
// form paints into and what a native window receives.

#include <cstdint>
#include <vector>

#include "graphics/Types.h"

class TPixelBuffer {
 public:
  TPixelBuffer() = default;
  TPixelBuffer(int width, int height, std::uint32_t fill = 0) { Resize(width, height, fill); }

  void Resize(int width, int height, std::uint32_t fill = 0) {
    width_ = width > 0 ? width : 0;
    height_ = height > 0 ? height : 0;
    pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), fill);
  }

  int Width() const { return width_; }
  int Height() const { return height_; }
  TRect BoundsRect() const { return {0, 0, width_, height_}; }
  std::uint32_t* Row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
  const std::uint32_t* Row(int y) const {
    return pixels_.data() + static_cast<std::size_t>(y) * width_;
  }
  const std::uint32_t* Data() const { return pixels_.data(); }
  // The whole buffer, to draw into or to present.
  platform::PixelTarget Target() { return {pixels_.data(), width_, height_, width_}; }
  platform::PixelView View() const { return {pixels_.data(), width_, height_, width_}; }
  std::uint32_t At(int x, int y) const { return Row(y)[x]; }
  void Set(int x, int y, std::uint32_t value) { Row(y)[x] = value; }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint32_t> pixels_;
};

// 0x00BBGGRR colour value to 0x00RRGGBB pixel and back.
inline constexpr std::uint32_t RgbToPixel(std::uint32_t rgb) {
  return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}
inline constexpr std::uint32_t PixelToRgb(std::uint32_t pixel) {
  return RgbToPixel(pixel);
}
