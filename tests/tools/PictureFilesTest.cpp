// Checks the committed picture and icon files: the facts the program and its
// build rely on (sizes, depths, transparent colour, masks, icon directories).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The build supplies the source directory, so the tests do not depend on the directory they are
// run from.
const std::filesystem::path kResources = std::filesystem::path(QUELLON_SOURCE_DIR) / "resources";

Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  // A file that cannot be opened gives an empty vector. The tests check the size before they parse
  // anything.
  return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::uint32_t U16(const Bytes& b, std::size_t at) {
  // Low byte first, so the bytes 28 00 (hexadecimal) give 40. at() throws beyond the end, which
  // fails the test instead of reading foreign memory.
  return static_cast<std::uint32_t>(b.at(at) | (b.at(at + 1) << 8));
}
std::uint32_t U32(const Bytes& b, std::size_t at) {
  return U16(b, at) | (U16(b, at + 2) << 16);
}
std::int32_t S32(const Bytes& b, std::size_t at) {
  return static_cast<std::int32_t>(U32(b, at));
}

// A device-independent bitmap: a BITMAPINFOHEADER at `header`, its palette
// right after it and its pixels at `bits`.
struct Dib {
  // Not owned: the bytes must outlive the Dib, so the tests keep them in a local of their own.
  const Bytes* data = nullptr;
  // ReadInfo leaves bits at 0 and ReadBmp fills it in. Row and the pixel readers need it.
  std::size_t header = 0, bits = 0;
  std::int32_t width = 0, storedHeight = 0;
  int bitsPerPixel = 0;
  std::uint32_t compression = 0, headerSize = 0, coloursUsed = 0;

  std::size_t PaletteSize() const {
    if (bitsPerPixel > 8) return coloursUsed;
    // A stored count of 0 means the full palette of the depth: 256 entries at 8 bits, 2 at 1 bit.
    // Above 8 bits a 0 means that there is none.
    return coloursUsed != 0 ? coloursUsed : (std::size_t{1} << bitsPerPixel);
  }
  std::size_t Stride() const {
    // Rows are padded to whole groups of 4 bytes. 16 pixels of 1 bit need 2 bytes but take (16 +
    // 31) / 32 * 4 = 4.
    return static_cast<std::size_t>((width * bitsPerPixel + 31) / 32 * 4);
  }
  int Height() const { return storedHeight < 0 ? -storedHeight : storedHeight; }
  // Byte offset of row y, counted from the top of the picture.
  std::size_t Row(int y) const {
    // A positive height means that the bottom row is stored first: of 32 rows, y = 31 is stored
    // row 0 and y = 0 is stored row 31. A negative height means top row first.
    const int stored = storedHeight < 0 ? y : Height() - 1 - y;
    return bits + static_cast<std::size_t>(stored) * Stride();
  }
  // 0x00RRGGBB of a palette entry; fails on a reserved byte that is not 0.
  std::uint32_t PaletteColour(std::size_t i) const {
    return U32(*data, header + headerSize + 4 * i) & 0x00FFFFFF;
  }
  // The four bytes B, G, R, X of a 32-bit pixel as 0xXXRRGGBB.
  std::uint32_t Pixel32(int x, int y) const {
    return U32(*data, Row(y) + static_cast<std::size_t>(x) * 4);
  }
  std::uint8_t Index8(int x, int y) const { return data->at(Row(y) + static_cast<std::size_t>(x)); }
  bool Bit(int x, int y) const {
    // The leftmost pixel is the highest bit of its byte: x = 10 is in byte 1, shifted right by 5.
    return (data->at(Row(y) + static_cast<std::size_t>(x / 8)) >> (7 - x % 8)) & 1;
  }
};

Dib ReadInfo(const Bytes& data, std::size_t header) {
  Dib dib;
  dib.data = &data;
  dib.header = header;
  // The offsets count from the start of the info header, so the same reader serves a .bmp file,
  // where it begins at 14, and an image inside an icon file.
  dib.headerSize = U32(data, header);
  dib.width = S32(data, header + 4);
  dib.storedHeight = S32(data, header + 8);
  dib.bitsPerPixel = static_cast<int>(U16(data, header + 14));
  dib.compression = U32(data, header + 16);
  dib.coloursUsed = U32(data, header + 32);
  return dib;
}

// Reads a .bmp file's headers and checks that its parts fit the file.
Dib ReadBmp(const Bytes& data) {
  // 14 bytes of file header and 40 of info header. The checks here are EXPECTs, because an ASSERT
  // cannot be used in a function that returns a value. Callers must therefore test HasFailure()
  // before they rely on the result.
  EXPECT_GE(data.size(), 54u);
  EXPECT_EQ(data.at(0), 'B');
  EXPECT_EQ(data.at(1), 'M');
  EXPECT_EQ(U32(data, 2), data.size());
  Dib dib = ReadInfo(data, 14);
  dib.bits = U32(data, 10);
  EXPECT_EQ(dib.headerSize, 40u) << "BITMAPINFOHEADER";
  EXPECT_EQ(dib.compression, 0u) << "BI_RGB";
  // The palette lies between the headers and the pixels: with 256 colours the pixels start at 14 +
  // 40 + 1024 = 1078 or later.
  EXPECT_GE(dib.bits, 14 + dib.headerSize + 4 * dib.PaletteSize());
  // Equality, so neither a cut-off picture nor extra bytes after the last row pass.
  EXPECT_EQ(data.size(), dib.bits + dib.Stride() * static_cast<std::size_t>(dib.Height()));
  return dib;
}

constexpr std::uint32_t kMagenta = 0x00FF00FF;

// Colour of a button pixel as 0x00RRGGBB, whatever the depth.
std::uint32_t ButtonColour(const Dib& dib, int x, int y) {
  // Other depths are read as 32 bits, so the depth has to be checked before this is called.
  if (dib.bitsPerPixel == 8) return dib.PaletteColour(dib.Index8(x, y));
  return dib.Pixel32(x, y) & 0x00FFFFFF;
}

// --- button pictures ---------------------------------------------------------

struct ButtonCase {
  const char* file;
  int bitsPerPixel;
};

class ButtonPicture : public testing::TestWithParam<ButtonCase> {};

TEST_P(ButtonPicture, HasItsSizeDepthAndMagentaTransparentColour) {
  const Bytes data = ReadFile(kResources / "buttons" / GetParam().file);
  ASSERT_FALSE(data.empty()) << GetParam().file;
  const Dib dib = ReadBmp(data);
  // Stops here if ReadBmp found a fault, since the pixel offsets below build on its numbers.
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(dib.width, 32);
  EXPECT_EQ(dib.Height(), 32);
  ASSERT_EQ(dib.bitsPerPixel, GetParam().bitsPerPixel);
  if (dib.bitsPerPixel == 8) {
    EXPECT_EQ(dib.PaletteSize(), 256u);
    for (std::size_t i = 0; i < 256; ++i) {
      // Read from the raw bytes, because PaletteColour masks the fourth byte away.
      EXPECT_EQ(data.at(dib.header + dib.headerSize + 4 * i + 3), 0) << "palette entry " << i;
    }
  } else {
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        // An ASSERT, so that a picture with the wrong layout gives one message and not up to 1024.
        ASSERT_EQ(dib.Pixel32(x, y) >> 24, 0u) << "fourth byte at " << x << "," << y;
      }
    }
  }
  // The lower-left pixel gives the transparent colour.
  EXPECT_EQ(ButtonColour(dib, 0, 31), kMagenta);
  // There is a tile in the middle.
  EXPECT_NE(ButtonColour(dib, 16, 16), kMagenta);
  // No pixel is a blend of magenta with the tile: such a pixel would show as a
  // pink fringe once the magenta ones turn transparent.
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const std::uint32_t c = ButtonColour(dib, x, y);
      if (c == kMagenta) continue;
      const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
      // Measures how far red and blue both stand above green. A half blend such as (255, 128, 255)
      // gives 127 and fails; grey gives 0, and so does pure red, whose blue is 0. A difference of
      // exactly 60 still passes.
      EXPECT_FALSE(std::min(r, b) - g > 60) << "pinkish pixel at " << x << "," << y;
    }
  }
}

// hibernate.bmp is the one case that takes the palette branches.
INSTANTIATE_TEST_SUITE_P(Buttons, ButtonPicture,
                         testing::Values(ButtonCase{"lock.bmp", 32}, ButtonCase{"logoff.bmp", 32},
                                         ButtonCase{"restart.bmp", 32},
                                         ButtonCase{"standby.bmp", 32},
                                         ButtonCase{"hibernate.bmp", 8},
                                         ButtonCase{"poweroff.bmp", 32}));

// --- close button pictures -----------------------------------------------------

class ClosePicture : public testing::TestWithParam<int> {};

TEST_P(ClosePicture, Is16By16In32BitsWithAOneBitMask) {
  // The parameter is part of both names: 0 stands for close0.bmp and close0_mask.bmp.
  const std::string name = "close" + std::to_string(GetParam());
  const Bytes colours = ReadFile(kResources / "close" / (name + ".bmp"));
  const Bytes masks = ReadFile(kResources / "close" / (name + "_mask.bmp"));
  ASSERT_FALSE(colours.empty());
  ASSERT_FALSE(masks.empty());
  const Dib image = ReadBmp(colours);
  const Dib mask = ReadBmp(masks);
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(image.width, 16);
  EXPECT_EQ(image.Height(), 16);
  ASSERT_EQ(image.bitsPerPixel, 32);
  EXPECT_EQ(mask.width, 16);
  EXPECT_EQ(mask.Height(), 16);
  ASSERT_EQ(mask.bitsPerPixel, 1);
  ASSERT_EQ(mask.PaletteSize(), 2u);
  // Fixes the meaning of the mask bits: 0 is black and 1 is white. With the entries swapped, the
  // same bits would show the opposite mask.
  EXPECT_EQ(mask.PaletteColour(0), 0x000000u);
  EXPECT_EQ(mask.PaletteColour(1), 0xFFFFFFu);

  // Round: the corners are transparent (bit 1), the middle is not.
  for (auto [x, y] : {std::pair{0, 0}, {15, 0}, {0, 15}, {15, 15}}) {
    EXPECT_TRUE(mask.Bit(x, y)) << "corner " << x << "," << y;
  }
  EXPECT_FALSE(mask.Bit(8, 8));
  // The second row from the top: the round shape has to reach nearly to the edge, not just cover
  // the centre.
  EXPECT_FALSE(mask.Bit(8, 1));
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const std::uint32_t p = image.Pixel32(x, y);
      EXPECT_EQ(p >> 24, 0u) << "fourth byte at " << x << "," << y;
      // Transparent pixels are black, so that drawing through the mask adds
      // nothing to the background.
      if (mask.Bit(x, y)) {
        EXPECT_EQ(p, 0u) << "masked pixel at " << x << "," << y;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Close, ClosePicture, testing::Values(0, 1, 2));

// --- program icons -------------------------------------------------------------

struct IconCase {
  const char* file;
  // In the order of the file's directory, which the test compares entry by entry.
  std::vector<int> sizes;
};

class IconFile : public testing::TestWithParam<IconCase> {};

TEST_P(IconFile, HoldsItsSizesIn256Colours) {
  const Bytes data = ReadFile(kResources / "icons" / GetParam().file);
  // The directory's header is 6 bytes long: a reserved field, the type and the number of images, 2
  // bytes each.
  ASSERT_GE(data.size(), 6u) << GetParam().file;
  EXPECT_EQ(U16(data, 0), 0u);
  EXPECT_EQ(U16(data, 2), 1u) << "an icon, not a cursor";
  const std::vector<int>& sizes = GetParam().sizes;
  // Has to hold before the loop, which takes the number of entries from the expected sizes.
  ASSERT_EQ(U16(data, 4), sizes.size());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    SCOPED_TRACE("image " + std::to_string(i));
    // Entries of 16 bytes follow the header, so the second one starts at 22.
    const std::size_t entry = 6 + 16 * i;
    const int size = sizes[i];
    EXPECT_EQ(data.at(entry), size);
    EXPECT_EQ(data.at(entry + 1), size);
    EXPECT_EQ(data.at(entry + 2), 0) << "256 colours are stored as 0";
    EXPECT_EQ(U16(data, entry + 4), 1u) << "planes";
    EXPECT_EQ(U16(data, entry + 6), 8u) << "bits per pixel";
    const std::uint32_t bytes = U32(data, entry + 8);
    const std::uint32_t offset = U32(data, entry + 12);
    // Added as std::size_t, so that where this is 64 bits wide two large 32-bit values cannot wrap
    // round to a small sum.
    ASSERT_LE(std::size_t{offset} + bytes, data.size());

    // Height() would count the mask's rows as well, so the sizes below are worked out from the
    // expected size instead.
    const Dib dib = ReadInfo(data, offset);
    EXPECT_EQ(dib.headerSize, 40u);
    EXPECT_EQ(dib.width, size);
    EXPECT_EQ(dib.storedHeight, 2 * size) << "colour and AND mask together";
    EXPECT_EQ(dib.bitsPerPixel, 8);
    EXPECT_EQ(dib.compression, 0u);
    ASSERT_EQ(dib.PaletteSize(), 256u);
    // Colour rows take one byte a pixel and mask rows one bit, both padded to 4 bytes. For size 48
    // that is 48 * 48 = 2304 and 8 * 48 = 384, so the image has 40 + 1024 + 2304 + 384 = 3752
    // bytes.
    const std::size_t colourBits = static_cast<std::size_t>((size + 3) / 4 * 4 * size);
    const std::size_t maskBits = static_cast<std::size_t>((size + 31) / 32 * 4 * size);
    EXPECT_EQ(bytes, 40 + 256 * 4 + colourBits + maskBits);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Icons, IconFile,
    testing::Values(IconCase{"MAINICON.ico", {48, 32, 16}}, IconCase{"1001.ico", {32, 16}},
                    IconCase{"1002.ico", {32, 16}}, IconCase{"1003.ico", {32, 16}},
                    IconCase{"1004.ico", {32, 16}}, IconCase{"1005.ico", {32, 16}},
                    IconCase{"1006.ico", {32, 16}}));

// --- desktop icons -------------------------------------------------------------

class DesktopIcon : public testing::TestWithParam<int> {};

TEST_P(DesktopIcon, IsAnRgbaPngOfItsThemeSize) {
  const int size = GetParam();
  const std::string dir = std::to_string(size) + "x" + std::to_string(size);
  const Bytes data = ReadFile(kResources / "hicolor" / dir / "apps" / "quellon.png");
  // The 8 bytes of the signature and the 25 of the whole IHDR chunk, so the reads below stay
  // inside the data.
  ASSERT_GE(data.size(), 33u);
  const Bytes signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  EXPECT_TRUE(std::equal(signature.begin(), signature.end(), data.begin()));
  // PNG stores its numbers high byte first, unlike the bitmap and icon files, so U32 does not fit
  // here.
  auto big32 = [&](std::size_t at) {
    return (std::uint32_t{data.at(at)} << 24) | (std::uint32_t{data.at(at + 1)} << 16) |
           (std::uint32_t{data.at(at + 2)} << 8) | data.at(at + 3);
  };
  // The chunk's type follows the signature and a 4-byte length. Its data starts at 16 with width
  // and height, then bit depth and colour type.
  EXPECT_EQ(std::string(data.begin() + 12, data.begin() + 16), "IHDR");
  EXPECT_EQ(big32(16), static_cast<std::uint32_t>(size));
  EXPECT_EQ(big32(20), static_cast<std::uint32_t>(size));
  EXPECT_EQ(data.at(24), 8) << "bit depth";
  EXPECT_EQ(data.at(25), 6) << "RGBA";
}

// The size gives the directory as well as the expected dimensions: 48 reads from 48x48.
INSTANTIATE_TEST_SUITE_P(Hicolor, DesktopIcon, testing::Values(16, 32, 48));

}  // namespace
