// The real program on a private X server driven from the keyboard (xdotool
// key): the letters, Tab and Enter, Space held down, Esc, and the focus cue
// against the previewer's picture. Every process started here is ended by
// its id.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/PreviewPicture.h"
#include "tests/e2e/ProgramFixture.h"

namespace {

using e2e::Append;
using e2e::kPatience;
using e2e::Lines;
using e2e::LogindCalls;
using namespace std::chrono_literals;

const std::string kResources = std::string(QUELLON_SOURCE_DIR) + "/resources";
const std::string kLayout = std::string(QUELLON_SOURCE_DIR) + "/app/ufrmMain.layout";

class KeysEndToEndTest : public e2e::ProgramFixture {
 protected:
  // Starts the program and waits until its window has the keyboard focus,
  // which it takes itself: no window manager runs.
  void LaunchWithFocus() {
    ASSERT_TRUE(mock_.Start());
    ASSERT_NO_FATAL_FAILURE(LaunchWindow(e2e::MainWindowPicture(kResources, 0)));
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (probe_->FocusedWindow() != window_) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the window never took the focus";
      std::this_thread::sleep_for(20ms);
    }
  }

  bool Key(const std::string& key) { return Xdotool({"key", "--clearmodifiers", key}); }

  TPixelBuffer Preview(const std::string& focus) {
    std::string error;
    TPixelBuffer picture =
        e2e::PreviewPicture(QUELLON_PREVIEW, kLayout, "", Directory(), kPatience, &error, focus);
    EXPECT_GT(picture.Width(), 0) << error;
    return picture;
  }
};

TEST_F(KeysEndToEndTest, EachLetterMakesExactlyItsRequestAndEscEnds) {
  ASSERT_NO_FATAL_FAILURE(LaunchWithFocus());
  const pid_t pid = program_->Pid();
  struct Press {
    const char* Key;
    const char* Request;
  } presses[] = {
      {"l", "LockSession"},       {"o", "TerminateSession"}, {"r", "Reboot"},
      {"s", "Suspend"},           {"h", "Hibernate"},        {"p", "PowerOff"},
      {"shift+l", "LockSession"},
  };
  Lines expected;
  for (const Press& press : presses) {
    SCOPED_TRACE(press.Key);
    ASSERT_TRUE(Key(press.Key));
    Append(expected, LogindCalls(press.Request, pid));
    // One key at a time, so that the order is the program's.
    EXPECT_EQ(WaitForCalls(expected.size()), expected);
    ASSERT_TRUE(program_->Running()) << ProgramErrors();
  }
  // Held past the server's auto-repeat delay (660 ms by default): the key
  // repeats, and locks once.
  ASSERT_TRUE(Xdotool({"keydown", "l"}));
  std::this_thread::sleep_for(1500ms);
  ASSERT_TRUE(Xdotool({"keyup", "l"}));
  Append(expected, LogindCalls("LockSession", pid));
  EXPECT_EQ(WaitForCalls(expected.size()), expected);
  std::this_thread::sleep_for(500ms);

  ASSERT_TRUE(Key("Escape"));
  ASSERT_NO_FATAL_FAILURE(ExpectProgramEndsCleanly());
  EXPECT_EQ(mock_.Calls(), expected);
}

// At rest the window is the previewer's picture; after one Tab, the
// previewer's picture with the focus on the first button. Two more Tabs
// and Enter restart; Space held down on the same button, its key
// repeating, restarts once more.
TEST_F(KeysEndToEndTest, TabMovesTheFocusAndEnterOrSpacePressesTheButtonOnce) {
  const TPixelBuffer atRest = Preview("");
  const TPixelBuffer focused = Preview("SpeedButton1");
  ASSERT_GT(atRest.Width(), 0);
  ASSERT_GT(focused.Width(), 0);
  ASSERT_NO_FATAL_FAILURE(LaunchWithFocus());
  const pid_t pid = program_->Pid();
  EXPECT_EQ(e2e::Differences(GrabWindow(), e2e::Exactly(atRest)), "");

  ASSERT_TRUE(Key("Tab"));
  EXPECT_EQ(WaitForWindowPicture(e2e::Exactly(focused)), "") << "after one Tab";

  ASSERT_TRUE(Key("Tab"));
  ASSERT_TRUE(Key("Tab"));
  ASSERT_TRUE(Key("Return"));
  Lines expected = LogindCalls("Reboot", pid);
  EXPECT_EQ(WaitForCalls(expected.size()), expected);

  // Held past the server's auto-repeat delay (660 ms by default).
  ASSERT_TRUE(Xdotool({"keydown", "space"}));
  std::this_thread::sleep_for(1500ms);
  ASSERT_TRUE(Xdotool({"keyup", "space"}));
  Append(expected, LogindCalls("Reboot", pid));
  EXPECT_EQ(WaitForCalls(expected.size()), expected);
  // A second request would have come by now.
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(mock_.Calls(), expected);

  ASSERT_TRUE(Key("Escape"));
  ASSERT_NO_FATAL_FAILURE(ExpectProgramEndsCleanly());
}

}  // namespace
