// The font-match and glyph caches found in a state no start of ours leaves
// them in: cut short anywhere, something else in a file's place, or whole
// and sealed but lying. A start must show what it shows without a cache,
// must not wait on anything, and must leave sound caches that the start
// after it takes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "platform/linux/fonts/FontMatchCache.h"
#include "platform/linux/fonts/FreeTypeText.h"
#include "tests/text/PrivateFonts.h"
#include "tests/text/SealedFiles.h"
#include "tests/text/TextLooks.h"

namespace {

namespace fs = std::filesystem;
using platform::FontMatchCache;
using platform::FreeTypeText;
using texttest::Look;
using texttest::LookAtAll;
using texttest::PrivateFonts;
using texttest::ReadFile;
using texttest::WriteFile;
using namespace std::chrono_literals;

// Far longer than a start with or without caches takes, even sanitized.
constexpr auto kPatience = 30s;

struct CacheFile {
  const char* Name;
  fs::path (PrivateFonts::*Path)() const;
};
const CacheFile kCacheFiles[] = {{"font matches", &PrivateFonts::CacheFile},
                                 {"glyphs", &PrivateFonts::GlyphFile}};

// What a start showed, and whether it got that far.
struct Start {
  bool Ended = false;
  std::vector<Look> Looks;
  bool UsedFontconfig = false;
  bool UsedFreeType = false;
};

// One start of the engine that looks at every font and ends. A start that
// is still waiting after the patience runs out fails the test; it is then
// freed by opening every FIFO in `fifos` for writing (a reader blocked on
// one sees its end) so that the test can go on.
Start StartEngine(const PrivateFonts& fonts, const std::vector<fs::path>& fifos = {}) {
  auto run = [&fonts] {
    Start start;
    FreeTypeText engine(fonts.Options());
    start.Looks = LookAtAll(engine);
    start.UsedFontconfig = engine.UsedFontconfig();
    start.UsedFreeType = engine.UsedFreeType();
    start.Ended = true;
    return start;
  };
  std::future<Start> started = std::async(std::launch::async, run);
  if (started.wait_for(kPatience) == std::future_status::ready) return started.get();
  ADD_FAILURE() << "the start still waits after " << kPatience.count() << " s";
  while (started.wait_for(100ms) != std::future_status::ready) {
    for (const fs::path& fifo : fifos) {
      int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) close(fd);
    }
  }
  Start late = started.get();
  late.Ended = false;
  return late;
}

bool IsSoundCache(const fs::path& file) {
  return fs::is_regular_file(fs::symlink_status(file)) &&
         FontMatchCache::ReadSealed(file, 16 << 20).has_value();
}

// A cache file's place in a test's own set-up, with the valid caches a first
// start leaves there.
class HostileCacheFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(fonts_.Problem(), "");
    reference_ = texttest::Reference();
    const Start first = StartEngine(fonts_);
    ASSERT_TRUE(first.Ended);
    ASSERT_EQ(first.Looks, reference_);
    for (const CacheFile& file : kCacheFiles) {
      valid_.push_back(ReadFile((fonts_.*file.Path)()));
      ASSERT_TRUE(IsSoundCache((fonts_.*file.Path)())) << file.Name;
    }
  }

  // The start after one with a bad cache file takes both caches.
  void ExpectTheNextStartTakesBothCaches() {
    for (const CacheFile& file : kCacheFiles) {
      EXPECT_TRUE(IsSoundCache((fonts_.*file.Path)())) << file.Name << " not written anew";
    }
    const Start next = StartEngine(fonts_);
    EXPECT_EQ(next.Looks, reference_);
    EXPECT_FALSE(next.UsedFontconfig);
    EXPECT_FALSE(next.UsedFreeType);
  }

  void RestoreValidCaches() {
    for (std::size_t f = 0; f < std::size(kCacheFiles); ++f) {
      fs::remove_all((fonts_.*kCacheFiles[f].Path)());
      WriteFile((fonts_.*kCacheFiles[f].Path)(), valid_[f]);
    }
  }

  PrivateFonts fonts_;
  std::vector<Look> reference_;
  std::vector<std::string> valid_;  // by kCacheFiles
};

TEST_F(HostileCacheFilesTest, AFileCutShortAnywhereIsAMissAndIsWrittenAnew) {
  struct Cut {
    const char* Where;
    std::function<std::size_t(const std::string&)> Length;
  };
  // The third line is a record in either file (a setting or a face).
  auto inThirdLine = [](const std::string& text) {
    std::size_t second = text.find('\n') + 1;
    return text.find('\n', second) + 1 + 4;
  };
  const Cut cuts[] = {
      {"no bytes", [](const std::string&) { return 0; }},
      {"inside the header", [](const std::string&) { return 5; }},
      {"after the header", [](const std::string& text) { return text.find('\n') + 1; }},
      {"inside a record", inThirdLine},
      {"before the hash line", [](const std::string& text) { return text.rfind("end\t"); }},
      {"inside the hash line", [](const std::string& text) { return text.size() - 8; }},
      {"one byte short", [](const std::string& text) { return text.size() - 1; }},
  };
  for (std::size_t f = 0; f < std::size(kCacheFiles); ++f) {
    for (const Cut& cut : cuts) {
      SCOPED_TRACE(std::string(kCacheFiles[f].Name) + " cut " + cut.Where);
      WriteFile((fonts_.*kCacheFiles[f].Path)(), valid_[f].substr(0, cut.Length(valid_[f])));
      const Start start = StartEngine(fonts_);
      EXPECT_TRUE(start.Ended);
      EXPECT_EQ(start.Looks, reference_);
      ExpectTheNextStartTakesBothCaches();
    }
  }
}

TEST_F(HostileCacheFilesTest, SomethingElseInAFilesPlaceNeitherStopsNorFollowsTheStart) {
  const fs::path elsewhere = fonts_.Root() / "elsewhere";
  const fs::path nowhere = fonts_.Root() / "nowhere";
  struct Case {
    const char* Name;
    // Puts the thing in the file's place, given the valid file; false when
    // it cannot be set up here.
    std::function<bool(const fs::path&, const std::string&)> Put;
    bool Replaceable;  // whether a start can put a sound file there
  };
  const Case cases[] = {
      {"a FIFO",
       [](const fs::path& file, const std::string&) { return mkfifo(file.c_str(), 0600) == 0; },
       true},
      {"a dangling link",
       [&](const fs::path& file, const std::string&) {
         fs::create_symlink(nowhere, file);
         return true;
       },
       true},
      {"a link to a valid copy",
       [&](const fs::path& file, const std::string& valid) {
         WriteFile(elsewhere, valid);
         fs::create_symlink(elsewhere, file);
         return true;
       },
       true},
      {"a link to another user's valid copy",
       [&](const fs::path& file, const std::string& valid) {
         WriteFile(elsewhere, valid);
         fs::create_symlink(elsewhere, file);
         return geteuid() == 0 && chown(elsewhere.c_str(), 4321, 4321) == 0;
       },
       true},
      {"another user's valid file",
       [](const fs::path& file, const std::string& valid) {
         WriteFile(file, valid);
         return geteuid() == 0 && chown(file.c_str(), 4321, 4321) == 0;
       },
       true},
      {"a directory",
       [](const fs::path& file, const std::string&) { return fs::create_directory(file); }, false},
  };
  for (std::size_t f = 0; f < std::size(kCacheFiles); ++f) {
    const fs::path file = (fonts_.*kCacheFiles[f].Path)();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(kCacheFiles[f].Name) + " replaced by " + c.Name);
      RestoreValidCaches();
      fs::remove(file);
      fs::remove(elsewhere);
      if (!c.Put(file, valid_[f])) continue;
      const std::string before = fs::exists(elsewhere) ? ReadFile(elsewhere) : "";
      for (int round = 0; round < (c.Replaceable ? 1 : 2); ++round) {
        const Start start = StartEngine(fonts_, {file});
        EXPECT_TRUE(start.Ended);
        EXPECT_EQ(start.Looks, reference_);
      }
      EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere)));
      if (fs::exists(elsewhere)) {
        EXPECT_EQ(ReadFile(elsewhere), before) << "followed the link";
      }
      if (c.Replaceable) {
        ExpectTheNextStartTakesBothCaches();
      } else {
        EXPECT_TRUE(fs::is_directory(file));
        // No temporary file is left behind.
        for (const auto& entry : fs::directory_iterator(file.parent_path())) {
          EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
        }
      }
    }
  }
}

// The closing hash is no secret: a file can be whole and sealed and still
// name anything. What it names is taken only as far as it is harmless.
TEST_F(HostileCacheFilesTest, ASealedMatchCacheNamingAFifoAsAFaceIsAMiss) {
  // Outside the font directory, which fontconfig would read (and wait on).
  const fs::path fifo = fonts_.Root() / "waiting.ttf";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct stat info {};
  ASSERT_EQ(stat(fifo.c_str(), &info), 0);
  auto nanoseconds = [](const timespec& time) {
    return std::to_string(static_cast<long long>(time.tv_sec) * 1'000'000'000 + time.tv_nsec);
  };
  // Every match names the FIFO, stamped as it is.
  std::vector<std::string> lines = texttest::Lines(valid_[0]);
  lines.pop_back();
  for (std::string& line : lines) {
    std::vector<std::string> fields = texttest::Split(line, '\t');
    if (fields[0] == "match") fields[4] = fifo.string();
    line = texttest::Join(fields, '\t');
  }
  // Stamped before the matches, as a matched file must be.
  auto firstMatch = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.starts_with("match\t");
  });
  lines.insert(firstMatch,
               texttest::Join({"path", fifo.string(), std::to_string(info.st_dev),
                               std::to_string(info.st_ino), std::to_string(info.st_size),
                               nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)},
                              '\t'));
  WriteFile(fonts_.CacheFile(), texttest::Resealed(lines));
  fs::remove(fonts_.GlyphFile());

  const Start start = StartEngine(fonts_, {fifo});
  EXPECT_TRUE(start.Ended);
  EXPECT_EQ(start.Looks, reference_);
  EXPECT_TRUE(start.UsedFontconfig);
  ExpectTheNextStartTakesBothCaches();
}

// Sealed matches that name a face no one can open: the start must not draw
// in the fallback metrics because of them, on this start or the next.
TEST_F(HostileCacheFilesTest, SealedMatchesNamingNoFaceAreAskedAgain) {
  const fs::path notAFont = fonts_.Root() / "not-a-font.ttf";
  WriteFile(notAFont, "not a font at all\n");
  fonts_.Backdate(1h);
  struct stat info {};
  ASSERT_EQ(stat(notAFont.c_str(), &info), 0);
  auto nanoseconds = [](const timespec& time) {
    return std::to_string(static_cast<long long>(time.tv_sec) * 1'000'000'000 + time.tv_nsec);
  };
  const std::string stamp = texttest::Join(
      {"path", notAFont.string(), std::to_string(info.st_dev), std::to_string(info.st_ino),
       std::to_string(info.st_size), nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)},
      '\t');
  struct Lie {
    const char* Name;
    std::function<void(std::vector<std::string>&)> Edit;  // of a match's fields
  };
  const Lie lies[] = {
      {"a face index the file lacks", [](std::vector<std::string>& fields) { fields[5] = "7"; }},
      {"a file that is no font",
       [&](std::vector<std::string>& fields) { fields[4] = notAFont.string(); }},
  };
  for (const Lie& lie : lies) {
    SCOPED_TRACE(lie.Name);
    // The caches of a start in the set-up as it is now (dated back).
    fs::remove(fonts_.CacheFile());
    fs::remove(fonts_.GlyphFile());
    ASSERT_TRUE(StartEngine(fonts_).Ended);
    std::vector<std::string> lines;
    for (const std::string& line : texttest::Lines(ReadFile(fonts_.CacheFile()))) {
      std::vector<std::string> fields = texttest::Split(line, '\t');
      if (fields[0] == "match") {
        if (!lines.back().starts_with("match\t")) lines.push_back(stamp);
        lie.Edit(fields);
      }
      lines.push_back(texttest::Join(fields, '\t'));
    }
    WriteFile(fonts_.CacheFile(), texttest::Resealed(lines));
    fs::remove(fonts_.GlyphFile());

    const Start start = StartEngine(fonts_);
    EXPECT_TRUE(start.Ended);
    EXPECT_EQ(start.Looks, reference_);
    ExpectTheNextStartTakesBothCaches();
  }
}

// Sealed glyph records whose sizes do not fit their data, or whose product
// would wrap in the arithmetic of a careless reader.
TEST_F(HostileCacheFilesTest, SealedGlyphRecordsWithLyingSizesAreAMiss) {
  struct Lie {
    const char* Name;
    const char* Width;
    const char* Rows;
    std::string Coverage;
  };
  const Lie lies[] = {
      {"a size that wraps to nothing in 32 bits", "65536", "65536", ""},
      {"a size that wraps to one value in 32 bits", "65537", "65535", "ff"},
      {"the largest width with no coverage", "2147483647", "1", ""},
      {"a width past any number", "99999999999999999999", "1", "ff"},
      {"negative rows times negative width", "-1", "-1", "ff"},
      {"more rows than coverage", "1", "3", "ffff"},
      {"coverage for twice the size", "1", "1", "ffff"},
  };
  for (const Lie& lie : lies) {
    SCOPED_TRACE(lie.Name);
    std::vector<std::string> lines = texttest::Lines(valid_[1]);
    bool lied = false;
    for (std::string& line : lines) {
      std::vector<std::string> fields = texttest::Split(line, '\t');
      if (lied || fields[0] != "glyph" || fields.size() != 8) continue;
      fields[5] = lie.Width;
      fields[6] = lie.Rows;
      fields[7] = lie.Coverage;
      line = texttest::Join(fields, '\t');
      lied = true;
    }
    ASSERT_TRUE(lied);
    WriteFile(fonts_.GlyphFile(), texttest::Resealed(lines));
    const Start start = StartEngine(fonts_);
    EXPECT_TRUE(start.Ended);
    EXPECT_EQ(start.Looks, reference_);
    EXPECT_TRUE(start.UsedFreeType);
    ExpectTheNextStartTakesBothCaches();
  }
}

// Every field within its bounds, and the glyph still lies far outside the
// text: drawing clips it to the target.
TEST_F(HostileCacheFilesTest, ASealedGlyphPlacedFarAwayDrawsNothingOutsideTheTarget) {
  struct Place {
    const char* Name;
    const char* Left;
    const char* Top;
  };
  const Place places[] = {{"far left and up", "-65536", "65536"},
                          {"far right and down", "65536", "-65536"},
                          {"just past the left edge", "-40", "5"}};
  for (const Place& place : places) {
    SCOPED_TRACE(place.Name);
    std::vector<std::string> lines = texttest::Lines(valid_[1]);
    for (std::string& line : lines) {
      std::vector<std::string> fields = texttest::Split(line, '\t');
      if (fields[0] != "glyph" || fields.size() != 8) continue;
      fields[3] = place.Left;
      fields[4] = place.Top;
      line = texttest::Join(fields, '\t');
    }
    WriteFile(fonts_.GlyphFile(), texttest::Resealed(lines));

    // The target is the middle of a bigger buffer whose rim must stay.
    constexpr int kRim = 50;
    constexpr int kWidth = 40;
    constexpr int kHeight = 20;
    constexpr int kStride = kWidth + 2 * kRim;
    constexpr std::uint32_t kRimColor = 0x123456;
    std::vector<std::uint32_t> buffer(static_cast<std::size_t>(kStride) * (kHeight + 2 * kRim),
                                      kRimColor);
    std::uint32_t* origin = buffer.data() + kRim * kStride + kRim;
    for (int y = 0; y < kHeight; ++y) std::fill_n(origin + y * kStride, kWidth, 0u);
    {
      FreeTypeText engine(fonts_.Options());
      for (const platform::FontSpec& font : texttest::kFonts) {
        engine.DrawRun(font, "Quellon Hg", 2, 2, 0xFFFFFF, {origin, kWidth, kHeight, kStride},
                       {-100, -100, kWidth + 100, kHeight + 100});
      }
    }
    for (int y = 0; y < kHeight + 2 * kRim; ++y) {
      for (int x = 0; x < kStride; ++x) {
        const bool inside = x >= kRim && x < kRim + kWidth && y >= kRim && y < kRim + kHeight;
        if (!inside) {
          ASSERT_EQ(buffer[static_cast<std::size_t>(y) * kStride + x], kRimColor)
              << "drawn outside the target at (" << x - kRim << "," << y - kRim << ")";
        }
      }
    }
  }
}

}  // namespace
