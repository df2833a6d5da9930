// Writers for the file formats of the pictures: Windows device-independent
// bitmaps, Windows icons and PNG.
#pragma once

#include <filesystem>
#include <vector>

#include "Picture.h"

namespace picturegen {

// 32 bits per pixel, BI_RGB, rows bottom-up, the fourth byte of every pixel 0.
void WriteBmp32(const std::filesystem::path& path, const Picture& picture);

// 8 bits per pixel with its 256-colour palette, BI_RGB, rows bottom-up.
void WriteBmp8(const std::filesystem::path& path, const IndexedPicture& picture);

// A one-bit mask: bit 1 where the picture is transparent (alpha 0), as the
// masks of Windows image lists are; palette entry 0 black, 1 white.
void WriteMaskBmp(const std::filesystem::path& path, const Picture& picture);

// An icon file of 8-bit palettized images, each with its AND mask (bit 1 where
// transparent).
void WriteIco(const std::filesystem::path& path, const std::vector<IndexedPicture>& images);

// An 8-bit RGBA PNG with straight alpha.
void WritePng(const std::filesystem::path& path, const Picture& picture);

}  // namespace picturegen
