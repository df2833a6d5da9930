/*
 * Runs the rounding functions over one table of edge values, each row giving the expected floor,
 * ceiling and half-away-from-zero result, then checks that conversion to long clamps at both ends.
 */
#include "platform/Rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The values where a hand-written rounding goes wrong, with what the C
// standard says of each (some C libraries get the near-halves wrong, so the
// answers are written out rather than asked of them).
TEST(RoundingTest, FloorCeilingAndRoundingAtTheirEdges) {
  // The largest double below one half. Adding 0.5 to it gives exactly 1.0 in double arithmetic, so
  // a rounding built as floor(x + 0.5) would answer 1 instead of 0.
  constexpr double kBelowHalf = 0.49999999999999994;
  constexpr double kAboveOne = 1.0000000000000002;
  // The largest double with a fraction of one half; from 2^52 on, doubles are whole numbers and
  // must come back unchanged.
  constexpr double kLastHalf = 4503599627370495.5;  // 2^52 - 1/2
  constexpr double kTiny = std::numeric_limits<double>::denorm_min();
  struct Case {
    double x, floor, ceil, round;
  };
  const Case cases[] = {
      {0.0, 0.0, 0.0, 0.0},
      {0.5, 0.0, 1.0, 1.0},
      {-0.5, -1.0, -0.0, -1.0},
      {1.5, 1.0, 2.0, 2.0},
      {2.5, 2.0, 3.0, 3.0},
      {-2.5, -3.0, -2.0, -3.0},
      {kBelowHalf, 0.0, 1.0, 0.0},
      {-kBelowHalf, -1.0, -0.0, -0.0},
      {kAboveOne, 1.0, 2.0, 1.0},
      {-kAboveOne, -2.0, -1.0, -1.0},
      {kLastHalf, kLastHalf - 0.5, kLastHalf + 0.5, kLastHalf + 0.5},
      {-kLastHalf, -kLastHalf - 0.5, -kLastHalf + 0.5, -kLastHalf - 0.5},
      {4503599627370496.0, 4503599627370496.0, 4503599627370496.0, 4503599627370496.0},
      {9007199254740994.0, 9007199254740994.0, 9007199254740994.0, 9007199254740994.0},
      {1e300, 1e300, 1e300, 1e300},
      {-1e300, -1e300, -1e300, -1e300},
      {123.456, 123.0, 124.0, 123.0},
      {-123.456, -124.0, -123.0, -123.0},
      {kTiny, 0.0, 1.0, 0.0},
      {-kTiny, -1.0, -0.0, -0.0},
  };
  for (const Case& c : cases) {
    // Comparison is by ==, so 0.0 and -0.0 count as equal here.
    EXPECT_EQ(platform::Floor(c.x), c.floor) << c.x;
    EXPECT_EQ(platform::Ceil(c.x), c.ceil) << c.x;
    EXPECT_EQ(platform::RoundHalfAway(c.x), c.round) << c.x;
    // Up to 1e9 the cast below fits even a 32-bit long; casting 1e300 would be undefined.
    if (std::fabs(c.round) <= 1e9) {
      EXPECT_EQ(platform::RoundToLong(c.x), static_cast<long>(c.round)) << c.x;
    }
  }
}

TEST(RoundingTest, RoundingToLongSaturatesOutsideItsRange) {
  constexpr long kMin = std::numeric_limits<long>::min();
  constexpr long kMax = std::numeric_limits<long>::max();
  EXPECT_EQ(platform::RoundToLong(1e300), kMax);
  EXPECT_EQ(platform::RoundToLong(-1e300), kMin);
  // Negating kMin gives a power of two one above kMax, the first value that must clamp.
  EXPECT_EQ(platform::RoundToLong(-static_cast<double>(kMin)), kMax);
  EXPECT_EQ(platform::RoundToLong(static_cast<double>(kMin)), kMin);
  EXPECT_EQ(platform::RoundToLong(std::numeric_limits<double>::quiet_NaN()), kMin);
  EXPECT_EQ(platform::RoundToLong(std::numeric_limits<double>::infinity()), kMax);
}

}  // namespace
