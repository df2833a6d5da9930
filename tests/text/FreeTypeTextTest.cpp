/*
 * Checks the FreeType engine against the fonts of the machine it runs on: which faces it falls
 * back to, its Windows-style cell heights, its text widths, and the pixels it blends into a small
 * buffer. One engine is started on first use and shared by the tests, so they only ask it
 * questions and draw into buffers of their own. The last test passes the same engine to the
 * controls and the canvas, to see that layout keeps its designed sizes.
 */
#include "platform/linux/fonts/FreeTypeText.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "components/OrvLinkLabel.h"
#include "graphics/DrawText.h"
#include "platform/FixedMetricText.h"
#include "tests/support/HeadlessPlatform.h"

namespace {

// A negative height is the size of the em and a positive one the height of the whole cell, as in
// Windows: for DejaVu Sans, -11 and 13 both give a cell 13 pixels high.
platform::FontSpec Font(const std::string& name, int height, bool bold = false) {
  platform::FontSpec font;
  font.Name = name;
  font.Height = height;
  font.Bold = bold;
  return font;
}

class FreeTypeTextTest : public ::testing::Test {
 protected:
  // fontconfig every time: the cache has tests of its own, and none may
  // write into the user's.
  static platform::FreeTypeText& Engine() {
    // A function-local static is built on the first call, so fontconfig is run for one engine and
    // not for each test.
    static platform::FreeTypeText engine(platform::FreeTypeText::Options{});
    return engine;
  }
  void SetUp() override { ASSERT_TRUE(Engine().Ready()); }
};

TEST_F(FreeTypeTextTest, TahomaFallsBackToARealSansFace) {
  EXPECT_FALSE(Engine().FamilyOf(Font("Tahoma", -11)).empty());
  EXPECT_FALSE(Engine().FileOf(Font("Tahoma", -11)).empty());
  EXPECT_FALSE(Engine().FamilyOf(Font("No Such Face At All", -11)).empty());
}

// Windows metrics: ascent and descent scaled from usWinAscent 1901 and
// usWinDescent 483 of 2048 units and rounded each on its own.
TEST_F(FreeTypeTextTest, DejaVuSansHasTheWindowsCellHeights) {
  struct Case {
    int Height;
    int Ascent;
    int Descent;
  };
  // At -11 the ascent is 1901 * 11 / 2048 = 10.2, so 10, and the descent 483 * 11 / 2048 = 2.6, so
  // 3. For 13 the cell is 1901 + 483 = 2384 units, which makes the em about 11.2 pixels and gives
  // the same pair.
  for (Case c : {Case{-11, 10, 3}, Case{-8, 7, 2}, Case{-16, 15, 4}, Case{-20, 19, 5},
                 Case{13, 10, 3}, Case{20, 16, 4}}) {
    platform::FontMetrics m = Engine().GetMetrics(Font("DejaVu Sans", c.Height));
    EXPECT_EQ(m.Ascent, c.Ascent) << c.Height;
    EXPECT_EQ(m.Descent, c.Descent) << c.Height;
  }
}

// Heights at the ends of int are sized as the largest height an engine
// sizes to, in both engines: negating INT_MIN would be undefined.
TEST_F(FreeTypeTextTest, ExtremeHeightsAreSizedAsTheLargestHeight) {
  platform::FixedMetricText fixed;
  const int largest = platform::kMaxFontHeight;
  for (platform::ITextEngine* engine : {static_cast<platform::ITextEngine*>(&Engine()),
                                        static_cast<platform::ITextEngine*>(&fixed)}) {
    for (int extreme : {std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
      SCOPED_TRACE(extreme);
      // The sign is kept, because it decides whether the em or the cell is being sized.
      const int bound = extreme < 0 ? -largest : largest;
      platform::FontMetrics m = engine->GetMetrics(Font("DejaVu Sans", extreme));
      platform::FontMetrics expected = engine->GetMetrics(Font("DejaVu Sans", bound));
      EXPECT_EQ(m.Ascent, expected.Ascent);
      EXPECT_EQ(m.Descent, expected.Descent);
      EXPECT_GT(m.TextHeight(), 0);
      EXPECT_EQ(engine->TextWidth(Font("DejaVu Sans", extreme), "Wg"),
                engine->TextWidth(Font("DejaVu Sans", bound), "Wg"));
    }
  }
}

TEST_F(FreeTypeTextTest, TahomaAtElevenPixelsIsThirteenHigh) {
  EXPECT_EQ(Engine().GetMetrics(Font("Tahoma", -11)).TextHeight(), 13);
  EXPECT_EQ(Engine().GetMetrics(Font("Tahoma", -11, true)).TextHeight(), 13);
}

TEST_F(FreeTypeTextTest, AdvancesAddUpAndBoldIsWider) {
  platform::FontSpec font = Font("Tahoma", -11);
  int a = Engine().TextWidth(font, "Q");
  int b = Engine().TextWidth(font, "uellon 2007");
  EXPECT_GT(Engine().TextWidth(font, " "), 0);
  // Holds only if each advance is a whole number of pixels and the pair "Qu" is not kerned. Layout
  // may then measure a text in pieces.
  EXPECT_EQ(Engine().TextWidth(font, "Quellon 2007"), a + b);
  EXPECT_GT(Engine().TextWidth(Font("Tahoma", -11, true), "Quellon 2007"), a + b);
  EXPECT_EQ(Engine().TextWidth(font, ""), 0);
}

class FreeTypeDrawTest : public FreeTypeTextTest {
 protected:
  FreeTypeDrawTest() : pixels_(60 * 30, 0) {}
  platform::PixelTarget Target() { return {pixels_.data(), 60, 30, 60}; }
  // There is no range check, so callers must keep x below 60 and y below 30.
  std::uint32_t At(int x, int y) const { return pixels_[y * 60 + x]; }
  std::vector<std::uint32_t> pixels_;
};

TEST_F(FreeTypeDrawTest, GlyphsAreBlendedInsideTheCellAndTheClip) {
  platform::FontSpec font = Font("Tahoma", -11);
  Engine().DrawRun(font, "Hg", 5, 4, 0xFFFFFF, Target(), {0, 0, 60, 30});
  bool strong = false;
  bool partial = false;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 60; ++x) {
      std::uint32_t p = At(x, y);
      if (p == 0) continue;
      // Grey levels only: white blended over black.
      EXPECT_EQ(p & 0xFF, (p >> 8) & 0xFF);
      EXPECT_GE(y, 4);
      EXPECT_LT(y, 4 + 13);
      EXPECT_GE(x, 5);
      // Both kinds must turn up: bright pixels where a stem covers them almost fully, and dimmer
      // ones at smoothed edges. Plain black-and-white glyphs would leave the second flag false.
      strong = strong || (p & 0xFF) >= 0xC0;
      partial = partial || (p & 0xFF) < 0xC0;
    }
  }
  EXPECT_TRUE(strong);
  EXPECT_TRUE(partial);

  // Clears the first run, whose pixels would otherwise count as drawn outside the clip.
  std::fill(pixels_.begin(), pixels_.end(), 0);
  // The clip's right edge is exclusive, so only columns 8 to 11 may change, although the run
  // starts at 5 and goes on past 12.
  Engine().DrawRun(font, "HHHH", 5, 4, 0xFFFFFF, Target(), {8, 6, 12, 30});
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 60; ++x) {
      if (At(x, y) != 0) {
        EXPECT_TRUE(x >= 8 && x < 12 && y >= 6) << x << ", " << y;
      }
    }
  }
}

TEST_F(FreeTypeDrawTest, RunsOutsideTheTargetDrawNothing) {
  platform::FontSpec font = Font("Tahoma", -11);
  Engine().DrawRun(font, "Hg", -100, -100, 0xFFFFFF, Target(), {0, 0, 60, 30});
  // The clip is larger than the buffer here, so the bounds of the target itself must stop the run.
  Engine().DrawRun(font, "Hg", 58, 28, 0xFFFFFF, Target(), {-10, -10, 100, 100});
  for (int y = 0; y < 28; ++y) {
    for (int x = 0; x < 58; ++x) ASSERT_EQ(At(x, y), 0u);
  }
}

// The close button (a blank caption, a 16 x 16 picture) and the bold title
// keep their designed sizes with the real font.
TEST_F(FreeTypeTextTest, CaptionBarControlsKeepTheirDesignedSizes) {
  HeadlessPlatform platform(Engine());
  TImageList icons(nullptr);
  // Three pictures of 16 x 16 side by side, which the image indices 0 to 2 below refer to.
  TBitmap picture(48, 16);
  icons.Add(picture, nullptr);
  TOrvLinkLabel close(nullptr);
  close.SetCaption(" ");
  close.SetImageIndex(0);
  close.SetImageIndexHot(1);
  close.SetImageIndexPressed(2);
  close.SetImageIndexDisabled(1);
  close.SetImageList(&icons);
  // A blank has a width of its own, but it must not make the button wider than its picture.
  EXPECT_EQ(close.GetWidth(), 16);
  EXPECT_EQ(close.GetHeight(), 16);

  TCanvas canvas;
  canvas.Font.SetStyle({fsBold});
  TRect rect{0, 0, 0, 0};
  // With dtCalcRect the call paints nothing and sets the rectangle to the size of the text; -1
  // means the text runs to its terminating null.
  DrawTextA(canvas, "Quellon 2007", -1, rect, dtCalcRect);
  EXPECT_EQ(rect.Height(), 13);
  EXPECT_EQ(rect.Width(), Engine().TextWidth(Font("Tahoma", -11, true), "Quellon 2007"));
}

}  // namespace
