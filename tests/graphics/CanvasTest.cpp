#include "graphics/Canvas.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "tests/graphics/ScopedDrawingServices.h"

namespace {

// The three channels differ within each colour, so a pixel with red and blue exchanged matches
// none of the three and shows up as '?' in Picture().
constexpr TColor kPaper = 0x00102030;
constexpr TColor kInk = 0x00A0B0C0;
constexpr TColor kFill = 0x00405060;

// A 12 × 8 buffer drawn through a canvas; Picture() lists rows as text.
class CanvasTest : public ::testing::Test {
 protected:
  CanvasTest() : buffer_(12, 8, RgbToPixel(kPaper)), canvas_(&buffer_) {}

  // '.' paper, '#' ink (pen), 'o' fill (brush), '?' anything else.
  std::vector<std::string> Picture() const {
    std::vector<std::string> rows;
    for (int y = 0; y < buffer_.Height(); ++y) {
      std::string row;
      for (int x = 0; x < buffer_.Width(); ++x) {
        // The buffer holds pixels, not TColors; converting back first lets the comparison use the
        // same constants that the pen and brush were given.
        TColor c = PixelToRgb(buffer_.At(x, y));
        row += c == kPaper ? '.' : c == kInk ? '#' : c == kFill ? 'o' : '?';
      }
      rows.push_back(row);
    }
    return rows;
  }

  // Members are built in this order and destroyed in reverse: the services are there before any
  // drawing and outlast the canvas, and canvas_ gets the address of a buffer that already exists.
  ScopedDrawingServices services_;
  TPixelBuffer buffer_;
  TCanvas canvas_;
};

struct LineCase {
  const char* Name;
  TPoint From;
  TPoint To;
  std::vector<std::string> Expected;
};

// A line paints from its start up to, not including, its end.
TEST_F(CanvasTest, LinesStopOnePixelShortOfTheirEnd) {
  // Which end is left out depends on the direction: from 2 to 6 the line paints columns 2..5, from
  // 6 to 2 it paints columns 6..3. Equal ends paint nothing.
  const LineCase cases[] = {
      {"rightwards", {2, 1}, {6, 1}, {"............", "..####......"}},
      {"leftwards", {6, 1}, {2, 1}, {"............", "...####....."}},
      {"downwards",
       {1, 0},
       {1, 3},
       {".#..........", ".#..........", ".#..........", "............"}},
      {"upwards", {1, 3}, {1, 0}, {"............", ".#..........", ".#..........", ".#.........."}},
      {"empty", {4, 1}, {4, 1}, {"............", "............"}},
      {"clipped", {-5, 0}, {20, 0}, {"############"}},
      {"diagonal",
       {0, 0},
       {3, 3},
       {"#...........", ".#..........", "..#.........", "............"}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The size stays the same; the call is here to fill the whole buffer with paper again.
    buffer_.Resize(12, 8, RgbToPixel(kPaper));
    canvas_.SetTarget(&buffer_, {0, 0}, buffer_.BoundsRect());
    canvas_.Pen.Color = kInk;
    canvas_.MoveTo(c.From.X, c.From.Y);
    canvas_.LineTo(c.To.X, c.To.Y);
    // The pen moves to the requested end even if that lies outside the clip: the clipped case must
    // report column 20, although the buffer ends at column 11.
    EXPECT_EQ(canvas_.PenPos, c.To);
    std::vector<std::string> picture = Picture();
    picture.resize(c.Expected.size());
    EXPECT_EQ(picture, c.Expected);
  }
}

struct RectangleCase {
  const char* Name;
  TRect Rect;
  TColor Brush;
  std::vector<std::string> Expected;
};

// Rectangle covers X1..X2-1 and Y1..Y2-1: outline in the pen, inside in
// the brush; with both in one colour, a solid block of any size.
TEST_F(CanvasTest, RectangleOutlinesWithThePenAndFillsWithTheBrush) {
  // {1, 1, 6, 5} covers columns 1..5 and rows 1..4; the outline takes the outer ring and leaves
  // columns 2..4 of rows 2..3 to the brush. A rectangle one pixel thick has no inside, so kFill
  // never shows there. In the clipped case the left and top edges lie outside the buffer, which
  // leaves ink only in column 2 and row 1.
  const RectangleCase cases[] = {
      {"outline and fill",
       {1, 1, 6, 5},
       kFill,
       {"............", ".#####......", ".#ooo#......", ".#ooo#......", ".#####......",
        "............"}},
      {"one row", {2, 1, 5, 2}, kFill, {"............", "..###.......", "............"}},
      {"one column",
       {2, 0, 3, 3},
       kFill,
       {"..#.........", "..#.........", "..#.........", "............"}},
      {"one colour",
       {0, 0, 4, 3},
       kInk,
       {"####........", "####........", "####........", "............"}},
      {"corners swapped", {4, 2, 0, 0}, kInk, {"####........", "####........", "............"}},
      {"empty",
       {3, 3, 3, 6},
       kInk,
       {"............", "............", "............", "............"}},
      {"clipped", {-3, -3, 3, 2}, kFill, {"oo#.........", "###.........", "............"}},
  };
  for (const RectangleCase& c : cases) {
    SCOPED_TRACE(c.Name);
    buffer_.Resize(12, 8, RgbToPixel(kPaper));
    canvas_.SetTarget(&buffer_, {0, 0}, buffer_.BoundsRect());
    canvas_.Pen.Color = kInk;
    canvas_.Brush.Color = c.Brush;
    canvas_.Rectangle(c.Rect.Left, c.Rect.Top, c.Rect.Right, c.Rect.Bottom);
    std::vector<std::string> picture = Picture();
    picture.resize(c.Expected.size());
    EXPECT_EQ(picture, c.Expected);
  }
}

// A canvas bound with an origin and a clip draws in its own coordinates and
// touches nothing outside the clip, whatever it draws.
TEST_F(CanvasTest, OriginAndClipConfineEveryOperation) {
  canvas_.SetTarget(&buffer_, {3, 2}, {0, 0, 4, 3});
  canvas_.Pen.Color = kInk;
  canvas_.Brush.Color = kFill;
  canvas_.Rectangle(-10, -10, 20, 20);
  canvas_.FillRect({2, 0, 50, 50});
  canvas_.MoveTo(-5, 1);
  canvas_.LineTo(30, 1);
  canvas_.SetPixel(-1, 0, kInk);
  canvas_.SetPixel(9, 9, kInk);
  const std::vector<std::uint32_t> row(8, RgbToPixel(kInk));
  canvas_.CopyPixelRow(-2, 2, row);                     // over both sides of the clip
  canvas_.CopyPixelRow(3, 0, std::span(row).first(5));  // its last pixel only
  canvas_.CopyPixelRow(0, 3, row);                      // below it
  canvas_.CopyPixelRow(0, -1, row);                     // above it
  EXPECT_EQ(Picture(), (std::vector<std::string>{
                           "............",
                           "............",
                           "...ooo#.....",
                           "...####.....",
                           "...####.....",
                           "............",
                           "............",
                           "............",
                       }));
  EXPECT_EQ(canvas_.ClipRect(), (TRect{0, 0, 4, 3}));
  EXPECT_EQ(canvas_.GetPixel(0, 1), kInk);
}

// Pen, brush and pixels resolve system colours at the moment of use.
TEST_F(CanvasTest, SystemColoursAreResolved) {
  canvas_.Pen.Color = clBtnFace;
  canvas_.Brush.Color = clBtnShadow;
  canvas_.Rectangle(0, 0, 3, 3);
  EXPECT_EQ(PixelToRgb(buffer_.At(0, 0)), ColorToRGB(clBtnFace));
  EXPECT_EQ(PixelToRgb(buffer_.At(1, 1)), ColorToRGB(clBtnShadow));
  // If both colours resolved to the same value, the two checks above could not tell the pen from
  // the brush.
  EXPECT_NE(ColorToRGB(clBtnFace), ColorToRGB(clBtnShadow));
}

// A clear pen leaves the outline out and shrinks the fill by one pixel on
// the right and bottom; a clear brush leaves the inside alone.
TEST_F(CanvasTest, ClearPenAndClearBrush) {
  canvas_.Pen.Style = psClear;
  canvas_.Brush.Color = kFill;
  // The full rectangle would cover columns 0..3 and rows 0..2; with the clear pen the fill covers
  // columns 0..2 and rows 0..1.
  canvas_.Rectangle(0, 0, 4, 3);
  canvas_.Pen.Style = psSolid;
  canvas_.Pen.Color = kInk;
  canvas_.Brush.Style = bsClear;
  canvas_.Rectangle(5, 0, 9, 4);
  std::vector<std::string> picture = Picture();
  picture.resize(5);
  EXPECT_EQ(picture, (std::vector<std::string>{
                         "ooo..####...",
                         "ooo..#..#...",
                         ".....#..#...",
                         ".....####...",
                         "............",
                     }));
}

}  // namespace

namespace {

// Batched drawing gives exactly the pixels of drawing each operation at
// once, whatever the operations, their order, the clip and the origin.
TEST(CanvasBatchTest, DrawsTheSamePixelsAsDrawingAtOnce) {
  ScopedDrawingServices services;
  std::mt19937 random(1);
  std::uniform_int_distribution<int> coordinate(-6, 40);
  std::uniform_int_distribution<int> kind(0, 10);
  std::uniform_int_distribution<int> colour(0, 3);
  const TColor colours[] = {0x000001, 0x000200, 0x030000, clBtnFace};
  for (int round = 0; round < 300; ++round) {
    TPixelBuffer direct(32, 24, 0x00777777);
    TPixelBuffer batched(32, 24, 0x00777777);
    TCanvas a;
    TCanvas b;
    TRect clip{coordinate(random) / 4, coordinate(random) / 4, 32 - coordinate(random) / 8, 24};
    TPoint origin{coordinate(random) / 8, coordinate(random) / 8};
    a.SetTarget(&direct, origin, clip);
    b.SetTarget(&batched, origin, clip);
    b.BeginBatch();
    TColor seenA = 0;
    TColor seenB = 0;
    for (int step = 0; step < 40; ++step) {
      int x1 = coordinate(random);
      int y1 = coordinate(random) / 2;
      int x2 = coordinate(random);
      int y2 = coordinate(random) / 2;
      TColor pen = colours[colour(random)];
      TColor brush = colours[colour(random)];
      int what = kind(random);
      // Runs of bands over the same rows, as a horizontal gradient draws.
      if (what < 4) {
        y1 = 3;
        y2 = 20;
        x2 = x1 + what;
        brush = pen;
      }
      for (TCanvas* canvas : {&a, &b}) {
        canvas->Pen.Color = pen;
        canvas->Brush.Color = brush;
        switch (what) {
          case 4:
            canvas->FillRect({x1, y1, x2, y2});
            break;
          case 5:
            canvas->MoveTo(x1, y1);
            canvas->LineTo(x2, y1);
            break;
          case 6:
            canvas->MoveTo(x1, y1);
            canvas->LineTo(x2, y2);
            break;
          case 7:
            canvas->SetPixel(x1, y1, pen);
            break;
          case 8:
            (canvas == &a ? seenA : seenB) = canvas->GetPixel(x1 / 2, y1);
            break;
          case 10: {
            const std::vector<std::uint32_t> row(static_cast<std::size_t>(std::abs(x2 - x1)),
                                                 RgbToPixel(pen));
            canvas->CopyPixelRow(x1, y1, row);
            break;
          }
          default:
            canvas->Rectangle(x1, y1, x2, y2);
            break;
        }
      }
    }
    b.EndBatch();
    ASSERT_EQ(seenA, seenB);
    for (int y = 0; y < 24; ++y) {
      for (int x = 0; x < 32; ++x) {
        ASSERT_EQ(batched.At(x, y), direct.At(x, y))
            << "round " << round << " at " << x << "," << y;
      }
    }
  }
}

}  // namespace
