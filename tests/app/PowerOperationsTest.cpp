/*
 * Drives the form's power handlers, and the functions behind them, against a recording system that
 * logs calls as text instead of performing them. A test sets result fields on that system,
 * triggers a handler or function, then compares the logged text, so both the order and the
 * arguments of the calls are checked. The Windows version and the cached suspend entry live
 * outside the fixture, so they have to be set or forgotten before each test.
 */
#include <gtest/gtest.h>

#include "app/ufrmMain.h"
#include "framework/SysUtils.h"
#include "platform/recording/RecordingSystem.h"
#include "tests/support/HeadlessPlatform.h"

namespace {

using platform::RecordingSystem;
using Calls = std::vector<std::string>;

class PowerOperationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A suspend entry cached by an earlier test would make the look-up calls vanish from this
    // test's log.
    ForgetSuspendEntryForTesting();
    // Version 5.1 on the NT platform is the baseline, so the privilege steps are expected unless a
    // test picks another version.
    UseVersion(platform::kVerPlatformWin32NT, 5, 1);
  }
  void TearDown() override { ForgetSuspendEntryForTesting(); }

  // Changing system.Version alone has no effect on the code under test, which sees the new values
  // only after InitVersionInfo has read them. The log is cleared last so that expectations start
  // with the tested request.
  void UseVersion(std::uint32_t platformId, std::uint32_t major, std::uint32_t minor) {
    system.Version = {major, minor, 0, platformId};
    InitVersionInfo(system);
    system.ClearCalls();
  }

  // Declaration order matters: system refers into platform_, and the form is built after both and
  // destroyed before them.
  HeadlessPlatform platform_;
  RecordingSystem& system = platform_.System();
  TfrmMain form{nullptr};
};

const Calls kPrivilegeStep = {
    "GetCurrentProcess()",
    "OpenProcessToken(process, 0x28, out)",
    "LookupPrivilegeValueA(null, \"SeShutdownPrivilege\", out)",
    "AdjustTokenPrivileges(token, 0, count 1 attributes 2, 16, out, out)",
};

// Takes the list by value, so appending the final call leaves shared lists such as kPrivilegeStep
// unchanged.
Calls With(Calls calls, const std::string& last) {
  calls.push_back(last);
  return calls;
}

TEST_F(PowerOperationsTest, VersionTable) {
  // The rows sit on both sides of the boundary: 5.0 fails and 5.1 passes, while 6.0 passes
  // although its minor number is below 1. Platforms 1 and 0 fail even with high version numbers
  // such as 10.0.
  struct Case {
    std::uint32_t Platform, Major, Minor;
    bool XPOrLater;
  } cases[] = {
      {2, 4, 0, false}, {2, 5, 0, false}, {2, 5, 1, true},  {2, 5, 2, true},   {2, 6, 0, true},
      {2, 6, 1, true},  {2, 10, 0, true}, {1, 5, 1, false}, {1, 10, 0, false}, {0, 6, 0, false},
  };
  for (const Case& c : cases) {
    UseVersion(c.Platform, c.Major, c.Minor);
    EXPECT_EQ(IsWindowsXPOrLater(), c.XPOrLater) << c.Platform << " " << c.Major << "." << c.Minor;
  }
}

// SetUp has already stored 5.1, so the zeros show that a failed query overwrites the earlier
// values rather than keeping them.
TEST_F(PowerOperationsTest, AFailedVersionQueryLeavesZeros) {
  system.VersionResult = platform::FALSE_;
  InitVersionInfo(system);
  EXPECT_EQ(Win32Platform, 0u);
  EXPECT_EQ(Win32MajorVersion, 0u);
  EXPECT_FALSE(IsWindowsXPOrLater());
}

TEST_F(PowerOperationsTest, EachHandlerMakesExactlyItsRequest) {
  struct Case {
    const char* Name;
    void (TfrmMain::*Handler)(TObject*);
    Calls Expected;
  } cases[] = {
      {"lock", &TfrmMain::ACLockExecute, {"LockWorkStation()"}},
      {"log off", &TfrmMain::ACLogoffExecute, {"ExitWindowsEx(0, 0)"}},
      {"restart", &TfrmMain::ACRestartExecute, With(kPrivilegeStep, "ExitWindowsEx(2, 0)")},
      {"power off", &TfrmMain::ACShutdownExecute, With(kPrivilegeStep, "ExitWindowsEx(8, 0)")},
  };
  for (const Case& c : cases) {
    // All cases share one log, so without this the second case would also see the first one's
    // calls.
    system.ClearCalls();
    (form.*c.Handler)(nullptr);
    EXPECT_EQ(system.CallTexts(), c.Expected) << c.Name;
  }
}

TEST_F(PowerOperationsTest, PrivilegeRecordIsBuiltExactly) {
  form.ACRestartExecute(nullptr);
  // A fatal assertion, because the next line takes a reference to element 0.
  ASSERT_EQ(system.Adjustments().size(), 1u);
  const RecordingSystem::AdjustRecord& record = system.Adjustments()[0];
  EXPECT_EQ(record.DisableAll, 0);
  EXPECT_EQ(record.Count, 1u);
  EXPECT_EQ(record.Luid.LowPart, system.ShutdownLuid.LowPart);
  EXPECT_EQ(record.Attributes, platform::kSePrivilegeEnabled);
  EXPECT_EQ(record.BufferLength, 16u);
  EXPECT_TRUE(record.HasPreviousState);
  EXPECT_TRUE(record.HasReturnLength);
  EXPECT_EQ(record.ReturnLengthOnEntry, 0u);
}

// Each failure cuts the privilege sequence short at the failing step, yet the exit request still
// follows and its success is what the function returns. A failed look-up, for example, logs three
// calls and then ExitWindowsEx, with no adjustment.
TEST_F(PowerOperationsTest, EveryPrivilegeFailureStillAsksToExit) {
  struct Case {
    const char* Name;
    bool OpenFails, LookupFails, AdjustFails;
    Calls Expected;
  } cases[] = {
      {"token cannot be opened",
       true,
       false,
       false,
       {"GetCurrentProcess()", "OpenProcessToken(process, 0x28, out)", "ExitWindowsEx(2, 0)"}},
      {"privilege cannot be looked up",
       false,
       true,
       false,
       {"GetCurrentProcess()", "OpenProcessToken(process, 0x28, out)",
        "LookupPrivilegeValueA(null, \"SeShutdownPrivilege\", out)", "ExitWindowsEx(2, 0)"}},
      {"adjustment refused", false, false, true, With(kPrivilegeStep, "ExitWindowsEx(2, 0)")},
  };
  for (const Case& c : cases) {
    // All three results are set in every round, so a failure from the previous case does not carry
    // over.
    system.OpenTokenResult = c.OpenFails ? platform::FALSE_ : platform::TRUE_;
    system.LookupResult = c.LookupFails ? platform::FALSE_ : platform::TRUE_;
    system.AdjustResult = c.AdjustFails ? platform::FALSE_ : platform::TRUE_;
    system.ClearCalls();
    EXPECT_TRUE(ExitWindowsPrivileged(platform::kEwxReboot)) << c.Name;
    EXPECT_EQ(system.CallTexts(), c.Expected) << c.Name;
  }
}

// The log holds just the two exit requests, in the order the handlers ran, with none of the
// privilege steps before them.
TEST_F(PowerOperationsTest, OutsideTheNTFamilyNoTokenIsTouched) {
  UseVersion(platform::kVerPlatformWin32Windows, 4, 90);
  form.ACShutdownExecute(nullptr);
  form.ACRestartExecute(nullptr);
  EXPECT_EQ(system.CallTexts(), (Calls{"ExitWindowsEx(8, 0)", "ExitWindowsEx(2, 0)"}));
}

TEST_F(PowerOperationsTest, ExitResultIsPassedOn) {
  system.ExitResult = platform::FALSE_;
  EXPECT_FALSE(ExitWindowsPrivileged(platform::kEwxPowerOff));
  system.ExitResult = platform::TRUE_;
  EXPECT_TRUE(ExitWindowsPrivileged(platform::kEwxPowerOff));
}

// The positions matter: AFailedLookUpIsRepeatedOnTheNextRequest picks entries 0 and 2 to drop the
// load step.
const Calls kLookUp = {"GetModuleHandleA(\"POWRPROF.dll\")", "LoadLibraryA(\"POWRPROF.dll\")",
                       "GetProcAddress(powrprof, \"SetSuspendState\")"};

// Three requests give six calls: three for the look-up, then one suspend each. Only the first
// suspend argument differs, true for hibernate and false for standby.
TEST_F(PowerOperationsTest, StandbyAndHibernateLookUpOnceThenUseTheCachedEntry) {
  form.ACStandbyExecute(nullptr);
  form.ACHibernateExecute(nullptr);
  form.ACStandbyExecute(nullptr);
  Calls expected = kLookUp;
  expected.push_back("SetSuspendState(SetSuspendState, false, false, false)");
  expected.push_back("SetSuspendState(SetSuspendState, true, false, false)");
  expected.push_back("SetSuspendState(SetSuspendState, false, false, false)");
  EXPECT_EQ(system.CallTexts(), expected);
}

TEST_F(PowerOperationsTest, AnAlreadyLoadedLibraryIsNotLoadedAgain) {
  system.ModuleLoaded = true;
  EXPECT_TRUE(SuspendSystem(false, false, false));
  EXPECT_EQ(system.CallTexts(), (Calls{"GetModuleHandleA(\"POWRPROF.dll\")",
                                       "GetProcAddress(powrprof, \"SetSuspendState\")",
                                       "SetSuspendState(SetSuspendState, false, false, false)"}));
}

// A failure must not be cached, or a library that becomes available later would stay unusable
// until restart.
TEST_F(PowerOperationsTest, AFailedLookUpIsRepeatedOnTheNextRequest) {
  struct Case {
    const char* Name;
    bool Loadable, Exported;
    Calls OneTry;
  } cases[] = {
      {"library missing",
       false,
       true,
       {"GetModuleHandleA(\"POWRPROF.dll\")", "LoadLibraryA(\"POWRPROF.dll\")"}},
      {"export missing", true, false, kLookUp},
  };
  for (const Case& c : cases) {
    ForgetSuspendEntryForTesting();
    // Assigns through the reference, so the object inside platform_ returns to its defaults,
    // including the loaded state and the log. The version values already read by InitVersionInfo
    // are not touched.
    system = RecordingSystem();
    system.ModuleLoadable = c.Loadable;
    system.ExportPresent = c.Exported;
    EXPECT_FALSE(SuspendSystem(false, false, false)) << c.Name;
    EXPECT_EQ(system.CallTexts(), c.OneTry) << c.Name;
    // Clears the log but keeps the loaded state, on which the second try's expected calls depend.
    system.ClearCalls();
    form.ACHibernateExecute(nullptr);
    Calls again = c.OneTry;
    if (!c.Loadable) again[0] = "GetModuleHandleA(\"POWRPROF.dll\")";
    // The library loaded by the first try is found as loaded the second time.
    if (c.Loadable) again = {again[0], again[2]};
    EXPECT_EQ(system.CallTexts(), again) << c.Name;
    // Once it can be found, the next request suspends.
    system.ModuleLoadable = system.ExportPresent = true;
    system.ClearCalls();
    EXPECT_TRUE(SuspendSystem(true, false, false)) << c.Name;
    // Only the last call is compared because the look-up before it differs between the cases: one
    // still has to load the library, the other finds it loaded.
    EXPECT_EQ(system.CallTexts().back(), "SetSuspendState(SetSuspendState, true, false, false)");
  }
}

// Here the look-up succeeds, so the false result comes from the suspend call itself, and the last
// log entry proves that the call was made.
TEST_F(PowerOperationsTest, ARefusedSuspendReportsFalse) {
  system.SuspendResult = 0;
  EXPECT_FALSE(SuspendSystem(false, false, false));
  EXPECT_EQ(system.CallTexts().back(), "SetSuspendState(SetSuspendState, false, false, false)");
}

}  // namespace
