#pragma once
// A text engine with fixed metrics, so that sizes in tests are exact, the
// framework has text when no real engine is installed, and a real engine has
// a fallback for a face it cannot open (FreeTypeText).
//
// Metrics, for any face name:
// - Height below zero: ascent -Height, descent 2 (so -11 gives a text height
//   of 13, as Tahoma and DejaVu Sans do); above zero: ascent Height - 2,
//   descent 2; zero counts as -11.
// - Every character advances 6 pixels, in every style (blank included).
// - The underline is the row one below the baseline, one pixel thick; the
//   strike-out line lies ascent / 2 above the baseline.
// Glyphs: a blank draws nothing; every other character fills a solid block in
// its cell, columns 1 to 4 (1 to 5 when bold) and rows 2 to ascent - 1, with
// no anti-aliasing.

#include "platform/TextEngine.h"

namespace platform {

class FixedMetricText : public ITextEngine {
 public:
  static constexpr int kCharWidth = 6;
  static constexpr int kDescent = 2;

  FontMetrics GetMetrics(const FontSpec& font) override;
  int TextWidth(const FontSpec& font, std::string_view text) override;
  void DrawRun(const FontSpec& font, std::string_view text, int x, int y, std::uint32_t color,
               const PixelTarget& target, const Rect& clip) override;
};

}  // namespace platform
