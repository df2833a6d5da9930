/*
 * Moves pictures between PNG files and 0x00RRGGBB pixel buffers through libpng's png_image calls,
 * with a packed array of three bytes a pixel, rows top to bottom, in between. In both directions a
 * fault libpng reports becomes an exception that begins with the path.
 */
#include "tests/e2e/PngPicture.h"

#include <png.h>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace e2e {

namespace {

// libpng's simplified interface: no longjmp, the fault comes back as text.
[[noreturn]] void Fail(const std::string& path, const png_image& image) {
  throw std::runtime_error(path + ": " + image.message);
}

}  // namespace

TPixelBuffer ReadPngPicture(const std::string& path) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  // This call reads only the header. It sets the width and height that PNG_IMAGE_SIZE needs and
  // the file's own format, so RGB has to be asked for after it and before the array is sized.
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) Fail(path, image);
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> data(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, data.data(), 0, nullptr) == 0) Fail(path, image);

  const int width = static_cast<int>(image.width);
  const int height = static_cast<int>(image.height);
  TPixelBuffer pixels(width, height);
  const png_byte* in = data.data();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x, in += 3) {
      // Bytes 0x12, 0x34, 0x56 become 0x123456.
      pixels.Set(x, y, std::uint32_t{in[0]} << 16 | std::uint32_t{in[1]} << 8 | in[2]);
    }
  }
  return pixels;
}

void WritePngPicture(const std::string& path, const TPixelBuffer& pixels) {
  if (pixels.Width() <= 0 || pixels.Height() <= 0) {
    throw std::runtime_error(path + ": no pixels to write");
  }
  std::vector<png_byte> data;
  data.reserve(static_cast<std::size_t>(pixels.Width()) * pixels.Height() * 3);
  for (int y = 0; y < pixels.Height(); ++y) {
    for (int x = 0; x < pixels.Width(); ++x) {
      const std::uint32_t pixel = pixels.At(x, y);
      // The cast keeps the low eight bits: of 0x123456 the three lines store 0x12, 0x34 and 0x56.
      data.push_back(static_cast<png_byte>(pixel >> 16));
      data.push_back(static_cast<png_byte>(pixel >> 8));
      data.push_back(static_cast<png_byte>(pixel));
    }
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(pixels.Width());
  image.height = static_cast<png_uint_32>(pixels.Height());
  image.format = PNG_FORMAT_RGB;
  if (png_image_write_to_file(&image, path.c_str(), 0, data.data(), 0, nullptr) == 0) {
    Fail(path, image);
  }
}

}  // namespace e2e
