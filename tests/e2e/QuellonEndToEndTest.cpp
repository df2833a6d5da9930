// The real program on a private X server (Xvfb) against a mock logind on a
// private system bus: what it shows, what a click on each button and each
// command line asks of logind, the close button, and what happens when
// logind is not there. Every process started here is ended by its id.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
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

#ifndef QUELLON_PREVIEW
#error "QUELLON_PREVIEW must name the layout previewer"
#endif

namespace {

using e2e::Append;
using e2e::ButtonCentreX;
using e2e::ChildProcess;
using e2e::kBeyondDoubleClick;
using e2e::kButtonCentreY;
using e2e::kCentred;
using e2e::kCloseCentreX;
using e2e::kCloseCentreY;
using e2e::kPatience;
using e2e::Lines;
using e2e::LogindCalls;
using e2e::ScreenProbe;
using namespace std::chrono_literals;

const std::string kResources = std::string(QUELLON_SOURCE_DIR) + "/resources";

class QuellonEndToEndTest : public e2e::ProgramFixture {
 protected:
  std::filesystem::path FontCache() const { return CacheHome() / "quellon" / "font-matches"; }

  // Runs the program with a command line (as a shell reads it) to its end;
  // returns its process id, which its session look-ups name.
  pid_t RunCommandLine(const std::string& arguments) {
    ChildProcess child;
    const std::string script = "exec \"$0\" " + arguments;
    EXPECT_TRUE(child.Start(ProgramOptions({"/bin/sh", "-c", script, QUELLON_BINARY})))
        << child.Error();
    const std::optional<int> status = child.Wait(kPatience);
    if (!status) {
      ADD_FAILURE() << "quellon " << arguments << " did not end; " << ProgramErrors();
    } else {
      EXPECT_EQ(*status, 0) << "quellon " << arguments << " ended with "
                            << ChildProcess::Describe(*status) << "; " << ProgramErrors();
    }
    return child.Pid();
  }
};

TEST_F(QuellonEndToEndTest, WindowShowsCaptionBarCloseButtonAndButtonPictures) {
  ASSERT_TRUE(mock_.Start());
  const e2e::ExpectedPicture expected = e2e::MainWindowPicture(kResources, 0);
  ASSERT_NO_FATAL_FAILURE(LaunchWindow(expected));

  // The title: white letters in its box, nothing of it elsewhere.
  const TPixelBuffer shot = GrabWindow();
  int white = 0;
  for (int y = e2e::kTitleTop; y < e2e::kTitleTop + e2e::kTitleHeight; ++y) {
    for (int x = e2e::kTitleLeft; x < e2e::kCloseLeft; ++x) white += shot.At(x, y) == 0xFFFFFF;
  }
  EXPECT_GT(white, 20) << "the title is not drawn in white";
  if (HasFailure()) {
    e2e::WritePngPicture((std::filesystem::path(::testing::TempDir()) / "quellon-e2e.png").string(),
                         shot);
  }
}

// The previewer draws the same layout through the same framework without a
// display: the screenshot must be the same picture, to the last pixel.
TEST_F(QuellonEndToEndTest, ScreenshotEqualsThePreviewOfTheLayout) {
  std::string error;
  const TPixelBuffer preview =
      e2e::PreviewPicture(QUELLON_PREVIEW, std::string(QUELLON_SOURCE_DIR) + "/app/ufrmMain.layout",
                          "", Directory(), kPatience, &error);
  ASSERT_GT(preview.Width(), 0) << error;

  ASSERT_TRUE(mock_.Start());
  ASSERT_NO_FATAL_FAILURE(LaunchWindow(e2e::MainWindowPicture(kResources, 0)));
  EXPECT_EQ(e2e::Differences(GrabWindow(), e2e::Exactly(preview)), "");
}

// The first start asks fontconfig and keeps its answers; the second takes
// them from the cache (and so leaves the file as it was) and must show the
// same picture to the last pixel.
TEST_F(QuellonEndToEndTest, ASecondStartDrawsTheSameFromTheFontCache) {
  ASSERT_TRUE(mock_.Start());
  const e2e::ExpectedPicture expected = e2e::MainWindowPicture(kResources, 0);
  ASSERT_NO_FATAL_FAILURE(LaunchWindow(expected));
  const TPixelBuffer first = GrabWindow();
  ASSERT_NO_FATAL_FAILURE(CloseWithCloseButton());
  struct stat written {};
  ASSERT_EQ(stat(FontCache().c_str(), &written), 0) << "no font cache at " << FontCache();

  ASSERT_NO_FATAL_FAILURE(LaunchWindow(expected));
  EXPECT_EQ(e2e::Differences(GrabWindow(), e2e::Exactly(first)), "");
  struct stat read {};
  ASSERT_EQ(stat(FontCache().c_str(), &read), 0);
  EXPECT_EQ(read.st_ino, written.st_ino) << "the font cache was written again";
  EXPECT_EQ(read.st_mtim.tv_nsec, written.st_mtim.tv_nsec);
  EXPECT_EQ(read.st_mtim.tv_sec, written.st_mtim.tv_sec);
}

TEST_F(QuellonEndToEndTest, EachButtonSendsItsRequestAndTheWindowStays) {
  ASSERT_TRUE(mock_.Start());
  ASSERT_NO_FATAL_FAILURE(LaunchWindow(e2e::MainWindowPicture(kResources, 0)));
  const pid_t pid = program_->Pid();

  struct Click {
    std::string Where;
    int X;
    std::string Request;
  };
  // Panel column 183 is both buttons'; the one created last, on top, takes
  // it. Clicks next to each other are kept apart by others, so that no two
  // make a double click.
  std::vector<Click> clicks{{"panel column 183", e2e::PanelToWindowX(183), "Hibernate"}};
  for (const e2e::ButtonPlace& button : e2e::kButtons) {
    clicks.push_back({button.Name, ButtonCentreX(button), button.Request});
  }
  clicks.push_back({"panel column 184", e2e::PanelToWindowX(184), "PowerOff"});

  Lines expected;
  for (const Click& click : clicks) {
    SCOPED_TRACE(click.Where);
    ASSERT_TRUE(ClickAt(click.X, kButtonCentreY));
    Append(expected, LogindCalls(click.Request, pid));
    // One click at a time, so that the order is the program's.
    EXPECT_EQ(WaitForCalls(expected.size()), expected);
    ASSERT_TRUE(program_->Running()) << ProgramErrors();
  }
  EXPECT_FALSE(std::filesystem::exists(Opened()));
  ASSERT_NO_FATAL_FAILURE(CloseWithCloseButton());
}

TEST_F(QuellonEndToEndTest, CommandLineSwitchesReachLogindInArgumentOrder) {
  struct Case {
    std::string Arguments;  // as typed in a shell
    std::vector<std::string> Requests;
  };
  const Case cases[] = {
      {"/LOCK", {"LockSession"}},
      {"/lock", {"LockSession"}},
      {"/Lock", {"LockSession"}},
      {"\"/LOCK\"", {"LockSession"}},
      {"/SHUTDOWN", {"PowerOff"}},
      {"/LOGOFF /RESTART /HIBERNATE", {"TerminateSession", "Reboot", "Hibernate"}},
      {"/LOCK /STANDBY", {"LockSession", "Suspend"}},
      {"/STANDBY /LOCK", {"Suspend", "LockSession"}},
      {"/LOCK /LOCK", {"LockSession", "LockSession"}},
      {"/LOCK abc", {"LockSession"}},
      {"abc", {}},
      {"LOCK -LOCK /LOCK: /LOCKS '/LO CK' /LO CK /", {}},
  };
  ASSERT_TRUE(mock_.Start());
  for (const Case& c : cases) {
    SCOPED_TRACE("quellon " + c.Arguments);
    ASSERT_TRUE(mock_.Clear());
    const pid_t pid = RunCommandLine(c.Arguments);
    Lines expected;
    for (const std::string& request : c.Requests) Append(expected, LogindCalls(request, pid));
    EXPECT_EQ(mock_.Calls(), expected);
  }
  EXPECT_FALSE(std::filesystem::exists(Opened()));
}

TEST_F(QuellonEndToEndTest, DesktopSessionServicesTakeLockAndLogOff) {
  ASSERT_TRUE(mock_.Start({.SessionBus = true}));
  ASSERT_TRUE(mock_.AddService("screensaver"));
  ASSERT_TRUE(mock_.AddService("gnome"));
  RunCommandLine("/LOCK /LOGOFF");
  EXPECT_EQ(mock_.Calls("screensaver"), Lines{"Lock"});
  EXPECT_EQ(mock_.Calls("gnome"), Lines{"Logout 1"});
  EXPECT_EQ(mock_.Calls(), Lines{});
}

TEST_F(QuellonEndToEndTest, CloseButtonLightsUpShowsItsPressAndEndsTheProgram) {
  ASSERT_TRUE(mock_.Start());
  ASSERT_NO_FATAL_FAILURE(LaunchWindow(e2e::MainWindowPicture(kResources, 0)));
  const ScreenProbe::Geometry close{kCentred.X + e2e::kCloseLeft, kCentred.Y + e2e::kCloseTop,
                                    e2e::kCloseSize, e2e::kCloseSize};

  ASSERT_TRUE(PointAt(kCloseCentreX, kCloseCentreY));
  EXPECT_EQ(WaitForPicture(close, e2e::ClosePicture(kResources, 1)), "") << "under the pointer";
  ASSERT_TRUE(Xdotool({"mousedown", "1"}));
  EXPECT_EQ(WaitForPicture(close, e2e::ClosePicture(kResources, 2)), "") << "held down";

  // Released away from the button: no click.
  ASSERT_TRUE(PointAt(100, 45));
  ASSERT_TRUE(Xdotool({"mouseup", "1"}));
  EXPECT_EQ(WaitForPicture(close, e2e::ClosePicture(kResources, 0)), "") << "after leaving";
  // A press this soon after the last one, at the same place, would make a
  // double click, which clicks nothing.
  std::this_thread::sleep_for(kBeyondDoubleClick);
  ASSERT_TRUE(program_->Running()) << "released elsewhere, the close button closed the window";

  ASSERT_NO_FATAL_FAILURE(CloseWithCloseButton());
  EXPECT_FALSE(std::filesystem::exists(Opened())) << "the close button opened something";
  EXPECT_EQ(mock_.Calls(), Lines{});
}

TEST_F(QuellonEndToEndTest, CaptionBarNeitherMovesNorMaximizesTheWindow) {
  ASSERT_TRUE(mock_.Start());
  const e2e::ExpectedPicture atRest = e2e::MainWindowPicture(kResources, 0);
  ASSERT_NO_FATAL_FAILURE(LaunchWindow(atRest));

  // A drag from the bar's middle and from its edges.
  for (const int x : {150, 1, 226}) {
    SCOPED_TRACE("drag from bar column " + std::to_string(x));
    ASSERT_TRUE(PointAt(x, 11));
    ASSERT_TRUE(Xdotool({"mousedown", "1"}));
    for (int step = 1; step <= 4; ++step) ASSERT_TRUE(PointAt(x + 40 * step, 11 + 30 * step));
    ASSERT_TRUE(Xdotool({"mouseup", "1"}));
    EXPECT_EQ(probe_->GeometryOf(window_), kCentred);
  }
  ASSERT_TRUE(PointAt(150, 11));
  ASSERT_TRUE(Xdotool({"click", "--repeat", "2", "--delay", "50", "1"}));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(probe_->GeometryOf(window_), kCentred) << "after a double click";

  ASSERT_TRUE(PointAt(-kCentred.X, -kCentred.Y));
  EXPECT_EQ(WaitForWindowPicture(atRest), "");
  EXPECT_EQ(mock_.Calls(), Lines{});
  ASSERT_NO_FATAL_FAILURE(CloseWithCloseButton());
}

TEST_F(QuellonEndToEndTest, WithoutLogindButtonsAndSwitchesEndQuietly) {
  struct Case {
    const char* Name;
    bool Bus;  // a system bus without logind on it, or no bus at all
  };
  for (const Case& c : {Case{"no system bus", false}, Case{"no logind on the bus", true}}) {
    SCOPED_TRACE(c.Name);
    mock_.Stop();
    if (c.Bus) {
      ASSERT_TRUE(mock_.Start({.WithLogind = false}));
    }

    const e2e::ExpectedPicture atRest = e2e::MainWindowPicture(kResources, 0);
    ASSERT_NO_FATAL_FAILURE(LaunchWindow(atRest));
    for (const e2e::ButtonPlace& button : e2e::kButtons) {
      ASSERT_TRUE(ClickAt(ButtonCentreX(button), kButtonCentreY));
    }
    // Each failed request came back; the window is still there and answers.
    ASSERT_NO_FATAL_FAILURE(ExpectWindowAnswers());
    ASSERT_NO_FATAL_FAILURE(CloseWithCloseButton());

    RunCommandLine("/LOCK /LOGOFF /RESTART /SHUTDOWN /STANDBY /HIBERNATE");
  }
}

// A display that accepts the connection and never answers (a stopped X
// server) costs the switches a few seconds, not the requests.
TEST_F(QuellonEndToEndTest, AStoppedDisplayDelaysSwitchesButDoesNotStopThem) {
  ASSERT_TRUE(mock_.Start());
  ASSERT_EQ(kill(xvfb_.Pid(), SIGSTOP), 0);
  struct Continue {
    pid_t Pid;
    ~Continue() { kill(Pid, SIGCONT); }
  } continueServer{xvfb_.Pid()};

  ChildProcess switches;
  ASSERT_TRUE(switches.Start(ProgramOptions({QUELLON_BINARY, "/RESTART"}))) << switches.Error();
  std::optional<int> status = switches.Wait(30s);
  ASSERT_TRUE(status) << "quellon /RESTART still waits for the display; " << ProgramErrors();
  EXPECT_EQ(*status, 0) << ChildProcess::Describe(*status) << "; " << ProgramErrors();
  EXPECT_EQ(mock_.Calls(), Lines{"Reboot true"});

  // Without switches there is nothing to do without the display.
  ChildProcess window;
  ASSERT_TRUE(window.Start(ProgramOptions({QUELLON_BINARY}))) << window.Error();
  status = window.Wait(30s);
  ASSERT_TRUE(status) << "quellon still waits for the display; " << ProgramErrors();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << ChildProcess::Describe(*status);
  std::ifstream errors(ErrorLog());
  std::string line;
  ASSERT_TRUE(std::getline(errors, line));
  EXPECT_NE(line.find("quellon: no display could be opened"), std::string::npos) << line;
  EXPECT_FALSE(std::getline(errors, line)) << "a second line: " << line;
  EXPECT_EQ(mock_.Calls(), Lines{"Reboot true"});
}

// Under a real window manager, the window keeps its size and place whatever
// state the window manager is asked to put it in.
TEST_F(QuellonEndToEndTest, AWindowManagerNeitherMaximizesNorFillsTheScreenWithIt) {
  ChildProcess windowManager;
  ASSERT_NO_FATAL_FAILURE(StartWindowManager(windowManager));

  ASSERT_TRUE(mock_.Start());
  const e2e::ExpectedPicture atRest = e2e::MainWindowPicture(kResources, 0);
  ASSERT_NO_FATAL_FAILURE(LaunchWindow(atRest));
  char id[32];
  std::snprintf(id, sizeof id, "0x%lx", window_);
  for (const char* request : {"add,maximized_vert,maximized_horz", "add,fullscreen",
                              "add,maximized_horz", "toggle,maximized_vert"}) {
    SCOPED_TRACE(request);
    ChildProcess::Options wmctrl;
    wmctrl.Argv = {"wmctrl", "-i", "-r", id, "-b", request};
    wmctrl.Environment = {{"DISPLAY", xvfb_.Name()}};
    const std::optional<int> done = e2e::RunToEnd(wmctrl, 10s);
    ASSERT_TRUE(done && *done == 0) << "wmctrl failed";
    // The window manager acts, then the program puts the window back.
    std::this_thread::sleep_for(500ms);
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (probe_->GeometryOf(window_) != kCentred && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(probe_->GeometryOf(window_), kCentred);
    EXPECT_EQ(WaitForWindowPicture(atRest), "");
  }
  EXPECT_EQ(mock_.Calls(), Lines{});
  ASSERT_NO_FATAL_FAILURE(CloseWithCloseButton());
}

}  // namespace
