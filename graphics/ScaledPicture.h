#pragma once
// Pictures at other scales than the one they were drawn for. The program
// may register variants drawn at larger sizes (tools/picturegen writes them);
// they are found by the 100 % picture they belong to, so a stored layout
// keeps only its 100 % pictures. A size without a drawn variant takes the
// next larger one reduced with a box filter.
//
// Variant data, all numbers little-endian:
//   "QPV1", u32 count, then per picture:
//   u64 key of the 100 % picture (PictureKey), u16 width, u16 height,
//   u8 transparent (1: palette index 0 marks a transparent pixel),
//   u16 palette size (1 to 256), palette size × (R, G, B),
//   u32 packed length, packed indices (rows top to bottom): a control byte
//   n < 128 is followed by n + 1 literal indices, n >= 128 by one index
//   repeated n - 126 times.

#include <cstdint>
#include <string_view>
#include <vector>

#include "graphics/PixelBuffer.h"

struct TScaledPicture {
  TPixelBuffer Pixels;                    // 0x00RRGGBB
  std::vector<std::uint8_t> Transparent;  // one per pixel, 1 = transparent; empty: all opaque

  int Width() const { return Pixels.Width(); }
  int Height() const { return Pixels.Height(); }
  bool IsTransparent(int x, int y) const {
    return !Transparent.empty() &&
           Transparent[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width()) +
                       static_cast<std::size_t>(x)] != 0;
  }
};

// The key variants are found by: the size and every pixel, a transparent
// pixel counting as one value whatever its colour.
std::uint64_t PictureKey(const TScaledPicture& picture);

// Makes variants in the format above known. The data must outlive the
// program's drawing; it is read on first use, and registering the same
// data again changes nothing. Faulty data is dropped from
// the fault on, never read past its end.
void RegisterPictureVariants(std::string_view data);

// The variants registered so far (decoded), for tests and the previewer.
std::vector<TScaledPicture> RegisteredVariantsOf(const TScaledPicture& base);

// `base` at width × height: the variant of that size, else the next larger
// one (or the largest, or `base` itself) resampled. Cached: the reference
// stays valid until the program ends.
const TScaledPicture& PictureAtSize(const TScaledPicture& base, int width, int height);

// How often PictureAtSize has looked a picture up by its key, for tests and
// benchmarks of the drawing that keeps what it found.
std::uint64_t PictureLookupCount();

// The variant one picture was last drawn with, so that drawing it again at
// the same size neither copies nor hashes the picture. Its owner forgets it
// whenever the picture changes.
class TPictureVariantSlot {
 public:
  // The variant at width × height; `makeBase` makes the 100 % picture, and
  // runs only when no variant of that size is kept.
  template <class MakeBase>
  const TScaledPicture& At(int width, int height, MakeBase&& makeBase) {
    if (found_ == nullptr || width != width_ || height != height_) {
      found_ = &PictureAtSize(makeBase(), width, height);
      width_ = width;
      height_ = height;
    }
    return *found_;
  }
  void Forget() { found_ = nullptr; }

 private:
  const TScaledPicture* found_ = nullptr;  // PictureAtSize's, valid until the program ends
  int width_ = 0;
  int height_ = 0;
};

// Area-weighted box filter. A target pixel is transparent when less than
// half of what it covers is opaque; otherwise it takes the mean of the
// opaque pixels it covers, so no transparent colour bleeds into an edge.
TScaledPicture ResamplePicture(const TScaledPicture& source, int width, int height);
