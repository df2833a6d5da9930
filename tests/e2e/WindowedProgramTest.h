#pragma once
// A fixture for tests that start the real program's window on a private
// Xvfb: a temporary directory for its home and cache, buses that need not
// be running (the mock logind's, started only when a test asks), and the
// steps every such test takes: start, wait for the picture, click, close.
// Every process started is ended by its id.

#include <gtest/gtest.h>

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

namespace e2e {

class WindowedProgramTest : public ::testing::Test {
 protected:
  // Centred on a 1024 × 768 screen.
  static constexpr ScreenProbe::Geometry kCentred{398, 349, kWindowWidth, kWindowHeight};

  void SetUp() override;
  void TearDown() override;

  const std::filesystem::path& Directory() const { return directory_; }
  // $HOME and $XDG_CACHE_HOME of the program unless a test says otherwise.
  std::filesystem::path Home() const { return directory_ / "home"; }
  std::filesystem::path CacheHome() const { return directory_ / "cache"; }
  std::filesystem::path ErrorLog() const { return directory_ / "stderr.txt"; }
  std::string ProgramErrors() const;

  // The program's environment (this display, the mock's buses, the private
  // home and cache), with `changes` on top (an empty value removes).
  ChildProcess::Options ProgramOptions(
      std::vector<std::string> argv,
      const std::map<std::string, std::optional<std::string>>& changes = {}) const;

  // Starts a program whose window must appear centred and show `expected`
  // within `patience`; it goes to program_, its window to window_.
  void Launch(const ChildProcess::Options& options, const ExpectedPicture& expected,
              std::chrono::milliseconds patience);
  // Waits until the window shows `expected`; the differences of the last
  // look, empty on success.
  std::string WaitForWindowPicture(const ExpectedPicture& expected,
                                   std::chrono::milliseconds patience);
  TPixelBuffer GrabWindow() { return probe_->Grab(kCentred); }

  bool Xdotool(std::vector<std::string> arguments);
  // Window coordinates.
  bool PointAt(int x, int y);
  bool ClickAt(int x, int y) { return PointAt(x, y) && Xdotool({"click", "1"}); }

  // Closes the window with its close button; the program must end with 0.
  void CloseWithCloseButton(std::chrono::milliseconds patience);

  testsupport::XvfbServer xvfb_;
  std::unique_ptr<ScreenProbe> probe_;
  MockLogind mock_;
  std::unique_ptr<ChildProcess> program_;
  unsigned long window_ = 0;

 private:
  std::filesystem::path directory_;
};

}  // namespace e2e
