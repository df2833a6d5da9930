#pragma once
// Text as the framework sees it: fonts measured and glyph runs drawn into a
// 32-bit pixel buffer. Line breaking, tabs, alignment, accelerator prefixes
// and underlines are the framework's (DrawText); an engine only knows single
// runs of glyphs.
//
// Metrics follow the Windows model on every system: a font's Height below
// zero is its em height in pixels, above zero its cell height; the cell
// height (the text height) is ascent plus descent, each scaled from the
// face's Windows metrics and rounded on its own.
//
// Text is UTF-8 when it is valid UTF-8, otherwise one character per byte
// (Latin-1), as single-byte layout strings arrive.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Geometry.h"

namespace platform {

// The largest font height of either sign a face is sized to; a larger one is
// sized as this, since negating or scaling the extremes of int overflows.
// Stored layouts refuse larger ones outright.
inline constexpr int kMaxFontHeight = 1024;

inline int BoundedFontHeight(int height) {
  return std::clamp(height, -kMaxFontHeight, kMaxFontHeight);
}

struct FontSpec {
  std::string Name;
  int Height = -11;
  bool Bold = false;
  bool Italic = false;
  bool operator==(const FontSpec&) const = default;
};

struct FontMetrics {
  int Ascent = 0;   // pixels above the baseline
  int Descent = 0;  // pixels below it
  int AveCharWidth = 0;
  // Offset of the underline's top row below the baseline, and its thickness.
  int UnderlinePosition = 1;
  int UnderlineThickness = 1;
  // Offset of the strike-out line's top row above the baseline.
  int StrikeOutPosition = 0;
  int TextHeight() const { return Ascent + Descent; }
};

class ITextEngine {
 public:
  virtual ~ITextEngine() = default;

  virtual FontMetrics GetMetrics(const FontSpec& font) = 0;
  // The advance width of a run in pixels.
  virtual int TextWidth(const FontSpec& font, std::string_view text) = 0;
  // Draws a run with the top of its cell at (x, y) in `color` (0x00RRGGBB),
  // touching only pixels inside `clip` and the target.
  virtual void DrawRun(const FontSpec& font, std::string_view text, int x, int y,
                       std::uint32_t color, const PixelTarget& target, const Rect& clip) = 0;
};

// The characters of a text, by the rule in the file comment.
inline std::u32string DecodeText(std::string_view text) {
  std::u32string utf8;
  utf8.reserve(text.size());
  bool valid = true;
  for (std::size_t i = 0; i < text.size() && valid;) {
    auto byte = static_cast<unsigned char>(text[i]);
    int extra = byte < 0x80           ? 0
                : (byte >> 5) == 0x6  ? 1
                : (byte >> 4) == 0xE  ? 2
                : (byte >> 3) == 0x1E ? 3
                                      : -1;
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size()) {
      valid = false;
      break;
    }
    char32_t code = extra == 0 ? byte : byte & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) valid = false;
      code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms and surrogates are not UTF-8.
    static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (code < kLeast[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      valid = false;
    }
    utf8.push_back(code);
    i += static_cast<std::size_t>(extra) + 1;
  }
  if (valid) return utf8;
  std::u32string latin1;
  latin1.reserve(text.size());
  for (char c : text) latin1.push_back(static_cast<unsigned char>(c));
  return latin1;
}

// The text in UTF-8, by the rule in the file comment: what D-Bus and X
// names want.
inline std::string TextToUtf8(std::string_view text) {
  std::string utf8;
  for (char32_t c : DecodeText(text)) {
    if (c < 0x80) {
      utf8 += static_cast<char>(c);
    } else if (c < 0x800) {
      utf8 += static_cast<char>(0xC0 | c >> 6);
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      utf8 += static_cast<char>(0xE0 | c >> 12);
      utf8 += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      utf8 += static_cast<char>(0xF0 | c >> 18);
      utf8 += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      utf8 += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return utf8;
}

}  // namespace platform
