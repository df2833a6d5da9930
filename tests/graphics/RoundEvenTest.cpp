#include "graphics/RoundEven.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace {

struct RoundCase {
  double Value;
  std::int64_t Expected;
};

TEST(RoundEvenTest, HalvesGoToTheEvenNeighbour) {
  const RoundCase cases[] = {
      {11.5, 12},
      {10.5, 10},
      {2.5, 2},
      {0.5, 0},
      {-0.5, 0},
      {-1.5, -2},
      {-2.5, -2},
      {3.5, 4},
      {1.4, 1},
      {1.6, 2},
      {-1.4, -1},
      {-1.6, -2},
      {0.0, 0},
      {7.0, 7},
      {-7.0, -7},
      {1e15 + 0.5, 1000000000000000},
      // The double just below one half is not a half.
      {std::nextafter(0.5, 0.0), 0},
      {std::nextafter(0.5, 1.0), 1},
      {std::nextafter(-0.5, -1.0), -1},
  };
  for (const RoundCase& c : cases) {
    EXPECT_EQ(RoundEven(c.Value), c.Expected) << "RoundEven(" << c.Value << ")";
  }
}

struct ProductCase {
  std::int64_t Factor;
  double Value;
  std::int64_t Expected;
};

TEST(RoundEvenTest, ProductsAreRoundedFromTheirExactValue) {
  const ProductCase cases[] = {
      // 0.1 as a double lies just above one tenth: 5 × it lies above 0.5,
      // although the double-precision product is exactly 0.5.
      {5, 0.1, 1},
      {-5, 0.1, -1},
      {5, -0.1, -1},
      {15, 0.1, 2},
      // Exact halves stay halves.
      {1, 0.5, 0},
      {3, 0.5, 2},
      {5, 0.5, 2},
      {-3, 0.5, -2},
      {23, 0.25, 6},  // 5.75
      {0, 123.456, 0},
      {7, 0.0, 0},
      {255, 1.0, 255},
      {254, 228.0 / 204.0, 284},
      // 1/3 as a double lies below one third: 3 × it is just below 1.
      {3, 1.0 / 3.0, 1},
      {2147483647, 0.75, 1610612735},  // 1610612735.25
      {1, std::numeric_limits<double>::denorm_min(), 0},
      {3, 1e15, 3000000000000000},
      {1, 1e300, std::int64_t{1} << 62},
      {-2, 1e300, -(std::int64_t{1} << 62)},
  };
  for (const ProductCase& c : cases) {
    EXPECT_EQ(RoundEvenProduct(c.Factor, c.Value), c.Expected) << c.Factor << " x " << c.Value;
  }
}

TEST(RoundEvenTest, ProductsAtTheEdgesOfTheRange) {
  constexpr std::int64_t kLimit = std::int64_t{1} << 62;
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  const double twoTo51 = std::ldexp(1.0, 51);
  const ProductCase cases[] = {
      // Values in [2^51, 2^52) have one bit below the point.
      {1, twoTo51 + 0.5, std::int64_t{1} << 51},
      {1, twoTo51 + 1.5, (std::int64_t{1} << 51) + 2},
      {3, twoTo51 + 0.5, 3 * (std::int64_t{1} << 51) + 2},
      {-1, twoTo51 + 2.5, -(std::int64_t{1} << 51) - 2},
      // Up to 2^62 the product is exact; beyond, it saturates.
      {kLimit - 1, 1.0, kLimit - 1},
      {kLimit / 2, 2.0, kLimit},
      {kLimit, 1.5, kLimit},
      {kMax, 0.75, kLimit},
      {kMax, 3.9, kLimit},
      {kMin, 1.5, -kLimit},
      {kMin, 0.5, -kLimit},
      {-kLimit, 1.0, -kLimit},
  };
  for (const ProductCase& c : cases) {
    EXPECT_EQ(RoundEvenProduct(c.Factor, c.Value), c.Expected) << c.Factor << " x " << c.Value;
  }
}

// An independent exact rounding: p + e equals the product exactly, where
// e is the error of the rounded product, found with a fused multiply-add.
std::int64_t ReferenceProduct(std::int64_t factor, double value) {
  double f = static_cast<double>(factor);
  double p = f * value;
  double e = std::fma(f, value, -p);
  double floor = std::floor(p);
  double fraction = p - floor;
  auto whole = static_cast<std::int64_t>(floor);
  if (fraction != 0.5) return RoundEven(p);
  if (e > 0) return whole + 1;
  if (e < 0) return whole;
  return whole % 2 == 0 ? whole : whole + 1;
}

TEST(RoundEvenTest, ProductsAgreeWithAFusedMultiplyAddReference) {
  std::mt19937_64 random(20070101);
  std::uniform_int_distribution<int> numerator(-255, 255);
  std::uniform_int_distribution<int> denominator(1, 510);
  std::uniform_int_distribution<int> factor(-600, 600);
  int halves = 0;
  for (int i = 0; i < 200000; ++i) {
    double value = static_cast<double>(numerator(random)) / denominator(random);
    std::int64_t n = factor(random);
    std::int64_t expected = ReferenceProduct(n, value);
    ASSERT_EQ(RoundEvenProduct(n, value), expected) << n << " x " << value;
    double product = static_cast<double>(n) * value;
    if (product - std::floor(product) == 0.5) ++halves;
  }
  // The draw reaches the rounded-to-a-half products that matter.
  EXPECT_GT(halves, 100);
}

}  // namespace
