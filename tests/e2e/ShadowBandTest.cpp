// The window's edges while a compositing manager runs. Under a window
// manager that does not take client-side frame extents (openbox) the window
// is exactly its 228 × 69 pixels, and clicks just beside it reach what lies
// below; under one that announces them, the window casts its shadow in a
// margin that clicks pass through.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/e2e/ClickCatcher.h"
#include "tests/e2e/ProgramFixture.h"
#include "tests/platform/WindowManagerAnnouncement.h"

namespace {

using e2e::ChildProcess;
using e2e::Lines;
using e2e::ScreenProbe;
using namespace std::chrono_literals;

// Points 4 to 7 pixels outside the window's own rectangle, on every side and
// at a corner (window coordinates).
struct Beside {
  const char* Where;
  int X;
  int Y;
};
const Beside kBeside[] = {
    {"4 left", -4, 30},
    {"6 left", -6, 50},
    {"4 above", 100, -4},
    {"5 above", 150, -5},
    {"4 right", e2e::kWindowWidth + 3, 30},
    {"7 right", e2e::kWindowWidth + 6, 50},
    {"4 below", 100, e2e::kWindowHeight + 3},
    {"7 below", 150, e2e::kWindowHeight + 6},
    {"7 right and below", e2e::kWindowWidth + 6, e2e::kWindowHeight + 6},
};

// Room around the window for every point above.
const ScreenProbe::Geometry kBelow{e2e::kCentred.X - 20, e2e::kCentred.Y - 20,
                                   e2e::kWindowWidth + 40, e2e::kWindowHeight + 40};

class ShadowBandTest : public e2e::ProgramFixture {
 protected:
  void StartCompositor() {
    ChildProcess::Options options;
    options.Argv = {"xcompmgr"};
    options.Environment = {{"DISPLAY", xvfb_.Name()}};
    ASSERT_TRUE(compositor_.Start(options)) << compositor_.Error();
    ASSERT_TRUE(probe_->WaitForSelectionOwner("_NET_WM_CM_S0", e2e::kPatience))
        << "xcompmgr did not start";
  }

  // Clicks at each point beside the window; each must reach `catcher`.
  void ExpectClicksBesideReach(e2e::ClickCatcher& catcher) {
    for (const Beside& point : kBeside) {
      SCOPED_TRACE(point.Where);
      ASSERT_TRUE(ClickAt(point.X, point.Y));
      const std::optional<std::pair<int, int>> press = catcher.WaitForPress(5s);
      ASSERT_TRUE(press) << "the click did not reach the window below";
      EXPECT_EQ(*press, std::make_pair(e2e::kCentred.X + point.X, e2e::kCentred.Y + point.Y));
    }
    EXPECT_TRUE(program_->Running()) << ProgramErrors();
    EXPECT_EQ(mock_.Calls(), Lines{});
  }

  ChildProcess compositor_;
};

TEST_F(ShadowBandTest, UnderOpenboxClicksBesideTheWindowReachTheWindowBelow) {
  ChildProcess windowManager;
  ASSERT_NO_FATAL_FAILURE(StartWindowManager(windowManager));
  ASSERT_NO_FATAL_FAILURE(StartCompositor());
  e2e::ClickCatcher catcher(xvfb_.Name(), kBelow);
  ASSERT_TRUE(catcher.Shown());
  ASSERT_TRUE(mock_.Start());

  const e2e::ExpectedPicture atRest = e2e::MainWindowPicture(Resources(), 0);
  // Exactly 228 × 69 where it belongs, showing the full picture.
  ASSERT_NO_FATAL_FAILURE(LaunchWindow(atRest));
  EXPECT_EQ(probe_->CardinalsOf(window_, "_GTK_FRAME_EXTENTS"), std::vector<unsigned long>{});

  ASSERT_NO_FATAL_FAILURE(ExpectClicksBesideReach(catcher));
  ASSERT_TRUE(PointAt(-e2e::kCentred.X, -e2e::kCentred.Y));
  EXPECT_EQ(WaitForWindowPicture(atRest), "");
  EXPECT_EQ(probe_->GeometryOf(window_), e2e::kCentred);
  ASSERT_NO_FATAL_FAILURE(CloseWithCloseButton());
}

// No window manager that takes frame extents is cheap to run here, so the
// test announces one itself: the shadow is drawn, and clicks pass through it.
TEST_F(ShadowBandTest, UnderAWindowManagerTakingFrameExtentsTheShadowLetsClicksThrough) {
  testsupport::WindowManagerAnnouncement announcement(xvfb_.Name(), {"_GTK_FRAME_EXTENTS"});
  ASSERT_TRUE(announcement.Made());
  ASSERT_NO_FATAL_FAILURE(StartCompositor());
  e2e::ClickCatcher catcher(xvfb_.Name(), kBelow);
  ASSERT_TRUE(catcher.Shown());
  ASSERT_TRUE(mock_.Start());

  // The window opens in its shadow's margin: not where LaunchWindow expects.
  ASSERT_NO_FATAL_FAILURE(StartProgram(ProgramOptions({QUELLON_BINARY})));
  // The margin: 6 left, 10 right, 5 above, 11 below, the shadow falling
  // down and to the right.
  EXPECT_EQ(probe_->CardinalsOf(window_, "_GTK_FRAME_EXTENTS"),
            (std::vector<unsigned long>{6, 10, 5, 11}));
  EXPECT_EQ(probe_->GeometryOf(window_),
            (ScreenProbe::Geometry{e2e::kCentred.X - 6, e2e::kCentred.Y - 5, e2e::kWindowWidth + 16,
                                   e2e::kWindowHeight + 16}));
  const e2e::ExpectedPicture atRest = e2e::MainWindowPicture(Resources(), 0);
  EXPECT_EQ(WaitForWindowPicture(atRest), "");

  // Below the window the white of the window beneath is darkened.
  const ScreenProbe::Geometry shadow{e2e::kCentred.X + 100,
                                     e2e::kCentred.Y + e2e::kWindowHeight + 2, 1, 1};
  const auto deadline = std::chrono::steady_clock::now() + e2e::kPatience;
  std::uint32_t shade = 0xFFFFFF;
  while ((shade = probe_->Grab(shadow).At(0, 0)) == 0xFFFFFF &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_NE(shade, 0xFFFFFFu) << "no shadow below the window";

  ASSERT_NO_FATAL_FAILURE(ExpectClicksBesideReach(catcher));
  ASSERT_NO_FATAL_FAILURE(CloseWithCloseButton());
}

}  // namespace
