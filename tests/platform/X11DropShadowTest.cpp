/*
 * Runs RenderDropShadow on plain pixel vectors and checks the values it leaves behind. One picture
 * is sized as DropShadowMargins plus a 60 by 30 middle, the other is too small to hold a middle.
 */
#include "platform/linux/x11/X11DropShadow.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using platform::DropShadowMargins;
using platform::RenderDropShadow;
using platform::ShadowMargins;

std::uint32_t Alpha(std::uint32_t pixel) {
  return pixel >> 24;
}

TEST(X11DropShadowTest, FallsDownAndRightAroundAnUntouchedMiddle) {
  const ShadowMargins m = DropShadowMargins();
  ASSERT_GT(m.Right, m.Left);
  ASSERT_GT(m.Bottom, m.Top);
  const int width = m.Left + 60 + m.Right;
  const int height = m.Top + 30 + m.Bottom;
  // Alpha is zero but the colour bits are not, so an untouched pixel differs from shadow black
  // even where the shadow has faded to alpha 0.
  const std::uint32_t kMarker = 0x00ABCDEF;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height, kMarker);
  RenderDropShadow(pixels.data(), width, width, height, m);
  auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; };

  for (int y = m.Top; y < height - m.Bottom; ++y) {
    for (int x = m.Left; x < width - m.Right; ++x) ASSERT_EQ(at(x, y), kMarker) << x << "," << y;
  }
  // Shadow pixels are premultiplied black: alpha only.
  for (int y = 0; y < height; ++y) {
    EXPECT_EQ(at(0, y) & 0xFFFFFF, 0u);
    EXPECT_EQ(at(width - 1, y) & 0xFFFFFF, 0u);
  }
  // Darker just below and right of the window than just above and left.
  int midX = width / 2;
  int midY = height / 2;
  // Both samples touch the middle: m.Top - 1 is the last row above it, height - m.Bottom the first
  // row below.
  EXPECT_GT(Alpha(at(midX, height - m.Bottom)), Alpha(at(midX, m.Top - 1)));
  EXPECT_GT(Alpha(at(width - m.Right, midY)), Alpha(at(m.Left - 1, midY)));
  EXPECT_GT(Alpha(at(width - m.Right, midY)), 0u);
  // Fading out towards the outer edge.
  EXPECT_LT(Alpha(at(width - 1, midY)), Alpha(at(width - m.Right, midY)));
}

TEST(X11DropShadowTest, PicturesTooSmallForAMiddleAreLeftAlone) {
  const ShadowMargins m = DropShadowMargins();
  std::vector<std::uint32_t> pixels(16, 0x12345678);
  RenderDropShadow(pixels.data(), 4, 4, 4, m);
  for (std::uint32_t p : pixels) EXPECT_EQ(p, 0x12345678u);
  // With no pixels to write, the null pointer must never be dereferenced.
  RenderDropShadow(nullptr, 0, 0, 0, m);
}

}  // namespace
