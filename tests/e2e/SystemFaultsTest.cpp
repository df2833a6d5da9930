// The real program when the system around it fails: logind refusing or
// answering late, a bus that never answers, buses that are not there, no
// opener on PATH, and the X server going away under the window. Whatever
// fails, the program neither crashes nor hangs, reports nothing, and a
// command line ends with 0.

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/ProgramFixture.h"
#include "tests/support/SilentBus.h"

namespace {

using e2e::ChildProcess;
using e2e::Lines;
using namespace std::chrono_literals;

const std::vector<std::string> kAllSwitches{"/LOCK",     "/LOGOFF",  "/RESTART",
                                            "/SHUTDOWN", "/STANDBY", "/HIBERNATE"};
// What logind receives for kAllSwitches, in order.
const std::vector<std::string> kAllRequests{"LockSession", "TerminateSession", "Reboot",
                                            "PowerOff",    "Suspend",          "Hibernate"};

const e2e::ButtonPlace& ButtonFor(const std::string& request) {
  for (const e2e::ButtonPlace& button : e2e::kButtons) {
    if (button.Request == request) return button;
  }
  throw std::invalid_argument("no button sends " + request);
}

class SystemFaultsTest : public e2e::ProgramFixture {
 protected:
  void ExpectExitedWithZero(const std::optional<int>& status) {
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
        << ChildProcess::Describe(*status) << "; " << ProgramErrors();
  }
  void ExpectNothingReported() { EXPECT_EQ(ErrorLines(), Lines{}) << ProgramErrors(); }
};

// polkit refusing or wanting a password nobody can give, an inhibitor or
// another operation in the way, a sleep state switched off.
const char* const kRefusals[] = {
    "org.freedesktop.DBus.Error.AccessDenied",
    "org.freedesktop.DBus.Error.InteractiveAuthorizationRequired",
    "org.freedesktop.login1.OperationInProgress",
    "org.freedesktop.login1.BlockedByInhibitorLock",
    "org.freedesktop.login1.SleepVerbNotSupported",
};

// Each switch's request is made once; its refusal changes nothing, and the
// next switch goes ahead.
TEST_F(SystemFaultsTest, RefusedRequestsLeaveTheNextSwitchesAlone) {
  ASSERT_TRUE(mock_.Start());
  for (const char* error : kRefusals) {
    SCOPED_TRACE(error);
    for (const std::string& request : kAllRequests) {
      ASSERT_TRUE(mock_.Refuse(request, "logind", error));
    }
    ASSERT_TRUE(mock_.Clear());

    pid_t pid = 0;
    ExpectExitedWithZero(RunSwitches(kAllSwitches, ProgramOptions({}), e2e::kPatience, &pid));
    ExpectNothingReported();
    Lines expected;
    for (const std::string& request : kAllRequests) {
      const Lines calls = e2e::LogindCalls(request, pid);
      expected.insert(expected.end(), calls.begin(), calls.end());
    }
    EXPECT_EQ(mock_.Calls(), expected);
  }
}

// Each click's request is made once; after its refusal the window is as it
// was and answers the next click.
TEST_F(SystemFaultsTest, RefusedRequestsLeaveTheWindowUsable) {
  ASSERT_TRUE(mock_.Start());
  const e2e::ExpectedPicture atRest = e2e::MainWindowPicture(Resources(), 0);
  ASSERT_NO_FATAL_FAILURE(LaunchWindow(atRest));
  for (const char* error : kRefusals) {
    SCOPED_TRACE(error);
    for (const std::string& request : kAllRequests) {
      ASSERT_TRUE(mock_.Refuse(request, "logind", error));
    }
    ASSERT_TRUE(mock_.Clear());
    Lines expected;
    for (const e2e::ButtonPlace& button : e2e::kButtons) {
      SCOPED_TRACE(button.Name);
      ASSERT_TRUE(ClickAt(e2e::ButtonCentreX(button), e2e::kButtonCentreY));
      const Lines calls = e2e::LogindCalls(button.Request, program_->Pid());
      expected.insert(expected.end(), calls.begin(), calls.end());
      EXPECT_EQ(WaitForCalls(expected.size()), expected);
      ASSERT_TRUE(program_->Running()) << ProgramErrors();
    }
    ExpectWindowAnswers();
    ASSERT_TRUE(PointAt(-e2e::kCentred.X, -e2e::kCentred.Y));
    EXPECT_EQ(WaitForWindowPicture(atRest), "");
    EXPECT_EQ(mock_.Calls(), expected) << "a request was repeated";
  }
  ASSERT_NO_FATAL_FAILURE(CloseWithCloseButton());
  ExpectNothingReported();
}

// logind answering late (polkit asking for a password, say): the request
// waits for its answer; a second click meanwhile is neither lost nor
// doubled, but handled once the first request is done.
TEST_F(SystemFaultsTest, ASlowLogindIsWaitedForAndAClickMeanwhileCountsOnce) {
  constexpr double kAnswerSeconds = 4;
  ASSERT_TRUE(mock_.Start());
  ASSERT_TRUE(mock_.Delay("Reboot", kAnswerSeconds));
  const e2e::ExpectedPicture atRest = e2e::MainWindowPicture(Resources(), 0);
  ASSERT_NO_FATAL_FAILURE(LaunchWindow(atRest));

  const int restartX = e2e::ButtonCentreX(ButtonFor("Reboot"));
  const auto firstClick = std::chrono::steady_clock::now();
  ASSERT_TRUE(ClickAt(restartX, e2e::kButtonCentreY));
  // Far enough apart not to make a double click, and well inside the wait.
  std::this_thread::sleep_for(e2e::kBeyondDoubleClick);
  ASSERT_TRUE(ClickAt(restartX, e2e::kButtonCentreY));
  ASSERT_LT(std::chrono::steady_clock::now() - firstClick, 3s) << "the second click came too late";

  EXPECT_EQ(WaitForCalls(2), (Lines{"Reboot true", "Reboot true"}));
  ExpectWindowAnswers();
  ASSERT_TRUE(PointAt(-e2e::kCentred.X, -e2e::kCentred.Y));
  EXPECT_EQ(WaitForWindowPicture(atRest), "");
  EXPECT_EQ(mock_.Calls(), (Lines{"Reboot true", "Reboot true"}));
  ASSERT_NO_FATAL_FAILURE(CloseWithCloseButton());
  ExpectNothingReported();

  // The command line waits too, then goes on with the next switch.
  ASSERT_TRUE(mock_.Clear());
  pid_t pid = 0;
  const auto start = std::chrono::steady_clock::now();
  ExpectExitedWithZero(
      RunSwitches({"/RESTART", "/LOCK"}, ProgramOptions({}), e2e::kPatience, &pid));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::duration<double>(kAnswerSeconds))
      << "the program did not wait for the answer";
  Lines expected{"Reboot true"};
  const Lines lock = e2e::LogindCalls("LockSession", pid);
  expected.insert(expected.end(), lock.begin(), lock.end());
  EXPECT_EQ(mock_.Calls(), expected);
  ExpectNothingReported();
}

// A bus that takes the connection and never answers: sd-bus alone would
// wait 90 seconds for its handshake; the program gives each bus five.
TEST_F(SystemFaultsTest, ABusThatNeverAnswersCostsSecondsNotMinutes) {
  SilentBus silent(Directory() / "silent_bus_socket");
  ASSERT_TRUE(silent.Listening());
  ChildProcess::Options options = ProgramOptions({});
  options.Environment["DBUS_SYSTEM_BUS_ADDRESS"] = silent.Address();
  options.Environment["DBUS_SESSION_BUS_ADDRESS"] = silent.Address();

  auto start = std::chrono::steady_clock::now();
  ExpectExitedWithZero(RunSwitches({"/LOCK"}, options, 30s));
  const auto switchTime = std::chrono::steady_clock::now() - start;
  ExpectNothingReported();
  EXPECT_TRUE(silent.Called());

  options.Argv = {QUELLON_BINARY};
  ASSERT_NO_FATAL_FAILURE(LaunchWindow(e2e::MainWindowPicture(Resources(), 0), options));
  start = std::chrono::steady_clock::now();
  ASSERT_TRUE(ClickAt(e2e::ButtonCentreX(ButtonFor("LockSession")), e2e::kButtonCentreY));
  ExpectWindowAnswers();
  const auto clickTime = std::chrono::steady_clock::now() - start;
  ASSERT_NO_FATAL_FAILURE(CloseWithCloseButton());
  ExpectNothingReported();

  std::cout << "quellon /LOCK took " << std::chrono::duration<double>(switchTime).count()
            << " s; the window answered again after "
            << std::chrono::duration<double>(clickTime).count() << " s\n";
}

// A logind that takes calls and never answers (hung): the lock's session
// look-up and the lock itself each give up after ten seconds.
TEST_F(SystemFaultsTest, AHungLogindCostsTheLockSecondsNotMinutes) {
  ASSERT_TRUE(mock_.Start());
  ASSERT_TRUE(mock_.Pause());
  const auto start = std::chrono::steady_clock::now();
  ExpectExitedWithZero(RunSwitches({"/LOCK"}, ProgramOptions({}), 30s));
  const auto took = std::chrono::steady_clock::now() - start;
  ExpectNothingReported();
  ASSERT_TRUE(mock_.Resume());
  std::cout << "quellon /LOCK against a hung logind took "
            << std::chrono::duration<double>(took).count() << " s\n";
}

// No bus where the environment points, no address at all, or one that is
// no address: the requests that need the missing bus fail quietly, the
// others go through.
TEST_F(SystemFaultsTest, MissingBusesFailOnlyTheRequestsThatNeedThem) {
  const std::string nowhere = "unix:path=" + (Directory() / "no_bus_here").string();
  struct Case {
    const char* Name;
    std::optional<std::string> Session;  // DBUS_SESSION_BUS_ADDRESS; nothing: unset
    bool SessionRuns;                    // the mock's session bus, with a screen saver
    bool SystemRuns;                     // the mock's system bus, with logind
  };
  const Case cases[] = {
      {"no session bus address", std::nullopt, false, true},
      {"a session bus address that leads nowhere", nowhere, false, true},
      {"a session bus address that is no address", "not-an-address", false, true},
      {"no system bus", mock_.SessionBusAddress(), true, false},
      {"neither bus", nowhere, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    mock_.Stop();
    if (c.SessionRuns || c.SystemRuns) {
      ASSERT_TRUE(mock_.Start({.SessionBus = c.SessionRuns, .WithLogind = c.SystemRuns}));
    }
    if (c.SessionRuns) {
      ASSERT_TRUE(mock_.AddService("screensaver"));
    }
    ChildProcess::Options options = ProgramOptions({});
    options.Environment["DBUS_SESSION_BUS_ADDRESS"] = c.Session;
    if (!c.SystemRuns) options.Environment["DBUS_SYSTEM_BUS_ADDRESS"] = nowhere;
    // Without an address sd-bus looks in the runtime directory: a private,
    // empty one, never the user's own bus.
    std::filesystem::create_directories(Directory() / "runtime");
    options.Environment["XDG_RUNTIME_DIR"] = (Directory() / "runtime").string();

    pid_t pid = 0;
    ExpectExitedWithZero(
        RunSwitches({"/LOCK", "/RESTART", "/STANDBY"}, options, e2e::kPatience, &pid));
    ExpectNothingReported();
    if (c.SystemRuns) {
      Lines expected = e2e::LogindCalls("LockSession", pid);
      expected.insert(expected.end(), {"Reboot true", "Suspend true"});
      EXPECT_EQ(mock_.Calls(), expected);
    }
    if (c.SessionRuns) {
      EXPECT_EQ(mock_.Calls("screensaver"), Lines{"Lock"});
    }
  }
}

// The close button is the window's one link label; it opens nothing, so a
// PATH without any opener changes nothing, and no child is left behind.
TEST_F(SystemFaultsTest, NoOpenerOnPathLeavesTheLinkLabelAndTheProgramAlone) {
  ASSERT_TRUE(mock_.Start());
  std::filesystem::create_directories(Directory() / "empty-bin");
  ChildProcess::Options options = ProgramOptions({QUELLON_BINARY});
  options.Environment["PATH"] = (Directory() / "empty-bin").string();
  ASSERT_NO_FATAL_FAILURE(LaunchWindow(e2e::MainWindowPicture(Resources(), 0), options));

  // Pressed and released elsewhere: no click; then a click that ends it.
  ASSERT_TRUE(PointAt(e2e::kCloseCentreX, e2e::kCloseCentreY));
  ASSERT_TRUE(Xdotool({"mousedown", "1"}));
  ASSERT_TRUE(PointAt(100, 45));
  ASSERT_TRUE(Xdotool({"mouseup", "1"}));
  std::this_thread::sleep_for(e2e::kBeyondDoubleClick);
  ASSERT_TRUE(program_->Running()) << ProgramErrors();
  const std::filesystem::path children = "/proc/" + std::to_string(program_->Pid()) + "/task/" +
                                         std::to_string(program_->Pid()) + "/children";
  std::ifstream list(children);
  std::string child;
  EXPECT_FALSE(list >> child) << "the program started process " << child;
  ASSERT_NO_FATAL_FAILURE(CloseWithCloseButton());
  ExpectNothingReported();
  EXPECT_FALSE(std::filesystem::exists(Opened()));
  EXPECT_EQ(mock_.Calls(), Lines{});
}

// The X server going away under the window: the program ends by itself,
// with 0, in one line.
TEST_F(SystemFaultsTest, TheXServerGoingAwayEndsTheProgramCleanly) {
  ASSERT_TRUE(mock_.Start());
  ASSERT_NO_FATAL_FAILURE(LaunchWindow(e2e::MainWindowPicture(Resources(), 0)));
  // The test's own connection goes first: Xlib would end this process too.
  probe_.reset();
  ASSERT_EQ(kill(xvfb_.Pid(), SIGKILL), 0);

  const std::optional<int> status = program_->Wait(e2e::kPatience);
  ASSERT_TRUE(status) << "the program outlived its display; " << ProgramErrors();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
      << ChildProcess::Describe(*status) << "; " << ProgramErrors();
  EXPECT_LE(ErrorLines().size(), 1u) << ProgramErrors();
  EXPECT_EQ(mock_.Calls(), Lines{});
}

}  // namespace
