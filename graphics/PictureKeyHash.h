#pragma once
// The key a picture's drawn variants are found by (graphics/ScaledPicture.h),
// in one place for the program, which computes it from the pictures it
// loads, and picturegen, which writes it beside each variant: FNV-1a over
// the width, the height and then every pixel, four bytes each, little end
// first.

#include <cstdint>

class TPictureKeyHash {
 public:
  // What a transparent pixel counts as, whatever its colour.
  static constexpr std::uint32_t kTransparentPixel = 0x01000000u;

  TPictureKeyHash(int width, int height) {
    Mix(static_cast<std::uint32_t>(width));
    Mix(static_cast<std::uint32_t>(height));
  }

  // The next pixel, rows top to bottom: 0x00RRGGBB or kTransparentPixel.
  void Pixel(std::uint32_t value) { Mix(value); }

  std::uint64_t Value() const { return hash_; }

 private:
  void Mix(std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
      hash_ ^= (value >> (8 * i)) & 0xFF;
      hash_ *= 1099511628211ull;
    }
  }

  std::uint64_t hash_ = 14695981039346656037ull;
};
