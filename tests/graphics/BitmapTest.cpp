/*
 * Checks that bitmaps load from BMP files and bytes, survive a round trip through saving, and
 * refuse bad input. Most input is made in memory: a BmpSpec describes a picture, MakeBmp turns it
 * into file bytes, and Patched or Truncated damages those bytes for the fault cases. The
 * parameterized tests pass the result to LoadFromBytes and look at the pixels, or at the error
 * text and the untouched old picture.
 */
#include "graphics/Bitmap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

const std::string kResources = std::string(QUELLON_SOURCE_DIR) + "/resources/";

// A BMP file with a 40-byte header; `pixels` are the rows as stored.
struct BmpSpec {
  int Width = 2;
  int Height = 2;
  int Bits = 24;
  std::uint32_t Compression = 0;
  // With Compression 3 these entries carry the red, green and blue channel masks instead of
  // colours.
  std::vector<std::uint32_t> Palette;  // 0x00RRGGBB
  // The caller supplies the row padding, since MakeBmp copies these bytes as they are. BMP rows
  // end on a 4-byte boundary, so two 24-bit pixels take 6 bytes and 2 of padding.
  std::vector<std::uint8_t> Pixels;
  int Planes = 1;
};

void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// Field order fixes the byte offsets that the tests patch: file length at 2, header size at 14,
// width at 18, height at 22, planes at 26, bits at 28, compression at 30 and colour count at 46.
// The palette or masks start at 54.
std::vector<std::uint8_t> MakeBmp(const BmpSpec& layout) {
  std::uint32_t offset = 14 + 40 + static_cast<std::uint32_t>(layout.Palette.size()) * 4;
  std::uint32_t size = offset + static_cast<std::uint32_t>(layout.Pixels.size());
  std::vector<std::uint8_t> out{'B', 'M'};
  Put32(out, size);
  Put32(out, 0);
  Put32(out, offset);
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(layout.Width));
  Put32(out, static_cast<std::uint32_t>(layout.Height));
  Put16(out, static_cast<std::uint32_t>(layout.Planes));
  Put16(out, static_cast<std::uint32_t>(layout.Bits));
  Put32(out, layout.Compression);
  Put32(out, static_cast<std::uint32_t>(layout.Pixels.size()));
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, static_cast<std::uint32_t>(layout.Palette.size()));
  Put32(out, 0);
  // Low byte first turns 0x00RRGGBB into blue, green, red, zero, the order a BMP palette uses.
  for (std::uint32_t color : layout.Palette) Put32(out, color);
  out.insert(out.end(), layout.Pixels.begin(), layout.Pixels.end());
  return out;
}

TEST(BitmapTest, ReadsTheCloseButtonPictureAndItsMask) {
  TCustomBitmap picture;
  picture.LoadFromFile(kResources + "close/close0.bmp");
  EXPECT_EQ(picture.Width(), 16);
  EXPECT_EQ(picture.Height(), 16);
  EXPECT_EQ(picture.BitsPerPixel(), 32);

  TCustomBitmap mask;
  mask.LoadFromFile(kResources + "close/close0_mask.bmp");
  EXPECT_EQ(mask.BitsPerPixel(), 1);
  // The round button leaves its corners transparent and its middle opaque.
  EXPECT_EQ(mask.IndexAt(0, 0), 1);
  EXPECT_EQ(mask.IndexAt(8, 8), 0);
  EXPECT_EQ(mask.GetPixel(0, 0), clWhite);
}

TEST(BitmapTest, ReadsAPalettePicture) {
  TCustomBitmap picture;
  picture.LoadFromFile(kResources + "buttons/hibernate.bmp");
  EXPECT_EQ(picture.BitsPerPixel(), 8);
  EXPECT_EQ(picture.Width(), 32);
  EXPECT_EQ(picture.GetPixel(0, 31), 0x00FF00FFu);  // the magenta corner
}

struct DepthCase {
  const char* Name;
  BmpSpec Layout;
  // Changes only the sign of the height, so Layout.Pixels must already hold the top row first.
  bool TopDown;
};

class BitmapDepthTest : public ::testing::TestWithParam<DepthCase> {};

// Every depth gives the same 2 x 2 picture: red, green / blue, white from
// the top, stored bottom row first unless top-down.
TEST_P(BitmapDepthTest, DecodesRowsInOrder) {
  DepthCase c = GetParam();
  std::vector<std::uint8_t> data = MakeBmp(c.Layout);
  if (c.TopDown) {
    std::int32_t negative = -c.Layout.Height;
    // The height is the 4-byte field at offset 22, and a negative one marks rows stored from the
    // top. A height of 2 becomes -2, stored as FE FF FF FF.
    for (int i = 0; i < 4; ++i) data[22 + i] = static_cast<std::uint8_t>(negative >> (8 * i));
  }
  TCustomBitmap picture;
  EXPECT_EQ(picture.LoadFromBytes(data), data.size());
  EXPECT_EQ(picture.GetPixel(0, 0), clRed);
  EXPECT_EQ(picture.GetPixel(1, 0), clLime);
  EXPECT_EQ(picture.GetPixel(0, 1), clBlue);
  EXPECT_EQ(picture.GetPixel(1, 1), clWhite);
  EXPECT_EQ(picture.BitsPerPixel(), c.Layout.Bits);
}

const std::vector<std::uint32_t> kPalette = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};

// In Bits24 the first stored row is FF 00 00, FF FF FF and two padding bytes: blue and white, the
// bottom row. In Bits4 the high half of a byte is the left pixel, so 0x23 gives palette entries 2
// and 3, again blue and white. In the ten-bit case red is stored as 0x3FF00000, a channel value of
// 1023 that has to come out as 255.
INSTANTIATE_TEST_SUITE_P(
    Depths, BitmapDepthTest,
    ::testing::Values(
        DepthCase{
            "Bits24",
            {2, 2, 24, 0, {}, {0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0, 0xFF, 0, 0, 0}},
            false},
        DepthCase{
            "Bits32",
            {2, 2, 32, 0, {}, {0xFF, 0, 0, 9, 0xFF, 0xFF, 0xFF, 9, 0, 0, 0xFF, 9, 0, 0xFF, 0, 9}},
            false},
        // Bit-field masks (after the header, where a palette would be):
        // the channels in another order, and 10-bit channels stretched.
        DepthCase{"Bits32RedLowest",
                  {2,
                   2,
                   32,
                   3,
                   {0x000000FF, 0x0000FF00, 0x00FF0000},
                   {0, 0, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0, 0, 0, 0, 0xFF, 0, 0}},
                  false},
        DepthCase{"Bits32TenBitChannels",
                  {2,
                   2,
                   32,
                   3,
                   {0x3FF00000, 0x000FFC00, 0x000003FF},
                   {0xFF, 0x03, 0, 0, 0xFF, 0xFF, 0xFF, 0x3F, 0, 0, 0xF0, 0x3F, 0, 0xFC, 0x0F, 0}},
                  false},
        DepthCase{"Bits8", {2, 2, 8, 0, kPalette, {2, 3, 0, 0, 0, 1, 0, 0}}, false},
        DepthCase{"Bits4", {2, 2, 4, 0, kPalette, {0x23, 0, 0, 0, 0x01, 0, 0, 0}}, false},
        DepthCase{"Bits8TopDown", {2, 2, 8, 0, kPalette, {0, 1, 0, 0, 2, 3, 0, 0}}, true}),
    [](const ::testing::TestParamInfo<DepthCase>& info) { return info.param.Name; });

TEST(BitmapTest, SavedPicturesReadBackTheSame) {
  TCustomBitmap picture(3, 2);
  picture.SetPixel(0, 0, clRed);
  picture.SetPixel(2, 1, 0x00123456);
  TCustomBitmap copy;
  copy.LoadFromBytes(picture.SaveToBytes());
  EXPECT_EQ(copy.GetPixel(0, 0), clRed);
  EXPECT_EQ(copy.GetPixel(2, 1), 0x00123456u);
  EXPECT_EQ(copy.GetPixel(1, 1), clBlack);

  TCustomBitmap mono;
  // Saved with one bit per pixel, the red pixel becomes index 1 and the untouched black one index
  // 0.
  mono.LoadFromBytes(picture.SaveToBytes(true));
  EXPECT_EQ(mono.BitsPerPixel(), 1);
  EXPECT_EQ(mono.IndexAt(0, 0), 1);
  EXPECT_EQ(mono.IndexAt(1, 0), 0);
}

struct FaultCase {
  const char* Name;
  std::vector<std::uint8_t> Data;
  std::string Message;  // part of the error
};

// Replaces a single byte at an offset from the start of the file, which must lie inside the data.
// Wider fields are stored low byte first, so patching their first byte changes the low part.
std::vector<std::uint8_t> Patched(BmpSpec layout, std::size_t at, std::uint8_t value) {
  std::vector<std::uint8_t> data = MakeBmp(layout);
  data[at] = value;
  return data;
}

std::vector<std::uint8_t> Truncated(BmpSpec layout, std::size_t drop) {
  std::vector<std::uint8_t> data = MakeBmp(layout);
  data.resize(drop < data.size() ? data.size() - drop : 0);
  // The header still claims the whole length.
  return data;
}

// Two rows of 8 bytes make 16 here; the two specs below need only 4 bytes a row, so 8. Each fault
// case then departs from a valid picture in one respect.
const BmpSpec kGood{2, 2, 24, 0, {}, std::vector<std::uint8_t>(16, 0)};
const BmpSpec kGoodPalette{2, 2, 8, 0, {0, 0xFFFFFF}, std::vector<std::uint8_t>(8, 0)};
const BmpSpec kGoodMono{2, 2, 1, 0, {0, 0xFFFFFF}, std::vector<std::uint8_t>(8, 0)};

class BitmapFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(BitmapFaultTest, RefusesWithAClearMessageAndKeepsThePicture) {
  const FaultCase& c = GetParam();
  TCustomBitmap picture(1, 1);
  picture.SetPixel(0, 0, clRed);
  try {
    picture.LoadFromBytes(c.Data);
    // Reached only when loading raised nothing; FAIL records the failure and leaves the test.
    FAIL() << "accepted";
  } catch (const EInvalidGraphic& error) {
    EXPECT_NE(std::string(error.what()).find(c.Message), std::string::npos) << error.what();
  }
  EXPECT_EQ(picture.Width(), 1);
  EXPECT_EQ(picture.GetPixel(0, 0), clRed);
}

// ShortHeader ends after 16 bytes, halfway through the header size at 14. HugeHeight sets the top
// byte of the height, giving 0x7F000002. IndexBeyondPalette patches offset 62, the first pixel
// byte after 54 bytes of headers and two 4-byte colours. LengthTooShort lowers the stated length
// from 70 to 60, which leaves 6 bytes after offset 54 where 16 are needed.
INSTANTIATE_TEST_SUITE_P(
    Faults, BitmapFaultTest,
    ::testing::Values(
        FaultCase{"Empty", {}, "file header"},
        FaultCase{"NoSignature", Patched(kGood, 0, 'X'), "no 'BM' signature"},
        FaultCase{
            "ShortHeader", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40, 0}, "picture header"},
        FaultCase{"UnknownHeader", Patched(kGood, 14, 41), "unknown picture header of 41"},
        FaultCase{"TwoPlanes", Patched(kGood, 26, 2), "one plane"},
        FaultCase{"SixteenBits", Patched(kGood, 28, 16), "16 bits per pixel"},
        FaultCase{"RunLength", Patched(kGoodPalette, 30, 1), "compressed"},
        FaultCase{"ZeroWidth", Patched(kGood, 18, 0), "0 x 2"},
        FaultCase{"HugeHeight", Patched(kGood, 25, 0x7F), "not supported"},
        FaultCase{"TooManyColours", Patched(kGoodMono, 46, 3), "3 palette colours for 1 bits"},
        FaultCase{"IndexBeyondPalette", Patched(kGoodPalette, 14 + 40 + 8, 5),
                  "uses colour 5 of a palette of 2"},
        FaultCase{"TruncatedPixels", Truncated(kGood, 3), "the header gives a file of"},
        FaultCase{"LengthTooShort", Patched(kGood, 2, 60), "the pixels need 16 bytes"}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.Name; });

// A path that is no readable picture file is refused with its name.
TEST(BitmapTest, UnreadableFileIsNamed) {
  for (std::string path : {"/nonexistent/picture.bmp", "/"}) {
    TCustomBitmap picture;
    EXPECT_THROW(
        {
          try {
            picture.LoadFromFile(path);
          } catch (const EInvalidGraphic& error) {
            EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
            // Thrown again so that EXPECT_THROW still sees the exception after its message has
            // been checked.
            throw;
          }
        },
        EInvalidGraphic)
        << path;
  }
}

}  // namespace
