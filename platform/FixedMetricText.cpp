/*
 * Measures text and paints it as blocks; GetMetrics and DrawRun share AscentOf, TextWidth and
 * DrawRun share DecodeText, so what is painted fits the sizes reported.
 */
#include "platform/FixedMetricText.h"

#include <algorithm>

namespace platform {

namespace {

int AscentOf(const FontSpec& font) {
  // Bounded first, because negating the lowest int would overflow.
  const int height = BoundedFontHeight(font.Height);
  if (height < 0) return -height;
  if (height == 0) return 11;
  // Heights 1 and 2 give ascent 0 rather than a negative one.
  return std::max(0, height - FixedMetricText::kDescent);
}

}  // namespace

FontMetrics FixedMetricText::GetMetrics(const FontSpec& font) {
  FontMetrics metrics;
  metrics.Ascent = AscentOf(font);
  metrics.Descent = kDescent;
  metrics.AveCharWidth = kCharWidth;
  metrics.UnderlinePosition = 1;
  metrics.UnderlineThickness = 1;
  metrics.StrikeOutPosition = metrics.Ascent / 2;
  return metrics;
}

int FixedMetricText::TextWidth(const FontSpec&, std::string_view text) {
  // Counts decoded characters, not bytes: a two-byte UTF-8 letter is 6 pixels wide, not 12.
  return static_cast<int>(DecodeText(text).size()) * kCharWidth;
}

void FixedMetricText::DrawRun(const FontSpec& font, std::string_view text, int x, int y,
                              std::uint32_t color, const PixelTarget& target, const Rect& clip) {
  if (target.Pixels == nullptr) return;
  // Cutting the clip to the buffer here keeps the loops below inside it; an empty result makes
  // them run zero times.
  Rect area{std::max({clip.Left, 0}), std::max({clip.Top, 0}), std::min(clip.Right, target.Width),
            std::min(clip.Bottom, target.Height)};
  int ascent = AscentOf(font);
  int top = y + std::min(2, ascent);
  int bottom = y + ascent;
  int inkWidth = font.Bold ? 5 : 4;
  int cellLeft = x;
  for (char32_t c : DecodeText(text)) {
    if (c != U' ') {
      int left = std::max(cellLeft + 1, area.Left);
      int right = std::min(cellLeft + 1 + inkWidth, area.Right);
      for (int row = std::max(top, area.Top); row < std::min(bottom, area.Bottom); ++row) {
        // Widened before multiplying, so the row offset is not computed in int.
        std::uint32_t* line = target.Pixels + static_cast<std::ptrdiff_t>(row) * target.Stride;
        for (int col = left; col < right; ++col) line[col] = color;
      }
    }
    cellLeft += kCharWidth;
  }
}

}  // namespace platform
