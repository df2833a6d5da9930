#pragma once
// GDI's own drawing of a run of text, to hold the text engine against: a
// font made from the FontSpec as any Windows program makes one, and the text
// drawn with ExtTextOutW in its colour straight onto a DIB section that
// holds the given background.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/TextEngine.h"

namespace testsupport {

// `pixels` (0x00RRGGBB, `width` a row, rows top to bottom) with the run
// drawn with the top of its cell at (x, y); false when GDI refused.
bool DrawWithGdi(std::vector<std::uint32_t>& pixels, int width, int height,
                 const platform::FontSpec& font, std::string_view text, int x, int y,
                 std::uint32_t color);

}  // namespace testsupport
