// GDI text: the metrics the layout is scaled by, widths, runs that keep to
// their clip and to the framework's colours, and look as GDI's own drawing
// of them in the same colours does.

#include "platform/win32/GdiText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tests/windows/support/GdiReference.h"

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

int Channel(std::uint32_t pixel, int shift) {
  return static_cast<int>((pixel >> shift) & 0xFF);
}

// How far a picture lies from its background, summed over every channel.
long InkOf(const std::vector<std::uint32_t>& pixels, const std::vector<std::uint32_t>& under) {
  long ink = 0;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    for (int shift : {0, 8, 16})
      ink += std::abs(Channel(pixels[i], shift) - Channel(under[i], shift));
  }
  return ink;
}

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

// A run looks as GDI draws it in its colour over the same background: GDI's
// smoothing and gamma depend on the pair, so light text on a dark ground
// keeps its weight (a coverage taken from black on white thins it).
TEST(GdiTextTest, ARunLooksAsGdiDrawsItOverTheSameBackground) {
  struct Case {
    const char* Name;
    FontSpec Font;
    std::uint32_t Ink;
    std::uint32_t Top;     // the background's first row
    std::uint32_t Bottom;  // and its last, in steps between
  };
  const FontSpec bold{"Tahoma", -11, true, false};
  const Case cases[] = {
      {"white on 222222", bold, 0xFFFFFF, 0x222222, 0x222222},
      {"white on 444444", bold, 0xFFFFFF, 0x444444, 0x444444},
      {"white on a dark gradient", bold, 0xFFFFFF, 0x444444, 0x000000},
      {"white on 222222 at twice the size",
       {"Tahoma", -22, true, false},
       0xFFFFFF,
       0x222222,
       0x222222},
      {"yellow on dark blue", kWindowFont, 0xF0C010, 0x203040, 0x203040},
      {"black on F0F0F0", kWindowFont, 0x000000, 0xF0F0F0, 0xF0F0F0},
      {"black on white, bold", bold, 0x000000, 0xFFFFFF, 0xFFFFFF},
  };
  constexpr int kTolerance = 8;  // levels in any channel
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Canvas canvas(140, 36, 0);
    for (int y = 0; y < canvas.Height; ++y) {
      std::uint32_t row = 0;
      for (int shift : {0, 8, 16}) {
        const int top = Channel(c.Top, shift);
        const int bottom = Channel(c.Bottom, shift);
        row |= static_cast<std::uint32_t>(top + (bottom - top) * y / (canvas.Height - 1)) << shift;
      }
      std::fill_n(canvas.Pixels.begin() + y * canvas.Width, canvas.Width, row);
    }
    const std::vector<std::uint32_t> background = canvas.Pixels;
    std::vector<std::uint32_t> reference = background;
    ASSERT_TRUE(testsupport::DrawWithGdi(reference, canvas.Width, canvas.Height, c.Font,
                                         "Quellon 2007", 4, 3, c.Ink));

    GdiText text;
    text.DrawRun(c.Font, "Quellon 2007", 4, 3, c.Ink, canvas.Target(),
                 {0, 0, canvas.Width, canvas.Height});

    const long referenceInk = InkOf(reference, background);
    ASSERT_GT(referenceInk, 0);
    EXPECT_NEAR(static_cast<double>(InkOf(canvas.Pixels, background)) / referenceInk, 1.0, 0.03)
        << "the run's ink against GDI's";
    int worst = 0;
    int worstAt = 0;
    for (std::size_t i = 0; i < reference.size(); ++i) {
      for (int shift : {0, 8, 16}) {
        const int difference =
            std::abs(Channel(canvas.Pixels[i], shift) - Channel(reference[i], shift));
        if (difference > worst) {
          worst = difference;
          worstAt = static_cast<int>(i);
        }
      }
    }
    EXPECT_LE(worst, kTolerance) << "at " << worstAt % canvas.Width << ","
                                 << worstAt / canvas.Width;
  }
}

TEST(GdiTextTest, ARunOutsideTheTargetTouchesNothing) {
  GdiText text;
  Canvas canvas(10, 10, 0x00FFFFFF);
  text.DrawRun(kWindowFont, "Quellon", -200, -200, 0, canvas.Target(), {0, 0, 10, 10});
  text.DrawRun(kWindowFont, "Quellon", 0, 0, 0, canvas.Target(), {5, 5, 5, 5});
  for (std::uint32_t pixel : canvas.Pixels) ASSERT_EQ(pixel, 0x00FFFFFFu);
}

}  // namespace
