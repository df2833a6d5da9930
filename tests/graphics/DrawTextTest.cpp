// Text layout and drawing with the fixed-metric engine: every character is
// 6 pixels wide, a -11 font is 13 pixels high (ascent 11), a character's ink
// is the block of columns 1..4 and rows 2..10 of its cell, and the underline
// is row 12.

#include "graphics/DrawText.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/graphics/ScopedDrawingServices.h"

namespace {

// Pixel values, with red in the high byte; a TColor has red in the low byte.
constexpr std::uint32_t kPaper = 0xFFFFFF;
constexpr std::uint32_t kInk = 0xFF0000;  // the pixel of the font colour, clRed

struct MeasureCase {
  const char* Name;
  std::string Text;
  std::uint32_t Format;
  // Matters only to the cases that break at words. Elsewhere it can be 0, since dtCalcRect
  // replaces the right and bottom edges.
  int Width;  // of the formatting rectangle
  int ExpectedWidth;
  int ExpectedHeight;
};

class DrawTextMeasureTest : public ::testing::TestWithParam<MeasureCase> {};

TEST_P(DrawTextMeasureTest, CalcRectGivesWidestLineAndLineHeights) {
  ScopedDrawingServices services;
  const MeasureCase& c = GetParam();
  TCanvas canvas;
  // Starting at (3, 4) instead of the origin shows whether the left and top stay put while the
  // other two edges are recalculated.
  TRect rect{3, 4, 3 + c.Width, 100};
  int height = DrawTextA(canvas, c.Text.c_str(), -1, rect, c.Format | dtCalcRect);
  EXPECT_EQ(rect.Left, 3);
  EXPECT_EQ(rect.Top, 4);
  EXPECT_EQ(rect.Width(), c.ExpectedWidth);
  EXPECT_EQ(rect.Height(), c.ExpectedHeight);
  EXPECT_EQ(height, c.ExpectedHeight);
}

// Some widths worked out: in "a\tb" the 'a' ends at 6, the tab moves on to 8 × 6 = 48 and 'b' ends
// at 54. At a width of 50, "one two" takes 42 and fits, but all 13 characters would take 78, so
// "three" goes to a second line and the height is 26. The UTF-8 text is four bytes for two
// characters, while the Latin-1 bytes are not valid UTF-8 and count singly; both measure 12.
INSTANTIATE_TEST_SUITE_P(
    Cases, DrawTextMeasureTest,
    ::testing::Values(
        MeasureCase{"Plain", "abc", 0, 0, 18, 13}, MeasureCase{"Empty", "", 0, 0, 0, 0},
        MeasureCase{"OneBlank", " ", 0, 0, 6, 13},
        MeasureCase{"PrefixTakesNoRoom", "a&bc", 0, 0, 18, 13},
        MeasureCase{"DoubleAmpersandIsOne", "a&&b", 0, 0, 18, 13},
        MeasureCase{"NoPrefixKeepsAmpersands", "a&&b", dtNoPrefix, 0, 24, 13},
        MeasureCase{"LoneTrailingAmpersandShowsNothing", "ab&", 0, 0, 12, 13},
        MeasureCase{"AmpersandBeforeBlank", "& ", 0, 0, 6, 13},
        MeasureCase{"TabExpandsToEightAverageCharacters", "a\tb", dtExpandTabs, 0, 54, 13},
        MeasureCase{"TabWithoutExpansionIsACharacter", "a\tb", 0, 0, 18, 13},
        MeasureCase{"LineFeedBreaks", "ab\ncd e", 0, 0, 24, 26},
        MeasureCase{"CarriageReturnLineFeedIsOneBreak", "a\r\nb", 0, 0, 6, 26},
        MeasureCase{"SingleLineKeepsBreakCharacters", "a\nb", dtSingleLine, 0, 18, 13},
        MeasureCase{"WordBreakAtWidth", "one two three", dtWordBreak, 50, 42, 26},
        MeasureCase{"WordBreakKeepsLongWordWhole", "abcdefghij", dtWordBreak, 30, 60, 13},
        MeasureCase{"WordBreakDropsBlanksAtTheBreak", "ab   cd", dtWordBreak, 20, 12, 26},
        MeasureCase{"WordBreakKeepsALoneBlank", " ", dtWordBreak, 0, 6, 13},
        MeasureCase{"AlignmentTakesNoPart", "abc", dtRight | dtCenter, 100, 18, 13},
        MeasureCase{"Utf8CountsCharacters", "\xC3\xA4\xC3\xB6", 0, 0, 12, 13},
        MeasureCase{"Latin1CountsBytes", "\xE4\xF6", 0, 0, 12, 13}),
    [](const ::testing::TestParamInfo<MeasureCase>& info) { return info.param.Name; });

TEST(DrawTextMetricsTest, CountLimitsTheTextAndFontHeightSetsTheLine) {
  ScopedDrawingServices services;
  TCanvas canvas;
  // The line is 22 pixels high for -20, against 13 for -11, while characters stay 6 wide. Two of
  // the six characters therefore measure 12.
  canvas.Font.SetHeight(-20);
  TRect rect{0, 0, 0, 0};
  DrawTextA(canvas, "abcdef", 2, rect, dtCalcRect);
  EXPECT_EQ(rect, (TRect{0, 0, 12, 22}));
  EXPECT_EQ(TextHeightOf(canvas.Font), 22);
  EXPECT_EQ(TextWidthOf(canvas.Font, "abc"), 18);
}

// Draws into a 40 x 30 paper and reads back which pixels took the ink.
class DrawTextPixelTest : public ::testing::Test {
 protected:
  DrawTextPixelTest() : buffer_(40, 30, kPaper), canvas_(&buffer_) {
    canvas_.Font.SetColor(clRed);
    // With a clear brush the cells keep the paper around the letters; the solid brush has a test
    // of its own.
    canvas_.Brush.Style = bsClear;
  }

  // The rectangle is taken by value because DrawTextA needs one it can change; the caller's stays
  // as it was.
  void Draw(const char* text, TRect rect, std::uint32_t format) {
    DrawTextA(canvas_, text, -1, rect, format);
  }
  bool Inked(int x, int y) const { return buffer_.At(x, y) == kInk; }
  // The first inked column of a row, -1 for none.
  int FirstInk(int y) const {
    // Letters have ink in rows 2..10 only, so for text at the top the tests ask for row 5 to find
    // letters and row 12 to find an underline.
    for (int x = 0; x < buffer_.Width(); ++x) {
      if (Inked(x, y)) return x;
    }
    return -1;
  }
  int InkCount() const {
    int count = 0;
    for (int y = 0; y < buffer_.Height(); ++y) {
      for (int x = 0; x < buffer_.Width(); ++x) count += Inked(x, y) ? 1 : 0;
    }
    return count;
  }

  ScopedDrawingServices services_;
  TPixelBuffer buffer_;
  TCanvas canvas_;
};

TEST_F(DrawTextPixelTest, GlyphCellSitsAtTheRectangle) {
  Draw("a", {2, 3, 40, 30}, dtLeft);
  // The cell starts at (2, 3), so the ink covers columns 3..6 and rows 5..13. The probes lie just
  // inside and just outside that block, and the count of 36 rules out ink elsewhere.
  EXPECT_FALSE(Inked(2, 8));
  EXPECT_TRUE(Inked(3, 5));
  EXPECT_TRUE(Inked(6, 13));
  EXPECT_FALSE(Inked(7, 8));
  EXPECT_FALSE(Inked(4, 4));
  EXPECT_FALSE(Inked(4, 14));
  EXPECT_EQ(InkCount(), 4 * 9);
}

TEST_F(DrawTextPixelTest, AlignmentPlacesEachLine) {
  struct Case {
    std::uint32_t Format;
    int FirstInkColumn;
  };
  // "ab" is 12 wide in a rectangle of 30, so its cells start at 0, (30 - 12) / 2 = 9 or 18, and
  // the ink one column further.
  for (Case c : {Case{dtLeft, 1}, Case{dtCenter, 10}, Case{dtRight, 19}}) {
    buffer_.Resize(40, 30, kPaper);
    Draw("ab", {0, 0, 30, 30}, c.Format);
    EXPECT_EQ(FirstInk(5), c.FirstInkColumn) << c.Format;
  }
}

TEST_F(DrawTextPixelTest, PrefixUnderlinesTheMarkedCharacterOnly) {
  Draw("a&bc", {0, 0, 40, 30}, dtLeft);
  // The ampersand takes no cell, so 'b' is the second one and its underline spans columns 6..11.
  for (int x = 0; x < 24; ++x) EXPECT_EQ(Inked(x, 12), x >= 6 && x < 12) << x;
}

TEST_F(DrawTextPixelTest, NoPrefixDrawsTheAmpersand) {
  Draw("&a", {0, 0, 40, 30}, dtNoPrefix);
  EXPECT_EQ(FirstInk(12), -1);
  EXPECT_TRUE(Inked(7, 5));  // 'a' in the second cell
}

TEST_F(DrawTextPixelTest, UnderlinedFontUnderlinesTheLine) {
  canvas_.Font.SetStyle({fsUnderline});
  Draw("ab", {1, 0, 40, 30}, dtLeft);
  for (int x = 0; x < 20; ++x) EXPECT_EQ(Inked(x, 12), x >= 1 && x < 13) << x;
}

TEST_F(DrawTextPixelTest, ClipsToTheRectangleUnlessNoClip) {
  Draw("abc", {0, 0, 8, 30}, dtLeft);
  // The ink of 'b' covers columns 7..10, and a clip ending at 8 leaves just column 7. Without
  // clipping, 'c' starts its ink at column 13.
  EXPECT_TRUE(Inked(7, 5));
  EXPECT_FALSE(Inked(8, 5));
  buffer_.Resize(40, 30, kPaper);
  Draw("abc", {0, 0, 8, 30}, dtLeft | dtNoClip);
  EXPECT_TRUE(Inked(13, 5));
}

TEST_F(DrawTextPixelTest, ClipsToTheCanvas) {
  canvas_.SetTarget(&buffer_, {10, 0}, {0, 0, 8, 30});
  Draw("abc", {0, 0, 40, 30}, dtLeft);
  // The canvas clip covers buffer columns 10..17. The ink of 'b' would run from 17 to 20, so
  // column 17 is the last that may be painted and 19 shows whether the clip held.
  EXPECT_TRUE(Inked(17, 5));
  EXPECT_FALSE(Inked(19, 5));
  EXPECT_FALSE(Inked(9, 5));
}

TEST_F(DrawTextPixelTest, SolidBrushFillsTheCellsFirst) {
  canvas_.Brush.Style = bsSolid;
  canvas_.Brush.Color = clLime;
  Draw("a", {0, 0, 40, 30}, dtLeft);
  EXPECT_EQ(buffer_.At(0, 0), 0x00FF00u);
  // The far corner of the 6 × 13 cell is filled, and the first column after it is still paper: the
  // brush covers the cells, not the whole rectangle.
  EXPECT_EQ(buffer_.At(5, 12), 0x00FF00u);
  EXPECT_TRUE(Inked(1, 2));
  EXPECT_EQ(buffer_.At(6, 0), kPaper);
}

TEST_F(DrawTextPixelTest, RightToLeftReadingMovesEndNeutralsAcross) {
  // A trailing blank comes first, so the letters start one cell later.
  Draw("ab ", {0, 0, 40, 30}, dtRtlReading);
  EXPECT_EQ(FirstInk(5), 7);
  buffer_.Resize(40, 30, kPaper);
  Draw(" ab", {0, 0, 40, 30}, dtRtlReading);
  EXPECT_EQ(FirstInk(5), 1);
  // The underline follows its character through the reordering.
  buffer_.Resize(40, 30, kPaper);
  Draw("&ab ", {0, 0, 40, 30}, dtRtlReading);
  // With the blank moved to the front, 'a' is in the second cell, and its underline starts with
  // that cell at column 6.
  EXPECT_EQ(FirstInk(12), 6);
}

TEST(DrawTextWithoutEngineTest, TextHasNoSizeAndDrawsNothing) {
  TPixelBuffer buffer(40, 30, kPaper);
  TCanvas canvas(&buffer);
  canvas.Font.SetStyle({fsUnderline, fsStrikeOut});
  canvas.Brush.Color = clRed;
  // This test creates no ScopedDrawingServices and depends on no engine being left installed; the
  // assertion ends it here if one is.
  ASSERT_EQ(TextEngine(), nullptr);
  TRect rect{2, 3, 40, 30};
  EXPECT_EQ(DrawTextA(canvas, "a&bc\r\nde", -1, rect, dtCalcRect | dtWordBreak), 0);
  // The right and bottom edges collapse onto the left and top, which is the empty rectangle for a
  // text without size.
  EXPECT_EQ(rect, (TRect{2, 3, 2, 3}));
  TRect area{0, 0, 40, 30};
  EXPECT_EQ(DrawTextA(canvas, "a&bc\r\nde", -1, area, dtNoClip), 0);
  EXPECT_EQ(TextHeightOf(canvas.Font), 0);
  EXPECT_EQ(TextWidthOf(canvas.Font, "abc"), 0);
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) ASSERT_EQ(buffer.At(x, y), kPaper) << x << ", " << y;
  }
}

TEST_F(DrawTextPixelTest, MeasuringContextDrawsNothing) {
  HDC dc = GetDC(0);
  ASSERT_NE(dc, nullptr);
  SetCanvasHandle(canvas_, dc);
  Draw("abc", {0, 0, 40, 30}, dtLeft);
  // The canvas lets go of the context before it is released, so it never holds a handle that has
  // gone.
  SetCanvasHandle(canvas_, nullptr);
  EXPECT_EQ(ReleaseDC(0, dc), 1);
  EXPECT_EQ(InkCount(), 0);
  EXPECT_EQ(GetDC(7), nullptr);
}

}  // namespace
