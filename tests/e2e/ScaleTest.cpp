// The real program on a desktop of another scale, set by QUELLON_SCALE or by
// Xft.dpi in the root window's resources: the window's size and place, its
// picture against the previewer's at that scale, the buttons' clicks at
// their scaled places and the close button. Every process started here is
// ended by its id.
//
// With QUELLON_SCALE_SHOTS naming a folder, each screenshot is also saved
// there as scale-<factor>.png, for a person to look at.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/ChildProcess.h"
#include "tests/e2e/MainWindowPicture.h"
#include "tests/e2e/PngPicture.h"
#include "tests/e2e/ScreenProbe.h"
#include "tests/platform/XvfbServer.h"
#include "tests/support/MockLogind.h"

// After gtest, which has names that Xlib defines as macros.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#ifndef QUELLON_BINARY
#error "QUELLON_BINARY must name the program under test"
#endif
#ifndef QUELLON_SOURCE_DIR
#error "QUELLON_SOURCE_DIR must name the source tree"
#endif
#ifndef QUELLON_PREVIEW
#error "QUELLON_PREVIEW must name the layout previewer"
#endif

namespace {

using e2e::ChildProcess;
using e2e::ScreenProbe;
using Lines = std::vector<std::string>;
using namespace std::chrono_literals;

constexpr auto kPatience = 20s;
// Longer than the double-click time (400 ms without a desktop's settings).
constexpr auto kBeyondDoubleClick = 700ms;
const std::string kResources = std::string(QUELLON_SOURCE_DIR) + "/resources";

// a × dpi ÷ 96, halves away from zero, as the framework scales.
int Scaled(int a, int dpi) {
  return (a * dpi + 48) / 96;
}

struct ScaleCase {
  const char* Name;
  const char* ScaleVariable;  // QUELLON_SCALE, or null for none
  const char* Resources;      // RESOURCE_MANAGER on the root window, or null
  const char* Factor;         // what the previewer is given
  int Dpi;                    // what the window must be scaled to
  bool Complains;             // one line about QUELLON_SCALE on stderr
};

void PrintTo(const ScaleCase& c, std::ostream* out) {
  *out << c.Name;
}

class ScaleTest : public ::testing::TestWithParam<ScaleCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb_.Started()) << xvfb_.Error();
    probe_ = std::make_unique<ScreenProbe>(xvfb_.Name());
    ASSERT_TRUE(probe_->Connected()) << "cannot connect to " << xvfb_.Name();
    char pattern[] = "/tmp/quellon-scale-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = pattern;
  }

  void TearDown() override {
    program_.reset();
    mock_.Stop();
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }

  std::filesystem::path ErrorLog() const { return directory_ / "stderr.txt"; }
  std::string ProgramErrors() const {
    std::ifstream in(ErrorLog());
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  // What `xrdb` would leave on the root window: Xlib reads it on connecting.
  void SetRootResources(const std::string& text) {
    Display* display = XOpenDisplay(xvfb_.Name().c_str());
    ASSERT_NE(display, nullptr);
    XChangeProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER, XA_STRING, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(text.data()),
                    static_cast<int>(text.size()));
    XSync(display, False);
    XCloseDisplay(display);
  }

  TPixelBuffer Preview(const std::string& factor) {
    const std::string path = (directory_ / "preview.png").string();
    ChildProcess::Options preview;
    preview.Argv = {QUELLON_PREVIEW, "--scale", factor,
                    std::string(QUELLON_SOURCE_DIR) + "/app/ufrmMain.layout", path};
    preview.ErrorPath = (directory_ / "preview-stderr.txt").string();
    preview.Environment = {{"XDG_CACHE_HOME", (directory_ / "cache").string()}};
    std::string error;
    const std::optional<int> status = e2e::RunToEnd(preview, kPatience, &error);
    EXPECT_TRUE(status && *status == 0)
        << "quellon-preview failed: " << error << std::ifstream(preview.ErrorPath).rdbuf();
    return status && *status == 0 ? e2e::ReadPngPicture(path) : TPixelBuffer();
  }

  void Launch(const ScaleCase& c) {
    ChildProcess::Options options;
    options.Argv = {QUELLON_BINARY};
    options.Environment = {
        {"DISPLAY", xvfb_.Name()},
        {"DBUS_SYSTEM_BUS_ADDRESS", mock_.SystemBusAddress()},
        {"DBUS_SESSION_BUS_ADDRESS", mock_.SessionBusAddress()},
        {"XDG_CACHE_HOME", (directory_ / "cache").string()},
        {"QUELLON_SCALE",
         c.ScaleVariable != nullptr ? std::optional<std::string>(c.ScaleVariable) : std::nullopt},
    };
    options.ErrorPath = ErrorLog().string();
    // Away from where the window will open, so that nothing lights up.
    ASSERT_TRUE(Xdotool({"mousemove", "--sync", "0", "0"}));
    program_ = std::make_unique<ChildProcess>();
    ASSERT_TRUE(program_->Start(options)) << program_->Error();
    window_ = probe_->WaitForTopLevel(program_->Pid(), kPatience);
    ASSERT_NE(window_, 0u) << "no window appeared; " << ProgramErrors();
  }

  bool Xdotool(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "xdotool");
    ChildProcess::Options options;
    options.Argv = std::move(arguments);
    options.Environment = {{"DISPLAY", xvfb_.Name()}};
    std::string error;
    const std::optional<int> status = e2e::RunToEnd(options, 10s, &error);
    EXPECT_TRUE(status && *status == 0) << "xdotool failed: " << error;
    return status && *status == 0;
  }
  bool PointAt(int x, int y) {
    const int screenX = place_.X + x;
    const int screenY = place_.Y + y;
    if (probe_->PointerPosition() == std::make_pair(screenX, screenY)) return true;
    return Xdotool({"mousemove", "--sync", std::to_string(screenX), std::to_string(screenY)});
  }
  bool ClickAt(int x, int y) { return PointAt(x, y) && Xdotool({"click", "1"}); }

  // Waits until `area` shows `expected`; the last differences, empty on success.
  std::string WaitForPicture(const ScreenProbe::Geometry& area,
                             const e2e::ExpectedPicture& expected) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
      std::string differences = e2e::Differences(probe_->Grab(area), expected);
      if (differences.empty() || std::chrono::steady_clock::now() >= deadline) return differences;
      std::this_thread::sleep_for(20ms);
    }
  }

  Lines WaitForCalls(std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
      Lines calls = mock_.Calls("logind");
      if (calls.size() >= count || std::chrono::steady_clock::now() >= deadline) return calls;
      std::this_thread::sleep_for(50ms);
    }
  }

  testsupport::XvfbServer xvfb_;
  std::unique_ptr<ScreenProbe> probe_;
  MockLogind mock_;
  std::filesystem::path directory_;
  std::unique_ptr<ChildProcess> program_;
  unsigned long window_ = 0;
  ScreenProbe::Geometry place_;
};

TEST_P(ScaleTest, WindowIsDrawnAtTheDesktopsScaleAndWorksThere) {
  const ScaleCase& c = GetParam();
  ASSERT_TRUE(mock_.Start());
  if (c.Resources != nullptr) {
    ASSERT_NO_FATAL_FAILURE(SetRootResources(c.Resources));
  }
  const TPixelBuffer preview = Preview(c.Factor);
  ASSERT_GT(preview.Width(), 0);
  ASSERT_NO_FATAL_FAILURE(Launch(c));

  // Its size at the scale, centred on the 1024 × 768 screen.
  const int width = Scaled(e2e::kWindowWidth, c.Dpi);
  const int height = Scaled(e2e::kWindowHeight, c.Dpi);
  place_ = {(1024 - width) / 2, (768 - height) / 2, width, height};
  ASSERT_EQ(probe_->GeometryOf(window_), place_) << ProgramErrors();
  ASSERT_EQ(preview.Width(), width);
  ASSERT_EQ(preview.Height(), height);

  // The same picture as the previewer's at that scale, to the last pixel;
  // at 100 % also today's picture from the resources.
  EXPECT_EQ(WaitForPicture(place_, e2e::Exactly(preview)), "");
  const TPixelBuffer shot = probe_->Grab(place_);
  if (c.Dpi == 96) {
    EXPECT_EQ(e2e::Differences(shot, e2e::MainWindowPicture(kResources, 0)), "");
  }
  if (const char* shots = std::getenv("QUELLON_SCALE_SHOTS"); shots != nullptr) {
    std::filesystem::create_directories(shots);
    e2e::WritePngPicture(std::string(shots) + "/scale-" + c.Name + ".png", shot);
  }
  const std::string errors = ProgramErrors();
  EXPECT_EQ(errors.find("QUELLON_SCALE") != std::string::npos, c.Complains) << errors;

  // Each button's click at its scaled place makes its request.
  const pid_t pid = program_->Pid();
  const int buttonY = Scaled(e2e::PanelToWindowY(e2e::kButtonTop + e2e::kButtonSize / 2), c.Dpi);
  Lines expected;
  for (const e2e::ButtonPlace& button : e2e::kButtons) {
    SCOPED_TRACE(button.Name);
    const int x = Scaled(e2e::PanelToWindowX(button.Left + e2e::kButtonSize / 2), c.Dpi);
    ASSERT_TRUE(ClickAt(x, buttonY));
    const std::string request = button.Request;
    if (request == "LockSession" || request == "TerminateSession") {
      expected.push_back("GetSessionByPID " + std::to_string(pid));
      expected.push_back(request + " c1");
    } else {
      expected.push_back(request + " true");
    }
    EXPECT_EQ(WaitForCalls(expected.size()), expected);
    ASSERT_TRUE(program_->Running()) << ProgramErrors();
  }

  // The close button lights up under the pointer at its scaled place (its
  // picture changes from the one at rest), and a click there ends the
  // program.
  const int closeLeft = Scaled(e2e::kCloseLeft, c.Dpi);
  const int closeTop = Scaled(e2e::kCloseTop, c.Dpi);
  const int closeSize = Scaled(e2e::kCloseLeft + e2e::kCloseSize, c.Dpi) - closeLeft;
  const ScreenProbe::Geometry close{place_.X + closeLeft, place_.Y + closeTop, closeSize,
                                    closeSize};
  TPixelBuffer atRest(closeSize, closeSize);
  for (int y = 0; y < closeSize; ++y) {
    for (int x = 0; x < closeSize; ++x) atRest.Set(x, y, preview.At(closeLeft + x, closeTop + y));
  }
  std::this_thread::sleep_for(kBeyondDoubleClick);
  ASSERT_TRUE(PointAt(closeLeft + closeSize / 2, closeTop + closeSize / 2));
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (e2e::Differences(probe_->Grab(close), e2e::Exactly(atRest)).empty() &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_NE(e2e::Differences(probe_->Grab(close), e2e::Exactly(atRest)), "")
      << "the close button did not light up";
  ASSERT_TRUE(Xdotool({"click", "1"}));
  const std::optional<int> status = program_->Wait(kPatience);
  ASSERT_TRUE(status) << "the program did not end after its close button was clicked";
  EXPECT_EQ(*status, 0) << ChildProcess::Describe(*status) << "; " << ProgramErrors();
}

const ScaleCase kCases[] = {
    {"1", "1", nullptr, "1", 96, false},
    {"1.5", "1.5", nullptr, "1.5", 144, false},
    {"2", "2", nullptr, "2", 192, false},
    {"Xft_dpi_192", nullptr, "Xft.antialias:\t1\nXft.dpi:\t192\n", "2", 192, false},
    {"Xft_dpi_144_under_QUELLON_SCALE_1", "1", "Xft.dpi:\t144\n", "1", 96, false},
    {"invalid_QUELLON_SCALE_keeps_Xft_dpi_144", "huge", "Xft.dpi:\t144\n", "1.5", 144, true},
};

INSTANTIATE_TEST_SUITE_P(Scales, ScaleTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ScaleCase>& info) {
                           std::string name = info.param.Name;
                           for (char& ch : name) {
                             if (ch == '.') ch = '_';
                           }
                           return name;
                         });

}  // namespace
