/*
 * Builds private surroundings for each test and drives the real program in them. SetUp makes the
 * display, the probe and a temporary directory; ProgramOptions turns these into an environment;
 * StartProgram fills program_ and window_, on which the later checks rely. Pointer moves, the
 * geometry check and the window's pictures all count from place_, so a test that changes it must
 * do so before the start. The picture and call waits look first and read the clock afterwards, so
 * even the last look can still succeed.
 */
#include "tests/e2e/ProgramFixture.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace e2e {

using namespace std::chrono_literals;

// With a size of 36, a button at panel column 10 has its centre in panel column 28, which is
// window column 29.
int ButtonCentreX(const ButtonPlace& button) {
  return PanelToWindowX(button.Left + kButtonSize / 2);
}

// For process 42, "LockSession" gives "GetSessionByPID 42" and "LockSession c1", while "PowerOff"
// gives the one line "PowerOff true".
Lines LogindCalls(const std::string& request, pid_t pid) {
  if (request == "LockSession" || request == "TerminateSession") {
    return {"GetSessionByPID " + std::to_string(pid), request + " c1"};
  }
  return {request + " true"};
}

void ProgramFixture::SetUp() {
  ASSERT_TRUE(xvfb_.Started()) << xvfb_.Error();
  probe_ = std::make_unique<ScreenProbe>(xvfb_.Name());
  ASSERT_TRUE(probe_->Connected()) << "cannot connect to " << xvfb_.Name();

  char pattern[] = "/tmp/quellon-e2e-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so the pattern must be a writable array.
  // directory_ stays empty if this fails.
  ASSERT_NE(mkdtemp(pattern), nullptr);
  directory_ = pattern;
  // A recording stand-in for the desktop's opener, first on PATH.
  std::filesystem::create_directory(directory_ / "bin");
  const std::filesystem::path opener = directory_ / "bin" / "xdg-open";
  // The script appends each argument as a line of its own. The file appears only with the first
  // call, which lets a test take its absence as proof that nothing was opened. The temporary
  // stream closes at the end of this statement, so the script is complete before it is made
  // executable.
  std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << Opened().string() << "'\n";
  std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
  std::filesystem::create_directory(Home());
}

void ProgramFixture::TearDown() {
  // The program goes first, before the mock whose buses it was given and before the directory that
  // holds its home, cache and error log.
  program_.reset();
  mock_.Stop();
  std::error_code ignored;
  // A test may leave directories it took the write permission from.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory_, ignored)) {
    // The permission comes back while the iterator stands on the directory, before it steps
    // inside, so the contents can then be listed and removed. Links are left out because
    // permissions() follows them and would change a directory elsewhere.
    if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) {
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    }
  }
  std::filesystem::remove_all(directory_, ignored);
}

std::string ProgramFixture::Resources() const {
  return std::string(QUELLON_SOURCE_DIR) + "/resources";
}

// A log that does not exist yet reads as empty text.
std::string ProgramFixture::ErrorText() const {
  std::ifstream in(ErrorLog());
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string ProgramFixture::ProgramErrors() const {
  const std::string text = ErrorText();
  return text.empty() ? "(nothing on standard error)" : "standard error:\n" + text;
}

Lines ProgramFixture::ErrorLines() const {
  std::ifstream in(ErrorLog());
  Lines lines;
  // Empty lines count as lines, but a final newline adds none: "a\n\nb\n" gives "a", "" and "b".
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

ChildProcess::Options ProgramFixture::ProgramOptions(std::vector<std::string> argv,
                                                     const EnvironmentChanges& changes) const {
  ChildProcess::Options options;
  options.Argv = std::move(argv);
  const char* path = std::getenv("PATH");
  options.Environment = {
      {"DISPLAY", xvfb_.Name()},
      // The X server here, whatever session the tests run in.
      {"WAYLAND_DISPLAY", std::nullopt},
      {"QUELLON_BACKEND", std::nullopt},
      {"DBUS_SYSTEM_BUS_ADDRESS", mock_.SystemBusAddress()},
      {"DBUS_SESSION_BUS_ADDRESS", mock_.SessionBusAddress()},
      {"PATH", (directory_ / "bin").string() + ":" + (path != nullptr ? path : "/usr/bin:/bin")},
      {"HOME", Home().string()},
      {"XDG_CACHE_HOME", CacheHome().string()},
  };
  // Standard error is checked line by line: under the leak checker, the list
  // of the suppressions it used is not the program's to answer for.
  if (const char* leakOptions = std::getenv("LSAN_OPTIONS")) {
    options.Environment["LSAN_OPTIONS"] = std::string(leakOptions) + ":print_suppressions=0";
  }
  // Applied last, so a test's value replaces the one set above, and std::nullopt takes the name
  // away.
  for (const auto& [name, value] : changes) options.Environment[name] = value;
  options.ErrorPath = ErrorLog().string();
  return options;
}

// PointAt adds place_ to what it is given, so the negated place is the screen's corner: -398 + 398
// = 0 and -349 + 349 = 0.
void ProgramFixture::StartProgram(const ChildProcess::Options& options,
                                  std::chrono::milliseconds patience) {
  // A window that opens under the pointer would light up what lies there.
  ASSERT_TRUE(PointAt(-place_.X, -place_.Y));
  // A second start in the same test replaces the earlier ChildProcess here.
  program_ = std::make_unique<ChildProcess>();
  ASSERT_TRUE(program_->Start(options)) << program_->Error();
  window_ = probe_->WaitForTopLevel(program_->Pid(), patience);
  ASSERT_NE(window_, 0u) << "no window appeared; " << ProgramErrors();
}

void ProgramFixture::LaunchWindow(const ExpectedPicture& expected) {
  LaunchWindow(expected, ProgramOptions({QUELLON_BINARY}));
}

void ProgramFixture::LaunchWindow(const ExpectedPicture& expected,
                                  const ChildProcess::Options& options,
                                  std::chrono::milliseconds patience) {
  // A failed ASSERT leaves only the function it stands in. Without this wrapper the checks below
  // would go on with no window.
  ASSERT_NO_FATAL_FAILURE(StartProgram(options, patience));
  // The picture is grabbed from the screen at place_, not from window_. Checking the geometry
  // first reports a misplaced window as such, rather than as many differing pixels after the whole
  // wait.
  ASSERT_EQ(probe_->GeometryOf(window_), place_);
  ASSERT_EQ(WaitForWindowPicture(expected, patience), "");
}

std::optional<int> ProgramFixture::RunSwitches(const std::vector<std::string>& arguments,
                                               const ChildProcess::Options& base,
                                               std::chrono::milliseconds timeout, pid_t* pid) {
  ChildProcess::Options options = base;
  // Only the environment and the error log of `base` count; its Argv is replaced. No shell is
  // involved, so an argument with a space stays one word.
  options.Argv = {QUELLON_BINARY};
  options.Argv.insert(options.Argv.end(), arguments.begin(), arguments.end());
  std::ostringstream named;
  named << "quellon";
  for (const std::string& argument : arguments) named << ' ' << argument;

  ChildProcess child;
  EXPECT_TRUE(child.Start(options)) << child.Error();
  if (pid != nullptr) *pid = child.Pid();
  const std::optional<int> status = child.Wait(timeout);
  if (!status) {
    ADD_FAILURE() << named.str() << " did not end within " << timeout.count() << " ms; "
                  << ProgramErrors();
  }
  return status;
}

bool ProgramFixture::Xdotool(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "xdotool");
  ChildProcess::Options options;
  options.Argv = std::move(arguments);
  options.Environment = {{"DISPLAY", xvfb_.Name()}};
  std::string error;
  const std::optional<int> status = RunToEnd(options, 10s, &error);
  EXPECT_TRUE(status && *status == 0) << "xdotool failed: " << error;
  // Returned as well as expected, so that ClickAt does not click where the pointer happens to be
  // after a failed move.
  return status && *status == 0;
}

bool ProgramFixture::PointAt(int x, int y) {
  const int screenX = place_.X + x;
  const int screenY = place_.Y + y;
  // xdotool's --sync waits for a motion that never comes when the pointer
  // is there already.
  if (probe_->PointerPosition() == std::make_pair(screenX, screenY)) return true;
  return Xdotool({"mousemove", "--sync", std::to_string(screenX), std::to_string(screenY)});
}

std::string ProgramFixture::WaitForPicture(const ScreenProbe::Geometry& area,
                                           const ExpectedPicture& expected,
                                           std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    std::string differences = Differences(probe_->Grab(area), expected);
    if (differences.empty() || std::chrono::steady_clock::now() >= deadline) return differences;
    std::this_thread::sleep_for(20ms);
  }
}

// This tells something only if the pointer was elsewhere before: when it already rests on a lit
// button, PointAt moves nothing and the first look matches.
void ProgramFixture::ExpectWindowAnswers() {
  ASSERT_TRUE(PointAt(kCloseCentreX, kCloseCentreY));
  EXPECT_EQ(WaitForPicture({place_.X + kCloseLeft, place_.Y + kCloseTop, kCloseSize, kCloseSize},
                           ClosePicture(Resources(), 1)),
            "")
      << "the close button does not light up; " << ProgramErrors();
}

// May return more than `count` calls, or fewer once the time is up, so callers compare the whole
// list with what they expect.
Lines ProgramFixture::WaitForCalls(std::size_t count, const std::string& service) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  for (;;) {
    Lines calls = mock_.Calls(service);
    if (calls.size() >= count || std::chrono::steady_clock::now() >= deadline) return calls;
    std::this_thread::sleep_for(50ms);
  }
}

void ProgramFixture::CloseWithCloseButton(std::chrono::milliseconds patience) {
  ASSERT_TRUE(ClickAt(kCloseCentreX, kCloseCentreY));
  ASSERT_NO_FATAL_FAILURE(ExpectProgramEndsCleanly(patience));
}

void ProgramFixture::ExpectProgramEndsCleanly(std::chrono::milliseconds patience) {
  // This is a wait status, not an exit code: 0 means a normal exit with 0, and an end by a signal
  // is never 0.
  const std::optional<int> status = program_->Wait(patience);
  ASSERT_TRUE(status) << "the program did not end after its close button was clicked";
  EXPECT_EQ(*status, 0) << ChildProcess::Describe(*status) << "; " << ProgramErrors();
}

// The process belongs to the caller's object, which has to live as long as the test needs the
// window manager.
void ProgramFixture::StartWindowManager(ChildProcess& windowManager) {
  ChildProcess::Options options;
  options.Argv = {"openbox", "--sm-disable"};
  options.Environment = {{"DISPLAY", xvfb_.Name()}, {"HOME", Home().string()}};
  ASSERT_TRUE(windowManager.Start(options)) << windowManager.Error();
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  for (;;) {
    ChildProcess::Options ask;
    ask.Argv = {"wmctrl", "-m"};
    ask.Environment = {{"DISPLAY", xvfb_.Name()}};
    // A started openbox does not manage windows at once. wmctrl -m fails until a window manager
    // has announced itself on the display, so it is asked again until it succeeds.
    const std::optional<int> found = RunToEnd(ask, 10s);
    if (found && *found == 0) return;
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "openbox did not start";
    std::this_thread::sleep_for(50ms);
  }
}

}  // namespace e2e
