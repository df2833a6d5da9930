#include "platform/Rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Each function against the standard one it stands in for, at the values
// where a hand-written rounding goes wrong.
TEST(RoundingTest, AgreesWithTheStandardFunctionsAtTheirEdges) {
  const double values[] = {0.0,
                           0.5,
                           -0.5,
                           1.5,
                           2.5,
                           -2.5,
                           0.49999999999999994,
                           -0.49999999999999994,
                           0.50000000000000011,
                           1.0000000000000002,
                           -1.0000000000000002,
                           4503599627370495.5,
                           -4503599627370495.5,
                           4503599627370496.0,
                           9007199254740993.0,
                           1e300,
                           -1e300,
                           123.456,
                           -123.456,
                           std::numeric_limits<double>::denorm_min(),
                           -std::numeric_limits<double>::denorm_min()};
  for (double x : values) {
    EXPECT_EQ(platform::Floor(x), std::floor(x)) << x;
    EXPECT_EQ(platform::Ceil(x), std::ceil(x)) << x;
    EXPECT_EQ(platform::RoundHalfAway(x), std::round(x)) << x;
    if (std::fabs(x) < 1e18) {
      EXPECT_EQ(platform::RoundToLong(x), std::lround(x)) << x;
    }
  }
}

TEST(RoundingTest, RoundingToLongSaturatesOutsideItsRange) {
  constexpr long kMin = std::numeric_limits<long>::min();
  constexpr long kMax = std::numeric_limits<long>::max();
  EXPECT_EQ(platform::RoundToLong(1e300), kMax);
  EXPECT_EQ(platform::RoundToLong(-1e300), kMin);
  EXPECT_EQ(platform::RoundToLong(9223372036854775808.0), kMax);
  EXPECT_EQ(platform::RoundToLong(-9223372036854775808.0), kMin);
  EXPECT_EQ(platform::RoundToLong(std::numeric_limits<double>::quiet_NaN()), kMin);
  EXPECT_EQ(platform::RoundToLong(std::numeric_limits<double>::infinity()), kMax);
}

}  // namespace
