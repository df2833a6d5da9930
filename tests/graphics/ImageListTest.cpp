/*
 * Follows pictures through an image list, from stored bytes or bitmaps made in memory to the
 * pixels drawn on a paper-coloured buffer. One fixture supplies the list, buffer and canvas, and a
 * derived one sets a 4 × 4 picture size to check drawing at other scales. The stream tests start
 * from a list that already holds a picture, feed it faulty data, and require an error that tells
 * where the fault lies and a list that still has its one picture.
 */
#include "graphics/ImageList.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "graphics/ScaledPicture.h"
#include "tests/graphics/ScopedDrawingServices.h"

namespace {

const std::string kClose = std::string(QUELLON_SOURCE_DIR) + "/resources/close/";

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  // A file that cannot be opened gives an empty vector instead of an error, so a wrong path first
  // shows in the checks on the list.
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The close button's three pictures with their masks, in the stored form.
std::vector<std::uint8_t> CloseButtonData() {
  std::vector<std::uint8_t> data;
  for (const char* name : {"close0", "close1", "close2"}) {
    // The stored form is simply whole BMP files end to end, each picture followed directly by its
    // mask.
    for (const std::string& file : {kClose + name + ".bmp", kClose + name + "_mask.bmp"}) {
      std::vector<std::uint8_t> bytes = ReadFile(file);
      data.insert(data.end(), bytes.begin(), bytes.end());
    }
  }
  return data;
}

constexpr std::uint32_t kPaper = 0x0A0B0C;

class ImageListTest : public ::testing::Test {
 protected:
  ImageListTest() : buffer_(40, 40, kPaper), canvas_(&buffer_) {}

  ScopedDrawingServices services_;
  TCustomImageList list_;
  TPixelBuffer buffer_;
  TCanvas canvas_;
};

TEST_F(ImageListTest, StartsWithTheClassicDefaults) {
  EXPECT_EQ(list_.GetWidth(), 16);
  EXPECT_EQ(list_.GetHeight(), 16);
  EXPECT_EQ(list_.Count(), 0);
  EXPECT_EQ(list_.GetAllocBy(), 4);
  EXPECT_TRUE(list_.GetMasked());
  EXPECT_EQ(list_.GetBkColor(), clNone);
}

// The growth step is a hint: at its extremes the pictures still read, and
// the list makes room for a few at a time, not for billions.
TEST_F(ImageListTest, GrowthStepsAtTheEndsOfIntStillReadThePictures) {
  // The last value is the smallest int, written as a subtraction because 2147483648 does not fit
  // an int and cannot simply be negated as one.
  for (int step : {2147483647, 1025, 1, 0, -2147483647 - 1}) {
    SCOPED_TRACE(step);
    TCustomImageList list;
    list.SetAllocBy(step);
    list.SetBitmapData(CloseButtonData());
    EXPECT_EQ(list.Count(), 3);
    EXPECT_LE(list.Capacity(), 1024);
  }
}

TEST_F(ImageListTest, ReadsTheStoredFormAndDrawsThroughTheMask) {
  list_.SetBitmapData(CloseButtonData());
  ASSERT_EQ(list_.Count(), 3);
  EXPECT_GE(list_.Capacity(), 4);
  list_.Draw(canvas_, 10, 20, 0);
  TCustomBitmap picture;
  picture.LoadFromFile(kClose + "close0.bmp");
  TCustomBitmap mask;
  mask.LoadFromFile(kClose + "close0_mask.bmp");
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      // Mask index 1 means transparent and leaves the paper; any other index shows the picture's
      // own pixel.
      std::uint32_t expected = mask.IndexAt(x, y) == 1 ? kPaper : picture.Pixels().At(x, y);
      ASSERT_EQ(buffer_.At(10 + x, 20 + y), expected) << x << ", " << y;
    }
  }
  // The picture covers columns 10..25, so 9 and 26 are its neighbours on either side.
  EXPECT_EQ(buffer_.At(9, 20), kPaper);
  EXPECT_EQ(buffer_.At(26, 20), kPaper);
}

// A 4 × 4 picture of one colour.
TCustomBitmap Solid(TColor colour) {
  TCustomBitmap image(4, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) image.SetPixel(x, y, colour);
  }
  return image;
}

class ImageListScaleTest : public ImageListTest {
 protected:
  ImageListScaleTest() {
    // The size is set while the list is still empty, because changing it discards the pictures.
    list_.SetWidth(4);
    list_.SetHeight(4);
  }
  // The list's picture `index` drawn on fresh paper.
  const TPixelBuffer& Drawn(int index) {
    // The result refers to the shared buffer, so the next call overwrites it; read the pixels
    // before drawing again.
    for (int y = 0; y < buffer_.Height(); ++y) {
      for (int x = 0; x < buffer_.Width(); ++x) buffer_.Set(x, y, kPaper);
    }
    list_.Draw(canvas_, 0, 0, index);
    return buffer_;
  }
};

TEST_F(ImageListScaleTest, RepeatedDrawsLookEachPictureUpOnce) {
  list_.Add(Solid(0x0000FF), nullptr);
  list_.Add(Solid(0xFF0000), nullptr);
  list_.SetScale(144);
  // The counter is not tied to this list, so the test takes the difference. Six draws at the new
  // scale may add only two lookups, one for each picture.
  std::uint64_t before = PictureLookupCount();
  for (int i = 0; i < 3; ++i) {
    Drawn(0);
    Drawn(1);
  }
  EXPECT_EQ(PictureLookupCount() - before, 2u);
}

TEST_F(ImageListScaleTest, TheVariantFollowsThePictureAndTheScale) {
  // Each case removes the red picture in its own way, after which a blue one takes over index 0. A
  // scaled variant remembered for the index alone would still come out red.
  struct Case {
    const char* how;
    void (*replace)(TCustomImageList&);
  };
  const Case cases[] = {
      {"deleted and added", [](TCustomImageList& l) { l.Delete(0); }},
      {"cleared and added", [](TCustomImageList& l) { l.Clear(); }},
      {"emptied by a new size",
       [](TCustomImageList& l) {
         l.SetWidth(4);
         // Going to 5 and back empties the list even though it ends with the size it had before.
         l.SetHeight(5);
         l.SetHeight(4);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    list_.Clear();
    list_.SetScale(96);
    list_.Add(Solid(0x0000FF), nullptr);
    list_.SetScale(192);
    // At a scale of 192 the 4 × 4 picture is drawn 8 × 8, which makes (7, 7) its last pixel.
    EXPECT_EQ(Drawn(0).At(7, 7), 0xFF0000u);  // TColor red is 0x0000FF
    c.replace(list_);
    list_.Add(Solid(0xFF0000), nullptr);
    EXPECT_EQ(Drawn(0).At(7, 7), 0x0000FFu);
    list_.SetScale(144);
    // At 144 it is 6 × 6: (5, 5) is the last pixel and (6, 6) is already paper.
    EXPECT_EQ(Drawn(0).At(5, 5), 0x0000FFu);
    EXPECT_EQ(Drawn(0).At(6, 6), kPaper);
  }
}

TEST_F(ImageListTest, StoredFormReadsBackTheSame) {
  list_.SetBitmapData(CloseButtonData());
  TCustomImageList copy;
  copy.SetBitmapData(list_.GetBitmapData());
  ASSERT_EQ(copy.Count(), 3);
  for (int index = 0; index < 3; ++index) {
    TCustomBitmap a;
    TCustomBitmap b;
    list_.GetBitmap(index, a);
    copy.GetBitmap(index, b);
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        ASSERT_EQ(a.GetPixel(x, y), b.GetPixel(x, y));
        ASSERT_EQ(list_.IsTransparent(index, x, y), copy.IsTransparent(index, x, y));
      }
    }
  }
}

TEST_F(ImageListTest, IndexesOutsideTheListDrawNothing) {
  list_.SetBitmapData(CloseButtonData());
  // Index 3 is the first one past the three pictures.
  for (int index : {-1, 3, 100}) list_.Draw(canvas_, 0, 0, index);
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) ASSERT_EQ(buffer_.At(x, y), kPaper);
  }
}

TEST_F(ImageListTest, BackgroundColourAndUnmaskedDrawing) {
  TCustomBitmap image(16, 16);
  image.Pixels().Resize(16, 16, 0x112233);
  TCustomBitmap mask(16, 16);
  // White in the mask makes this single pixel transparent; the others keep the new bitmap's
  // default and stay opaque.
  mask.SetPixel(0, 0, clWhite);
  list_.Add(image, &mask);
  list_.SetBkColor(clRed);
  list_.Draw(canvas_, 0, 0, 0);
  EXPECT_EQ(buffer_.At(0, 0), 0xFF0000u);
  EXPECT_EQ(buffer_.At(1, 0), 0x112233u);
  list_.SetBkColor(clNone);
  list_.SetMasked(false);
  list_.Draw(canvas_, 0, 0, 0);
  // With masking off the mask no longer counts, and the pixel that showed the background now shows
  // the picture's own colour.
  EXPECT_EQ(buffer_.At(0, 0), 0x112233u);
}

TEST_F(ImageListTest, DisabledPictureIsEmbossed) {
  TCustomBitmap image(16, 16);
  TCustomBitmap mask(16, 16);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) mask.SetPixel(x, y, x < 4 && y < 4 ? clBlack : clWhite);
  }
  list_.Add(image, &mask);
  list_.Draw(canvas_, 0, 0, 0, false);
  // The opaque 4 × 4 block is drawn twice: in the shadow colour in place and in the highlight
  // colour one pixel further right and down. Hence (0, 0) is shadow only, (4, 4) highlight only,
  // and (5, 5) is touched by neither.
  EXPECT_EQ(buffer_.At(0, 0), RgbToPixel(ColorToRGB(clBtnShadow)));
  EXPECT_EQ(buffer_.At(4, 4), RgbToPixel(ColorToRGB(clBtnHighlight)));
  EXPECT_EQ(buffer_.At(5, 5), kPaper);
}

TEST_F(ImageListTest, AddSplitsAWideImageAndRefusesOtherSizes) {
  TCustomBitmap strip(48, 16);
  // Column 32 is the first column of the third 16-pixel picture, so the red pixel must turn up at
  // (0, 0) there.
  strip.SetPixel(32, 0, clRed);
  // Adding a strip returns the index of the first picture made from it.
  EXPECT_EQ(list_.Add(strip, nullptr), 0);
  EXPECT_EQ(list_.Count(), 3);
  TCustomBitmap third;
  list_.GetBitmap(2, third);
  EXPECT_EQ(third.GetPixel(0, 0), clRed);
  // A width of 20 is no multiple of 16, and a height must match exactly.
  EXPECT_THROW(list_.Add(TCustomBitmap(20, 16), nullptr), EInvalidOperation);
  EXPECT_THROW(list_.Add(TCustomBitmap(16, 8), nullptr), EInvalidOperation);
  list_.Delete(0);
  EXPECT_EQ(list_.Count(), 2);
  EXPECT_THROW(list_.Delete(5), EInvalidOperation);
  list_.SetWidth(32);
  EXPECT_EQ(list_.Count(), 0);
}

struct StreamFault {
  const char* Name;
  std::vector<std::uint8_t> Data;
  std::string Message;
};

std::vector<std::uint8_t> Concat(std::initializer_list<std::string> files) {
  std::vector<std::uint8_t> data;
  for (const std::string& file : files) {
    std::vector<std::uint8_t> bytes = ReadFile(kClose + file);
    data.insert(data.end(), bytes.begin(), bytes.end());
  }
  return data;
}

class ImageListStreamFaultTest : public ::testing::TestWithParam<StreamFault> {};

TEST_P(ImageListStreamFaultTest, NamesThePictureAndKeepsTheList) {
  TCustomImageList list;
  // Starting with one picture makes both kinds of damage visible in the count: a failed load that
  // empties the list and one that adds to it.
  list.SetBitmapData(Concat({"close0.bmp", "close0_mask.bmp"}));
  try {
    list.SetBitmapData(GetParam().Data);
    FAIL() << "accepted";
  } catch (const EInvalidGraphic& error) {
    // Only a part of the message has to match, so the cases give just the words that identify the
    // fault.
    EXPECT_NE(std::string(error.what()).find(GetParam().Message), std::string::npos)
        << error.what();
  }
  EXPECT_EQ(list.Count(), 1);
}

// Messages count pictures from 1, and the byte is where the bitmap at fault starts or should
// start. 1078 is the length of close0.bmp, matching 54 bytes of headers plus 16 × 16 pixels of 4
// bytes; 2282 is the end of all three files, where the second mask is expected.
INSTANTIATE_TEST_SUITE_P(
    Faults, ImageListStreamFaultTest,
    ::testing::Values(
        StreamFault{"MissingMask", Concat({"close0.bmp", "close0_mask.bmp", "close1.bmp"}),
                    "image list picture 2 (data from byte 2282): the mask that should follow"},
        StreamFault{"MaskOfColour", Concat({"close0.bmp", "close1.bmp"}),
                    "picture 1 (data from byte 1078): a mask has 1 bit per pixel, not 32"},
        StreamFault{"WrongSize", Concat({"../buttons/lock.bmp", "close0_mask.bmp"}),
                    "picture 1 (data from byte 0): a picture of 32 x 32 does not fit"},
        StreamFault{"Garbage", {'B', 'M', 1, 2, 3}, "picture 1 (data from byte 0): BMP data"}),
    [](const ::testing::TestParamInfo<StreamFault>& info) { return info.param.Name; });

}  // namespace
