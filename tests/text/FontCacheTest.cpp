// The text engine with its font-match cache, against a private fontconfig
// set-up: what a start with a valid cache shows, what makes the cache
// invalid, and that a bad or unwritable cache only costs a fontconfig run.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/FixedMetricText.h"
#include "platform/linux/fonts/FreeTypeText.h"
#include "tests/text/PrivateFonts.h"
#include "tests/text/SealedFiles.h"
#include "tests/text/TextLooks.h"

namespace {

namespace fs = std::filesystem;
using platform::FontSpec;
using platform::FreeTypeText;
using texttest::Edited;
using texttest::Garbage;
using texttest::Join;
using texttest::kFonts;
using texttest::Lines;
using texttest::Look;
using texttest::LookAt;
using texttest::LookAtAll;
using texttest::PrivateFonts;
using texttest::ReadFile;
using texttest::Reference;
using texttest::Resealed;
using texttest::ScopedVariable;
using texttest::WriteFile;

// A library name that is meant not to load. An engine given it cannot ask fontconfig, so whatever
// faces it shows must have come from the cache.
constexpr const char* kMissingLibrary = "libquellon-no-such-fontconfig.so.1";

// A null times argument makes utimensat set both the access and the modification time to now and
// leaves the contents alone. The file must already exist, since the call does not create one.
void Touch(const fs::path& path) {
  utimensat(AT_FDCWD, path.c_str(), nullptr, 0);
}

// A well-formed configuration that sets nothing. Its appearance alone has to make the cache
// invalid, even though fontconfig's answers stay the same.
const char* const kEmptyConfig =
    "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
    "<fontconfig></fontconfig>\n";

// Each test gets a fixture object of its own, and with it a fresh font set-up and cache file, so
// no test sees a cache that another one wrote.
class FontCacheTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so a broken set-up is reported as such
  // and not as a wrong match.
  void SetUp() override { ASSERT_EQ(fonts_.Problem(), ""); }

  // The cache as a first start writes it for every font.
  std::string FirstStart() {
    FreeTypeText engine(fonts_.Options());
    LookAtAll(engine);
    // The file is read before the local engine is destroyed. The cache must therefore be on disk
    // by the time the fonts have been looked at, not only once the engine shuts down.
    return ReadFile(fonts_.CacheFile());
  }

  // Engines in the test bodies are locals, so they are gone before this member and the files it
  // stands for.
  PrivateFonts fonts_;
};

TEST_F(FontCacheTest, TheNextStartTakesTheFirstStartsAnswersWithoutFontconfig) {
  FreeTypeText first(fonts_.Options());
  EXPECT_TRUE(first.Ready());
  EXPECT_TRUE(first.UsedFontconfig());
  const std::vector<Look> looks = LookAtAll(first);
  // The private set-up is the one in force, and bold is synthesised.
  EXPECT_EQ(looks[0].Family, "DejaVu Sans");
  EXPECT_EQ(looks[0].File, (fonts_.FontDirectory() / "DejaVuSans.ttf").string());
  // Entries 0 and 1 share one file but differ in pixels, which is how a synthesised bold shows:
  // the set-up has no bold face until a test adds one.
  EXPECT_EQ(looks[1].File, looks[0].File);
  EXPECT_NE(looks[1].Pixels, looks[0].Pixels);
  EXPECT_EQ(looks, Reference());
  ASSERT_TRUE(fs::is_regular_file(fonts_.CacheFile()));

  // The first engine is still alive here, so the second can only profit from what was saved while
  // the first was running.
  FreeTypeText second(fonts_.Options());
  EXPECT_TRUE(second.Ready());
  EXPECT_EQ(LookAtAll(second), looks);
  // Asked after the looks, because a font missing from the cache would turn this true later than
  // the start.
  EXPECT_FALSE(second.UsedFontconfig());

  // Not even fontconfig's library is needed.
  FreeTypeText::Options withoutFontconfig = fonts_.Options();
  withoutFontconfig.FontconfigLibrary = kMissingLibrary;
  FreeTypeText third(withoutFontconfig);
  EXPECT_TRUE(third.Ready());
  EXPECT_EQ(LookAtAll(third), looks);
  EXPECT_FALSE(third.UsedFontconfig());
}

TEST_F(FontCacheTest, AnEngineDroppedWhileItIsStillStartingEndsCleanly) {
  // With a cache, a start also opens the faces it names; an engine that
  // goes before that is done waits for it rather than pulling the faces away.
  const std::string cache = FirstStart();
  // No font is asked for, so the destructor runs straight after the constructor. Repeating it
  // gives the two a chance to meet at different points of the start.
  for (int round = 0; round < 20; ++round) {
    FreeTypeText engine(fonts_.Options());
  }
  FreeTypeText engine(fonts_.Options());
  EXPECT_EQ(LookAtAll(engine), Reference());
  // Starts that were cut short must leave the cache byte for byte as it was.
  EXPECT_EQ(ReadFile(fonts_.CacheFile()), cache);
}

TEST_F(FontCacheTest, AFontTheCacheLacksIsMatchedAndAdded) {
  {
    FreeTypeText first(fonts_.Options());
    // Only one font is looked at, so the cache saved here holds an answer for kFonts[0] and none
    // for kFonts[3].
    LookAt(first, kFonts[0]);
  }
  const std::vector<Look> reference = Reference();
  FreeTypeText second(fonts_.Options());
  EXPECT_EQ(LookAt(second, kFonts[0]), reference[0]);
  EXPECT_FALSE(second.UsedFontconfig());
  EXPECT_EQ(LookAt(second, kFonts[3]), reference[3]);
  // The same engine goes from false to true: a hit costs no fontconfig run, and the first miss
  // starts one.
  EXPECT_TRUE(second.UsedFontconfig());

  // Both answers must now come from the file. This fails if saving the added font drops the entry
  // that was loaded before it.
  FreeTypeText third(fonts_.Options());
  EXPECT_EQ(LookAt(third, kFonts[0]), reference[0]);
  EXPECT_EQ(LookAt(third, kFonts[3]), reference[3]);
  EXPECT_FALSE(third.UsedFontconfig()) << ReadFile(fonts_.CacheFile());
}

// Each change may change fontconfig's answers: the next start must ask it,
// show what it says, and once the change is old enough to trust, keep the
// new answers.
TEST(FontCacheInvalidationTest, ChangesToWhatDecidesAMatchMakeTheNextStartAskFontconfig) {
  using Keep = std::vector<std::unique_ptr<ScopedVariable>>;
  // Apply makes the change after a first start has saved its cache. Check is for changes that
  // should show in the looks; where it is null, the comparison with Reference() is enough.
  struct Change {
    const char* Name;
    std::function<void(PrivateFonts&, Keep&)> Apply;
    std::function<void(const PrivateFonts&, const std::vector<Look>&)> Check;
  };
  const std::vector<Change> changes = {
      {"the configuration file is touched",
       [](PrivateFonts& fonts, Keep&) { Touch(fonts.ConfigFile()); }, nullptr},
      {"a file appears in the configuration directory",
       [](PrivateFonts& fonts, Keep&) {
         WriteFile(fonts.ConfigDirectory() / "60-more.conf", kEmptyConfig);
       },
       nullptr},
      {"the user's fonts.conf appears",
       [](PrivateFonts& fonts, Keep&) {
         // Neither the directory nor the file need exist at the first start, so the cache has to
         // notice a path that was absent and now is there.
         fs::create_directories(fonts.UserConfigHome() / "fontconfig");
         WriteFile(fonts.UserConfigHome() / "fontconfig" / "fonts.conf", kEmptyConfig);
       },
       nullptr},
      {"a bold face is added to the font directory",
       [](PrivateFonts& fonts, Keep&) { fonts.AddFace("DejaVuSans-Bold.ttf"); },
       [](const PrivateFonts& fonts, const std::vector<Look>& looks) {
         // Entry 1 is the bold request. Before the change it was drawn from the regular file, so a
         // stale answer would show the old path here.
         EXPECT_EQ(looks[1].File, (fonts.FontDirectory() / "DejaVuSans-Bold.ttf").string());
       }},
      {"a face is added to a font subdirectory",
       [](PrivateFonts& fonts, Keep&) {
         fonts.AddFace("DejaVuSerif.ttf", fonts.FontSubdirectory());
       },
       [](const PrivateFonts&, const std::vector<Look>& looks) {
         EXPECT_EQ(looks[3].Family, "DejaVu Serif");
       }},
      {"the matched face file is rewritten",
       [](PrivateFonts& fonts, Keep&) {
         // The path stays the same while the contents become another face, so comparing the names
         // of matched files would not notice this change.
         WriteFile(fonts.FontDirectory() / "DejaVuSans.ttf",
                   ReadFile(texttest::SystemFace("DejaVuSans-Oblique.ttf")));
       },
       nullptr},
      {"a variable that steers fontconfig changes",
       [](PrivateFonts&, Keep& keep) {
         // The variable is handed to the caller's list because it must stay set after Apply
         // returns, while the next engines start.
         keep.push_back(std::make_unique<ScopedVariable>("FC_LANG", "ja"));
       },
       nullptr},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.Name);
    // A fresh set-up for each change, so that changes do not add up and each must invalidate the
    // cache by itself.
    PrivateFonts fonts;
    ASSERT_EQ(fonts.Problem(), "");
    {
      FreeTypeText first(fonts.Options());
      LookAtAll(first);
    }
    // Declared before the engine below and so destroyed after it: the changed variable stays in
    // force for that engine's whole life.
    Keep keep;
    change.Apply(fonts, keep);

    FreeTypeText changed(fonts.Options());
    // Asked before any font is looked at: a cache found invalid sends the start itself to
    // fontconfig.
    EXPECT_TRUE(changed.UsedFontconfig());
    const std::vector<Look> looks = LookAtAll(changed);
    // Reference() is called after the change because the expected looks move with it, as in the
    // case that adds a bold face.
    EXPECT_EQ(looks, Reference());
    if (change.Check) change.Check(fonts, looks);

    ExpectSettledAfterBackdating(fonts, &FreeTypeText::UsedFontconfig);
  }
}

TEST_F(FontCacheTest, AnUnreadableCacheIsAMissAndIsWrittenAnew) {
  const std::string valid = FirstStart();
  ASSERT_FALSE(valid.empty());
  const std::vector<Look> reference = Reference();
  const std::vector<std::string> lines = Lines(valid);
  // Makes sure the last line really is the closing one, since the helpers below drop it blindly.
  ASSERT_TRUE(lines.back().starts_with("end\t"));
  std::vector<std::string> withoutEnd(lines.begin(), lines.end() - 1);
  // The extra line goes in where the closing line was, and Resealed closes the text again. The
  // case then tests how the line itself is taken, not a broken ending.
  auto withLine = [&](const std::string& line) {
    std::vector<std::string> more = withoutEnd;
    more.push_back(line);
    return Resealed(more);
  };
  // Drops only the first line of the given kind and keeps the rest in order. The tab after the
  // kind stops a longer word with the same beginning from matching.
  auto withoutFirst = [&](const std::string& kind) {
    std::vector<std::string> fewer;
    bool dropped = false;
    for (const std::string& line : withoutEnd) {
      if (!dropped && line.starts_with(kind + "\t")) {
        dropped = true;
      } else {
        fewer.push_back(line);
      }
    }
    return Resealed(fewer);
  };
  // The loop overwrites this, so it ends up as the last match line. Added again, it makes a
  // duplicate request; put after the closing line, it makes trailing data.
  std::string matchLine;
  for (const std::string& line : lines) {
    if (line.starts_with("match\t")) matchLine = line;
  }

  struct Case {
    const char* Name;
    std::string Text;
  };
  // In the edits of a match line, field 0 is the kind, 2 a flag, 4 the file, 5 the face index, 6
  // the escaped family and 7 a number. Most cases spoil one thing in an otherwise valid file, so
  // each check in the loader is met on its own.
  const std::vector<Case> cases = {
      {"empty", ""},
      {"another version", Edited(valid, "quellon-font-matches 1", 0,
                                 [](auto& fields) { fields[0] = "quellon-font-matches 2"; })},
      {"another program's file", "[Desktop Entry]\nName=Fonts\n"},
      {"cut inside a line", valid.substr(0, valid.size() / 2)},
      {"cut before its closing line", Join(withoutEnd, '\n') + "\n"},
      {"without its last newline", valid.substr(0, valid.size() - 1)},
      {"a byte changed",
       [&] {
         std::string text = valid;
         // The find gives the position of the tab, and the S of Sans is 8 further on, so the
         // family becomes "DejaVu zans". The line keeps its form and length, which leaves the
         // closing hash to notice.
         text[text.find("\tDejaVu Sans\t") + 8] = 'z';
         return text;
       }()},
      {"garbage bytes", Garbage(4096)},
      {"a line too long for any cache", valid + std::string(5 << 20, 'x') + "\n"},
      {"a long unknown line", withLine(std::string(100000, 'x'))},
      {"a match with a field missing",
       Edited(valid, "match", 9, [](auto& fields) { fields.pop_back(); })},
      {"a match with a field too many",
       Edited(valid, "match", 9, [](auto& fields) { fields.push_back("0"); })},
      {"a stamp with a field missing",
       Edited(valid, "path", 7, [](auto& fields) { fields.pop_back(); })},
      {"a stamp with a field too many",
       Edited(valid, "path", 3, [](auto& fields) { fields.push_back("1"); })},
      {"a setting without its value",
       Edited(valid, "setting", 3, [](auto& fields) { fields.pop_back(); })},
      {"a setting left out", withoutFirst("setting")},
      {"a setting too many", withLine("setting\tEXTRA\t-")},
      {"a flag neither 0 nor 1", Edited(valid, "match", 9, [](auto& fields) { fields[2] = "2"; })},
      {"a number that is not one",
       Edited(valid, "match", 9, [](auto& fields) { fields[7] = "80x"; })},
      {"a negative face index", Edited(valid, "match", 9, [](auto& fields) { fields[5] = "-1"; })},
      {"a broken escape", Edited(valid, "match", 9, [](auto& fields) { fields[6] += "\\q"; })},
      {"a match whose file has no stamp",
       Edited(
           valid, "match", 9,
           [](auto& fields) { fields[4] = texttest::SystemFace("DejaVuSansMono.ttf").string(); })},
      {"the same request twice", withLine(matchLine)},
      {"a stale stamp", Edited(valid, "path", 7, [](auto& fields) { fields[5] = "1"; })},
      {"an unknown kind of line", withLine("font\tTahoma")},
      {"a line after the closing line", valid + matchLine + "\n"},
      {"a bad closing hash",
       [&] {
         std::string text = valid;
         // The last character is the newline, so size - 2 is the final digit of the hash. Choosing
         // 1 for a 0 and 0 for anything else makes sure that it changes.
         text[text.size() - 2] = text[text.size() - 2] == '0' ? '1' : '0';
         return text;
       }()},
  };
  for (const Case& bad : cases) {
    SCOPED_TRACE(bad.Name);
    WriteFile(fonts_.CacheFile(), bad.Text);
    FreeTypeText engine(fonts_.Options());
    EXPECT_TRUE(engine.Ready());
    EXPECT_TRUE(engine.UsedFontconfig());
    EXPECT_EQ(LookAtAll(engine), reference);
    // The rewritten file must equal the first one exactly. Nothing that varies between runs, such
    // as the time of writing, may go into the format.
    EXPECT_EQ(ReadFile(fonts_.CacheFile()), valid);
  }
}

TEST_F(FontCacheTest, ACacheThatCannotBeWrittenStillGivesTheRightFaces) {
  const std::vector<Look> reference = Reference();
  // A file where a directory should be; and a directory where the file
  // should be.
  WriteFile(fonts_.Root() / "blocker", "");
  // Creates a directory at the very path of the cache file, so the file cannot be put there.
  fs::create_directories(fonts_.CacheFile());
  for (const fs::path& file :
       {fonts_.Root() / "blocker" / "quellon" / "font-matches", fonts_.CacheFile()}) {
    SCOPED_TRACE(file.string());
    // The second start shows that nothing was kept from the first: it has to ask fontconfig again
    // and still finds the right faces.
    for (int start = 0; start < 2; ++start) {
      FreeTypeText::Options options;
      options.CacheFile = file.string();
      FreeTypeText engine(options);
      EXPECT_TRUE(engine.Ready());
      EXPECT_EQ(LookAtAll(engine), reference);
      EXPECT_TRUE(engine.UsedFontconfig());
    }
  }
  // The failed save must not have cleared the directory out of its way.
  EXPECT_TRUE(fs::is_directory(fonts_.CacheFile()));
  // No temporary file is left behind.
  int entries = 0;
  for (const auto& entry : fs::directory_iterator(fonts_.CacheFile().parent_path())) {
    EXPECT_EQ(entry.path(), fonts_.CacheFile());
    ++entries;
  }
  // Together with the check in the loop, this means the directory itself is the only entry beside
  // which a leftover could lie.
  EXPECT_EQ(entries, 1);
}

// Without fontconfig and without the cache's answers every font takes the
// fixed metrics, as when fontconfig fails.
TEST_F(FontCacheTest, WithoutFontconfigOrTheCachesAnswersTextTakesTheFixedMetrics) {
  WriteFile(fonts_.Root() / "bad-cache", "garbage\n");
  for (const std::string& cache : {std::string(), (fonts_.Root() / "bad-cache").string()}) {
    SCOPED_TRACE(cache);
    FreeTypeText::Options options;
    options.CacheFile = cache;
    options.FontconfigLibrary = kMissingLibrary;
    FreeTypeText engine(options);
    EXPECT_FALSE(engine.Ready());
    EXPECT_FALSE(engine.UsedFontconfig());
    // The fallback is compared with the fixed engine itself rather than with written-out numbers,
    // so the two cannot drift apart.
    platform::FixedMetricText fixed;
    for (const FontSpec& font : kFonts) {
      EXPECT_EQ(engine.FamilyOf(font), "");
      EXPECT_EQ(engine.GetMetrics(font).TextHeight(), fixed.GetMetrics(font).TextHeight());
      EXPECT_EQ(engine.TextWidth(font, "Quellon"), fixed.TextWidth(font, "Quellon"));
    }
  }
}

}  // namespace
