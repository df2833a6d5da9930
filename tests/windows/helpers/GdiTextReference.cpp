// GDI's own drawing of a run over a picture, for the end-to-end test to
// hold a window's text against:
//   gdi-text-reference PIXELS WIDTH HEIGHT X Y FONT HEIGHT BOLD RRGGBB TEXT
// PIXELS is a file of WIDTH × HEIGHT 32-bit little-endian 0x00RRGGBB
// values, rows top to bottom; the run is drawn into it with the top of its
// cell at (X, Y), in the font FONT of HEIGHT (the framework's sign rule),
// bold when BOLD is 1.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/windows/support/GdiReference.h"

int main(int argc, char** argv) {
  if (argc != 11) {
    std::fprintf(
        stderr, "usage: gdi-text-reference PIXELS WIDTH HEIGHT X Y FONT HEIGHT BOLD RRGGBB TEXT\n");
    return 2;
  }
  const int width = std::atoi(argv[2]);
  const int height = std::atoi(argv[3]);
  if (width <= 0 || height <= 0 || width > 8192 || height > 8192) {
    std::fprintf(stderr, "gdi-text-reference: bad size %s x %s\n", argv[2], argv[3]);
    return 2;
  }
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
  const auto bytes = static_cast<std::streamsize>(pixels.size() * sizeof(std::uint32_t));
  {
    std::ifstream in(argv[1], std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(pixels.data()), bytes)) {
      std::fprintf(stderr, "gdi-text-reference: cannot read %s\n", argv[1]);
      return 1;
    }
  }
  const platform::FontSpec font{argv[6], std::atoi(argv[7]), std::string(argv[8]) == "1", false};
  const auto color = static_cast<std::uint32_t>(std::strtoul(argv[9], nullptr, 16));
  if (!testsupport::DrawWithGdi(pixels, width, height, font, argv[10], std::atoi(argv[4]),
                                std::atoi(argv[5]), color)) {
    std::fprintf(stderr, "gdi-text-reference: GDI refused to draw\n");
    return 1;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  if (!out.write(reinterpret_cast<const char*>(pixels.data()), bytes)) {
    std::fprintf(stderr, "gdi-text-reference: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
