#pragma once
// Saving pixels as a PNG picture.

#include <string>

#include "graphics/PixelBuffer.h"
#include "graphics/Types.h"

// Writes `area` of `pixels` to `path` as 8-bit RGB. Throws
// std::runtime_error, naming the file and the reason, when it cannot.
void WritePng(const std::string& path, const TPixelBuffer& pixels, const TRect& area);
