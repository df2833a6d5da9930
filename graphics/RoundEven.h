#pragma once
// Rounding to the nearest integer with exact halves going to the even one,
// the processor's default rounding, independent of the current rounding mode.

#include <cstdint>

// RoundEven(2.5) == 2, RoundEven(3.5) == 4, RoundEven(-0.5) == 0.
std::int64_t RoundEven(double x);

// The integer nearest to the exact product factor × x, halves to even.
// The product is never rounded to a double first: 5 × 0.1 (the double just
// above one tenth) lies just above one half and gives 1, where the
// double-precision product would be exactly 0.5 and give 0.
// Results beyond ±2^62 saturate there.
std::int64_t RoundEvenProduct(std::int64_t factor, double x);
