/*
 * Turns what an engine does with a font into a value that can be compared and printed. LookAt
 * collects names, metrics, a width and a small drawing from one engine, and LookAtAll repeats that
 * for a list of fonts. Reference does it with a new engine that has no cache file named, which
 * gives the expected values for ExpectSettledAfterBackdating.
 */
#include "tests/text/TextLooks.h"

#include <gtest/gtest.h>

#include <chrono>

#include "tests/text/PrivateFonts.h"

namespace texttest {

namespace {

// LookAt allocates 60 * 24 = 1440 pixels from these two numbers and passes the same ones to
// DrawRun, so buffer and stated size stay in step.
constexpr int kCanvasWidth = 60;
constexpr int kCanvasHeight = 24;

}  // namespace

platform::FontSpec Font(const std::string& name, int height, bool bold, bool italic) {
  platform::FontSpec font;
  font.Name = name;
  font.Height = height;
  font.Bold = bold;
  font.Italic = italic;
  return font;
}

const std::vector<platform::FontSpec> kFonts = {Font("Tahoma", -11), Font("Tahoma", -11, true),
                                                Font("DejaVu Sans", -13, false, true),
                                                Font("DejaVu Serif", 13)};

bool Look::operator==(const Look& other) const {
  const platform::FontMetrics& a = Metrics;
  const platform::FontMetrics& b = other.Metrics;
  // Exact, down to the last pixel, with no tolerance. A member added to Look has to be added here
  // too, or a difference in it goes unnoticed.
  return Family == other.Family && File == other.File && a.Ascent == b.Ascent &&
         a.Descent == b.Descent && a.AveCharWidth == b.AveCharWidth &&
         a.UnderlinePosition == b.UnderlinePosition &&
         a.UnderlineThickness == b.UnderlineThickness &&
         a.StrikeOutPosition == b.StrikeOutPosition && Width == other.Width &&
         Pixels == other.Pixels;
}

std::ostream& operator<<(std::ostream& out, const Look& look) {
  const platform::FontMetrics& m = look.Metrics;
  std::size_t inked = 0;
  // The pixels are only counted, so two looks can print alike and still be unequal.
  for (std::uint32_t pixel : look.Pixels) inked += pixel != 0 ? 1 : 0;
  return out << look.Family << " (" << look.File << ") " << m.Ascent << "+" << m.Descent
             << ", average " << m.AveCharWidth << ", underline " << m.UnderlinePosition << "/"
             << m.UnderlineThickness << ", strike-out " << m.StrikeOutPosition << ", width "
             << look.Width << ", " << inked << " pixels inked";
}

Look LookAt(platform::FreeTypeText& engine, const platform::FontSpec& font,
            std::string_view measured, std::string_view drawn) {
  Look look;
  look.Family = engine.FamilyOf(font);
  look.File = engine.FileOf(font);
  look.Metrics = engine.GetMetrics(font);
  look.Width = engine.TextWidth(font, measured);
  look.Pixels.assign(kCanvasWidth * kCanvasHeight, 0);
  engine.DrawRun(font, drawn, 2, 2, 0xFFFFFF,
                 {look.Pixels.data(), kCanvasWidth, kCanvasHeight, kCanvasWidth},
                 {0, 0, kCanvasWidth, kCanvasHeight});
  return look;
}

std::vector<Look> LookAtAll(platform::FreeTypeText& engine,
                            const std::vector<platform::FontSpec>& fonts) {
  std::vector<Look> looks;
  for (const platform::FontSpec& font : fonts) looks.push_back(LookAt(engine, font));
  return looks;
}

std::vector<Look> Reference(const std::vector<platform::FontSpec>& fonts) {
  // A new engine for each call, so that nothing an earlier one held in its members can answer.
  platform::FreeTypeText engine(PrivateFonts::Uncached());
  return LookAtAll(engine, fonts);
}

void ExpectSettledAfterBackdating(PrivateFonts& fonts,
                                  bool (platform::FreeTypeText::*used)() const) {
  // The set-up dates the tree an hour back. Half an hour gives different stamps that still lie in
  // the past.
  fonts.Backdate(std::chrono::minutes(30));
  const std::vector<Look> settled = Reference();
  {
    // The block ends this engine before the next one is made, so the two never hold the same cache
    // file at once.
    platform::FreeTypeText rewriting(fonts.Options());
    EXPECT_EQ(LookAtAll(rewriting), settled);
  }
  platform::FreeTypeText again(fonts.Options());
  EXPECT_EQ(LookAtAll(again), settled);
  // Asked only after the looks were taken, so that it covers the whole work of this engine.
  EXPECT_FALSE((again.*used)());
}

}  // namespace texttest
