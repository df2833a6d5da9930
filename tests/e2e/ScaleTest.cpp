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

#include "tests/e2e/PngPicture.h"
#include "tests/e2e/PreviewPicture.h"
#include "tests/e2e/ProgramFixture.h"

// After gtest, which has names that Xlib defines as macros.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#ifndef QUELLON_PREVIEW
#error "QUELLON_PREVIEW must name the layout previewer"
#endif

namespace {

using e2e::kBeyondDoubleClick;
using e2e::kPatience;
using e2e::Lines;
using e2e::ScreenProbe;
using namespace std::chrono_literals;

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

class ScaleTest : public e2e::ProgramFixture, public ::testing::WithParamInterface<ScaleCase> {
 protected:
  // What `xrdb` would leave on the root window: the program reads it on connecting.
  void SetRootResources(const std::string& text) {
    Display* display = XOpenDisplay(xvfb_.Name().c_str());
    ASSERT_NE(display, nullptr);
    XChangeProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER, XA_STRING, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(text.data()),
                    static_cast<int>(text.size()));
    XSync(display, False);
    XCloseDisplay(display);
  }
};

TEST_P(ScaleTest, WindowIsDrawnAtTheDesktopsScaleAndWorksThere) {
  const ScaleCase& c = GetParam();
  ASSERT_TRUE(mock_.Start());
  if (c.Resources != nullptr) {
    ASSERT_NO_FATAL_FAILURE(SetRootResources(c.Resources));
  }
  std::string error;
  const TPixelBuffer preview =
      e2e::PreviewPicture(QUELLON_PREVIEW, std::string(QUELLON_SOURCE_DIR) + "/app/ufrmMain.layout",
                          c.Factor, Directory(), kPatience, &error);
  ASSERT_GT(preview.Width(), 0) << error;

  // Its size at the scale, centred on the 1024 × 768 screen.
  const int width = Scaled(e2e::kWindowWidth, c.Dpi);
  const int height = Scaled(e2e::kWindowHeight, c.Dpi);
  place_ = {(1024 - width) / 2, (768 - height) / 2, width, height};
  ASSERT_NO_FATAL_FAILURE(StartProgram(ProgramOptions(
      {QUELLON_BINARY},
      {{"QUELLON_SCALE", c.ScaleVariable != nullptr ? std::optional<std::string>(c.ScaleVariable)
                                                    : std::nullopt}})));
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
  const std::string errors = ErrorText();
  EXPECT_EQ(errors.find("QUELLON_SCALE") != std::string::npos, c.Complains) << errors;

  // Each button's click at its scaled place makes its request.
  const pid_t pid = program_->Pid();
  const int buttonY = Scaled(e2e::PanelToWindowY(e2e::kButtonTop + e2e::kButtonSize / 2), c.Dpi);
  Lines expected;
  for (const e2e::ButtonPlace& button : e2e::kButtons) {
    SCOPED_TRACE(button.Name);
    const int x = Scaled(e2e::PanelToWindowX(button.Left + e2e::kButtonSize / 2), c.Dpi);
    ASSERT_TRUE(ClickAt(x, buttonY));
    e2e::Append(expected, e2e::LogindCalls(button.Request, pid));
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
  ASSERT_NO_FATAL_FAILURE(ExpectProgramEndsCleanly());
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
