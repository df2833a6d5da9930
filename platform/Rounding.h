#pragma once
// Floor, ceiling and rounding of doubles without the maths library.
//
// The program needs nothing else from libm, whose loading and relocation
// (it resolves an implementation per processor for hundreds of functions)
// cost a measurable share of a start; GCC calls libm for std::floor,
// std::ceil and std::lround unless told to ignore floating-point
// exceptions everywhere. These give the same results as those for every
// finite double: |x| ≥ 2^52 is already whole, and below that the integer
// part fits an int64_t and x minus it is exact.

#include <cstdint>
#include <limits>

namespace platform {

namespace rounding_detail {
constexpr double kWhole = 4503599627370496.0;  // 2^52: every double beyond is whole

constexpr double Truncated(double x) {
  return (x > -kWhole && x < kWhole) ? static_cast<double>(static_cast<std::int64_t>(x)) : x;
}
}  // namespace rounding_detail

constexpr double Floor(double x) {
  const double whole = rounding_detail::Truncated(x);
  return whole > x ? whole - 1.0 : whole;
}

constexpr double Ceil(double x) {
  const double whole = rounding_detail::Truncated(x);
  return whole < x ? whole + 1.0 : whole;
}

// Halves away from zero, as std::round.
constexpr double RoundHalfAway(double x) {
  const double whole = rounding_detail::Truncated(x);
  const double fraction = x - whole;
  if (fraction >= 0.5) return whole + 1.0;
  if (fraction <= -0.5) return whole - 1.0;
  return whole;
}

// As std::lround, saturating where that is unspecified (NaN gives the
// minimum, as the processor's conversion does).
constexpr long RoundToLong(double x) {
  const double rounded = RoundHalfAway(x);
  if (!(rounded >= static_cast<double>(std::numeric_limits<long>::min()))) {
    return std::numeric_limits<long>::min();
  }
  if (rounded >= -static_cast<double>(std::numeric_limits<long>::min())) {
    return std::numeric_limits<long>::max();
  }
  return static_cast<long>(rounded);
}

}  // namespace platform
