#include "platform/linux/wayland/WaylandScale.h"

#include <gtest/gtest.h>

namespace {

using platform::BoundsAtDensity;
using platform::IntegerBufferScale;
using platform::LogicalLength;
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

// A buffer scale must divide the picture exactly, or the compositor ends
// the connection; a picture not (yet) at its density shows unscaled.
TEST(WaylandScaleTest, AnIntegerBufferScaleOnlyForAPictureDrawnAtIt) {
  struct Case {
    int Width;
    int Height;
    int PixelsPerInch;
    int Expected;
  };
  const Case cases[] = {
      {228, 69, 96, 1},   {456, 138, 192, 2},
      {684, 207, 288, 3}, {228, 69, 192, 1},  // drawn before DpiChanged was answered
      {342, 104, 144, 1}, {456, 139, 192, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IntegerBufferScale(c.Width, c.Height, 228, 69, c.PixelsPerInch), c.Expected)
        << c.Width << "x" << c.Height << " at " << c.PixelsPerInch;
  }
}

// The compositor is never told a size of 0 (a protocol error for a layer
// surface: "the compositor decides").
TEST(WaylandScaleTest, NoLogicalLengthIsZero) {
  EXPECT_EQ(LogicalLength(0, 96), 1);
  EXPECT_EQ(LogicalLength(100, 0), 100);
}

}  // namespace
