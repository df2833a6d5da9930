/*
 * Saves glyph records through one GlyphCache and reads them back through another, checking what
 * survives and what is refused. The fixture supplies a private font directory and a match cache
 * that records the face files. GlyphCache takes that match cache both when it saves and when it
 * loads, so a test has to call Vouching, which writes it to disk, before Reloaded, which reads it
 * back. Faces are kept only if the match cache knows their file in its present state, and records
 * come back only under the renderer string they were saved with. The last two tests need no font
 * set-up.
 */
#include "platform/linux/fonts/GlyphCache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/fonts/FontMatchCache.h"
#include "tests/text/PrivateFonts.h"

namespace {

namespace fs = std::filesystem;
using platform::FontMatchCache;
using platform::FontMetrics;
using platform::FontSetting;
using platform::Glyph;
using platform::GlyphCache;
using platform::GlyphFace;
using platform::GlyphSize;
using texttest::PrivateFonts;

// Vouching saves under these settings and Reloaded loads under the same ones, so a difference in
// settings is never why a test sees a miss.
const std::vector<FontSetting> kSettings = {{"LANG", "C.UTF-8"}, {"program", "quellon"}};
constexpr const char* kRenderer = "test renderer 1";

// The arguments are six plain ints in a fixed order, so two swapped at a call still compile.
FontMetrics Metrics(int ascent, int descent, int average, int underline, int thickness,
                    int strikeOut) {
  FontMetrics m;
  m.Ascent = ascent;
  m.Descent = descent;
  m.AveCharWidth = average;
  m.UnderlinePosition = underline;
  m.UnderlineThickness = thickness;
  m.StrikeOutPosition = strikeOut;
  return m;
}

// Coverage counts up from firstValue and wraps at 256, which makes a shifted or lost byte show up
// in a comparison. A 6 by 8 glyph from 200 holds the 48 values 200 to 247; a 16 by 16 one from 0
// holds each byte value once. Zero width or rows gives empty coverage.
Glyph MakeGlyph(int advance, int left, int top, int width, int rows, int firstValue = 0) {
  Glyph glyph{advance, left, top, width, rows, {}};
  for (int i = 0; i < width * rows; ++i) {
    glyph.Coverage.push_back(static_cast<std::uint8_t>((firstValue + i) % 256));
  }
  return glyph;
}

// Compares field by field, so a field added to FontMetrics has to be added here too, or its loss
// in the cache would go unnoticed.
bool SameMetrics(const FontMetrics& a, const FontMetrics& b) {
  return a.Ascent == b.Ascent && a.Descent == b.Descent && a.AveCharWidth == b.AveCharWidth &&
         a.UnderlinePosition == b.UnderlinePosition &&
         a.UnderlineThickness == b.UnderlineThickness && a.StrikeOutPosition == b.StrikeOutPosition;
}

class GlyphCacheTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test works on a broken font
  // set-up.
  void SetUp() override { ASSERT_EQ(fonts_.Problem(), ""); }
  fs::path MatchFile() const { return fonts_.Root() / "cache" / "matches"; }
  fs::path GlyphFile() const { return fonts_.Root() / "cache" / "glyphs"; }
  fs::path Face(const std::string& name) const { return fonts_.FontDirectory() / name; }

  // A match cache, saved, that vouches for the face files.
  FontMatchCache Vouching(const std::vector<fs::path>& files) {
    // Each file gets its own family name ("family 0", "family 1"), so that a later entry does not
    // take the place of an earlier one.
    FontMatchCache matches(MatchFile());
    for (std::size_t i = 0; i < files.size(); ++i) {
      matches.Set({"family " + std::to_string(i), false, false},
                  {files[i].string(), 0, "Family", 80, 0});
    }
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and does not
    // compile in a function that returns one.
    EXPECT_TRUE(matches.Save(kSettings, {}));
    return matches;
  }

  // The match cache as the next start loads it.
  FontMatchCache Reloaded() {
    FontMatchCache matches(MatchFile());
    EXPECT_TRUE(matches.Load(kSettings));
    return matches;
  }

  PrivateFonts fonts_;
};

TEST_F(GlyphCacheTest, KeptFacesComeBackAsTheyWere) {
  // Tabs separate the fields of a record, so a path holding a tab and a backslash comes back right
  // only if it is escaped on the way out and restored on the way in.
  const fs::path odd = Face("odd\tname\\.ttf");
  texttest::WriteFile(odd, "not really a face");
  // The odd file was written a moment ago, and only files whose last change is old enough are
  // saved.
  fonts_.Backdate(std::chrono::hours(1));
  const FontMatchCache matches = Vouching({Face("DejaVuSans.ttf"), odd});

  const GlyphFace plain{Face("DejaVuSans.ttf").string(), 0, false, false};
  // Same file and index as plain: only the two flags keep their records apart.
  const GlyphFace synthesised{Face("DejaVuSans.ttf").string(), 0, true, true};
  const GlyphFace other{odd.string(), 3, false, true};
  struct Kept {
    GlyphFace Face;
    int Height;
    FontMetrics Metrics;
    std::vector<std::pair<char32_t, Glyph>> Glyphs;
  };
  // The first two entries put two heights under one face, and the last has a size without a glyph,
  // which must be kept for its metrics alone.
  const std::vector<Kept> kept = {
      {plain,
       -11,
       Metrics(10, 3, 6, 0, 1, 3),
       {{U' ', MakeGlyph(4, 0, 0, 0, 0)},
        {U'g', MakeGlyph(7, 0, 6, 6, 8, 200)},
        // Every coverage value, and offsets below zero.
        {U'\u20AC', MakeGlyph(-2, -3, -1, 16, 16)},
        {U'\0', MakeGlyph(0, 0, 0, 1, 1)},
        {U'\U0010FFFF', MakeGlyph(9, 1, 9, 7, 9, 17)}}},
      {plain, 20, Metrics(16, 4, 9, 2, 1, 5), {{U'H', MakeGlyph(12, 1, 15, 10, 15, 3)}}},
      {synthesised, -11, Metrics(10, 3, 7, 0, 1, 3), {{U'H', MakeGlyph(9, 1, 8, 8, 8, 99)}}},
      {other, 13, Metrics(-1, 0, 0, 0, 0, 0), {}},
  };
  GlyphCache cache(GlyphFile(), kRenderer);
  for (const Kept& k : kept) {
    GlyphSize& size = cache.AddSize(k.Face, k.Height, k.Metrics);
    for (const auto& [code, glyph] : k.Glyphs) cache.AddGlyph(size, code, glyph);
  }
  ASSERT_TRUE(cache.Save(matches));

  GlyphCache loaded(GlyphFile(), kRenderer);
  ASSERT_TRUE(loaded.Load(Reloaded()));
  // What was loaded does not count as added, so a cache that only read its file has nothing new to
  // save.
  EXPECT_FALSE(loaded.Added());
  for (const Kept& k : kept) {
    SCOPED_TRACE(k.Face.File + " at " + std::to_string(k.Height));
    EXPECT_TRUE(loaded.Has(k.Face));
    GlyphSize* size = loaded.Find(k.Face, k.Height);
    ASSERT_NE(size, nullptr);
    EXPECT_TRUE(SameMetrics(size->Metrics, k.Metrics));
    // The loop below looks only for expected glyphs; comparing the counts catches extra ones.
    EXPECT_EQ(size->Glyphs.size(), k.Glyphs.size());
    for (const auto& [code, glyph] : k.Glyphs) {
      ASSERT_TRUE(size->Glyphs.contains(code)) << static_cast<std::uint32_t>(code);
      EXPECT_EQ(size->Glyphs.at(code), glyph) << static_cast<std::uint32_t>(code);
    }
  }
  EXPECT_EQ(loaded.Find(plain, -12), nullptr);
  EXPECT_FALSE(loaded.Has(GlyphFace{plain.File, 1, false, false}));
}

// A face whose file changed since its glyphs were rendered, or that the
// match cache does not know, must not lend them to another face.
TEST_F(GlyphCacheTest, FacesTheMatchCacheDoesNotVouchForAreLeftOut) {
  fonts_.AddFace("DejaVuSans-Bold.ttf");
  const fs::path newline = Face("new\nline.ttf");
  texttest::WriteFile(newline, "not really a face");
  fonts_.Backdate(std::chrono::hours(1));
  const GlyphFace regular{Face("DejaVuSans.ttf").string(), 0, false, false};
  const GlyphFace bold{Face("DejaVuSans-Bold.ttf").string(), 0, false, false};
  const GlyphFace unknown{Face("DejaVuSansMono.ttf").string(), 0, false, false};
  const GlyphFace withNewline{newline.string(), 0, false, false};
  GlyphCache cache(GlyphFile(), kRenderer);
  for (const GlyphFace& face : {regular, bold, unknown, withNewline}) {
    cache.AddGlyph(cache.AddSize(face, -11, Metrics(10, 3, 6, 0, 1, 3)), U'a',
                   MakeGlyph(7, 0, 6, 6, 6));
  }
  // The list leaves out the unknown face but includes the one with a newline, so the two are
  // missing later for different reasons.
  ASSERT_TRUE(cache.Save(Vouching({regular.File, bold.File, newline})));
  {
    GlyphCache loaded(GlyphFile(), kRenderer);
    ASSERT_TRUE(loaded.Load(Reloaded()));
    EXPECT_TRUE(loaded.Has(regular));
    EXPECT_TRUE(loaded.Has(bold));
    EXPECT_FALSE(loaded.Has(unknown));      // not vouched for when saved
    EXPECT_FALSE(loaded.Has(withNewline));  // not kept at all
  }

  // The bold face changes (dated back, as only a change old enough is
  // saved), and the match cache is saved anew.
  texttest::WriteFile(Face("DejaVuSans-Bold.ttf"),
                      texttest::ReadFile(texttest::SystemFace("DejaVuSans-Oblique.ttf")));
  timespec then{};
  clock_gettime(CLOCK_REALTIME, &then);
  // A minute ago differs from the hour-old time the glyphs were saved with, yet is old enough for
  // the match cache to be saved.
  then.tv_sec -= 60;
  const timespec times[2] = {then, then};
  ASSERT_EQ(utimensat(AT_FDCWD, bold.File.c_str(), times, 0), 0);
  // The bold file is vouched for again in its new state, so its glyphs are refused for their
  // outdated stamp and not because the match cache lacks the file.
  Vouching({regular.File, bold.File});
  GlyphCache loaded(GlyphFile(), kRenderer);
  ASSERT_TRUE(loaded.Load(Reloaded()));
  EXPECT_TRUE(loaded.Has(regular));
  EXPECT_FALSE(loaded.Has(bold));
  EXPECT_FALSE(loaded.Empty());
}

TEST_F(GlyphCacheTest, GlyphsOfAnotherRendererAreNotTaken) {
  const FontMatchCache matches = Vouching({Face("DejaVuSans.ttf")});
  const GlyphFace face{Face("DejaVuSans.ttf").string(), 0, false, false};
  GlyphCache cache(GlyphFile(), kRenderer);
  cache.AddGlyph(cache.AddSize(face, -11, Metrics(10, 3, 6, 0, 1, 3)), U'a',
                 MakeGlyph(7, 0, 6, 6, 6));
  ASSERT_TRUE(cache.Save(matches));

  GlyphCache other(GlyphFile(), "test renderer 2");
  EXPECT_FALSE(other.Load(Reloaded()));
  EXPECT_TRUE(other.Empty());
  // The same file still loads under the right renderer, so the refused load before did not spoil
  // it.
  GlyphCache same(GlyphFile(), kRenderer);
  EXPECT_TRUE(same.Load(Reloaded()));
  EXPECT_FALSE(same.Empty());
}

TEST_F(GlyphCacheTest, WhatWasAddedIsForgottenOnceSavedWrittenOrNot) {
  const GlyphFace face{Face("DejaVuSans.ttf").string(), 0, false, false};
  GlyphCache cache(GlyphFile(), kRenderer);
  EXPECT_FALSE(cache.Added());
  GlyphSize& size = cache.AddSize(face, -11, Metrics(10, 3, 6, 0, 1, 3));
  EXPECT_TRUE(cache.Added());
  // Nothing vouches for the face: nothing is written.
  EXPECT_FALSE(cache.Save(FontMatchCache(MatchFile())));
  // A save that writes nothing clears the mark too, so the same additions do not call for another
  // save until something new comes.
  EXPECT_FALSE(cache.Added());
  EXPECT_FALSE(fs::exists(GlyphFile()));
  // The reference from AddSize is used again here, so Save must leave the sizes in memory where
  // they are.
  cache.AddGlyph(size, U'a', MakeGlyph(7, 0, 6, 6, 6));
  EXPECT_TRUE(cache.Added());
  EXPECT_TRUE(cache.Save(Vouching({face.File})));
  EXPECT_FALSE(cache.Added());
}

TEST(GlyphCacheWithoutFileTest, NeitherLoadsNorSaves) {
  FontMatchCache matches("");
  GlyphCache cache("", kRenderer);
  // Load and Save report false, and adding in between still works, so a caller can use such a
  // cache like one with a file.
  EXPECT_FALSE(cache.Load(matches));
  cache.AddSize({"/usr/share/fonts/x.ttf", 0, false, false}, -11, FontMetrics());
  EXPECT_FALSE(cache.Save(matches));
}

TEST(GlyphCacheBesideMatchesTest, LivesInTheMatchCachesDirectory) {
  // Only the last component is exchanged: font-matches becomes glyphs in the same directory.
  EXPECT_EQ(GlyphCache::BesideMatches("/x/cache/quellon/font-matches"),
            fs::path("/x/cache/quellon/glyphs"));
  EXPECT_EQ(GlyphCache::BesideMatches(""), fs::path());
}

}  // namespace
