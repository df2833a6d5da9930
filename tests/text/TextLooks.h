#pragma once
// What a text engine shows of a font (face, metrics, widths and drawn
// pixels), for tests that compare one engine's start with another's.

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/fonts/FreeTypeText.h"

namespace texttest {

platform::FontSpec Font(const std::string& name, int height, bool bold = false,
                        bool italic = false);

// A substitute (Tahoma), a synthesised bold, a synthesised italic, and a
// family the private set-up lacks at first.
extern const std::vector<platform::FontSpec> kFonts;

// Texts measured and drawn by default.
constexpr std::string_view kMeasured = "Quellon 2007";
constexpr std::string_view kDrawn = "Hg";

struct Look {
  std::string Family;
  std::string File;
  platform::FontMetrics Metrics;
  int Width = 0;
  std::vector<std::uint32_t> Pixels;
  bool operator==(const Look& other) const;
};

std::ostream& operator<<(std::ostream& out, const Look& look);

Look LookAt(platform::FreeTypeText& engine, const platform::FontSpec& font,
            std::string_view measured = kMeasured, std::string_view drawn = kDrawn);
std::vector<Look> LookAtAll(platform::FreeTypeText& engine,
                            const std::vector<platform::FontSpec>& fonts = kFonts);

// What fontconfig and FreeType say now, without any cache.
std::vector<Look> Reference(const std::vector<platform::FontSpec>& fonts = kFonts);

class PrivateFonts;

// After a change that fontconfig's own cache may miss (a face rewritten in
// place, which the directory's time stamp does not show), dates the fonts
// back so that it looks again; then a start writes the caches anew and the
// start after it shows the same without `used` (the library it should no
// longer need).
void ExpectSettledAfterBackdating(PrivateFonts& fonts,
                                  bool (platform::FreeTypeText::*used)() const);

}  // namespace texttest
