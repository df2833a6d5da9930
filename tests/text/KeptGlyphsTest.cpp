// The text engine with its glyph cache, against a private fontconfig set-up:
// a start whose fonts are unchanged draws without FreeType exactly what
// FreeType draws; what the cache lacks is rendered and kept; what changes a
// face or its match invalidates the glyphs; a bad or unwritable cache only
// costs FreeType's start.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/fonts/FreeTypeText.h"
#include "tests/text/PrivateFonts.h"
#include "tests/text/SealedFiles.h"
#include "tests/text/TextLooks.h"

namespace {

namespace fs = std::filesystem;
using platform::FontSpec;
using platform::FreeTypeText;
using texttest::Edited;
using texttest::Font;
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

// Identifies a file's content as written: a rewrite (a rename over it)
// gives it another inode.
ino_t InodeOf(const fs::path& path) {
  // Gives 0 when the file cannot be examined, so two missing files would compare as equal. Check
  // that the file exists before relying on the number.
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// A font with the texts it is measured and drawn with.
struct Sample {
  // Measured and drawn texts are separate so that a case can ask for different characters in each.
  FontSpec Font;
  std::string Measured;
  std::string Drawn;
};

Look LookAt(FreeTypeText& engine, const Sample& sample) {
  return texttest::LookAt(engine, sample.Font, sample.Measured, sample.Drawn);
}

// Builds a new engine without caches for each call, so no earlier sample or kept glyph can
// influence the result. The tests take it as what FreeType draws for the sample.
Look FreshLookAt(const Sample& sample) {
  FreeTypeText engine(PrivateFonts::Uncached());
  return LookAt(engine, sample);
}

class KeptGlyphsTest : public ::testing::Test {
 protected:
  // A problem with the font set-up ends the test here, before its body runs.
  void SetUp() override { ASSERT_EQ(fonts_.Problem(), ""); }

  // The glyph cache as a first start leaves it for every font.
  std::string FirstStart() {
    {
      // The inner scope ends the engine before the file is read: glyphs added after the first draw
      // are written only when the engine goes.
      FreeTypeText engine(fonts_.Options());
      LookAtAll(engine);
    }
    return ReadFile(fonts_.GlyphFile());
  }

  PrivateFonts fonts_;
};

TEST_F(KeptGlyphsTest, TheNextStartDrawsAndMeasuresAsFreeTypeDoesWithoutIt) {
  const std::vector<Look> reference = Reference();
  {
    FreeTypeText first(fonts_.Options());
    EXPECT_EQ(LookAtAll(first), reference);
    EXPECT_TRUE(first.UsedFreeType());
  }
  // The file has to exist before its inode is taken, since InodeOf answers 0 for a missing one and
  // the comparison at the end would then mean nothing.
  ASSERT_TRUE(fs::is_regular_file(fonts_.GlyphFile()));
  const ino_t written = InodeOf(fonts_.GlyphFile());

  FreeTypeText second(fonts_.Options());
  EXPECT_TRUE(second.Ready());
  const std::vector<Look> looks = LookAtAll(second);
  EXPECT_EQ(looks, reference);
  // Both flags are read after every font has been looked at, so they cover all the measuring and
  // drawing of this start and not just its construction.
  EXPECT_FALSE(second.UsedFreeType());
  EXPECT_FALSE(second.UsedFontconfig());
  // Synthesised bold and italic were kept as such.
  EXPECT_NE(looks[1].Pixels, looks[0].Pixels);
  EXPECT_NE(looks[2].Pixels, looks[0].Pixels);
  // A start that added nothing leaves the file as it was.
  FreeTypeText third(fonts_.Options());
  EXPECT_EQ(LookAtAll(third), reference);
  EXPECT_EQ(InodeOf(fonts_.GlyphFile()), written);
}

// A program is often ended by a signal right after its first frame; what it
// drew by then must already be kept.
TEST_F(KeptGlyphsTest, WhatTheFirstDrawNeededIsKeptAtOnceAndTheRestWhenTheEngineGoes) {
  // Held by pointer so that the test can end this engine at a chosen moment, between its own draws
  // and the next start.
  auto first = std::make_unique<FreeTypeText>(fonts_.Options());
  const Look early = LookAt(*first, kFonts[0]);
  {
    // The first engine is still alive here, so whatever this one finds was written during the
    // first draw and not on destruction.
    FreeTypeText meanwhile(fonts_.Options());
    EXPECT_EQ(LookAt(meanwhile, kFonts[0]), early);
    EXPECT_FALSE(meanwhile.UsedFreeType());
  }
  const Look late = LookAt(*first, kFonts[1]);
  // Ending the engine writes what the second font added after the early save. Without this the
  // next start would lack those glyphs and need FreeType.
  first.reset();

  FreeTypeText next(fonts_.Options());
  EXPECT_EQ(LookAt(next, kFonts[0]), early);
  EXPECT_EQ(LookAt(next, kFonts[1]), late);
  EXPECT_FALSE(next.UsedFreeType());
}

TEST_F(KeptGlyphsTest, WhatTheCacheLacksIsRenderedByFreeTypeAndKeptForTheNextStart) {
  FirstStart();
  const std::vector<Look> reference = Reference();
  struct Case {
    const char* Name;
    Sample Lacking;
  };
  // The escapes are UTF-8: c3 b6 is ö, c3 a4 is ä, e2 82 ac is the euro sign and e4 b8 80 is
  // U+4E00. A negative height measures the em and a positive one the cell, so -17 and 20 ask for
  // different kinds of size.
  const std::vector<Case> cases = {
      {"new characters, one the face lacks",
       {Font("Tahoma", -11), "Zw\xc3\xb6lf B\xc3\xa4ume", "\xe2\x82\xac\xe4\xb8\x80"}},
      {"a new em height", {Font("Tahoma", -17), "Quellon 2007", "Hg"}},
      {"a cell height", {Font("Tahoma", 20, true), "Quellon 2007", "Hg"}},
      {"a new style of the same face", {Font("Tahoma", -11, true, true), "Quellon", "Hg"}},
      {"a new name for a kept face", {Font("Verdana", -11), "Quellon 2007", "Hg"}},
  };
  // The cases share one set-up and are not reset in between, so each starts from the cache the one
  // before it left, grown by that case's glyphs.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const Look fresh = FreshLookAt(c.Lacking);
    {
      FreeTypeText engine(fonts_.Options());
      EXPECT_EQ(LookAt(engine, kFonts[0]), reference[0]);
      // Has to be asked before the lacking sample is looked at, as that may start FreeType. Up to
      // here only kept glyphs were needed.
      EXPECT_FALSE(engine.UsedFreeType());
      EXPECT_EQ(LookAt(engine, c.Lacking), fresh);
    }
    FreeTypeText next(fonts_.Options());
    EXPECT_EQ(LookAt(next, c.Lacking), fresh);
    // The older glyphs must still be there as well: saving new ones writes them together with
    // those loaded, not in their place.
    EXPECT_EQ(LookAtAll(next), reference);
    EXPECT_FALSE(next.UsedFreeType());
  }
}

// FreeType has one current size per face: each glyph has to be rendered at
// its own.
TEST_F(KeptGlyphsTest, SizesOfOneFaceRenderedInTurnsKeepTheirOwnSizes) {
  FirstStart();
  // The heights -17 and -11 each come back after another size was in use, and each turn draws a
  // letter that no earlier turn asked for. A size left set from the turn before would therefore
  // show in the pixels.
  const std::vector<Sample> turns = {{Font("Tahoma", -17), "Quellon", "ab"},
                                     {Font("Tahoma", -11), "Quellon", "cd"},
                                     {Font("Tahoma", -17), "Quellon", "ef"},
                                     {Font("Tahoma", 20), "Quellon", "pq"},
                                     {Font("Tahoma", -11), "Quellon", "xy"}};
  // One engine serves all the turns, so its face goes from size to size; FreshLookAt gives the
  // same text from an engine that has seen only one.
  FreeTypeText engine(fonts_.Options());
  for (const Sample& turn : turns) {
    SCOPED_TRACE(turn.Drawn);
    EXPECT_EQ(LookAt(engine, turn), FreshLookAt(turn));
  }
}

TEST_F(KeptGlyphsTest, ANewNameMatchedToAKeptFaceNeedsFontconfigButNotFreeType) {
  FirstStart();
  // Height and texts are ones already kept under Tahoma, so once the match is known no glyph is
  // left to render.
  const Sample verdana{Font("Verdana", -11), "Quellon 2007", "Hg"};
  FreeTypeText engine(fonts_.Options());
  EXPECT_EQ(LookAt(engine, verdana), FreshLookAt(verdana));
  // The match cache has no entry for this name, so fontconfig is asked; the face it names already
  // has its glyphs, so FreeType stays unused.
  EXPECT_TRUE(engine.UsedFontconfig());
  EXPECT_FALSE(engine.UsedFreeType());
}

// Each change may change a face or which face a font gets: the next start
// must not take the kept glyphs, and once the change is old enough to
// trust, the glyphs it renders are kept again.
TEST(KeptGlyphsInvalidationTest, ChangesToAFaceOrItsMatchMakeTheNextStartRenderAgain) {
  using Keep = std::vector<std::unique_ptr<ScopedVariable>>;
  // Apply makes the change and may put into Keep whatever has to last beyond the call.
  // ChangesLooks says whether the text should look different afterwards.
  struct Change {
    const char* Name;
    std::function<void(PrivateFonts&, Keep&)> Apply;
    bool ChangesLooks;
  };
  const std::vector<Change> changes = {
      {"the face file is rewritten",
       [](PrivateFonts& fonts, Keep&) {
         // The path stays the same and only the content becomes that of another face, so a cache
         // that went by file name alone would show the old glyphs.
         WriteFile(fonts.FontDirectory() / "DejaVuSans.ttf",
                   ReadFile(texttest::SystemFace("DejaVuSans-Oblique.ttf")));
       },
       true},
      {"a bold face is added",
       [](PrivateFonts& fonts, Keep&) { fonts.AddFace("DejaVuSans-Bold.ttf"); }, true},
      {"the configuration file is touched",
       [](PrivateFonts& fonts, Keep&) {
         // With null times utimensat sets both to now. The content is untouched, so the glyphs are
         // rendered again but look the same.
         utimensat(AT_FDCWD, fonts.ConfigFile().c_str(), nullptr, 0);
       },
       false},
      {"a variable that steers fontconfig changes",
       [](PrivateFonts&, Keep& keep) {
         // The variable has to stay set after this lambda returns, through the starts that follow,
         // so keep owns it.
         keep.push_back(std::make_unique<ScopedVariable>("FC_LANG", "ja"));
       },
       false},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.Name);
    // Each change gets a set-up of its own, so that one change cannot be the reason for the next
    // one's miss.
    PrivateFonts fonts;
    ASSERT_EQ(fonts.Problem(), "");
    std::vector<Look> before;
    {
      // Scoped so that this engine is gone, and its glyphs written, before the change is applied.
      FreeTypeText first(fonts.Options());
      before = LookAtAll(first);
    }
    ASSERT_TRUE(fs::is_regular_file(fonts.GlyphFile()));
    Keep keep;
    change.Apply(fonts, keep);

    FreeTypeText changed(fonts.Options());
    const std::vector<Look> looks = LookAtAll(changed);
    // Expected even where the looks stay the same: a change that might affect the face is enough
    // to refuse the kept glyphs.
    EXPECT_TRUE(changed.UsedFreeType());
    // The reference is taken anew after the change, because the right result may now differ from
    // the one in before.
    EXPECT_EQ(looks, Reference());
    // Shows that the change had the effect it is listed for. Otherwise a replaced face that never
    // came into use would pass unnoticed.
    EXPECT_EQ(looks != before, change.ChangesLooks);

    ExpectSettledAfterBackdating(fonts, &FreeTypeText::UsedFreeType);
  }
}

TEST_F(KeptGlyphsTest, AnUnreadableCacheIsAMissAndIsWrittenAnew) {
  const std::string valid = FirstStart();
  ASSERT_FALSE(valid.empty());
  const std::vector<Look> reference = Reference();
  const std::vector<std::string> lines = Lines(valid);
  ASSERT_TRUE(lines.back().starts_with("end\t"));
  // The closing line is dropped because Resealed adds one that fits the edited body. The reader
  // then has to refuse the record for what it says and not for a wrong hash.
  std::vector<std::string> body(lines.begin(), lines.end() - 1);
  // The body with a line put in at a place (from the end when negative).
  auto withLineAt = [&](std::ptrdiff_t at, const std::string& line) {
    // The line goes in front of the one at the given place. Place 2 comes right after the header
    // and renderer lines, before the first face; in a body of 10 lines, -1 makes the new line
    // index 9 and moves the old last one to 10.
    std::vector<std::string> more = body;
    more.insert(at < 0 ? more.end() + at : more.begin() + at, line);
    return Resealed(more);
  };
  // The tab is part of the search, so a kind that merely begins with the same letters does not
  // match.
  auto firstLine = [&](const std::string& kind) {
    for (const std::string& line : body) {
      if (line.starts_with(kind + "\t")) return line;
    }
    ADD_FAILURE() << "no " << kind << " line";
    return std::string();
  };
  // A glyph line with coverage, edited.
  auto editedGlyph = [&](const std::function<void(std::vector<std::string>&)>& edit) {
    // Takes the first glyph record with all 8 fields and some coverage, since several edits cut or
    // replace hexadecimal digits and would fail on an empty field. Field 1 is the character, 3 and
    // 4 the offsets, 5 and 6 width and rows, 7 the coverage.
    for (std::size_t i = 0; i < body.size(); ++i) {
      std::vector<std::string> fields = texttest::Split(body[i], '\t');
      if (fields[0] != "glyph" || fields.size() != 8 || fields[7].empty()) continue;
      edit(fields);
      std::vector<std::string> edited = body;
      edited[i] = texttest::Join(fields, '\t');
      return Resealed(edited);
    }
    ADD_FAILURE() << "no glyph with coverage";
    return valid;
  };
  // The search includes the newline before the record, so adding 1 gives the position of the
  // record's first letter.
  const std::size_t glyphAt = valid.find("\nglyph\t") + 1;

  struct Case {
    const char* Name;
    std::string Text;
  };
  // Cases made by withLineAt or editedGlyph carry a fitting hash and are wrong in one record,
  // while the cut ones lose their closing line. The character 1114112 is hexadecimal 110000, one
  // past the last code point, 10FFFF. The file too big for any cache gets 9 << 20, or 9,437,184,
  // extra digits.
  const std::vector<Case> cases = {
      {"empty", ""},
      {"another version",
       Edited(valid, "quellon-glyphs 1", 0, [](auto& fields) { fields[0] = "quellon-glyphs 2"; })},
      {"another renderer",
       Edited(valid, "renderer", 2, [](auto& fields) { fields[1] = "freetype 0 load-flags 0"; })},
      {"another program's file", "[Desktop Entry]\nName=Glyphs\n"},
      {"cut inside a glyph", valid.substr(0, glyphAt + 20)},
      {"cut before its closing line", texttest::Join(body, '\n') + "\n"},
      {"a glyph with a field missing", editedGlyph([](auto& fields) { fields.pop_back(); })},
      {"a glyph with a field too many", editedGlyph([](auto& fields) { fields.push_back("00"); })},
      {"coverage shorter than its width and rows",
       editedGlyph([](auto& fields) { fields[7].resize(fields[7].size() - 2); })},
      {"coverage longer than its width and rows",
       editedGlyph([](auto& fields) { fields[7] += "ff"; })},
      {"coverage that is not hexadecimal",
       editedGlyph([](auto& fields) { fields[7].replace(0, 2, "zz"); })},
      {"huge dimensions", editedGlyph([](auto& fields) { fields[5] = fields[6] = "100000"; })},
      {"a width past any glyph's with coverage to fit", editedGlyph([](auto& fields) {
         // At two digits a byte, 4000 digits are 2000 values, exactly 2000 by 1. The coverage
         // agrees with the size, so only a limit on the width can refuse the record.
         fields[5] = "2000";
         fields[6] = "1";
         fields[7] = std::string(4000, '0');
       })},
      {"a negative width", editedGlyph([](auto& fields) { fields[5] = "-1"; })},
      {"an offset past any glyph's", editedGlyph([](auto& fields) { fields[3] = "99999999"; })},
      {"a character past Unicode", editedGlyph([](auto& fields) { fields[1] = "1114112"; })},
      {"a number that is not one", editedGlyph([](auto& fields) { fields[2] = "8x"; })},
      {"a glyph before any size", withLineAt(2, firstLine("glyph"))},
      {"a size before any face", withLineAt(2, firstLine("size"))},
      {"the same glyph twice", withLineAt(-1, body.back())},
      {"the same face twice", withLineAt(-1, firstLine("face"))},
      {"a face with a field missing",
       Edited(valid, "face", 6, [](auto& fields) { fields.erase(fields.begin() + 1); })},
      {"a flag neither 0 nor 1", Edited(valid, "face", 6, [](auto& fields) { fields[2] = "2"; })},
      {"an unknown kind of line", withLineAt(-1, "kerning\tA\tV\t-1")},
      {"a face whose stamp is not the match cache's",
       Edited(valid, "face", 6, [](auto& fields) { fields[4] = "1 2 3 4 5"; })},
      {"a byte changed",
       [&] {
         std::string text = valid;
         // Picks a character other than the one there, so the text always changes while the
         // closing hash stays as it was.
         text[glyphAt + 8] = text[glyphAt + 8] == '1' ? '2' : '1';
         return text;
       }()},
      {"garbage bytes", texttest::Garbage(4096)},
      {"too big for any cache", valid + std::string(9 << 20, '0') + "\n"},
      {"a bad closing hash",
       [&] {
         std::string text = valid;
         // The last character is the newline, so the one before it is the final digit of the hash,
         // which is exchanged for a different one.
         text[text.size() - 2] = text[text.size() - 2] == '0' ? '1' : '0';
         return text;
       }()},
  };
  for (const Case& bad : cases) {
    SCOPED_TRACE(bad.Name);
    // Only the glyph file is spoiled. The match cache beside it stays valid, which is why this
    // start needs FreeType but not fontconfig.
    WriteFile(fonts_.GlyphFile(), bad.Text);
    {
      FreeTypeText engine(fonts_.Options());
      EXPECT_TRUE(engine.Ready());
      EXPECT_EQ(LookAtAll(engine), reference);
      EXPECT_TRUE(engine.UsedFreeType());
      EXPECT_FALSE(engine.UsedFontconfig());
    }
    FreeTypeText next(fonts_.Options());
    EXPECT_EQ(LookAtAll(next), reference);
    // The engine before it has written a good file in place of the bad one, or this start would
    // need FreeType as well.
    EXPECT_FALSE(next.UsedFreeType());
  }
}

// Files that are fine in themselves but not to be trusted.
TEST_F(KeptGlyphsTest, AGlyphFileThatIsNotThisUsersOwnIsAMissAndIsReplaced) {
  const std::string valid = FirstStart();
  const std::vector<Look> reference = Reference();
  const fs::path elsewhere = fonts_.Root() / "elsewhere";
  struct Case {
    const char* Name;
    std::function<bool()> Put;  // false: the case cannot be set up here
  };
  const std::vector<Case> cases = {
      {"a link to a valid file",
       [&] {
         WriteFile(elsewhere, valid);
         // The old file has to go first, as a link cannot be created where something already
         // exists.
         fs::remove(fonts_.GlyphFile());
         fs::create_symlink(elsewhere, fonts_.GlyphFile());
         return true;
       }},
      {"another user's file",
       [&] {
         WriteFile(fonts_.GlyphFile(), valid);
         // Giving a file to another user takes root, so for other users this is false and the case
         // is skipped.
         return geteuid() == 0 && chown(fonts_.GlyphFile().c_str(), 4321, 4321) == 0;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    if (!c.Put()) continue;
    {
      FreeTypeText engine(fonts_.Options());
      EXPECT_EQ(LookAtAll(engine), reference);
      // The content is valid in both cases, so needing FreeType shows that the file was refused
      // for what it is and not for what it says.
      EXPECT_TRUE(engine.UsedFreeType());
    }
    // Saving puts a regular file where the link was.
    EXPECT_FALSE(fs::is_symlink(fonts_.GlyphFile()));
    FreeTypeText next(fonts_.Options());
    EXPECT_EQ(LookAtAll(next), reference);
    EXPECT_FALSE(next.UsedFreeType());
  }
  // Had saving written through the link, the copy it points to would have changed.
  EXPECT_EQ(ReadFile(elsewhere), valid);
}

TEST_F(KeptGlyphsTest, AGlyphCacheThatCannotBeWrittenStillGivesTheRightText) {
  const std::vector<Look> reference = Reference();
  // A directory where the file should be.
  fs::create_directories(fonts_.GlyphFile());
  // Two starts, because the first has no match cache yet and asks fontconfig, while the second
  // finds the one the first saved. Both need FreeType, since no glyphs could be kept.
  for (int start = 0; start < 2; ++start) {
    FreeTypeText engine(fonts_.Options());
    EXPECT_TRUE(engine.Ready());
    EXPECT_EQ(LookAtAll(engine), reference);
    EXPECT_TRUE(engine.UsedFreeType());
    // The match cache beside it works on.
    EXPECT_EQ(engine.UsedFontconfig(), start == 0);
  }
  // A failed save must not clear the directory away to make room for its file.
  EXPECT_TRUE(fs::is_directory(fonts_.GlyphFile()));
  // No temporary file is left behind.
  for (const auto& entry : fs::directory_iterator(fonts_.GlyphFile().parent_path())) {
    // Allows just the two known names, so a leftover under any other name fails the test.
    EXPECT_TRUE(entry.path() == fonts_.GlyphFile() || entry.path() == fonts_.CacheFile())
        << entry.path();
  }
}

}  // namespace
