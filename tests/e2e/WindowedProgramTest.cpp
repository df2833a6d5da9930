/*
 * Puts the program on a private X display and drives it with synthetic mouse input. SetUp connects
 * the probe and makes a scratch directory; ProgramOptions points the program's environment at
 * both, and Launch leaves the process in program_ and its window in window_ for the later steps.
 * Pointer steps take window coordinates and add kCentred, the same screen rectangle the pictures
 * are grabbed from. A failed ASSERT here leaves only the helper it is in, so callers wrap these
 * steps in ASSERT_NO_FATAL_FAILURE.
 */
#include "tests/e2e/WindowedProgramTest.h"

#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

namespace e2e {

using namespace std::chrono_literals;

void WindowedProgramTest::SetUp() {
  ASSERT_TRUE(xvfb_.Started()) << xvfb_.Error();
  probe_ = std::make_unique<ScreenProbe>(xvfb_.Name());
  ASSERT_TRUE(probe_->Connected()) << "cannot connect to " << xvfb_.Name();
  char pattern[] = "/tmp/quellon-e2e-XXXXXX";
  // mkdtemp writes the final name over the X's, so the pattern is a writable array and directory_
  // is set only afterwards.
  ASSERT_NE(mkdtemp(pattern), nullptr);
  directory_ = pattern;
  std::filesystem::create_directory(Home());
}

void WindowedProgramTest::TearDown() {
  // The program is released first, while the buses and the directory it was given still exist.
  program_.reset();
  mock_.Stop();
  std::error_code ignored;
  // A test may leave directories it took the write permission from.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory_, ignored)) {
    // is_directory follows links, so without the second test a link would have the permissions of
    // its target outside the directory changed.
    if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) {
      // Added before the iterator's next step, which is when it enters this directory and needs to
      // read it.
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    }
  }
  std::filesystem::remove_all(directory_, ignored);
}

std::string WindowedProgramTest::ProgramErrors() const {
  std::ifstream in(ErrorLog());
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return text.empty() ? "(nothing on standard error)" : "standard error:\n" + text;
}

ChildProcess::Options WindowedProgramTest::ProgramOptions(
    std::vector<std::string> argv,
    const std::map<std::string, std::optional<std::string>>& changes) const {
  ChildProcess::Options options;
  options.Argv = std::move(argv);
  options.Environment = {
      {"DISPLAY", xvfb_.Name()},
      {"DBUS_SYSTEM_BUS_ADDRESS", mock_.SystemBusAddress()},
      {"DBUS_SESSION_BUS_ADDRESS", mock_.SessionBusAddress()},
      {"HOME", Home().string()},
      {"XDG_CACHE_HOME", CacheHome().string()},
  };
  // Assignment replaces a default or adds a name; std::nullopt stays in the map as the mark for
  // removal.
  for (const auto& [name, value] : changes) options.Environment[name] = value;
  options.ErrorPath = ErrorLog().string();
  return options;
}

void WindowedProgramTest::Launch(const ChildProcess::Options& options,
                                 const ExpectedPicture& expected,
                                 std::chrono::milliseconds patience) {
  // A window that opens under the pointer would light up what lies there.
  ASSERT_TRUE(PointAt(-kCentred.X, -kCentred.Y));
  program_ = std::make_unique<ChildProcess>();
  ASSERT_TRUE(program_->Start(options)) << program_->Error();
  window_ = probe_->WaitForTopLevel(program_->Pid(), patience);
  ASSERT_NE(window_, 0u) << "no window appeared; " << ProgramErrors();
  // Checked before the picture, because WaitForWindowPicture grabs kCentred from the screen
  // whatever window_ is.
  ASSERT_EQ(probe_->GeometryOf(window_), kCentred);
  ASSERT_EQ(WaitForWindowPicture(expected, patience), "");
}

std::string WindowedProgramTest::WaitForWindowPicture(const ExpectedPicture& expected,
                                                      std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    std::string differences = Differences(probe_->Grab(kCentred), expected);
    // The deadline is tested after the look, so even a patience of zero compares once.
    if (differences.empty() || std::chrono::steady_clock::now() >= deadline) return differences;
    std::this_thread::sleep_for(20ms);
  }
}

bool WindowedProgramTest::Xdotool(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "xdotool");
  ChildProcess::Options options;
  options.Argv = std::move(arguments);
  options.Environment = {{"DISPLAY", xvfb_.Name()}};
  std::string error;
  const std::optional<int> status = RunToEnd(options, 10s, &error);
  // Records the failure but goes on, so that the caller gets false and can stop its own test.
  EXPECT_TRUE(status && *status == 0) << "xdotool failed: " << error;
  return status && *status == 0;
}

bool WindowedProgramTest::PointAt(int x, int y) {
  const int screenX = kCentred.X + x;
  const int screenY = kCentred.Y + y;
  // xdotool's --sync waits for a motion that never comes when the pointer
  // is there already.
  if (probe_->PointerPosition() == std::make_pair(screenX, screenY)) return true;
  // For example, PointAt(4, 30) moves to (402, 379) on the screen.
  return Xdotool({"mousemove", "--sync", std::to_string(screenX), std::to_string(screenY)});
}

void WindowedProgramTest::CloseWithCloseButton(std::chrono::milliseconds patience) {
  ASSERT_TRUE(ClickAt(kCloseLeft + kCloseSize / 2, kCloseTop + kCloseSize / 2));
  const std::optional<int> status = program_->Wait(patience);
  ASSERT_TRUE(status) << "the program did not end after its close button was clicked";
  // This is the raw wait status: 0 means an exit with code 0, so death by a signal fails too.
  EXPECT_EQ(*status, 0) << ChildProcess::Describe(*status) << "; " << ProgramErrors();
}

}  // namespace e2e
