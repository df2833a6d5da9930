// Pictures drawn at other scales than 100 %, in the format the program reads
// them in (graphics/ScaledPicture.h): each found by the key of its 100 %
// picture, its colours reduced to a palette and its indices run-length packed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "Picture.h"

namespace picturegen {

// A picture's key as the program computes it from what it loads: the size,
// then every pixel's colour, a transparent pixel (alpha 0) counting as one
// value whatever its colour.
std::uint64_t PictureKey(const Picture& picture);

// The picture with every pixel of exactly `key` made transparent (alpha 0).
Picture KeyedToTransparent(const Picture& picture, Pixel key);

struct Variant {
  std::uint64_t baseKey;  // PictureKey of the 100 % picture
  Picture picture;        // alpha 0 marks transparent pixels
};

std::vector<std::uint8_t> EncodeVariants(const std::vector<Variant>& variants);
void WriteVariants(const std::filesystem::path& path, const std::vector<Variant>& variants);

}  // namespace picturegen
