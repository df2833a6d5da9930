#pragma once
// The fixture of the end-to-end tests of the real program: a private Xvfb, a
// probe on it, a mock logind on private buses (started by each test as it
// needs), a recording stand-in for xdg-open first on PATH, and a private
// home and cache. Its helpers click with xdotool and wait with bounds, never
// with fixed long sleeps. Every process started here is ended by its id.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/ChildProcess.h"
#include "tests/e2e/MainWindowPicture.h"
#include "tests/e2e/ScreenProbe.h"
#include "tests/platform/XvfbServer.h"
#include "tests/support/MockLogind.h"

// Every suite on this fixture runs the program from the build and reads
// the resources from the source tree (the fixture's library defines both).
#ifndef QUELLON_BINARY
#error "QUELLON_BINARY must name the program under test"
#endif
#ifndef QUELLON_SOURCE_DIR
#error "QUELLON_SOURCE_DIR must name the source tree"
#endif

namespace e2e {

using Lines = std::vector<std::string>;

// Generous: the sanitizer build runs the program several times slower.
inline constexpr std::chrono::milliseconds kPatience{20'000};
// Longer than the double-click time (400 ms without a desktop's settings).
inline constexpr std::chrono::milliseconds kBeyondDoubleClick{700};

// Centred on a 1024 × 768 screen.
inline constexpr ScreenProbe::Geometry kCentred{398, 349, kWindowWidth, kWindowHeight};

int ButtonCentreX(const ButtonPlace& button);
inline constexpr int kButtonCentreY = PanelToWindowY(kButtonTop + kButtonSize / 2);
inline constexpr int kCloseCentreX = kCloseLeft + kCloseSize / 2;
inline constexpr int kCloseCentreY = kCloseTop + kCloseSize / 2;

// What logind receives when process `pid` asks for `request` (the lock and
// log-off requests first look up the caller's session).
Lines LogindCalls(const std::string& request, pid_t pid);

inline void Append(Lines& lines, const Lines& more) {
  lines.insert(lines.end(), more.begin(), more.end());
}

class ProgramFixture : public ::testing::Test {
 protected:
  // Changes to the program's environment; an empty value removes the name.
  using EnvironmentChanges = std::map<std::string, std::optional<std::string>>;

  void SetUp() override;
  void TearDown() override;

  const std::filesystem::path& Directory() const { return directory_; }
  std::string Resources() const;
  std::filesystem::path Opened() const { return directory_ / "opened"; }
  // $HOME and $XDG_CACHE_HOME of the program unless a test says otherwise:
  // never the user's.
  std::filesystem::path Home() const { return directory_ / "home"; }
  std::filesystem::path CacheHome() const { return directory_ / "cache"; }
  std::filesystem::path ErrorLog() const { return directory_ / "stderr.txt"; }
  // What the program wrote on standard error, as it is.
  std::string ErrorText() const;
  // The same for failure messages: says so when there is nothing.
  std::string ProgramErrors() const;
  Lines ErrorLines() const;

  // The program's environment: this display, the mock's buses (which need
  // not be running), the recording opener, the private home and cache, and
  // `changes` on top. Never the machine's own buses.
  ChildProcess::Options ProgramOptions(std::vector<std::string> argv,
                                       const EnvironmentChanges& changes = {}) const;

  // Starts a program (in `options`, from ProgramOptions) with the pointer
  // away from place_, and waits within `patience` for its window. The
  // program goes to program_, its window to window_.
  void StartProgram(const ChildProcess::Options& options,
                    std::chrono::milliseconds patience = kPatience);
  // Starts the program (without arguments unless `options` says otherwise)
  // and waits for its window to open at place_ and show `expected`.
  void LaunchWindow(const ExpectedPicture& expected);
  void LaunchWindow(const ExpectedPicture& expected, const ChildProcess::Options& options,
                    std::chrono::milliseconds patience = kPatience);

  // Runs the program to its end with these arguments, each one word, within
  // `timeout`; the wait status, or nothing (with a failure added) when it
  // did not end. Its process id goes to `pid` when given.
  std::optional<int> RunSwitches(const std::vector<std::string>& arguments,
                                 const ChildProcess::Options& base,
                                 std::chrono::milliseconds timeout = kPatience,
                                 pid_t* pid = nullptr);

  bool Xdotool(std::vector<std::string> arguments);
  // Moves the pointer to a point of the window (coordinates in place_).
  bool PointAt(int x, int y);
  bool ClickAt(int x, int y) { return PointAt(x, y) && Xdotool({"click", "1"}); }

  // Waits until `area` shows `expected`; the differences of the last look,
  // empty on success.
  std::string WaitForPicture(const ScreenProbe::Geometry& area, const ExpectedPicture& expected,
                             std::chrono::milliseconds patience = kPatience);
  std::string WaitForWindowPicture(const ExpectedPicture& expected,
                                   std::chrono::milliseconds patience = kPatience) {
    return WaitForPicture(place_, expected, patience);
  }
  TPixelBuffer GrabWindow() { return probe_->Grab(place_); }
  // Points at the close button and waits for it to light up: the window
  // has handled every event before.
  void ExpectWindowAnswers();

  // The calls `service` has received, once there are at least `count`.
  Lines WaitForCalls(std::size_t count, const std::string& service = "logind");

  // Closes the window with its close button; the program must end with 0.
  void CloseWithCloseButton(std::chrono::milliseconds patience = kPatience);
  // The program must end with 0 within `patience`.
  void ExpectProgramEndsCleanly(std::chrono::milliseconds patience = kPatience);

  // Starts openbox on the display and waits until it has taken over.
  void StartWindowManager(ChildProcess& windowManager);

  testsupport::XvfbServer xvfb_;
  std::unique_ptr<ScreenProbe> probe_;
  MockLogind mock_;
  std::unique_ptr<ChildProcess> program_;
  unsigned long window_ = 0;
  // Where the window must open (at 100 %, centred); a test of another scale
  // sets its own before it starts the program.
  ScreenProbe::Geometry place_ = kCentred;

 private:
  std::filesystem::path directory_;
};

}  // namespace e2e
