#include "platform/linux/wayland/WaylandScale.h"

#include <gtest/gtest.h>

namespace {

using platform::BoundsAtDensity;
using platform::IntegerScaleOf;
using platform::LogicalLength;
using platform::PaddedLength;
using platform::PixelsPerInchOfScale;
using platform::Rect;

// The main window (228 × 69 at 100 %) at the scales compositors hand out:
// the density it is drawn at, the picture that density gives (the buffer),
// and back to the logical size the compositor is told.
TEST(WaylandScaleTest, TheWindowAtEachScaleKeepsItsLogicalSize) {
  struct Case {
    int Scale120;
    int PixelsPerInch;
    int BufferWidth;
    int BufferHeight;
  };
  const Case cases[] = {
      {120, 96, 228, 69},   {150, 120, 285, 86},  {180, 144, 342, 104},
      {210, 168, 399, 121}, {240, 192, 456, 138}, {360, 288, 684, 207},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Scale120);
    int dpi = PixelsPerInchOfScale(c.Scale120);
    EXPECT_EQ(dpi, c.PixelsPerInch);
    Rect bounds = BoundsAtDensity({10, 20, 238, 89}, 228, 69, dpi);
    EXPECT_EQ(bounds, (Rect{10, 20, 10 + c.BufferWidth, 20 + c.BufferHeight}));
    EXPECT_EQ(LogicalLength(c.BufferWidth, dpi), 228);
    EXPECT_EQ(LogicalLength(c.BufferHeight, dpi), 69);
  }
}

// A buffer scale must divide the buffer, or the compositor ends the
// connection: at N × 96 dpi the buffer is the picture padded to a multiple
// of N (a tool tip's odd size); between them there is no integer scale.
TEST(WaylandScaleTest, AnIntegerScaleGetsABufferItDivides) {
  struct Case {
    int PixelsPerInch;
    int Scale;
    int Length;
    int Padded;
  };
  const Case cases[] = {
      {96, 1, 149, 149},  {192, 2, 456, 456}, {192, 2, 149, 150}, {288, 3, 149, 150},
      {288, 3, 151, 153}, {144, 0, 149, 149}, {120, 0, 149, 149}, {48, 0, 149, 149},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.PixelsPerInch);
    int scale = IntegerScaleOf(c.PixelsPerInch);
    EXPECT_EQ(scale, c.Scale);
    int padded = PaddedLength(c.Length, scale);
    EXPECT_EQ(padded, c.Padded);
    if (scale > 0) {
      EXPECT_EQ(padded % scale, 0);
    }
  }
}

// The compositor is never told a size of 0 (a protocol error for a layer
// surface: "the compositor decides").
TEST(WaylandScaleTest, NoLogicalLengthIsZero) {
  EXPECT_EQ(LogicalLength(0, 96), 1);
  EXPECT_EQ(LogicalLength(100, 0), 100);
}

}  // namespace
