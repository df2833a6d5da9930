/*
 * Gives the Wayland tests a temporary directory, a program started against a given server, and
 * exact comparison of pictures. SetUp() makes the directory in which the later steps keep their
 * files, so it has to come first. A test then starts its server and passes it to StartProgram(),
 * whose child process the waiting and error helpers use. On the picture side, expected places come
 * from CentredLayerSurface() or from a search with Find(), and screenshots arrive through
 * ReadScreen().
 */
#include "tests/wayland/WaylandProgramFixture.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "tests/e2e/PngPicture.h"
#include "tests/e2e/PreviewPicture.h"
#include "tests/wayland/ClearCursorTheme.h"

namespace wayland_e2e {

using namespace std::chrono_literals;

// googletest finds this by its name and the type's namespace, and prints a box as "456x138 at
// (284, 316)".
void PrintTo(const Box& box, std::ostream* out) {
  *out << box.Width << "x" << box.Height << " at (" << box.X << ", " << box.Y << ")";
}

// Centres in logical pixels on a 1024 x 768 output and only then scales up, so the corner falls on
// a whole logical pixel. At scale 2: 256 - 114 = 142 and 192 - 34 = 158 (half of 69 is cut to 34),
// giving (284, 316).
Box CentredLayerSurface(int scale) {
  const int x = 1024 / scale / 2 - e2e::kWindowWidth / 2;
  const int y = 768 / scale / 2 - e2e::kWindowHeight / 2;
  return {x * scale, y * scale, e2e::kWindowWidth * scale, e2e::kWindowHeight * scale};
}

// The result has the box's size even where the box reaches beyond the picture.
TPixelBuffer Crop(const TPixelBuffer& picture, const Box& box) {
  TPixelBuffer part(box.Width, box.Height);
  for (int y = 0; y < box.Height; ++y) {
    for (int x = 0; x < box.Width; ++x) {
      const int px = box.X + x;
      const int py = box.Y + y;
      // Outside the picture: a colour no picture here has.
      const bool inside = px >= 0 && py >= 0 && px < picture.Width() && py < picture.Height();
      part.Set(x, y, inside ? picture.At(px, py) : 0xFF000000u);
    }
  }
  return part;
}

// Returns the first exact match, going row by row from the top left. A part larger than the
// picture gives nothing; an empty one matches at (0, 0).
std::optional<Box> Find(const TPixelBuffer& picture, const TPixelBuffer& part) {
  for (int top = 0; top + part.Height() <= picture.Height(); ++top) {
    for (int left = 0; left + part.Width() <= picture.Width(); ++left) {
      bool same = true;
      // `same` ends both loops at the first differing pixel, which keeps the search of a whole
      // screen affordable.
      for (int y = 0; y < part.Height() && same; ++y) {
        for (int x = 0; x < part.Width() && same; ++x) {
          same = picture.At(left + x, top + y) == part.At(x, y);
        }
      }
      if (same) return Box{left, top, part.Width(), part.Height()};
    }
  }
  return std::nullopt;
}

void WritePpm(const std::filesystem::path& path, const TPixelBuffer& picture) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << picture.Width() << ' ' << picture.Height() << "\n255\n";
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      const std::uint32_t rgb = picture.At(x, y);
      // Each cast keeps the low 8 bits: 0x123456 becomes the bytes 12, 34, 56 in hex, and the top
      // byte is dropped.
      const char bytes[3] = {static_cast<char>(rgb >> 16), static_cast<char>(rgb >> 8),
                             static_cast<char>(rgb)};
      out.write(bytes, 3);
    }
  }
}

void WaylandProgramFixture::SetUp() {
  char pattern[] = "/tmp/quellon-wl-e2e-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  directory_ = pattern;
  std::filesystem::create_directory(directory_ / "home");
}

void WaylandProgramFixture::TearDown() {
  // The program goes before the mock whose buses it uses and before the directory that holds its
  // files.
  program_.reset();
  mock_.Stop();
  std::error_code ignored;
  // With an error code a failed removal does not throw out of the teardown.
  std::filesystem::remove_all(directory_, ignored);
}

std::string WaylandProgramFixture::ProgramErrors() const {
  std::ifstream in(ErrorLog());
  // The extra parentheses keep this from being read as a function declaration.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return text.empty() ? "(nothing on standard error)" : "standard error:\n" + text;
}

TPixelBuffer WaylandProgramFixture::Preview(const std::string& factor) {
  std::string error;
  TPixelBuffer picture =
      e2e::PreviewPicture(QUELLON_PREVIEW, std::string(QUELLON_SOURCE_DIR) + "/app/ufrmMain.layout",
                          factor, directory_, kPatience, &error);
  // ASSERT_* needs a function returning void, so a failure here is recorded and the test goes on
  // with the picture it got.
  EXPECT_GT(picture.Width(), 0) << error;
  return picture;
}

// Builds the environment in layers, a later value replacing an earlier one: the server's, then the
// fixture's, then `changes`.
void WaylandProgramFixture::StartProgram(const WaylandServer& server, const Environment& changes) {
  e2e::ChildProcess::Options options;
  options.Argv = {QUELLON_BINARY};
  options.Environment = server.ClientEnvironment();
  // Both buses are the mock's, whose record of logind calls WaitForCalls() reads.
  options.Environment["DBUS_SYSTEM_BUS_ADDRESS"] = mock_.SystemBusAddress();
  options.Environment["DBUS_SESSION_BUS_ADDRESS"] = mock_.SessionBusAddress();
  options.Environment["HOME"] = (directory_ / "home").string();
  options.Environment["XDG_CACHE_HOME"] = (directory_ / "cache").string();
  options.Environment["QUELLON_BACKEND"] = std::nullopt;
  // The pointer rests on the window in some screenshots: its cursor is clear.
  std::string error;
  ASSERT_TRUE(WriteClearCursorTheme(directory_ / "icons", &error)) << error;
  options.Environment["XCURSOR_PATH"] = (directory_ / "icons").string();
  options.Environment["XCURSOR_THEME"] = kClearCursorTheme;
  // Comes last so that a test can override anything set above.
  for (const auto& [name, value] : changes) options.Environment[name] = value;
  options.ErrorPath = ErrorLog().string();
  program_ = std::make_unique<e2e::ChildProcess>();
  ASSERT_TRUE(program_->Start(options)) << program_->Error();
}

// A fatal failure only leaves this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
void WaylandProgramFixture::ExpectProgramEndsCleanly() {
  const std::optional<int> status = program_->Wait(kPatience);
  ASSERT_TRUE(status) << "the program did not end; " << ProgramErrors();
  EXPECT_EQ(*status, 0) << e2e::ChildProcess::Describe(*status) << "; " << ProgramErrors();
}

// Returns the whole list once it has at least `count` calls, or what there is at the deadline.
// Comparing the result with the expected lines thus shows missing calls as well as surplus ones.
e2e::Lines WaylandProgramFixture::WaitForCalls(std::size_t count) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  for (;;) {
    e2e::Lines calls = mock_.Calls("logind");
    if (calls.size() >= count || std::chrono::steady_clock::now() >= deadline) return calls;
    std::this_thread::sleep_for(50ms);
  }
}

// `pathOrError` is the file's path if `shot` is true, otherwise the reason for the failure. An
// empty result means success; on failure `picture` keeps its old content.
std::string WaylandProgramFixture::ReadScreen(bool shot, const std::string& pathOrError,
                                              TPixelBuffer& picture) {
  if (!shot) return "no screenshot: " + pathOrError;
  try {
    picture = e2e::ReadPngPicture(pathOrError);
  } catch (const std::exception& error) {
    return error.what();
  }
  return "";
}

}  // namespace wayland_e2e
