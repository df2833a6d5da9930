#include "graphics/RoundEven.h"

#include <bit>
#include <cstdlib>

#include "platform/Rounding.h"

namespace {

// An unsigned 128-bit integer made of two halves, so that the arithmetic is
// the same on every compiler.
struct UInt128 {
  std::uint64_t High = 0;
  std::uint64_t Low = 0;
};

UInt128 Multiply(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t mask = 0xFFFFFFFFu;
  std::uint64_t aLow = a & mask;
  std::uint64_t aHigh = a >> 32;
  std::uint64_t bLow = b & mask;
  std::uint64_t bHigh = b >> 32;
  std::uint64_t lowLow = aLow * bLow;
  std::uint64_t lowHigh = aLow * bHigh;
  std::uint64_t highLow = aHigh * bLow;
  std::uint64_t highHigh = aHigh * bHigh;
  std::uint64_t middle = (lowLow >> 32) + (lowHigh & mask) + (highLow & mask);
  UInt128 result;
  result.Low = (middle << 32) | (lowLow & mask);
  result.High = highHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32);
  return result;
}

// value >> shift for shift in 0..127.
UInt128 ShiftRight(UInt128 value, int shift) {
  if (shift == 0) return value;
  if (shift >= 64) return {0, shift == 64 ? value.High : value.High >> (shift - 64)};
  return {value.High >> shift, (value.Low >> shift) | (value.High << (64 - shift))};
}

// Rounds value / 2^shift to the nearest integer, halves to even; results
// beyond 2^62 saturate there.
std::uint64_t RoundShifted(UInt128 value, int shift) {
  constexpr std::uint64_t kLimit = std::uint64_t{1} << 62;
  if (shift <= 0) {
    if (value.High != 0 || shift <= -62 || value.Low >= (kLimit >> -shift)) return kLimit;
    return value.Low << -shift;
  }
  if (shift > 127) return 0;
  UInt128 quotient = ShiftRight(value, shift);
  // Checked before rounding up, which then cannot pass the limit.
  if (quotient.High != 0 || quotient.Low >= kLimit) return kLimit;
  // The remainder against one half: the bit just below the point decides,
  // and the bits below it break the tie.
  UInt128 half = ShiftRight(value, shift - 1);
  bool halfBit = (half.Low & 1) != 0;
  bool below = false;
  int rest = shift - 1;
  if (rest >= 64) {
    below = value.Low != 0 ||
            (rest > 64 && (value.High & ((std::uint64_t{1} << (rest - 64)) - 1)) != 0);
  } else if (rest > 0) {
    below = (value.Low & ((std::uint64_t{1} << rest) - 1)) != 0;
  }
  std::uint64_t result = quotient.Low;
  if (halfBit && (below || (result & 1) != 0)) ++result;
  return result;
}

}  // namespace

std::int64_t RoundEven(double x) {
  double floor = platform::Floor(x);
  // x - floor(x) is exact for every finite double.
  double fraction = x - floor;
  auto whole = static_cast<std::int64_t>(floor);
  if (fraction > 0.5) return whole + 1;
  if (fraction < 0.5) return whole;
  return (whole % 2 == 0) ? whole : whole + 1;
}

std::int64_t RoundEvenProduct(std::int64_t factor, double x) {
  if (factor == 0 || x == 0.0) return 0;
  bool negative = (factor < 0) != (x < 0.0);
  // |x| = mantissa × 2^exponent, read from the bits of the double.
  auto bits = std::bit_cast<std::uint64_t>(x);
  auto biased = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  int exponent = -1074;  // subnormal
  if (biased != 0) {
    mantissa |= std::uint64_t{1} << 52;
    exponent = biased - 1075;
  }
  std::uint64_t magnitude = factor < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(factor)
                                       : static_cast<std::uint64_t>(factor);
  std::uint64_t rounded = RoundShifted(Multiply(magnitude, mantissa), -exponent);
  return negative ? -static_cast<std::int64_t>(rounded) : static_cast<std::int64_t>(rounded);
}
