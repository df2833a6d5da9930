// GDI text: the metrics the layout is scaled by, widths, and runs that
// keep to their clip and to the framework's colours.

#include "platform/win32/GdiText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using platform::FontSpec;
using platform::GdiText;

const FontSpec kWindowFont{"Tahoma", -11, false, false};

struct Canvas {
  Canvas(int width, int height, std::uint32_t fill)
      : Width(width), Height(height), Pixels(static_cast<std::size_t>(width) * height, fill) {}
  platform::PixelTarget Target() { return {Pixels.data(), Width, Height, Width}; }
  std::uint32_t At(int x, int y) const { return Pixels[static_cast<std::size_t>(y) * Width + x]; }
  int Width;
  int Height;
  std::vector<std::uint32_t> Pixels;
};

TEST(GdiTextTest, TheWindowFontMeasuresWhatTheLayoutWasDrawnFor) {
  GdiText text;
  const platform::FontMetrics metrics = text.GetMetrics(kWindowFont);
  // The stored layout is drawn for a text height of 13 at 96 dots per inch.
  EXPECT_EQ(metrics.TextHeight(), 13);
  EXPECT_GT(metrics.Ascent, metrics.Descent);
  EXPECT_GT(metrics.AveCharWidth, 0);
  EXPECT_GE(metrics.UnderlineThickness, 1);
  EXPECT_LE(metrics.UnderlinePosition + metrics.UnderlineThickness, metrics.Descent);
  EXPECT_GT(metrics.StrikeOutPosition, 0);
  EXPECT_LT(metrics.StrikeOutPosition, metrics.Ascent);
}

TEST(GdiTextTest, APositiveHeightIsTheCellHeight) {
  GdiText text;
  // Ascent and descent are rounded each on its own, so the sum may miss by one.
  for (int height : {13, 20, 32}) {
    EXPECT_NEAR(text.GetMetrics({"Tahoma", height, false, false}).TextHeight(), height, 1)
        << height;
  }
  // A negative height is the em height: the cell is taller.
  EXPECT_GT(text.GetMetrics({"Tahoma", -20, false, false}).TextHeight(), 20);
}

TEST(GdiTextTest, WidthsFollowTheTextAndTheStyle) {
  GdiText text;
  EXPECT_EQ(text.TextWidth(kWindowFont, ""), 0);
  const int one = text.TextWidth(kWindowFont, "Quellon");
  EXPECT_GT(one, 0);
  EXPECT_EQ(text.TextWidth(kWindowFont, "QuellonQuellon"), 2 * one);
  EXPECT_GT(text.TextWidth({"Tahoma", -11, true, false}, "Quellon 2007"),
            text.TextWidth(kWindowFont, "Quellon 2007"));
  // The same character as UTF-8 and as a single Latin-1 byte.
  EXPECT_EQ(text.TextWidth(kWindowFont, "\xC3\x84"), text.TextWidth(kWindowFont, "\xC4"));
}

TEST(GdiTextTest, EachFontIsMadeOnce) {
  GdiText text;
  text.GetMetrics(kWindowFont);
  text.TextWidth(kWindowFont, "abc");
  EXPECT_EQ(text.FontsCreated(), 1u);
  text.TextWidth({"Tahoma", -11, true, false}, "abc");
  EXPECT_EQ(text.FontsCreated(), 2u);
}

TEST(GdiTextTest, ARunBlendsItsColourOverTheBackgroundInsideTheClipOnly) {
  GdiText text;
  constexpr std::uint32_t kBackground = 0x00203040;
  constexpr std::uint32_t kInk = 0x00F0C010;
  Canvas canvas(80, 20, kBackground);
  // The clip cuts the run in half.
  const platform::Rect clip{0, 0, 20, 20};
  text.DrawRun({"Tahoma", -11, true, false}, "WWWWWW", 2, 3, kInk, canvas.Target(), clip);

  int inked = 0;
  for (int y = 0; y < canvas.Height; ++y) {
    for (int x = 0; x < canvas.Width; ++x) {
      const std::uint32_t pixel = canvas.At(x, y);
      if (pixel == kBackground) continue;
      ASSERT_LT(x, clip.Right) << "drawn outside the clip at " << x << "," << y;
      ++inked;
      // Every channel lies between the background's and the ink's.
      for (int shift : {0, 8, 16}) {
        const int value = (pixel >> shift) & 0xFF;
        const int low = std::min((kBackground >> shift) & 0xFF, (kInk >> shift) & 0xFF);
        const int high = std::max((kBackground >> shift) & 0xFF, (kInk >> shift) & 0xFF);
        EXPECT_GE(value, low) << x << "," << y;
        EXPECT_LE(value, high) << x << "," << y;
      }
    }
  }
  EXPECT_GT(inked, 20);
}

TEST(GdiTextTest, ARunOutsideTheTargetTouchesNothing) {
  GdiText text;
  Canvas canvas(10, 10, 0x00FFFFFF);
  text.DrawRun(kWindowFont, "Quellon", -200, -200, 0, canvas.Target(), {0, 0, 10, 10});
  text.DrawRun(kWindowFont, "Quellon", 0, 0, 0, canvas.Target(), {5, 5, 5, 5});
  for (std::uint32_t pixel : canvas.Pixels) ASSERT_EQ(pixel, 0x00FFFFFFu);
}

}  // namespace
