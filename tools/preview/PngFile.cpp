/*
 * Copies the visible part of a pixel buffer into packed RGB bytes and has libpng write them to a
 * file. Failures on the way end in an exception, and once the file is open, a failed write also
 * removes it.
 */
#include "tools/preview/PngFile.h"

#include <png.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

void WritePng(const std::string& path, const TPixelBuffer& pixels, const TRect& area) {
  TRect r = area.Intersect(pixels.BoundsRect());
  if (r.IsEmpty()) throw std::runtime_error("there are no pixels to write to " + path);
  std::vector<png_byte> rgb;
  rgb.reserve(static_cast<std::size_t>(r.Width()) * static_cast<std::size_t>(r.Height()) * 3);
  for (int y = r.Top; y < r.Bottom; ++y) {
    const std::uint32_t* row = pixels.Row(y);
    for (int x = r.Left; x < r.Right; ++x) {
      // Red lies in bits 16 to 23, so 0xFF8040 gives 255, 128, 64; the top byte is dropped.
      rgb.push_back(static_cast<png_byte>(row[x] >> 16));
      rgb.push_back(static_cast<png_byte>(row[x] >> 8));
      rgb.push_back(static_cast<png_byte>(row[x]));
    }
  }

  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(r.Width());
  image.height = static_cast<png_uint_32>(r.Height());
  image.format = PNG_FORMAT_RGB;
  // A row stride of 0 tells libpng that the rows follow each other without padding.
  bool written = png_image_write_to_stdio(&image, file, 0, rgb.data(), 0, nullptr) != 0;
  std::string reason = written ? std::string() : std::string(image.message);
  png_image_free(&image);
  // Closing flushes buffered data, so a full disk may show only here. An earlier libpng message is
  // kept.
  if (std::fclose(file) != 0 && written) {
    written = false;
    reason = std::strerror(errno);
  }
  if (!written) {
    std::remove(path.c_str());
    throw std::runtime_error("cannot write " + path + ": " + reason);
  }
}
