// Finished pictures in eight bits per channel, as the files store them.
#pragma once

#include <cstdint>
#include <vector>

namespace picturegen {

struct Pixel {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  friend bool operator==(const Pixel&, const Pixel&) = default;
};

// Rows from top to bottom. `a` is full alpha for PNG output; for the other
// formats 0 marks a transparent (masked) pixel and anything else an opaque one.
struct Picture {
  int width = 0, height = 0;
  std::vector<Pixel> pixels;

  Picture() = default;
  Picture(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w * h)) {}
  Pixel& At(int x, int y) { return pixels[static_cast<std::size_t>(y * width + x)]; }
  const Pixel& At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// A picture of palette indices; `transparent` marks masked pixels.
struct IndexedPicture {
  int width = 0, height = 0;
  std::vector<Pixel> palette;  // always 256 entries
  std::vector<std::uint8_t> indices;
  std::vector<bool> transparent;
};

}  // namespace picturegen
