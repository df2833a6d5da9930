#pragma once
// PNG files in and out of a pixel buffer, for screenshots and for the
// pictures the layout previewer writes.

#include <string>

#include "graphics/PixelBuffer.h"

namespace e2e {

// Any PNG libpng reads (palette, grey, 16-bit, alpha) becomes 0x00RRGGBB
// pixels; alpha is dropped. Throws std::runtime_error naming the file and
// the fault.
TPixelBuffer ReadPngPicture(const std::string& path);

// Writes 8-bit RGB. Throws std::runtime_error naming the file and the fault.
void WritePngPicture(const std::string& path, const TPixelBuffer& pixels);

}  // namespace e2e
