#include "graphics/ScaledPicture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Scale.h"

namespace {

constexpr std::uint32_t kMagenta = 0xFF00FF;

// A picture from rows of pixels; kMagenta marks transparent ones (their
// stored colour stays magenta, to show that it never bleeds).
TScaledPicture Picture(const std::vector<std::vector<std::uint32_t>>& rows) {
  TScaledPicture picture;
  picture.Pixels.Resize(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
  for (std::size_t y = 0; y < rows.size(); ++y) {
    for (std::size_t x = 0; x < rows[y].size(); ++x) {
      picture.Pixels.Set(static_cast<int>(x), static_cast<int>(y), rows[y][x]);
      picture.Transparent.push_back(rows[y][x] == kMagenta);
    }
  }
  return picture;
}

// A pixel as a test reads it: its colour, or kMagenta when transparent.
std::uint32_t Seen(const TScaledPicture& picture, int x, int y) {
  return picture.IsTransparent(x, y) ? kMagenta : picture.Pixels.At(x, y);
}

TEST(ScaledPictureTest, BoxFilterAveragesWhatIsOpaqueAndDropsMostlyTransparentPixels) {
  struct Case {
    const char* what;
    std::vector<std::vector<std::uint32_t>> source;
    int width, height;
    std::vector<std::uint32_t> expected;  // rows top to bottom
  };
  const Case cases[] = {
      {"four colours to one", {{0x000000, 0x646464}, {0xC8C8C8, 0x0A0A0A}}, 1, 1, {0x4E4E4E}},
      {"one of four transparent: the mean of the other three",
       {{0x303030, kMagenta}, {0x606060, 0x909090}},
       1,
       1,
       {0x606060}},
      {"half transparent stays", {{0x102030, kMagenta}, {kMagenta, 0x102030}}, 1, 1, {0x102030}},
      {"three of four transparent goes",
       {{kMagenta, kMagenta}, {kMagenta, 0x102030}},
       1,
       1,
       {kMagenta}},
      {"one pixel enlarged", {{0x123456}}, 2, 2, {0x123456, 0x123456, 0x123456, 0x123456}},
      {"3 to 2 weighs the middle column half to each side",
       {{0x000000, 0x646464, 0xC8C8C8}},
       2,
       1,
       {0x212121, 0xA7A7A7}},
      {"nothing to draw", {{0x123456}}, 0, 0, {}},
  };
  for (const Case& c : cases) {
    TScaledPicture result = ResamplePicture(Picture(c.source), c.width, c.height);
    ASSERT_EQ(result.Width(), c.width) << c.what;
    ASSERT_EQ(result.Height(), c.height) << c.what;
    std::vector<std::uint32_t> seen;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) seen.push_back(Seen(result, x, y));
    }
    EXPECT_EQ(seen, c.expected) << c.what;
  }
}

TEST(ScaledPictureTest, SizesAtAScaleRoundHalvesUp) {
  struct Case {
    int size, dpi, scaled;
  };
  const Case cases[] = {{32, 96, 32},  {32, 120, 40}, {16, 144, 24},
                        {16, 168, 28}, {15, 144, 23}, {32, 288, 96}};
  for (const Case& c : cases) {
    EXPECT_EQ(platform::Scale(c.dpi).Apply(c.size), c.scaled) << c.size << " at " << c.dpi;
  }
}

// Variant data as tools/picturegen writes it: one picture of one colour,
// packed as one run per row.
std::string VariantData(std::uint64_t key, int size, std::uint32_t colour) {
  std::string data = "QPV1";
  auto put = [&data](std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) data.push_back(static_cast<char>(value >> (8 * i)));
  };
  put(1, 4);
  put(key, 8);
  put(static_cast<std::uint64_t>(size), 2);
  put(static_cast<std::uint64_t>(size), 2);
  put(1, 1);
  put(2, 2);  // palette: transparent, then the colour
  data += std::string("\xFF\x00\xFF", 3);
  data.push_back(static_cast<char>(colour >> 16));
  data.push_back(static_cast<char>(colour >> 8));
  data.push_back(static_cast<char>(colour));
  std::string packed;
  for (int row = 0; row < size; ++row) {
    // A transparent first pixel, then the colour.
    packed += '\x00';
    packed += '\x00';
    packed += static_cast<char>(126 + size - 1);
    packed += '\x01';
  }
  put(packed.size(), 4);
  return data + packed;
}

TEST(ScaledPictureTest, DrawnVariantsAreFoundByTheirPictureAndReducedForSizesBetween) {
  const TScaledPicture base = Picture({{kMagenta, 0x0000FF}, {0x0000FF, 0x0000FF}});
  static const std::string three = VariantData(PictureKey(base), 3, 0x00FF00);
  static const std::string six = VariantData(PictureKey(base), 6, 0xFF0000);
  RegisterPictureVariants(three);
  RegisterPictureVariants(six);

  // Its own size: the drawn variant, transparent corner and all.
  const TScaledPicture& exact = PictureAtSize(base, 6, 6);
  EXPECT_EQ(Seen(exact, 0, 0), kMagenta);
  EXPECT_EQ(Seen(exact, 1, 0), 0xFF0000u);
  // Between drawn sizes: the next larger one reduced, never the smaller
  // one or the 100 % picture enlarged.
  const TScaledPicture& between = PictureAtSize(base, 4, 4);
  ASSERT_EQ(between.Width(), 4);
  EXPECT_EQ(Seen(between, 3, 3), 0xFF0000u);
  // Beyond the largest: the largest enlarged.
  EXPECT_EQ(Seen(PictureAtSize(base, 12, 12), 11, 11), 0xFF0000u);
  // Below the 100 % picture: the 100 % picture reduced.
  EXPECT_EQ(Seen(PictureAtSize(base, 1, 1), 0, 0), 0x0000FFu);
  // A picture without variants is resampled from itself.
  const TScaledPicture other = Picture({{0x445566}});
  EXPECT_EQ(Seen(PictureAtSize(other, 3, 3), 2, 2), 0x445566u);
  EXPECT_EQ(RegisteredVariantsOf(other).size(), 0u);
  EXPECT_EQ(RegisteredVariantsOf(base).size(), 2u);
}

TEST(ScaledPictureTest, FaultyVariantDataIsDroppedWithoutReadingPastIt) {
  const TScaledPicture base = Picture({{0x010203, 0x040506}});
  static const std::string good = VariantData(PictureKey(base), 4, 0x0000FF);
  // Every cut of the data, and every byte of its header and packing made
  // absurd, leaves no variant behind (run under the sanitizers, also no
  // read past the end).
  static std::vector<std::string> faulty;
  for (std::size_t length = 0; length < good.size(); ++length)
    faulty.push_back(good.substr(0, length));
  for (std::size_t at = 4; at < good.size(); ++at) {
    std::string bad = good;
    bad[at] = '\xFF';
    faulty.push_back(bad);
  }
  for (const std::string& data : faulty) RegisterPictureVariants(data);
  for (const TScaledPicture& variant : RegisteredVariantsOf(base)) {
    // Bytes that do not change the structure (the colour's channels) may
    // still make a picture; it has the size the data gives.
    EXPECT_EQ(variant.Width(), 4);
    EXPECT_EQ(variant.Height(), 4);
  }
}

}  // namespace
