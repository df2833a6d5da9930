#pragma once
// A screen's scale as pixels per inch, and the one rule by which lengths
// follow a scale. 96 pixels per inch is 100 %: the scale stored layouts,
// pictures and fonts are drawn for.

namespace platform {

// a × m ÷ d rounded to the nearest integer, halves away from zero (d > 0):
// the rounding of every length that follows a scale.
constexpr long long MulDivRounded(long long a, long long m, long long d) {
  long long product = a * m;
  long long half = d / 2;
  return product >= 0 ? (product + half) / d : (product - half) / d;
}

class Scale {
 public:
  static constexpr int kNormalPixelsPerInch = 96;  // 100 %
  // The scales a window can be drawn at: 50 % to 800 %.
  static constexpr int kMinPixelsPerInch = 48;
  static constexpr int kMaxPixelsPerInch = 768;

  constexpr Scale() = default;
  constexpr explicit Scale(int pixelsPerInch) : pixelsPerInch_(pixelsPerInch) {}

  constexpr int PixelsPerInch() const { return pixelsPerInch_; }
  constexpr bool IsNormal() const { return pixelsPerInch_ == kNormalPixelsPerInch; }
  // A length drawn for 100 %, at this scale.
  constexpr int Apply(int length) const {
    return static_cast<int>(MulDivRounded(length, pixelsPerInch_, kNormalPixelsPerInch));
  }
  // This scale against `drawnFor`: what a layout drawn for `drawnFor` takes
  // its pictures at on a screen of this scale.
  constexpr Scale Over(Scale drawnFor) const {
    return Scale(static_cast<int>(
        MulDivRounded(kNormalPixelsPerInch, pixelsPerInch_, drawnFor.pixelsPerInch_)));
  }

  friend constexpr bool operator==(Scale, Scale) = default;

 private:
  int pixelsPerInch_ = kNormalPixelsPerInch;
};

}  // namespace platform
