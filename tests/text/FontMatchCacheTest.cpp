/*
 * Checks a file-backed cache of font matches: what one save writes must come back on a load, and
 * must be turned down when the settings or the stamped files differ. Most tests save through one
 * FontMatchCache and load through a second on the same path, so that what the second one holds can
 * only have come from the file. The fixture's tests work inside its PrivateFonts tree. The last
 * two tests do without it, since they cover only a cache without a path and the choice of the
 * default path.
 */
#include "platform/linux/fonts/FontMatchCache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/text/PrivateFonts.h"

namespace {

namespace fs = std::filesystem;
using platform::FontMatch;
using platform::FontMatchCache;
using platform::FontRequest;
using platform::FontSetting;
using texttest::PrivateFonts;
using texttest::ScopedVariable;

// The settings test replaces values by position (0 LANG, 1 FC_LANG, 2 program), so a new order
// here has to be carried over there.
const std::vector<FontSetting> kSettings = {
    {"LANG", "de_DE.UTF-8"}, {"FC_LANG", std::nullopt}, {"program", "quellon"}};

class FontMatchCacheTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on fonts that
  // could not be set up.
  void SetUp() override { ASSERT_EQ(fonts_.Problem(), ""); }
  fs::path File() const { return fonts_.Root() / "cache" / "matches"; }

  PrivateFonts fonts_;
};

// Tabs, newlines and backslashes are a file format's usual victims.
TEST_F(FontMatchCacheTest, NamesAndPathsComeBackAsTheyWere) {
  const fs::path face = fonts_.FontDirectory() / "odd\tname\\with\nbreak.ttf";
  texttest::WriteFile(face, "not really a face");
  // Save refuses paths changed a moment ago, so the face just written has to look old first.
  fonts_.Backdate(std::chrono::hours(1));
  const FontRequest request{"odd\tfamily\\n\nname", true, false};
  const FontMatch match{face.string(), 2, "Odd\tFamily\\", 200, 100};
  const FontRequest plain{"tahoma", false, true};
  const FontMatch plainMatch{(fonts_.FontDirectory() / "DejaVuSans.ttf").string(), 0, "DejaVu Sans",
                             80, 0};

  FontMatchCache cache(File());
  cache.Set(request, match);
  cache.Set(plain, plainMatch);
  // A listed path that does not exist must not make the save fail.
  ASSERT_TRUE(cache.Save(kSettings, {fonts_.FontDirectory().string(), "/no/such/place"}));

  FontMatchCache loaded(File());
  ASSERT_TRUE(loaded.Load(kSettings));
  EXPECT_EQ(loaded.Matches(), cache.Matches());
  ASSERT_NE(loaded.Find(request), nullptr);
  EXPECT_EQ(*loaded.Find(request), match);
  // The same family with the second field false instead of true: a lookup must compare the whole
  // request, not just the name.
  EXPECT_EQ(loaded.Find({"odd\tfamily\\n\nname", false, false}), nullptr);
}

TEST_F(FontMatchCacheTest, OtherSettingsLoadNothing) {
  FontMatchCache cache(File());
  cache.Set({"tahoma", false, false},
            {(fonts_.FontDirectory() / "DejaVuSans.ttf").string(), 0, "DejaVu Sans", 80, 0});
  ASSERT_TRUE(cache.Save(kSettings, {}));

  auto with = [](std::size_t index, std::optional<std::string> value) {
    std::vector<FontSetting> settings = kSettings;
    settings[index].Value = std::move(value);
    return settings;
  };
  // One setting too many and one too few: a load that compared only the common part would wrongly
  // accept both.
  std::vector<FontSetting> more = kSettings;
  more.push_back({"HOME", "/root"});
  const std::vector<FontSetting> fewer(kSettings.begin(), kSettings.end() - 1);
  // An empty value is not an unset variable.
  for (const std::vector<FontSetting>& other :
       {with(0, "ja_JP.UTF-8"), with(0, std::nullopt), with(1, ""), with(2, "quellon-preview"),
        more, fewer}) {
    FontMatchCache loaded(File());
    EXPECT_FALSE(loaded.Load(other));
    EXPECT_TRUE(loaded.Matches().empty());
  }
  // The same file still loads with the settings it was saved with, so the refusals above came from
  // the settings and left the file usable.
  FontMatchCache loaded(File());
  EXPECT_TRUE(loaded.Load(kSettings));
}

// A change in the same clock tick as the one saved with could not show.
TEST_F(FontMatchCacheTest, APathChangedJustNowIsNotTrustedToShowItsNextChange) {
  FontMatchCache cache(File());
  cache.Set({"tahoma", false, false},
            {(fonts_.FontDirectory() / "DejaVuSans.ttf").string(), 0, "DejaVu Sans", 80, 0});
  const fs::path fresh = fonts_.Root() / "fresh.conf";
  texttest::WriteFile(fresh, "");
  EXPECT_FALSE(cache.Save(kSettings, {fresh.string()}));
  EXPECT_FALSE(fs::exists(File()));
  // The same cache object, refused a moment ago, can be saved once the path's last change lies ten
  // seconds back.
  fonts_.Backdate(std::chrono::seconds(10));
  EXPECT_TRUE(cache.Save(kSettings, {fresh.string()}));
}

// The glyph cache trusts a face's glyphs only as long as the match cache
// holds the same stamp of its file.
TEST_F(FontMatchCacheTest, StampsAreThoseOfTheFileAsSavedOrLoaded) {
  const std::string face = (fonts_.FontDirectory() / "DejaVuSans.ttf").string();
  const std::string directory = fonts_.FontDirectory().string();
  FontMatchCache cache(File());
  EXPECT_EQ(cache.StampOf(face), std::nullopt);
  cache.Set({"tahoma", false, false}, {face, 0, "DejaVu Sans", 80, 0});
  // The face is not in this list; it gets its stamp because a match names it.
  ASSERT_TRUE(cache.Save(kSettings, {directory, "/no/such/place"}));
  ASSERT_NE(cache.StampOf(face), std::nullopt);
  ASSERT_NE(cache.StampOf(directory), std::nullopt);
  EXPECT_NE(*cache.StampOf(face), *cache.StampOf(directory));
  EXPECT_EQ(cache.StampOf("/no/such/place"), std::nullopt);              // stamped as absent
  EXPECT_EQ(cache.StampOf(fonts_.ConfigFile().string()), std::nullopt);  // not stamped
  const std::string saved = *cache.StampOf(face);
  // A tab or newline would break the stamp apart if it were stored as one field of a tab-separated
  // line.
  EXPECT_EQ(saved.find_first_of("\t\n"), std::string::npos);

  FontMatchCache loaded(File());
  ASSERT_TRUE(loaded.Load(kSettings));
  ASSERT_NE(loaded.StampOf(face), std::nullopt);
  EXPECT_EQ(*loaded.StampOf(face), saved);

  // Other contents under the same path must invalidate the saved file. Dating them back keeps the
  // later Save from being refused as too recent.
  texttest::WriteFile(face, texttest::ReadFile(texttest::SystemFace("DejaVuSans-Oblique.ttf")));
  fonts_.Backdate(std::chrono::minutes(30));
  FontMatchCache stale(File());
  EXPECT_FALSE(stale.Load(kSettings));
  EXPECT_EQ(stale.StampOf(face), std::nullopt);
  // This object still holds the stamp from its load; saving must stamp the face anew.
  ASSERT_TRUE(loaded.Save(kSettings, {directory}));
  ASSERT_NE(loaded.StampOf(face), std::nullopt);
  EXPECT_NE(*loaded.StampOf(face), saved);
}

TEST_F(FontMatchCacheTest, SealedFilesComeBackWholeOrNotAtAll) {
  // The test makes no directories for this path itself; WriteSealed has to cope with that.
  const fs::path file = fonts_.Root() / "cache" / "deeper" / "sealed";
  const std::string body = "first\tline\nsecond line\n";
  ASSERT_TRUE(FontMatchCache::WriteSealed(file, body));
  EXPECT_EQ(FontMatchCache::ReadSealed(file, 1 << 20), body);
  const std::string whole = texttest::ReadFile(file);
  // The limit applies to the whole file, seal included, not just to the body: one byte less than
  // its size is already a refusal.
  EXPECT_EQ(FontMatchCache::ReadSealed(file, whole.size() - 1), std::nullopt);

  std::string changed = whole;
  // One byte changes and the length stays, so a check of the size alone would miss it.
  changed[2] = 'X';
  texttest::WriteFile(file, changed);
  EXPECT_EQ(FontMatchCache::ReadSealed(file, 1 << 20), std::nullopt);
  EXPECT_EQ(FontMatchCache::ReadSealed(fonts_.Root() / "missing", 1 << 20), std::nullopt);

  // A file where a directory should be.
  texttest::WriteFile(fonts_.Root() / "blocker", "");
  EXPECT_FALSE(FontMatchCache::WriteSealed(fonts_.Root() / "blocker" / "sealed", body));
  EXPECT_FALSE(FontMatchCache::WriteSealed("", body));
}

TEST(FontMatchCacheWithoutFileTest, NeitherLoadsNorSaves) {
  FontMatchCache cache("");
  EXPECT_FALSE(cache.Load(kSettings));
  // Gives Save a match to write, so that it is not refused merely for being empty.
  cache.Set({"tahoma", false, false}, {"/usr/share/fonts/x.ttf", 0, "X", 80, 0});
  EXPECT_FALSE(cache.Save(kSettings, {}));
}

TEST(FontMatchCacheDefaultFileTest, FollowsTheXdgCacheDirectoryThenTheHomeDirectory) {
  struct Case {
    std::optional<std::string> CacheHome;
    std::optional<std::string> Home;
    std::string Expected;
  };
  // A relative path counts as unset in either variable: "relative/cache" falls through to
  // /home/u/.cache, and when HOME is relative too, no file is named.
  for (const Case& c : {
           Case{"/x/cache", "/home/u", "/x/cache/quellon/font-matches"},
           Case{"/x/cache", std::nullopt, "/x/cache/quellon/font-matches"},
           Case{std::nullopt, "/home/u", "/home/u/.cache/quellon/font-matches"},
           Case{"", "/home/u", "/home/u/.cache/quellon/font-matches"},
           Case{"relative/cache", "/home/u", "/home/u/.cache/quellon/font-matches"},
           Case{std::nullopt, std::nullopt, ""},
           Case{"relative", "relative", ""},
       }) {
    // Both variables are given in each case, nullopt standing for unset, so the result does not
    // hang on the environment the tests run in.
    ScopedVariable cacheHome("XDG_CACHE_HOME", c.CacheHome);
    ScopedVariable home("HOME", c.Home);
    EXPECT_EQ(FontMatchCache::DefaultFile(), c.Expected)
        << c.CacheHome.value_or("(unset)") << ", " << c.Home.value_or("(unset)");
  }
}

}  // namespace
