/*
 * Runs the whole program in-process against a headless window backend and a recording system, then
 * checks which system requests it made and what became of its window. A run returns only when the
 * program has ended, so most checks read the records that the backend and the system keep
 * afterwards. Tests that must see or close a live window do it from the backend's OnIdle hook,
 * which runs inside the program's loop. Those records carry over from run to run, so the
 * table-driven tests assign a fresh backend before each case.
 */
#include <gtest/gtest.h>

#include "app/Quellon.h"
#include "app/ufrmMain.h"
#include "framework/Application.h"
#include "tests/support/HeadlessPlatform.h"

namespace {

using Calls = std::vector<std::string>;

// The requests the program made, without the look-ups and token steps.
Calls Requests(const platform::RecordingSystem& system) {
  Calls requests;
  for (const auto& call : system.Calls()) {
    // The order of the calls is kept, because the tests compare whole sequences. A request under
    // another name is dropped here, so a new kind of request must be added to this condition
    // before a test can notice it.
    if (call.Name == "LockWorkStation" || call.Name == "ExitWindowsEx" ||
        call.Name == "SetSuspendState") {
      requests.push_back(call.Text());
    }
  }
  return requests;
}

// These are compared with the recorded calls as plain text, so they must match the recorder's
// format to the letter.
const char* const kLock = "LockWorkStation()";
const char* const kLogoff = "ExitWindowsEx(0, 0)";
const char* const kRestart = "ExitWindowsEx(2, 0)";
const char* const kPowerOff = "ExitWindowsEx(8, 0)";
// Standby and hibernate go through the same function and differ only in the first flag.
const char* const kStandby = "SetSuspendState(SetSuspendState, false, false, false)";
const char* const kHibernate = "SetSuspendState(SetSuspendState, true, false, false)";

class ProgramTest : public ::testing::Test {
 protected:
  // The suspend entry is not part of the fixture, so it is cleared on both sides of a test;
  // otherwise one run's look-up could serve the next.
  void SetUp() override { ForgetSuspendEntryForTesting(); }
  void TearDown() override { ForgetSuspendEntryForTesting(); }

  int Run(std::vector<std::string> args) {
    // The program's own name goes first, as in argv, so the cases list only what a user would type
    // after it.
    args.insert(args.begin(), "quellon");
    return RunQuellon(platform_.Services(), std::move(args));
  }

  // The program's one top-level window, alive or already gone.
  const platform::HeadlessBackend::Window& MainWindow() const {
    // A destroyed window keeps its record in the backend, which is why callers can still read its
    // counts and style after the run.
    EXPECT_EQ(backend.Windows().size(), 1u);
    return backend.Windows().begin()->second;
  }

  // Must stay ahead of the two references, which are initialized from it. Assigning to a reference
  // resets the object in place, so the services handed out by platform_ go on pointing at it.
  HeadlessPlatform platform_;
  platform::HeadlessBackend& backend = platform_.Backend();
  platform::RecordingSystem& system = platform_.System();
};

TEST_F(ProgramTest, SwitchesArePerformedInArgumentOrder) {
  // A switch is a whole argument with its slash, in upper or lower case. Near misses such as
  // "/LOCKS" or " /LOCK" do nothing, unknown words are skipped without stopping the rest, and a
  // repeated switch is performed twice.
  struct Case {
    std::vector<std::string> Args;
    Calls Expected;
  } cases[] = {
      {{"/LOCK"}, {kLock}},
      {{"/lock"}, {kLock}},
      {{"/Lock"}, {kLock}},
      {{"LOCK"}, {}},
      {{"-LOCK"}, {}},
      {{"/LOCK:"}, {}},
      {{"/LOCKS"}, {}},
      {{"/LO", "CK"}, {}},
      {{" /LOCK"}, {}},
      {{"/LOCK", "/STANDBY"}, {kLock, kStandby}},
      {{"/STANDBY", "/LOCK"}, {kStandby, kLock}},
      {{"/LOCK", "/LOCK"}, {kLock, kLock}},
      {{"/LOCK", "abc"}, {kLock}},
      {{"abc"}, {}},
      {{""}, {}},
      {{"/logoff", "/restart", "/shutdown", "/standby", "/hibernate"},
       {kLogoff, kRestart, kPowerOff, kStandby, kHibernate}},
      {{"/SHUTDOWN"}, {kPowerOff}},
      {{"/HiBeRnAtE", "nonsense", "/Restart"}, {kHibernate, kRestart}},
  };
  for (const Case& c : cases) {
    std::string label;
    // The brackets make an empty argument or a leading blank visible in a failure message: "
    // /LOCK" shows as "[ /LOCK]".
    for (const std::string& arg : c.Args) label += "[" + arg + "]";
    SCOPED_TRACE(label);
    backend = platform::HeadlessBackend();
    system = platform::RecordingSystem();
    ForgetSuspendEntryForTesting();
    // Unknown arguments give 0 too. Even "abc" or "" makes the program end by itself, whereas
    // without arguments it waits to be closed.
    EXPECT_EQ(Run(c.Args), 0);
    EXPECT_EQ(Requests(system), c.Expected);
    // The program ended by itself, after showing its window once.
    EXPECT_FALSE(backend.RanDry());
    const auto& window = MainWindow();
    EXPECT_EQ(window.ShowCount, 1);
    EXPECT_GE(window.PresentCount, 1);
    EXPECT_TRUE(window.Destroyed);
  }
}

// Notes whether any window was on screen when the lock was requested.
class VisibilityProbe : public platform::RecordingSystem {
 public:
  explicit VisibilityProbe(const platform::HeadlessBackend& backend) : backend_(backend) {}
  platform::BOOL LockWorkStation() noexcept override {
    // Sampled before the call is passed on, while the windows are as the program left them. The
    // base class still records the call, so Requests works on the probe as well.
    windowsAtRequest = backend_.Windows().size();
    for (const auto& [id, window] : backend_.Windows()) anyVisible = anyVisible || window.Visible;
    return platform::RecordingSystem::LockWorkStation();
  }
  std::size_t windowsAtRequest = 0;
  bool anyVisible = false;

 private:
  const platform::HeadlessBackend& backend_;
};

TEST_F(ProgramTest, RequestsAreMadeWhileTheWindowIsStillHidden) {
  VisibilityProbe probe(backend);
  // Run would pass the fixture's own system, so the services are put together here with the probe
  // in its place.
  EXPECT_EQ(RunQuellon({&backend, &probe, &platform_.Text()}, {"quellon", "/LOCK"}), 0);
  // The window was created, hidden, while the layout was read.
  EXPECT_EQ(probe.windowsAtRequest, 1u);
  EXPECT_FALSE(probe.anyVisible);
  EXPECT_EQ(Requests(probe), (Calls{kLock}));
}

TEST_F(ProgramTest, WithoutArgumentsTheWindowStaysUntilClosed) {
  int idles = 0;
  platform::WindowId shown = 0;
  platform::Rect bounds;
  bool visible = false;
  std::string title;
  std::uint32_t style = 0;
  backend.OnIdle = [&] {
    ++idles;
    if (idles == 1) {
      // The handle has to be taken during the run, because frmMain is null again once the program
      // has ended.
      shown = frmMain->WindowHandle();
      const auto* window = backend.Find(shown);
      if (window == nullptr) {
        ADD_FAILURE() << "no main window at the first idle";
        return false;
      }
      visible = window->Visible;
      bounds = window->Bounds;
      style = window->Params.Style;
      title = backend.ApplicationTitle();
      // Nothing happens on its own: idle again, then the user closes it.
      return true;
    }
    // Reaching a second idle with the window still visible shows that it did not close by itself
    // after the first.
    if (idles == 2) {
      EXPECT_TRUE(backend.Find(shown) != nullptr && backend.Find(shown)->Visible);
      backend.RequestClose(shown);
      return true;
    }
    return false;
  };
  EXPECT_EQ(Run({}), 0);
  EXPECT_GE(idles, 2);
  EXPECT_FALSE(backend.RanDry());
  EXPECT_TRUE(visible);
  // The centred place on a 1024 x 768 screen: (1024 - 228) / 2 = 398 and (768 - 69) / 2 = 349, the
  // half dropped.
  EXPECT_EQ(bounds, (platform::Rect{398, 349, 398 + 228, 349 + 69}));
  EXPECT_EQ(title, "Quellon 2007");
  EXPECT_TRUE(style & platform::kStylePopup);
  EXPECT_FALSE(style & platform::kStyleCaption);
  EXPECT_TRUE(Requests(system).empty());
  // The program's end took the window, its global and the framework down.
  EXPECT_TRUE(backend.Find(shown)->Destroyed);
  EXPECT_EQ(frmMain, nullptr);
  EXPECT_EQ(Application, nullptr);
}

TEST_F(ProgramTest, CentresOnAnyScreenAndNeverGoesNegative) {
  // Halves are dropped: 1080 - 69 = 1011 gives a top of 505. On the 200 x 50 screen both
  // differences are negative, so the window goes to 0, 0 and keeps its full 228 x 69.
  struct Case {
    int Width, Height;
    platform::Rect Expected;
  } cases[] = {
      {1024, 768, {398, 349, 626, 418}},
      {1920, 1080, {846, 505, 1074, 574}},
      {1025, 769, {398, 350, 626, 419}},
      {200, 50, {0, 0, 228, 69}},
  };
  for (const Case& c : cases) {
    backend = platform::HeadlessBackend();
    // Set after the fresh backend is assigned, which would otherwise replace the size.
    backend.SetScreenSize(c.Width, c.Height);
    platform::Rect bounds;
    backend.OnIdle = [&] {
      bounds = backend.Find(frmMain->WindowHandle())->Bounds;
      backend.RequestClose(frmMain->WindowHandle());
      backend.OnIdle = nullptr;
      return true;
    };
    EXPECT_EQ(Run({}), 0);
    EXPECT_EQ(bounds, c.Expected) << c.Width << "x" << c.Height;
  }
}

TEST_F(ProgramTest, DropShadowFromVersion51On) {
  // Major and minor count together: 10.0 has the shadow although its minor number is below 1.
  // Platform 1 has none even at 5.1.
  struct Case {
    std::uint32_t Platform, Major, Minor;
    bool Shadow;
  } cases[] = {{2, 5, 0, false}, {2, 5, 1, true}, {2, 10, 0, true}, {1, 5, 1, false}};
  for (const Case& c : cases) {
    backend = platform::HeadlessBackend();
    system = platform::RecordingSystem();
    system.Version = {c.Major, c.Minor, 0, c.Platform};
    // The argument is no switch, but it makes the program end without an idle hook to close it.
    Run({"/x"});
    bool shadow = MainWindow().Params.ClassStyle & platform::kClassStyleDropShadow;
    EXPECT_EQ(shadow, c.Shadow) << c.Platform << " " << c.Major << "." << c.Minor;
  }
}

TEST_F(ProgramTest, HugeAndArbitraryArgumentsAreIgnoredSafely) {
  std::string noise;
  // Runs through the byte values 1 to 255 again and again, leaving out 0, which cannot occur
  // inside a command-line argument.
  for (int i = 0; i < 4096; ++i) noise += static_cast<char>(i % 255 + 1);
  // The real switch comes last, so its request shows that the megabyte of letters and the noise
  // before it did not stop the scan.
  EXPECT_EQ(Run({std::string(1 << 20, 'L'), noise, "/LOCK"}), 0);
  EXPECT_EQ(Requests(system), (Calls{kLock}));
}

// Without its window the program cannot run: it says so, naming the window,
// and ends with 1 rather than running on with nothing on screen.
TEST_F(ProgramTest, AMainWindowTheSystemRefusesEndsTheProgramWithAMessage) {
  backend.RefuseWindows(1000);
  // The message is written during the run, so the capture has to be open before it.
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run({}), 1);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "quellon: the system refused to create the window of frmMain (TfrmMain)\n");
  EXPECT_EQ(frmMain, nullptr);
  EXPECT_TRUE(backend.Windows().empty());
  EXPECT_TRUE(Requests(system).empty());
}

}  // namespace
