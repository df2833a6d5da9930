// The real program on Wayland, against the backend's contract: under a
// headless sway a centred overlay layer surface showing the previewer's
// picture at the output's scale, its buttons' clicks (the tests' virtual
// pointer) and keys (wtype) making exactly their requests, the close
// button lighting up and ending it with 0; under a headless weston the xdg
// toplevel path; under the tests' compositor the fractional scale and the
// compositor's close request.

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "tests/wayland/SwayServer.h"
#include "tests/wayland/TestCompositorServer.h"
#include "tests/wayland/VirtualPointer.h"
#include "tests/wayland/WaylandProgramFixture.h"
#include "tests/wayland/WestonServer.h"

namespace {

using namespace std::chrono_literals;
using wayland_e2e::Box;
using wayland_e2e::Crop;

using Shooter = std::function<bool(const std::string&, std::string*)>;

class SwayEndToEndTest : public wayland_e2e::WaylandProgramFixture,
                         public ::testing::WithParamInterface<int> {
 protected:
  // sway at `scale`, the pointer, and the program showing the previewer's
  // picture in the centred box.
  void Launch(int scale) {
    ASSERT_TRUE(mock_.Start());
    ASSERT_TRUE(sway_.Start(scale)) << sway_.Error();
    ASSERT_TRUE(pointer_.Start(sway_)) << pointer_.Error();
    preview_ = Preview(std::to_string(scale));
    ASSERT_GT(preview_.Width(), 0);
    box_ = wayland_e2e::CentredLayerSurface(scale);
    left_ = box_.X / scale;
    top_ = box_.Y / scale;
    ASSERT_NO_FATAL_FAILURE(StartProgram(sway_));
    ASSERT_EQ(WaitForScreen(Shoot(), box_, preview_), "")
        << "found at " << testing::PrintToString(wayland_e2e::Find(Screen(Shoot()), preview_))
        << "; " << ProgramErrors();
  }
  Shooter Shoot() {
    return [this](const std::string& path, std::string* error) {
      return sway_.Screenshot(path, error);
    };
  }
  // A point of the window, in its logical pixels.
  bool ClickAt(int x, int y) { return pointer_.ClickAt(left_ + x, top_ + y); }
  bool PointAt(int x, int y) { return pointer_.MoveTo(left_ + x, top_ + y); }

  wayland_e2e::SwayServer sway_;
  wayland_e2e::VirtualPointer pointer_;
  TPixelBuffer preview_;
  Box box_;
  int left_ = 0;
  int top_ = 0;
};

TEST_P(SwayEndToEndTest, CentredLayerSurfaceShowsThePreviewAndItsButtonsWork) {
  const int scale = GetParam();
  ASSERT_NO_FATAL_FAILURE(Launch(scale));
  if (scale == 1) {
    EXPECT_EQ(e2e::Differences(Crop(Screen(Shoot()), box_), e2e::MainWindowPicture(Resources(), 0)),
              "");
  }
  const pid_t pid = program_->Pid();
  e2e::Lines expected;
  for (const e2e::ButtonPlace& button : e2e::kButtons) {
    SCOPED_TRACE(button.Name);
    ASSERT_TRUE(ClickAt(e2e::ButtonCentreX(button), e2e::kButtonCentreY)) << pointer_.Error();
    e2e::Append(expected, e2e::LogindCalls(button.Request, pid));
    EXPECT_EQ(WaitForCalls(expected.size()), expected);
    ASSERT_TRUE(program_->Running()) << ProgramErrors();
    std::this_thread::sleep_for(e2e::kBeyondDoubleClick);
  }

  // The close button lights up under the pointer (at 100 % as the
  // resources' hot picture; at any scale its pixels change), and a click
  // there ends the program.
  const Box close{box_.X + e2e::kCloseLeft * scale, box_.Y + e2e::kCloseTop * scale,
                  e2e::kCloseSize * scale, e2e::kCloseSize * scale};
  const TPixelBuffer atRest =
      Crop(preview_, {e2e::kCloseLeft * scale, e2e::kCloseTop * scale, close.Width, close.Height});
  ASSERT_TRUE(PointAt(e2e::kCloseCentreX, e2e::kCloseCentreY)) << pointer_.Error();
  const auto deadline = std::chrono::steady_clock::now() + wayland_e2e::kPatience;
  TPixelBuffer lit;
  do {
    lit = Crop(Screen(Shoot()), close);
  } while (e2e::Differences(lit, e2e::Exactly(atRest)).empty() &&
           std::chrono::steady_clock::now() < deadline);
  EXPECT_NE(e2e::Differences(lit, e2e::Exactly(atRest)), "") << "the close button did not light up";
  if (scale == 1) {
    EXPECT_EQ(e2e::Differences(lit, e2e::ClosePicture(Resources(), 1)), "");
  }
  ASSERT_TRUE(ClickAt(e2e::kCloseCentreX, e2e::kCloseCentreY)) << pointer_.Error();
  ASSERT_NO_FATAL_FAILURE(ExpectProgramEndsCleanly());
}

INSTANTIATE_TEST_SUITE_P(Scales, SwayEndToEndTest, ::testing::Values(1, 2),
                         [](const auto& info) { return "Scale" + std::to_string(info.param); });

TEST_F(SwayEndToEndTest, EachLetterMakesExactlyItsRequestAndEscEnds) {
  ASSERT_NO_FATAL_FAILURE(Launch(1));
  // The keyboard is on demand: a click on the caption bar's left end, where
  // nothing answers a click, gives it to the window.
  ASSERT_TRUE(ClickAt(3, 3)) << pointer_.Error();
  const pid_t pid = program_->Pid();
  struct Press {
    const char* Key;
    const char* Request;
  } presses[] = {{"l", "LockSession"}, {"o", "TerminateSession"}, {"r", "Reboot"},
                 {"s", "Suspend"},     {"h", "Hibernate"},        {"p", "PowerOff"}};
  e2e::Lines expected;
  for (const Press& press : presses) {
    SCOPED_TRACE(press.Key);
    std::string error;
    // wtype's keyboard is new each time: the pause lets the program take it.
    ASSERT_TRUE(
        wayland_e2e::RunClient(sway_, {"wtype", "-s", "200", "-k", press.Key}, nullptr, &error))
        << error;
    e2e::Append(expected, e2e::LogindCalls(press.Request, pid));
    EXPECT_EQ(WaitForCalls(expected.size()), expected);
    ASSERT_TRUE(program_->Running()) << ProgramErrors();
  }
  std::string error;
  ASSERT_TRUE(
      wayland_e2e::RunClient(sway_, {"wtype", "-s", "200", "-k", "Escape"}, nullptr, &error))
      << error;
  ASSERT_NO_FATAL_FAILURE(ExpectProgramEndsCleanly());
  EXPECT_EQ(mock_.Calls("logind"), expected);
}

using WestonEndToEndTest = wayland_e2e::WaylandProgramFixture;

TEST_F(WestonEndToEndTest, ToplevelShowsThePreviewAtItsSize) {
  wayland_e2e::WestonServer weston;
  ASSERT_TRUE(weston.Start()) << weston.Error();
  const TPixelBuffer preview = Preview("1");
  ASSERT_NO_FATAL_FAILURE(StartProgram(weston));
  auto shoot = [&](const std::string& path, std::string* error) {
    return weston.Screenshot(path, error);
  };
  std::optional<Box> found;
  const auto deadline = std::chrono::steady_clock::now() + wayland_e2e::kPatience;
  while (!found && program_->Running() && std::chrono::steady_clock::now() < deadline) {
    found = wayland_e2e::Find(Screen(shoot), preview);
  }
  ASSERT_TRUE(found) << "the previewer's picture is nowhere on the screen; " << ProgramErrors();
  EXPECT_EQ(found->Width, e2e::kWindowWidth);
  EXPECT_EQ(found->Height, e2e::kWindowHeight);
}

class TestCompositorEndToEndTest : public wayland_e2e::WaylandProgramFixture {
 protected:
  wayland_e2e::TestCompositorServer compositor_;
};

TEST_F(TestCompositorEndToEndTest, FractionalScaleGivesAScaledBufferWithAViewport) {
  ASSERT_TRUE(compositor_.Start(180)) << compositor_.Error();
  const TPixelBuffer preview = Preview("1.5");
  ASSERT_NO_FATAL_FAILURE(StartProgram(compositor_));
  const std::optional<wayland_e2e::RecordedFrame> frame = compositor_.WaitForFrame();
  ASSERT_TRUE(frame) << compositor_.Error() << "; " << ProgramErrors();
  EXPECT_EQ(frame->BufferWidth, 342);
  EXPECT_EQ(frame->BufferHeight, 104);
  EXPECT_EQ(frame->DestinationWidth, 228);
  EXPECT_EQ(frame->DestinationHeight, 69);
  EXPECT_EQ(frame->BufferScale, 1);
  EXPECT_EQ(e2e::Differences(compositor_.FramePicture(), e2e::Exactly(preview)), "");
}

TEST_F(TestCompositorEndToEndTest, ToplevelIsNamedAndOfFixedSizeAndClosesWhenAsked) {
  ASSERT_TRUE(compositor_.Start(120, true)) << compositor_.Error();
  ASSERT_NO_FATAL_FAILURE(StartProgram(compositor_));
  const std::optional<wayland_e2e::RecordedFrame> frame = compositor_.WaitForFrame();
  ASSERT_TRUE(frame) << compositor_.Error() << "; " << ProgramErrors();
  EXPECT_EQ(frame->BufferWidth, 228);
  EXPECT_EQ(frame->BufferHeight, 69);
  EXPECT_EQ(frame->Title, "Quellon 2007");
  EXPECT_EQ(frame->AppId, "quellon");
  EXPECT_EQ(frame->MinWidth, 228);
  EXPECT_EQ(frame->MinHeight, 69);
  EXPECT_EQ(frame->MaxWidth, 228);
  EXPECT_EQ(frame->MaxHeight, 69);
  ASSERT_NO_FATAL_FAILURE(ExpectProgramEndsCleanly());
}

}  // namespace
