#pragma once
// A fixture for end-to-end tests of the real program: a private Xvfb, a
// probe on it, a mock logind on private buses (started by each test as it
// needs), a recording stand-in for xdg-open first on PATH, and a private
// cache. The program's helpers click with xdotool and wait with bounds, never
// with fixed long sleeps. Every process started here is ended by its id.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/ChildProcess.h"
#include "tests/e2e/MainWindowPicture.h"
#include "tests/e2e/ScreenProbe.h"
#include "tests/platform/XvfbServer.h"
#include "tests/support/MockLogind.h"

namespace e2e {

using Lines = std::vector<std::string>;

// Generous: the sanitizer build runs the program several times slower.
inline constexpr std::chrono::seconds kPatience{20};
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

class ProgramFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string Resources() const;
  std::filesystem::path Opened() const { return directory_ / "opened"; }
  std::filesystem::path CacheHome() const { return directory_ / "cache"; }
  std::filesystem::path ErrorLog() const { return directory_ / "stderr.txt"; }
  // What the program wrote on standard error, for failure messages.
  std::string ProgramErrors() const;
  Lines ErrorLines() const;

  // The program's environment: this display, the mock's buses (which need
  // not be running), the recording opener and a private cache. Never the
  // machine's own buses or the user's cache.
  ChildProcess::Options ProgramOptions(std::vector<std::string> argv) const;

  // Starts the program without arguments (in `options`, from
  // ProgramOptions) and waits for its window to show `expected`. The
  // window's id goes to window_.
  void LaunchWindow(const ExpectedPicture& expected);
  void LaunchWindow(const ExpectedPicture& expected, const ChildProcess::Options& options);

  // Runs the program to its end with these arguments, each one word, within
  // `timeout`; the wait status, or nothing (with a failure added) when it
  // did not end. Its process id goes to `pid` when given.
  std::optional<int> RunSwitches(const std::vector<std::string>& arguments,
                                 const ChildProcess::Options& base,
                                 std::chrono::milliseconds timeout = kPatience,
                                 pid_t* pid = nullptr);

  bool Xdotool(std::vector<std::string> arguments);
  // Moves the pointer to a point of the window (window coordinates).
  bool PointAt(int x, int y);
  bool ClickAt(int x, int y) { return PointAt(x, y) && Xdotool({"click", "1"}); }

  // Waits until `area` shows `expected`; the differences of the last look,
  // empty on success.
  std::string WaitForPicture(const ScreenProbe::Geometry& area, const ExpectedPicture& expected);
  std::string WaitForWindowPicture(const ExpectedPicture& expected) {
    return WaitForPicture(kCentred, expected);
  }
  // Points at the close button and waits for it to light up: the window
  // has handled every event before.
  void ExpectWindowAnswers();

  // The calls `service` has received, once there are at least `count`.
  Lines WaitForCalls(std::size_t count, const std::string& service = "logind");

  // Closes the window with its close button; the program must end with 0.
  void CloseWithCloseButton();

  // Starts openbox on the display and waits until it has taken over.
  void StartWindowManager(ChildProcess& windowManager);

  testsupport::XvfbServer xvfb_;
  std::unique_ptr<ScreenProbe> probe_;
  MockLogind mock_;
  std::filesystem::path directory_;
  std::unique_ptr<ChildProcess> program_;
  unsigned long window_ = 0;
};

}  // namespace e2e
