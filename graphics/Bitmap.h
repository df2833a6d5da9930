#pragma once
// TCustomBitmap: a picture held as 32-bit pixels, loaded from and saved to
// the BMP file format. The framework's TBitmap publishes it for stored
// layouts (Glyph.Data) and tells owners of each change.
//
// Loading reads uncompressed BMP files with a core (12-byte), info (40-byte)
// or later (52/56/108/124-byte) header, bottom-up or top-down, at 1, 4 and 8
// bits per pixel with a palette and at 24 and 32 bits per pixel (the fourth
// byte of a 32-bit pixel is ignored; bit-field masks are honoured).
// Compressed (run-length) files and 16-bit pixels are refused. Every fault
// raises EInvalidGraphic naming what is wrong and at which byte offset.
// Palette pictures also keep their palette indexes, which masks need.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "graphics/Color.h"
#include "graphics/PixelBuffer.h"

class EInvalidGraphic : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TCustomBitmap {
 public:
  TCustomBitmap() = default;
  TCustomBitmap(int width, int height);
  virtual ~TCustomBitmap() = default;
  TCustomBitmap(const TCustomBitmap&) = default;
  TCustomBitmap(TCustomBitmap&&) = default;
  TCustomBitmap& operator=(const TCustomBitmap&) = default;
  TCustomBitmap& operator=(TCustomBitmap&&) = default;

  int Width() const { return pixels_.Width(); }
  int Height() const { return pixels_.Height(); }
  bool Empty() const { return Width() == 0 || Height() == 0; }
  // A new size, every pixel black; palette indexes are dropped.
  void SetSize(int width, int height);

  // 0x00RRGGBB pixels, rows top to bottom.
  TPixelBuffer& Pixels() { return pixels_; }
  const TPixelBuffer& Pixels() const { return pixels_; }
  // A pixel as a TColor (0x00BBGGRR); clBlack outside the picture.
  TColor GetPixel(int x, int y) const;
  void SetPixel(int x, int y, TColor color);

  // Bits per pixel of the loaded file; 32 for a picture made in memory.
  int BitsPerPixel() const { return bitsPerPixel_; }
  // The palette index of a pixel of a palette picture (1 to 8 bits), else 0.
  int IndexAt(int x, int y) const;

  // Loads the BMP file at the start of `data`; returns its length in bytes
  // (from its header; any bytes after it are not read). On failure the
  // picture is left as it was.
  std::size_t LoadFromBytes(const std::uint8_t* data, std::size_t size);
  std::size_t LoadFromBytes(const std::vector<std::uint8_t>& data) {
    return LoadFromBytes(data.data(), data.size());
  }
  void LoadFromFile(const std::string& path);

  // A 32-bit BMP file of the picture; with `monochrome`, a 1-bit one in
  // which every pixel that is not black is bit 1 (white).
  std::vector<std::uint8_t> SaveToBytes(bool monochrome = false) const;

  // The stored form: the bytes of a BMP file.
  std::vector<std::uint8_t> GetData() const { return SaveToBytes(); }
  void SetData(const std::vector<std::uint8_t>& data);

 protected:
  // Runs once for every change of size or pixels made through this class.
  virtual void Changed() {}

 private:
  TPixelBuffer pixels_;
  std::vector<std::uint8_t> indexes_;  // palette pictures only
  int bitsPerPixel_ = 32;
};
