// The real program started on caches it did not leave that way: files cut
// short or garbled, something else in their place, a cache directory it
// cannot use, and many starts at once writing the same files. Each start
// must draw the window exactly as a start with sound caches does, end
// cleanly, and leave sound caches behind where it can write them.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/fonts/FontMatchCache.h"
#include "platform/linux/fonts/GlyphCache.h"
#include "tests/e2e/ProgramFixture.h"
#include "tests/text/SealedFiles.h"

namespace {

namespace fs = std::filesystem;
using e2e::ChildProcess;
using e2e::kCentred;
using e2e::kPatience;
using platform::FontMatchCache;
using platform::GlyphCache;
using namespace std::chrono_literals;

const std::string kResources = std::string(QUELLON_SOURCE_DIR) + "/resources";

// A file that cannot be opened reads as an empty string.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The stream is a temporary, so the file is flushed and closed by the end of the statement, before
// a program is started on it.
void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// symlink_status does not follow links, so a link to a sound cache does not count as one. The type
// is tested first, which keeps a FIFO from being opened and blocking the test.
bool IsSoundCache(const fs::path& file) {
  return fs::is_regular_file(fs::symlink_status(file)) &&
         FontMatchCache::ReadSealed(file, 16 << 20).has_value();
}

// Names the content on disk: a file written anew is renamed into place.
struct Written {
  // An inode number can be used again after a file is deleted, so the modification time is
  // compared as well.
  ino_t Inode = 0;
  timespec Modified{};
  bool operator==(const Written& other) const {
    return Inode == other.Inode && Modified.tv_sec == other.Modified.tv_sec &&
           Modified.tv_nsec == other.Modified.tv_nsec;
  }
};
// lstat looks at the name itself, not at what a link leads to. A name that is not there gives the
// zero value.
Written WrittenOf(const fs::path& file) {
  struct stat info {};
  if (lstat(file.c_str(), &info) != 0) return {};
  return {info.st_ino, info.st_mtim};
}

// A xorshift generator with a fixed start value, so each run of the test writes the same bytes.
// The low eight bits of each state become one byte.
std::string Garbage(std::size_t size) {
  std::string bytes;
  std::uint32_t state = 2463534242u;
  for (std::size_t i = 0; i < size; ++i) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    bytes += static_cast<char>(state);
  }
  return bytes;
}

// The match cache with every match naming `face`, stamped as it is now, and
// sealed again: whole, and lying.
std::string MatchesNaming(const std::string& valid, const fs::path& face) {
  // The stamp needs the file's real data; without it the text goes back unchanged.
  struct stat info {};
  if (stat(face.c_str(), &info) != 0) return valid;
  auto nanoseconds = [](const timespec& time) {
    return std::to_string(static_cast<long long>(time.tv_sec) * 1'000'000'000 + time.tv_nsec);
  };
  // The stamp is one tab-separated line: path, device, inode, size, and the two times in
  // nanoseconds. A time of 5 s and 20 ns becomes 5000000020.
  const std::string stamp = texttest::Join(
      {"path", face.string(), std::to_string(info.st_dev), std::to_string(info.st_ino),
       std::to_string(info.st_size), nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)},
      '\t');
  // The stamp goes in once before each run of neighbouring match lines, so two matches in a row
  // become stamp, match, match. Lines of other kinds are carried over, with their order kept.
  std::vector<std::string> lines;
  for (const std::string& line : texttest::Lines(valid)) {
    std::vector<std::string> fields = texttest::Split(line, '\t');
    if (fields[0] == "match") {
      // A matched file is stamped before its match.
      if (lines.empty() || !lines.back().starts_with("match\t")) lines.push_back(stamp);
      // Field 4 of a match line holds the path of the matched file.
      fields[4] = face.string();
    }
    lines.push_back(texttest::Join(fields, '\t'));
  }
  return texttest::Resealed(lines);
}

// Common ground of the tests: where the two caches lie, the picture expected of the window, and
// whole starts from launch to close. The first start of a test supplies the title's letters, which
// the computed picture leaves out of the comparison.
class CorruptCacheTest : public e2e::ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be looked
    // for here.
    if (HasFatalFailure()) return;
    expected_ = e2e::MainWindowPicture(kResources, 0);
  }

  // Takes the cache home as an argument because one test moves it with XDG_CACHE_HOME.
  fs::path MatchFile(const fs::path& cacheHome) const {
    return cacheHome / "quellon" / FontMatchCache::kFileName;
  }
  fs::path GlyphFile(const fs::path& cacheHome) const {
    return cacheHome / "quellon" / GlyphCache::kFileName;
  }
  // The match cache comes first and the glyph cache second. The tests index their saved texts and
  // stamps in this order.
  std::vector<fs::path> CacheFiles() const {
    return {MatchFile(CacheHome()), GlyphFile(CacheHome())};
  }

  // One start that must show the window at rest (the title's letters as
  // `title` shows them, when given) and end with its close button.
  void StartAndClose(const ChildProcess::Options& options, const TPixelBuffer* title = nullptr) {
    // The launch compares with expected_, which leaves the title area unchecked. Only a `title`
    // picture has the letters compared too, with every pixel of the window.
    ASSERT_NO_FATAL_FAILURE(LaunchWindow(expected_, options));
    if (title != nullptr) {
      EXPECT_EQ(e2e::Differences(GrabWindow(), e2e::Exactly(*title)), "");
    }
    ASSERT_NO_FATAL_FAILURE(CloseWithCloseButton());
  }

  // The window as a start with sound caches shows it, letters and all;
  // the caches a first start leaves are then in place.
  TPixelBuffer FirstStart() {
    // ASSERT macros cannot be used in a function that returns a value, so a failure gives back an
    // empty buffer and the caller must test HasFatalFailure itself.
    LaunchWindow(expected_, ProgramOptions({QUELLON_BINARY}));
    if (HasFatalFailure()) return {};
    TPixelBuffer shot = GrabWindow();
    CloseWithCloseButton();
    return shot;
  }

  // The window with its close button in picture 0; the pixels of the title are not checked.
  e2e::ExpectedPicture expected_;
};

// Puts each kind of damage in place of one cache while the other stays valid, then starts the
// program once. A case marked for one file is passed over for the other.
TEST_F(CorruptCacheTest, ABadCacheFileStillGivesTheSameWindowAndIsWrittenAnew) {
  const TPixelBuffer reference = FirstStart();
  ASSERT_FALSE(HasFatalFailure());
  std::vector<std::string> valid;
  for (const fs::path& file : CacheFiles()) {
    ASSERT_TRUE(IsSoundCache(file)) << file;
    valid.push_back(ReadFile(file));
  }
  // Target of the link case. It lies outside the cache directory, so a write that followed the
  // link would show here.
  const fs::path elsewhere = Directory() / "elsewhere";

  struct Case {
    const char* Name;
    // Called with a path where nothing lies any more and with the valid text of that same cache.
    std::function<void(const fs::path&, const std::string&)> Put;
    // False for the directory, which a rename of a file cannot replace; it must still be there
    // afterwards.
    bool Replaceable = true;
    const char* Only = nullptr;  // the one file the case is for
  };
  const Case cases[] = {
      {"empty", [](const fs::path& file, const std::string&) { WriteFile(file, ""); }},
      {"cut inside the header",
       [](const fs::path& file, const std::string& text) { WriteFile(file, text.substr(0, 6)); }},
      {"cut inside a record",
       [](const fs::path& file, const std::string& text) {
         WriteFile(file, text.substr(0, text.size() / 2));
       }},
      {"cut inside the hash line",
       [](const fs::path& file, const std::string& text) {
         WriteFile(file, text.substr(0, text.size() - 8));
       }},
      {"one byte short",
       [](const fs::path& file, const std::string& text) {
         WriteFile(file, text.substr(0, text.size() - 1));
       }},
      {"random bytes", [](const fs::path& file,
                          const std::string& text) { WriteFile(file, Garbage(text.size())); }},
      {"a FIFO",
       [](const fs::path& file, const std::string&) { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }},
      {"a dangling link",
       [&](const fs::path& file, const std::string&) {
         // The target must not come into being: a start that wrote through the link would create
         // it, which is looked for after the start.
         fs::create_symlink(Directory() / "nowhere", file);
       }},
      {"a link to another valid file",
       [&](const fs::path& file, const std::string& text) {
         // The content behind the link is valid, so only the link itself is amiss. It has to give
         // way to a regular file while its target keeps its text.
         WriteFile(elsewhere, text);
         fs::create_symlink(elsewhere, file);
       }},
      {"a directory", [](const fs::path& file, const std::string&) { fs::create_directory(file); },
       false},
      {"sealed, with a glyph size that wraps to nothing in 32 bits",
       [](const fs::path& file, const std::string& text) {
         // 65536 times 65536 is 4294967296, which is 0 in 32 bits. A size computed that way would
         // agree with the emptied field 7, and since the text is sealed again the seal does not
         // give it away.
         WriteFile(file, texttest::Edited(text, "glyph", 8, [](std::vector<std::string>& fields) {
                     fields[5] = fields[6] = "65536";
                     fields[7].clear();
                   }));
       },
       true, GlyphCache::kFileName},
      {"sealed, with every match naming a FIFO",
       [&](const fs::path& file, const std::string& text) {
         // Opening a FIFO for reading normally blocks until a writer comes, and none does here.
         // The stamp fits the FIFO, so a start that trusted the stamp and simply opened the file
         // would hang.
         const fs::path fifo = Directory() / "waiting.ttf";
         fs::remove(fifo);
         ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
         WriteFile(file, MatchesNaming(text, fifo));
       },
       true, FontMatchCache::kFileName},
      {"sealed, with every match naming a face its file lacks",
       [](const fs::path& file, const std::string& text) {
         std::vector<std::string> lines = texttest::Lines(text);
         for (std::string& line : lines) {
           std::vector<std::string> fields = texttest::Split(line, '\t');
           if (fields[0] != "match") continue;
           // Field 5 numbers the face within the file. The path and its stamp stay true, so
           // comparing stamps cannot reveal the change.
           fields[5] = "7";
           line = texttest::Join(fields, '\t');
         }
         WriteFile(file, texttest::Resealed(lines));
       },
       true, FontMatchCache::kFileName},
  };
  const std::vector<fs::path> files = CacheFiles();
  for (std::size_t f = 0; f < files.size(); ++f) {
    for (const Case& c : cases) {
      if (c.Only != nullptr && files[f].filename() != c.Only) continue;
      SCOPED_TRACE(files[f].filename().string() + ": " + c.Name);
      // Both caches are set back, so no case sees what the one before it left. They are removed
      // first because writing to an existing name would follow a link and would fail on a
      // directory.
      for (std::size_t other = 0; other < files.size(); ++other) {
        fs::remove_all(files[other]);
        WriteFile(files[other], valid[other]);
      }
      // mkfifo and create_symlink fail on a name that exists, so the valid file has to go before
      // Put runs.
      fs::remove(files[f]);
      // Removed for each case, so that finding it after the start means that this case made it.
      fs::remove(elsewhere);
      // An ASSERT inside Put leaves only the lambda; this macro makes it end the test as well.
      ASSERT_NO_FATAL_FAILURE(c.Put(files[f], valid[f]));
      ASSERT_NO_FATAL_FAILURE(StartAndClose(ProgramOptions({QUELLON_BINARY}), &reference));
      // symlink_status would also report a dangling link of that name, which plain exists would
      // miss.
      EXPECT_FALSE(fs::exists(fs::symlink_status(Directory() / "nowhere")));
      if (fs::exists(elsewhere)) {
        EXPECT_EQ(ReadFile(elsewhere), valid[f]) << "followed the link";
      }
      if (c.Replaceable) {
        EXPECT_TRUE(IsSoundCache(files[f])) << "not written anew";
      } else {
        EXPECT_TRUE(fs::is_directory(files[f]));
      }
    }
  }

  // What a start writes is what the next one takes: it writes nothing.
  for (const fs::path& file : files) fs::remove_all(file);
  ASSERT_NO_FATAL_FAILURE(StartAndClose(ProgramOptions({QUELLON_BINARY}), &reference));
  // Taken between two starts with no damage in between. A rewrite would change the inode or the
  // modification time, even with the same content.
  const std::vector<Written> before = {WrittenOf(files[0]), WrittenOf(files[1])};
  ASSERT_NO_FATAL_FAILURE(StartAndClose(ProgramOptions({QUELLON_BINARY}), &reference));
  EXPECT_EQ(WrittenOf(files[0]), before[0]) << "the font-match cache was written again";
  EXPECT_EQ(WrittenOf(files[1]), before[1]) << "the glyph cache was written again";
}

// Starts the program twice for each setting of XDG_CACHE_HOME and then looks at where the caches
// went.
TEST_F(CorruptCacheTest, ACacheHomeThatCannotBeUsedStillGivesTheSameWindow) {
  const TPixelBuffer reference = FirstStart();
  ASSERT_FALSE(HasFatalFailure());
  const fs::path readOnly = Directory() / "read-only";
  const fs::path aFile = Directory() / "a-file";
  // Two levels are missing, so creating only the last directory would not be enough.
  const fs::path missing = Directory() / "not" / "yet";
  WriteFile(aFile, "not a directory\n");
  fs::create_directory(readOnly);
  // Read and enter, but not write. What root gains when a program is executed is limited by the
  // bounding set, so taking the two capabilities out of it makes these permission bits count for
  // the program too. setpriv then executes the program in its own place, under the same process
  // id.
  fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
  // The superuser writes anywhere unless it gives that power up.
  const std::vector<std::string> unprivileged =
      geteuid() == 0
          ? std::vector<std::string>{"setpriv", "--bounding-set=-dac_override,-dac_read_search",
                                     "--", QUELLON_BINARY}
          : std::vector<std::string>{QUELLON_BINARY};

  struct Case {
    const char* Name;
    std::vector<std::string> Argv;
    // Without a value the variable is removed from the program's environment, not set to an empty
    // string.
    std::optional<std::string> CacheHome;
    fs::path Written;  // where the caches must be afterwards; empty: nowhere
  };
  const Case cases[] = {
      {"a directory not there yet", {QUELLON_BINARY}, missing.string(), missing},
      {"a file", {QUELLON_BINARY}, aFile.string(), {}},
      {"a read-only directory", unprivileged, readOnly.string(), {}},
      // Not absolute: the variable is passed over for the home's cache.
      {"a relative path", {QUELLON_BINARY}, "relative/cache", Home() / ".cache"},
      {"unset", {QUELLON_BINARY}, std::nullopt, Home() / ".cache"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("XDG_CACHE_HOME ") + c.Name);
    // Several cases end up in the home's cache, so it is cleared to keep one case from passing on
    // the files of another.
    fs::remove_all(Home() / ".cache");
    // The first start finds no caches in the home; the second meets whatever the first one left,
    // or again nothing where it could not write.
    for (int start = 0; start < 2; ++start) {
      ASSERT_NO_FATAL_FAILURE(
          StartAndClose(ProgramOptions(c.Argv, {{"XDG_CACHE_HOME", c.CacheHome}}), &reference));
    }
    if (!c.Written.empty()) {
      EXPECT_TRUE(IsSoundCache(MatchFile(c.Written)));
      EXPECT_TRUE(IsSoundCache(GlyphFile(c.Written)));
    }
    // A relative value taken at its word would leave a directory of this name under whichever
    // directory it was resolved against; the home and the test's directory are looked at.
    EXPECT_FALSE(fs::exists(Home() / "relative"));
    EXPECT_FALSE(fs::exists(Directory() / "relative"));
  }
  // Checked after all the cases, so no start may have written into the read-only directory or over
  // the plain file.
  EXPECT_TRUE(fs::is_empty(readOnly));
  EXPECT_EQ(ReadFile(aFile), "not a directory\n");
}

// Lets eight programs write the same two caches side by side, closes them one by one, and then
// checks that a ninth start uses what they left.
TEST_F(CorruptCacheTest, StartsAtOnceOnAnEmptyCacheLeaveOneThatTheNextStartTakes) {
  constexpr int kStarts = 8;
  // Windows that open under the pointer would light up what lies there.
  ASSERT_TRUE(PointAt(-kCentred.X, -kCentred.Y));
  // A ChildProcess can be neither copied nor moved, so the vector holds pointers. If the test
  // stops early, their destructors end the programs still running.
  std::vector<std::unique_ptr<ChildProcess>> programs;
  for (int i = 0; i < kStarts; ++i) {
    programs.push_back(std::make_unique<ChildProcess>());
    ASSERT_TRUE(programs.back()->Start(ProgramOptions({QUELLON_BINARY})))
        << programs.back()->Error();
  }
  // This waits in a loop of its own, after all the starts, so that the programs run side by side.
  // No click may come before every window is there, as each click counts on the next window lying
  // beneath.
  for (const auto& program : programs) {
    ASSERT_NE(probe_->WaitForTopLevel(program->Pid(), kPatience), 0u)
        << "no window appeared; " << ProgramErrors();
  }
  ASSERT_EQ(WaitForWindowPicture(expected_), "");
  // Kept with its letters, to compare the later start that reads the caches with this one.
  const TPixelBuffer shot = GrabWindow();
  // Each click on the close button ends the program whose window is on top,
  // which bares the next one's close button under the pointer.
  auto ended = [&] {
    // Running collects the status of an ended program and keeps it, so a program counted once is
    // counted again in later rounds and the number never falls.
    int count = 0;
    for (const auto& program : programs) count += !program->Running();
    return count;
  };
  // After click number `closed`, exactly that many programs must have ended: fewer means the click
  // was lost, more means that one click ended several.
  for (int closed = 1; closed <= kStarts; ++closed) {
    ASSERT_TRUE(ClickAt(e2e::kCloseCentreX, e2e::kCloseCentreY));
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (ended() < closed && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(20ms);
    }
    ASSERT_EQ(ended(), closed) << "a click on the close button ended no program";
  }
  for (const auto& program : programs) {
    // The count above has already collected the status, so this returns the stored value without
    // waiting.
    const std::optional<int> status = program->Wait(0ms);
    ASSERT_TRUE(status);
    // A wait status of 0 means exit code 0 with no signal.
    EXPECT_EQ(*status, 0) << ChildProcess::Describe(*status) << "; " << ProgramErrors();
  }
  for (const fs::path& file : CacheFiles()) EXPECT_TRUE(IsSoundCache(file)) << file;

  // A start that could not use a cache would write it anew, so unchanged stamps show that both
  // were taken.
  const std::vector<Written> before = {WrittenOf(CacheFiles()[0]), WrittenOf(CacheFiles()[1])};
  ASSERT_NO_FATAL_FAILURE(StartAndClose(ProgramOptions({QUELLON_BINARY}), &shot));
  EXPECT_EQ(WrittenOf(CacheFiles()[0]), before[0]) << "the font-match cache was no hit";
  EXPECT_EQ(WrittenOf(CacheFiles()[1]), before[1]) << "the glyph cache was no hit";
  // Nothing half-written is left beside them.
  for (const auto& entry : fs::directory_iterator(CacheHome() / "quellon")) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
  }
}

}  // namespace
