#include "platform/linux/x11/X11DropShadow.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/Rounding.h"

namespace platform {

namespace {

constexpr double kSigma = 2.5;  // blur, in pixels
constexpr int kOffsetX = 2;     // how far the shadow falls right
constexpr int kOffsetY = 3;     // and down
constexpr double kOpacity = 0.32;
constexpr int kReach = 8;  // about 3 sigma: beyond it the shadow is invisible

// The blur's edges and the pixel centres are half a pixel apart, so erf is
// only ever asked at (k - 1/2) / (sigma × sqrt 2) for whole k. The table is
// worked out by the compiler: this keeps the maths library out of the
// program. Beyond its ends erf is ±1 to the last bit of a double.
constexpr int kErfSteps = 24;
constexpr double kErfScale = 1.0 / (kSigma * 1.4142135623730950488);

constexpr std::array<double, 2 * kErfSteps> MakeErfTable() {
  std::array<double, 2 * kErfSteps> table{};
  for (int k = -kErfSteps + 1; k <= kErfSteps; ++k) {
    table[static_cast<std::size_t>(k + kErfSteps - 1)] = __builtin_erf((k - 0.5) * kErfScale);
  }
  return table;
}
constexpr std::array<double, 2 * kErfSteps> kErfTable = MakeErfTable();
static_assert(kErfTable.back() == 1.0 && kErfTable.front() == -1.0);

// erf((k - 1/2) / (sigma × sqrt 2)).
double ErfAtHalfStep(int k) {
  if (k <= -kErfSteps + 1) return -1.0;
  if (k >= kErfSteps) return 1.0;
  return kErfTable[static_cast<std::size_t>(k + kErfSteps - 1)];
}

// How much of the blurred span [from, to) covers the pixel centred at x + 0.5.
double Coverage(int x, int from, int to) {
  return 0.5 * (ErfAtHalfStep(to - x) - ErfAtHalfStep(from - x));
}

}  // namespace

ShadowMargins DropShadowMargins() {
  return {kReach - kOffsetX, kReach - kOffsetY, kReach + kOffsetX, kReach + kOffsetY};
}

void RenderDropShadow(std::uint32_t* pixels, int stride, int width, int height,
                      const ShadowMargins& margins) {
  int innerRight = width - margins.Right;
  int innerBottom = height - margins.Bottom;
  if (pixels == nullptr || innerRight <= margins.Left || innerBottom <= margins.Top) return;
  // The shadow is the window's rectangle moved by the offset and blurred;
  // a blurred rectangle is the product of two blurred spans.
  std::vector<double> across(static_cast<std::size_t>(width));
  for (int x = 0; x < width; ++x) {
    across[x] = Coverage(x, margins.Left + kOffsetX, innerRight + kOffsetX);
  }
  for (int y = 0; y < height; ++y) {
    double down = Coverage(y, margins.Top + kOffsetY, innerBottom + kOffsetY);
    bool insideRows = y >= margins.Top && y < innerBottom;
    std::uint32_t* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      if (insideRows && x >= margins.Left && x < innerRight) {
        x = innerRight - 1;
        continue;
      }
      double alpha = std::clamp(kOpacity * across[x] * down, 0.0, 1.0);
      // Black, premultiplied: only the alpha byte is set.
      row[x] = static_cast<std::uint32_t>(RoundToLong(alpha * 255.0)) << 24;
    }
  }
}

}  // namespace platform
