// The Wayland fixtures proven without the program: bare_wayland (a bare
// wl_shm client of the program's surface kind) showing the previewer's
// picture under each compositor, the virtual pointer's clicks and wtype's
// keys reaching it, and the test compositor's record of its fractional
// frame and its own time limit.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "tests/wayland/SwayServer.h"
#include "tests/wayland/TestCompositorServer.h"
#include "tests/wayland/VirtualPointer.h"
#include "tests/wayland/WaylandProgramFixture.h"
#include "tests/wayland/WestonServer.h"

#ifndef BARE_WAYLAND
#error "BARE_WAYLAND must name the bare client"
#endif

namespace {

using namespace std::chrono_literals;
using wayland_e2e::Box;

// Puts the bare client in the fixture's `program_`, so that the inherited helpers for its end, its
// errors and its teardown work on it as on the real program. The client's log is a file in the
// test's directory, which is read again from its start at each look.
class WaylandFixtureTest : public wayland_e2e::WaylandProgramFixture {
 protected:
  // bare_wayland as a client of `server`, showing `picture` when given;
  // its standard output (with --log-input) in BareLog().
  void StartBare(const wayland_e2e::WaylandServer& server, const TPixelBuffer* picture,
                 bool logInput = false) {
    e2e::ChildProcess::Options options;
    options.Argv = {BARE_WAYLAND};
    if (picture != nullptr) {
      // The picture travels as a file, so it must be written before the client starts.
      wayland_e2e::WritePpm(Directory() / "picture.ppm", *picture);
      options.Argv.insert(options.Argv.end(),
                          {"--picture", (Directory() / "picture.ppm").string()});
    }
    if (logInput) options.Argv.push_back("--log-input");
    options.Environment = server.ClientEnvironment();
    options.OutputPath = (Directory() / "bare.txt").string();
    // The same file that ProgramErrors() reads for failure messages.
    options.ErrorPath = ErrorLog().string();
    program_ = std::make_unique<e2e::ChildProcess>();
    ASSERT_TRUE(program_->Start(options)) << program_->Error();
  }
  // A log that does not exist yet reads as empty, so this may be called before the client has
  // written anything.
  std::string BareLog() const {
    std::ifstream in(Directory() / "bare.txt");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Waits until the bare client's log holds `line`.
  bool WaitForLine(const std::string& line) {
    const auto deadline = std::chrono::steady_clock::now() + wayland_e2e::kPatience;
    // The newline demands a finished line: "motion 10 5" is not found in a log that only has
    // "motion 10 50".
    while (BareLog().find(line + "\n") == std::string::npos) {
      // Checked after the look at the log, so a line already there counts even when the time is
      // up.
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(20ms);
    }
    return true;
  }
};

// The parameter is the output's whole-number scale.
class SwayFixtureTest : public WaylandFixtureTest, public ::testing::WithParamInterface<int> {};

// Screen pixels are compared at the box computed for the scale: at 2 the 228 x 69 window is 456 x
// 138 pixels at (284, 316). On a mismatch the message adds where the picture really lies, if it is
// on the screen at all.
TEST_P(SwayFixtureTest, BareLayerSurfaceIsCentredAndShownPixelForPixel) {
  const int scale = GetParam();
  wayland_e2e::SwayServer sway;
  ASSERT_TRUE(sway.Start(scale)) << sway.Error();
  const TPixelBuffer preview = Preview(std::to_string(scale));
  ASSERT_NO_FATAL_FAILURE(StartBare(sway, &preview));
  auto shoot = [&](const std::string& path, std::string* error) {
    return sway.Screenshot(path, error);
  };
  const Box box = wayland_e2e::CentredLayerSurface(scale);
  EXPECT_EQ(WaitForScreen(shoot, box, preview), "")
      << "found at " << testing::PrintToString(wayland_e2e::Find(Screen(shoot), preview)) << "; "
      << ProgramErrors();
}

INSTANTIATE_TEST_SUITE_P(Scales, SwayFixtureTest, ::testing::Values(1, 2),
                         [](const auto& info) { return "Scale" + std::to_string(info.param); });

// Runs at scale 2 so that logical and screen pixels differ, and a mix-up of the two would show in
// the logged positions.
TEST_F(WaylandFixtureTest, SwayDeliversTheVirtualPointersClicksAndWtypesKeys) {
  wayland_e2e::SwayServer sway;
  ASSERT_TRUE(sway.Start(2)) << sway.Error();
  wayland_e2e::VirtualPointer pointer;
  ASSERT_TRUE(pointer.Start(sway)) << pointer.Error();
  ASSERT_NO_FATAL_FAILURE(StartBare(sway, nullptr, true));
  // Logical pixels: the surface lies at (142, 158) of the 512 x 384 output.
  const Box box = wayland_e2e::CentredLayerSurface(2);
  // The box is in screen pixels and the pointer takes logical ones: 284 / 2 = 142.
  const int left = box.X / 2;
  const int top = box.Y / 2;
  // The surface must be mapped before it can take the pointer.
  const auto deadline = std::chrono::steady_clock::now() + wayland_e2e::kPatience;
  // Each round goes to (20, 30) first and then to (10, 5), so the pointer really moves to the
  // awaited point every time. Repeating one position would leave nothing to report once the
  // surface appears.
  do {
    ASSERT_TRUE(pointer.MoveTo(left + 20, top + 30)) << pointer.Error();
    ASSERT_TRUE(pointer.MoveTo(left + 10, top + 5)) << pointer.Error();
  } while (BareLog().find("motion 10 5\n") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline);
  // The last motion may still be on its way to the log when the loop ends, hence another wait.
  EXPECT_TRUE(WaitForLine("motion 10 5")) << BareLog();
  // A click moves first, so its motion is awaited before the button: (142 + 100, 158 + 40) is
  // (242, 198) on the output.
  ASSERT_TRUE(pointer.ClickAt(left + 100, top + 40)) << pointer.Error();
  EXPECT_TRUE(WaitForLine("motion 100 40")) << BareLog();
  EXPECT_TRUE(WaitForLine("button left pressed")) << BareLog();
  EXPECT_TRUE(WaitForLine("button left released")) << BareLog();
  // The click gave the on-demand surface the keyboard.
  e2e::ChildProcess::Options keys;
  std::string error;
  // The pause comes before the key, giving the client time to take wtype's new keyboard.
  EXPECT_TRUE(wayland_e2e::RunClient(sway, {"wtype", "-s", "200", "-k", "l"}, nullptr, &error))
      << error;
  EXPECT_TRUE(WaitForLine("focus")) << BareLog();
  // Spans a line end: a line ending in "pressed" directly followed by one starting with "key ".
  // The button's own press is followed by its release, so it does not match. The key's code is
  // left open.
  EXPECT_NE(BareLog().find(" pressed\nkey "), std::string::npos) << BareLog();
  EXPECT_TRUE(program_->Running()) << ProgramErrors();
}

// A toplevel does not choose its place, so the whole screen is searched for the picture instead of
// one computed box.
TEST_F(WaylandFixtureTest, WestonShowsABareToplevelPixelForPixel) {
  wayland_e2e::WestonServer weston;
  ASSERT_TRUE(weston.Start()) << weston.Error();
  const TPixelBuffer preview = Preview("1");
  ASSERT_NO_FATAL_FAILURE(StartBare(weston, &preview));
  auto shoot = [&](const std::string& path, std::string* error) {
    return weston.Screenshot(path, error);
  };
  std::optional<Box> found;
  const auto deadline = std::chrono::steady_clock::now() + wayland_e2e::kPatience;
  // Needs no sleep: taking and searching a screenshot paces the loop.
  while (!found && std::chrono::steady_clock::now() < deadline) {
    found = wayland_e2e::Find(Screen(shoot), preview);
  }
  ASSERT_TRUE(found) << "the picture is nowhere on the screen; " << ProgramErrors();
}

// A scale of 180 / 120 is 1.5. The buffer is then 228 * 1.5 = 342 wide and 69 * 1.5 = 103.5,
// rounded to 104, high, while the viewport's destination stays at the logical 228 x 69.
TEST_F(WaylandFixtureTest, TestCompositorRecordsABareClientsFractionalFrameAndItsClose) {
  wayland_e2e::TestCompositorServer compositor;
  ASSERT_TRUE(compositor.Start(180, true)) << compositor.Error();
  const TPixelBuffer preview = Preview("1.5");
  // Stops early if the previewer's picture has another size, since the record below would then
  // fail for the wrong reason.
  ASSERT_EQ(preview.Width(), 342);
  ASSERT_NO_FATAL_FAILURE(StartBare(compositor, &preview));
  const std::optional<wayland_e2e::RecordedFrame> frame = compositor.WaitForFrame();
  ASSERT_TRUE(frame) << compositor.Error();
  EXPECT_EQ(frame->BufferWidth, 342);
  EXPECT_EQ(frame->BufferHeight, 104);
  EXPECT_EQ(frame->DestinationWidth, 228);
  EXPECT_EQ(frame->DestinationHeight, 69);
  // The viewport does the scaling, so the buffer scale stays at 1.
  EXPECT_EQ(frame->BufferScale, 1);
  EXPECT_EQ(frame->Title, "bare_wayland");
  EXPECT_EQ(frame->AppId, "bare_wayland");
  EXPECT_EQ(frame->MinWidth, 228);
  EXPECT_EQ(frame->MaxHeight, 69);
  EXPECT_EQ(e2e::Differences(compositor.FramePicture(), e2e::Exactly(preview)), "");
  // Asked to close, the client ends; and the compositor with it.
  ASSERT_NO_FATAL_FAILURE(ExpectProgramEndsCleanly());
  // The compositor ends after its client, so this wait has to follow the client's end.
  EXPECT_EQ(compositor.WaitForEnd(), std::optional<int>(0)) << compositor.Error();
}

// The limit of 1 s lies well below the 10 s given to RunToEnd(), so a missing status means that
// the limit did not work.
TEST(TestCompositorTest, EndsAtItsTimeLimitWithoutAClient) {
  // An array and not a pointer to a literal, because mkdtemp writes the name into it.
  char pattern[] = "/tmp/quellon-wl-limit-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  e2e::ChildProcess::Options options;
  options.Argv = {QUELLON_TEST_COMPOSITOR, "--socket", "wayland-limit", "--record", pattern,
                  "--time-limit",          "1"};
  options.Environment = {{"XDG_RUNTIME_DIR", pattern}};
  const std::optional<int> status = e2e::RunToEnd(options, 10s);
  // Removed before the assertions, so that a failing test leaves no directory behind.
  std::filesystem::remove_all(pattern);
  ASSERT_TRUE(status) << "it did not end";
  // The status is in the form of waitpid: exit code 3 stands in the second byte, giving 768. An
  // end by a signal would show in the low bits instead.
  EXPECT_EQ(*status, 3 << 8);
}

}  // namespace
