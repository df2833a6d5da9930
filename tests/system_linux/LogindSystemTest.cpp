// LogindSystem against a private bus with a mock logind (and mock desktop
// services on a private session bus): which request reaches which method
// with which arguments, what happens when the bus or logind is missing or
// refuses, when sd-bus is loaded and what the background preparation does,
// and how ShellExecuteA hands its target to the opener.

#include "platform/linux/logind/LogindSystem.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/MockLogind.h"
#include "tests/support/SilentBus.h"

namespace {

using platform::BOOL;
using platform::LogindSystem;
using Lines = std::vector<std::string>;

// One request as the program makes it.
using Request = int (*)(LogindSystem&);

// The wrappers share one signature so that the case tables can hold them as plain function
// pointers. They pass the system's result on unchanged: nonzero for success, 0 for failure.
int Lock(LogindSystem& system) {
  return system.LockWorkStation();
}
int LogOff(LogindSystem& system) {
  return system.ExitWindowsEx(platform::kEwxLogoff, 0);
}
int Reboot(LogindSystem& system) {
  return system.ExitWindowsEx(platform::kEwxReboot, 0);
}
int PowerOff(LogindSystem& system) {
  return system.ExitWindowsEx(platform::kEwxPowerOff, 0);
}

// Looks the export up the way the program does, then calls it.
int Suspend(LogindSystem& system, bool hibernate, bool force) {
  // An already loaded module is preferred; loading is tried only when the handle look-up finds
  // nothing.
  platform::HMODULE module = system.GetModuleHandleA("POWRPROF.dll");
  if (module == nullptr) module = system.LoadLibraryA("POWRPROF.dll");
  // Negative values mark a failure before the request itself was made: -1 for no module, -2 for no
  // export. Tests that run every request without a working logind therefore check for <= 0 instead
  // of == 0.
  if (module == nullptr) return -1;
  platform::FARPROC entry = system.GetProcAddress(module, "SetSuspendState");
  if (entry == nullptr) return -2;
  return system.SetSuspendState(entry, hibernate, force, false);
}
int Standby(LogindSystem& system) {
  return Suspend(system, false, false);
}
int Hibernate(LogindSystem& system) {
  return Suspend(system, true, false);
}

// Name goes into SCOPED_TRACE, so that a failure inside a loop tells which request it was.
struct NamedRequest {
  const char* Name;
  Request Make;
};

const NamedRequest kAllRequests[] = {
    {"lock", Lock},          {"log off", LogOff},  {"reboot", Reboot},
    {"power off", PowerOff}, {"standby", Standby}, {"hibernate", Hibernate},
};

// The test process is itself the caller, so its own process id is what the mock records: for
// process 4711 the expected line is "GetSessionByPID 4711".
std::string PidText() {
  return std::to_string(getpid());
}

// A directory of the test's own, removed with the object.
class TemporaryDirectory {
 public:
  TemporaryDirectory() {
    std::string pattern = "/tmp/quellon-logind-XXXXXX";
    // If no directory could be made, path_ stays empty and the destructor removes nothing.
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TemporaryDirectory() {
    if (!path_.empty()) std::filesystem::remove_all(path_);
  }
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Puts a copy of libsystemd at `target`. Loaded from there, the copy shows
// in this process's mappings under its own name, whatever else was loaded.
void CopySystemdLibrary(const std::filesystem::path& target) {
  // copy_file fails with an exception when the target exists, so each caller copies into a fresh
  // directory.
  std::filesystem::copy_file(QUELLON_SYSTEMD_LIBRARY, target);
}

// Whether `file` is mapped into this process (a library loaded from it).
bool Mapped(const std::filesystem::path& file) {
  std::ifstream maps("/proc/self/maps");
  // The path is the last field of a mapping line. The space in front makes the whole path match,
  // not just the tail of a longer one.
  const std::string suffix = " " + file.string();
  for (std::string line; std::getline(maps, line);) {
    if (line.ends_with(suffix)) return true;
  }
  return false;
}

// The sockets this process holds open, connected or not.
int OpenSockets() {
  int sockets = 0;
  std::error_code error;
  // A descriptor may be closed between listing and reading its link. read_symlink then sets the
  // error and returns an empty path, which is not counted.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    if (std::filesystem::read_symlink(entry.path(), error).string().starts_with("socket:")) {
      ++sockets;
    }
  }
  return sockets;
}

// Checks `done` until it holds, for half a minute at most.
bool Eventually(const std::function<bool()>& done) {
  // 3000 attempts with pauses of 10 ms make the 30 seconds; the time spent in `done` itself comes
  // on top.
  for (int attempt = 0; attempt < 3000; ++attempt) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // One more look after the last pause, so a condition that came true during it still counts.
  return done();
}

// The socket file of a "unix:path=..." bus address.
std::filesystem::path SocketOf(const std::string& address) {
  const std::string prefix = "unix:path=";
  // Drops the 10 characters of the prefix: "unix:path=/tmp/d/system_bus_socket" becomes
  // "/tmp/d/system_bus_socket". An address of another form gives an empty path.
  return address.starts_with(prefix) ? address.substr(prefix.size()) : std::string();
}

// Sets the two options that most tests here vary and leaves the others at their defaults. Tests
// that have to observe the loading itself pass the full path of a copy in place of the bare
// library name.
LogindSystem::Options OptionsFor(bool prepareBuses, std::string library = "libsystemd.so.0") {
  LogindSystem::Options options;
  options.PrepareBuses = prepareBuses;
  options.BusLibrary = std::move(library);
  return options;
}

// Points both bus variables at the mock's addresses before any bus runs. A test that starts
// nothing therefore runs without a bus, and a test may overwrite the variables freely, since
// TearDown() puts back the values saved in SetUp().
class LogindSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The buses of this test only, present or not; never the machine's own.
    Point("DBUS_SYSTEM_BUS_ADDRESS", mock_.SystemBusAddress(), saved_system_);
    Point("DBUS_SESSION_BUS_ADDRESS", mock_.SessionBusAddress(), saved_session_);
  }

  void TearDown() override {
    // The test body's own LogindSystem objects are gone by now, so the environment changes only
    // after their last use of it.
    mock_.Stop();
    Restore("DBUS_SYSTEM_BUS_ADDRESS", saved_system_);
    Restore("DBUS_SESSION_BUS_ADDRESS", saved_session_);
  }

  // Stops whatever runs and starts the mock afresh with these options.
  void Restart(const MockLogind::Options& options) {
    mock_.Stop();
    // A failed ASSERT leaves just this helper. The test is marked as failed, but its body goes on
    // after the call.
    ASSERT_TRUE(mock_.Start(options));
  }

  MockLogind mock_;

 private:
  static void Point(const char* name, const std::string& value, std::optional<std::string>& saved) {
    // The value is copied before setenv, which may invalidate the pointer. An unset variable
    // leaves `saved` empty, and Restore() then unsets it again instead of leaving an empty value
    // behind.
    if (const char* old = std::getenv(name)) saved = old;
    setenv(name, value.c_str(), 1);
  }
  static void Restore(const char* name, const std::optional<std::string>& saved) {
    if (saved) {
      setenv(name, saved->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }

  std::optional<std::string> saved_system_;
  std::optional<std::string> saved_session_;
};

// Sends every request through one system per mode and compares the complete list of calls logind
// received, so an extra call fails the test just as a missing one does.
TEST_F(LogindSystemTest, EachRequestReachesItsLogindMethod) {
  struct Case {
    const char* Name;
    Request Make;
    Lines Expected;
  };
  // Shutdown and power off both end in PowerOff, and forcing changes nothing in what logind is
  // sent. The `true` is logind's interactive argument, which allows polkit to ask the user for a
  // password.
  const Case cases[] = {
      {"lock", Lock, {"GetSessionByPID " + PidText(), "LockSession c1"}},
      {"log off", LogOff, {"GetSessionByPID " + PidText(), "TerminateSession c1"}},
      {"reboot", Reboot, {"Reboot true"}},
      {"power off", PowerOff, {"PowerOff true"}},
      {"shutdown",
       [](LogindSystem& s) { return s.ExitWindowsEx(platform::kEwxShutdown, 0); },
       {"PowerOff true"}},
      {"forced reboot",
       [](LogindSystem& s) {
         return s.ExitWindowsEx(platform::kEwxReboot | platform::kEwxForce, 0);
       },
       {"Reboot true"}},
      {"power off if hung",
       [](LogindSystem& s) {
         return s.ExitWindowsEx(platform::kEwxPowerOff | platform::kEwxForceIfHung, 0);
       },
       {"PowerOff true"}},
      {"standby", Standby, {"Suspend true"}},
      {"hibernate", Hibernate, {"Hibernate true"}},
      {"forced hibernate",
       [](LogindSystem& s) { return Suspend(s, true, true); },
       {"Hibernate true"}},
  };
  // Started without a session bus, so lock and log off find no desktop service and go on to
  // logind.
  ASSERT_TRUE(mock_.Start());
  // Whether the buses were got ready ahead or not, the same calls go out.
  for (const bool prepare : {false, true}) {
    LogindSystem system(OptionsFor(prepare));
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + (prepare ? ", prepared" : ""));
      // The record grows with every request; without clearing it, the reboot case would also see
      // the calls of lock and log off.
      ASSERT_TRUE(mock_.Clear());
      EXPECT_NE(c.Make(system), 0);
      EXPECT_EQ(mock_.Calls(), c.Expected);
    }
  }
}

// The session is found by asking logind for the one this process belongs to. When that look-up is
// refused, the request carries the name "auto", which logind resolves to the caller's session
// itself.
TEST_F(LogindSystemTest, OwnSessionIsFoundByPidOrLeftToLogind) {
  struct Case {
    std::string SessionId;
    bool SessionByPid;
    std::string Expected;
  };
  const Case cases[] = {
      {"c1", true, "c1"},
      // logind escapes the id in the object path ("_32"); the request needs it plain.
      {"2", true, "2"},
      {"c1", false, "auto"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.SessionId + (c.SessionByPid ? " by pid" : " without pid look-up"));
    Restart({.SessionId = c.SessionId, .SessionByPid = c.SessionByPid});
    LogindSystem system;
    EXPECT_NE(system.LockWorkStation(), 0);
    EXPECT_NE(system.ExitWindowsEx(platform::kEwxLogoff, 0), 0);
    // The look-up appears twice because each request makes its own. With session "2" the list
    // reads GetSessionByPID, LockSession 2, GetSessionByPID, TerminateSession 2; a refused look-up
    // is recorded as well.
    EXPECT_EQ(mock_.Calls(),
              (Lines{"GetSessionByPID " + PidText(), "LockSession " + c.Expected,
                     "GetSessionByPID " + PidText(), "TerminateSession " + c.Expected}));
  }
}

// Runs one desktop service at a time and checks that it gets the request in its own form: method
// names and arguments differ from service to service, even for the same log off.
TEST_F(LogindSystemTest, DesktopServicesOnTheSessionBusComeFirst) {
  struct Case {
    const char* Service;
    Request Make;
    Lines Expected;
  };
  const Case cases[] = {
      {"screensaver", Lock, {"Lock"}},
      {"gnome", LogOff, {"Logout 1"}},
      {"kde", LogOff, {"logout"}},
      {"ksmserver", LogOff, {"logout 0 0 0"}},
      {"xfce", LogOff, {"Logout false true"}},
      {"lxqt", LogOff, {"logout"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Service);
    Restart({.SessionBus = true});
    // The service lives on the session bus, so that bus has to be running first.
    ASSERT_TRUE(mock_.AddService(c.Service));
    LogindSystem system;
    EXPECT_NE(c.Make(system), 0);
    EXPECT_EQ(mock_.Calls(c.Service), c.Expected);
    // The empty list matters as much as the service's own: a request that a desktop service
    // accepted must not be sent to logind too.
    EXPECT_EQ(mock_.Calls(), Lines{});
  }
}

TEST_F(LogindSystemTest, GnomeIsAskedBeforeOtherSessionManagers) {
  Restart({.SessionBus = true});
  // xfce is added first on purpose, so that the order of arrival on the bus cannot explain why
  // gnome is asked.
  ASSERT_TRUE(mock_.AddService("xfce"));
  ASSERT_TRUE(mock_.AddService("gnome"));
  LogindSystem system;
  EXPECT_NE(LogOff(system), 0);
  EXPECT_EQ(mock_.Calls("gnome"), Lines{"Logout 1"});
  EXPECT_EQ(mock_.Calls("xfce"), Lines{});
}

// For the lock, a refusal by the desktop is not final: the request falls through to logind, and
// the caller sees success if logind accepts.
TEST_F(LogindSystemTest, ARefusingLockerLeavesTheLockToLogind) {
  Restart({.SessionBus = true});
  ASSERT_TRUE(mock_.AddService("screensaver"));
  ASSERT_TRUE(mock_.Refuse("Lock", "screensaver"));
  LogindSystem system;
  EXPECT_NE(system.LockWorkStation(), 0);
  EXPECT_EQ(mock_.Calls("screensaver"), Lines{"Lock"});
  EXPECT_EQ(mock_.Calls(), (Lines{"GetSessionByPID " + PidText(), "LockSession c1"}));
}

// Log off differs from the lock here. Once a session manager has been asked, its refusal is the
// result, and logind is not told to terminate the session behind its back.
TEST_F(LogindSystemTest, ARefusingSessionManagerIsNotOverruledByLogind) {
  Restart({.SessionBus = true});
  ASSERT_TRUE(mock_.AddService("gnome"));
  ASSERT_TRUE(mock_.Refuse("Logout", "gnome"));
  LogindSystem system;
  EXPECT_EQ(LogOff(system), 0);
  EXPECT_EQ(mock_.Calls("gnome"), Lines{"Logout 1"});
  EXPECT_EQ(mock_.Calls(), Lines{});
}

TEST_F(LogindSystemTest, RefusedRequestsReturnZero) {
  struct Case {
    const char* Method;
    Request Make;
  };
  const Case cases[] = {
      {"LockSession", Lock},  {"TerminateSession", LogOff}, {"Reboot", Reboot},
      {"PowerOff", PowerOff}, {"Suspend", Standby},         {"Hibernate", Hibernate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Method);
    Restart({});
    ASSERT_TRUE(mock_.Refuse(c.Method));
    LogindSystem system;
    // Exactly 0, not merely <= 0: Suspend() returns a negative value when the module or export is
    // not found, so 0 shows that standby and hibernate got as far as the request and were refused
    // there.
    EXPECT_EQ(c.Make(system), 0);
    // Asked once, and the refusal taken as the answer.
    const Lines calls = mock_.Calls();
    // back() on an empty list would be undefined, so the test stops here if nothing was recorded.
    ASSERT_FALSE(calls.empty());
    // Compares the method name alone: "LockSession c1" is cut at the space to "LockSession". A
    // line without a space is taken whole, since find then returns npos.
    EXPECT_EQ(calls.back().substr(0, calls.back().find(' ')), c.Method);
    // The connection stays usable for the next request.
    ASSERT_TRUE(mock_.Clear());
    // The follow-up differs from the method just refused: power off after Reboot, reboot after the
    // other five. Wrapping the literal in std::string makes this a comparison of text, not of
    // pointers.
    EXPECT_NE(
        system.ExitWindowsEx(
            c.Method == std::string("Reboot") ? platform::kEwxPowerOff : platform::kEwxReboot, 0),
        0);
  }
}

// The mock is never started, so both addresses name sockets that do not exist. Standby and
// hibernate already end at the module look-up with -1, the others return 0.
TEST_F(LogindSystemTest, EveryRequestFailsWithoutABus) {
  LogindSystem system;
  for (const NamedRequest& request : kAllRequests) {
    SCOPED_TRACE(request.Name);
    EXPECT_LE(request.Make(system), 0);
  }
}

TEST_F(LogindSystemTest, EveryRequestFailsWhenLogindIsAbsent) {
  // The session bus runs too but has no desktop service on it, so nothing there can take the lock
  // or the log off in logind's place.
  ASSERT_TRUE(mock_.Start({.SessionBus = true, .WithLogind = false}));
  LogindSystem system;
  for (const NamedRequest& request : kAllRequests) {
    SCOPED_TRACE(request.Name);
    EXPECT_LE(request.Make(system), 0);
  }
  // Asked directly, past the failed module look-up.
  EXPECT_EQ(system.SetSuspendState(nullptr, false, false, false), 0);
}

// Takes one system through three stages: no bus, a bus without logind, and logind present. Using
// the same object throughout shows that a failed look-up is not remembered.
TEST_F(LogindSystemTest, PowrProfIsFoundOnlyOnceLogindIsThere) {
  LogindSystem system;
  // No bus at all.
  EXPECT_EQ(system.LoadLibraryA("POWRPROF.dll"), nullptr);
  EXPECT_EQ(system.GetModuleHandleA("POWRPROF.dll"), nullptr);

  // A bus, but no logind on it.
  ASSERT_TRUE(mock_.Start({.WithLogind = false}));
  EXPECT_EQ(system.LoadLibraryA("POWRPROF.dll"), nullptr);

  ASSERT_TRUE(mock_.AddService("logind"));
  // The three spellings used from here on show that case is ignored and that the ".dll" may be
  // left out; all of them give the same handle.
  platform::HMODULE module = system.LoadLibraryA("powrprof.DLL");
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(system.GetModuleHandleA("POWRPROF.dll"), module);
  EXPECT_EQ(system.GetModuleHandleA("PowrProf"), module);
  EXPECT_EQ(system.LoadLibraryA("kernel32.dll"), nullptr);

  platform::FARPROC entry = system.GetProcAddress(module, "SetSuspendState");
  ASSERT_NE(entry, nullptr);
  // Unlike module names, the export has to match in full, and a null module or a null name gives
  // null.
  EXPECT_EQ(system.GetProcAddress(module, "SetSuspendStateEx"), nullptr);
  EXPECT_EQ(system.GetProcAddress(nullptr, "SetSuspendState"), nullptr);
  EXPECT_EQ(system.GetProcAddress(module, nullptr), nullptr);

  EXPECT_NE(system.SetSuspendState(entry, false, false, false), 0);
  // A null entry is turned down before logind is asked, which is why the record below holds a
  // single Suspend although SetSuspendState was called twice.
  EXPECT_EQ(system.SetSuspendState(nullptr, false, false, false), 0);
  EXPECT_EQ(mock_.Calls(), Lines{"Suspend true"});
}

TEST_F(LogindSystemTest, RestartedBusesAreReachedAgain) {
  Restart({.SessionBus = true});
  ASSERT_TRUE(mock_.AddService("screensaver"));
  LogindSystem system;
  // Reboot and lock together cover both connections: the reboot goes over the system bus, the lock
  // over the session bus to the screen saver.
  EXPECT_NE(Reboot(system), 0);
  EXPECT_NE(Lock(system), 0);

  mock_.Stop();
  // The connections opened above are dead now, and requests on them have to fail with 0.
  EXPECT_EQ(Reboot(system), 0);
  EXPECT_EQ(Lock(system), 0);

  // The new buses listen at the same addresses, and the same system has to leave its dead
  // connections and connect again.
  Restart({.SessionBus = true});
  ASSERT_TRUE(mock_.AddService("screensaver"));
  EXPECT_NE(Reboot(system), 0);
  EXPECT_NE(Lock(system), 0);
  // One line each: the requests that failed while the buses were down were not kept back and
  // delivered late.
  EXPECT_EQ(mock_.Calls(), Lines{"Reboot true"});
  EXPECT_EQ(mock_.Calls("screensaver"), Lines{"Lock"});
}

TEST_F(LogindSystemTest, SdBusIsLoadedOnlyOnceARequestNeedsIt) {
  // Declared before the system, so the directory with the library is removed only after the system
  // is gone.
  TemporaryDirectory directory;
  const std::filesystem::path library = directory.Path() / "libsystemd.so.0";
  CopySystemdLibrary(library);
  ASSERT_TRUE(mock_.Start());
  // Preparation is off because it would load the library by itself. The copy's own path lets
  // Mapped() tell this load from that of any other libsystemd in the process.
  LogindSystem system(OptionsFor(false, library));

  // What start-up and the window ask before any button is clicked.
  platform::OsVersionInfo version;
  EXPECT_NE(system.GetVersionExA(&version), 0);
  platform::HANDLE token = nullptr;
  EXPECT_NE(system.OpenProcessToken(system.GetCurrentProcess(), platform::kTokenQuery, &token), 0);
  platform::LUID luid;
  EXPECT_NE(system.LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &luid), 0);
  // Neither of these may load anything: GetModuleHandleA finds no module without trying to
  // connect, and SetSuspendState stops at the null entry. LoadLibraryA is left out because it does
  // need the bus.
  EXPECT_EQ(system.GetModuleHandleA("POWRPROF.dll"), nullptr);
  EXPECT_EQ(system.SetSuspendState(nullptr, false, false, false), 0);
  EXPECT_FALSE(Mapped(library));

  EXPECT_NE(Lock(system), 0);
  EXPECT_TRUE(Mapped(library));
  EXPECT_EQ(mock_.Calls(), (Lines{"GetSessionByPID " + PidText(), "LockSession c1"}));
}

// Covers two ways to fail: a file that is not there, and one that loads but lacks the sd-bus
// functions, for which libc stands in.
TEST_F(LogindSystemTest, AnUnloadableSdBusFailsLikeAMissingBus) {
  TemporaryDirectory directory;
  const struct {
    const char* Name;
    std::string Library;
  } libraries[] = {
      {"no such file", (directory.Path() / "libsystemd.so.0").string()},
      {"no sd-bus in it", "libc.so.6"},
  };
  // A bus, a logind and a screen saver are all running, so the library is the only thing that can
  // make the requests fail.
  Restart({.SessionBus = true});
  ASSERT_TRUE(mock_.AddService("screensaver"));
  for (const auto& library : libraries) {
    for (const bool prepare : {false, true}) {
      SCOPED_TRACE(std::string(library.Name) + (prepare ? ", prepared" : ""));
      LogindSystem system(OptionsFor(prepare, library.Library));
      for (const NamedRequest& request : kAllRequests) {
        SCOPED_TRACE(request.Name);
        EXPECT_LE(request.Make(system), 0);
      }
      EXPECT_EQ(system.LoadLibraryA("POWRPROF.dll"), nullptr);
    }
  }
  // Nothing went out under either library, prepared or not.
  EXPECT_EQ(mock_.Calls(), Lines{});
  EXPECT_EQ(mock_.Calls("screensaver"), Lines{});
}

TEST_F(LogindSystemTest, ALibraryThatTurnsUpIsLoadedOnTheNextRequest) {
  ASSERT_TRUE(mock_.Start());
  for (const bool prepare : {false, true}) {
    SCOPED_TRACE(prepare ? "prepared" : "on demand");
    // A new directory on each pass, so that the second one also begins without the library, at a
    // path that has not been loaded before.
    TemporaryDirectory directory;
    const std::filesystem::path library = directory.Path() / "libsystemd.so.0";
    LogindSystem system(OptionsFor(prepare, library));
    // The first attempt has to fail because the file does not exist yet. The copy made afterwards
    // must be picked up by the same system, so neither this failure nor one in the background
    // preparation may be final.
    EXPECT_EQ(system.LoadLibraryA("POWRPROF.dll"), nullptr);

    CopySystemdLibrary(library);
    ASSERT_TRUE(mock_.Clear());
    EXPECT_NE(Standby(system), 0);
    EXPECT_EQ(mock_.Calls(), Lines{"Suspend true"});
  }
}

TEST_F(LogindSystemTest, PreparedConnectionsCarryTheFirstRequests) {
  TemporaryDirectory directory;
  const std::filesystem::path library = directory.Path() / "libsystemd.so.0";
  CopySystemdLibrary(library);
  Restart({.SessionBus = true});
  ASSERT_TRUE(mock_.AddService("screensaver"));

  // Counted before the system exists, so that its two connections, one for each bus, stand out:
  // with 3 sockets open before, the wait below ends at 5.
  const int socketsBefore = OpenSockets();
  LogindSystem system(OptionsFor(true, library));
  // Loaded and connected to both buses without being asked anything.
  ASSERT_TRUE(Eventually([&] { return OpenSockets() >= socketsBefore + 2; }));
  EXPECT_TRUE(Mapped(library));

  // New connections would find no bus now; the prepared ones still reach it.
  const std::filesystem::path sockets[] = {SocketOf(mock_.SystemBusAddress()),
                                           SocketOf(mock_.SessionBusAddress())};
  // Connecting needs the socket's name in the file system, while an established connection does
  // not. Renaming thus blocks new connections without disturbing the prepared ones.
  for (const auto& socket : sockets) std::filesystem::rename(socket, socket.string() + ".away");
  // The results are only stored here and checked after the sockets have their names back, so a
  // failure cannot leave them renamed and the mock is queried with both buses in place.
  const int locked = Lock(system);
  const int rebooted = Reboot(system);
  for (const auto& socket : sockets) std::filesystem::rename(socket.string() + ".away", socket);

  EXPECT_NE(locked, 0);
  EXPECT_NE(rebooted, 0);
  EXPECT_EQ(mock_.Calls("screensaver"), Lines{"Lock"});
  EXPECT_EQ(mock_.Calls(), Lines{"Reboot true"});
}

TEST_F(LogindSystemTest, APreparationEndsWithItsSystemAndAsksNothing) {
  TemporaryDirectory directory;
  SilentBus silent(directory.Path() / "silent_bus_socket");
  ASSERT_TRUE(silent.Listening());

  // No bus at all.
  { LogindSystem system(OptionsFor(true)); }

  // Buses that answer, left at once or once connected, and never used.
  Restart({.SessionBus = true});
  { LogindSystem system(OptionsFor(true)); }
  {
    // Waits for both connections before leaving, whereas the system above is destroyed right after
    // its construction.
    const int socketsBefore = OpenSockets();
    LogindSystem system(OptionsFor(true));
    EXPECT_TRUE(Eventually([&] { return OpenSockets() >= socketsBefore + 2; }));
  }
  // Preparing connects but makes no calls: not even the session look-up is done ahead of a
  // request.
  EXPECT_EQ(mock_.Calls(), Lines{});

  // Buses that never finish the handshake: leaving does not wait for it.
  setenv("DBUS_SYSTEM_BUS_ADDRESS", silent.Address().c_str(), 1);
  // Both variables change while no LogindSystem exists. The first system below is left at once,
  // the second after a connection is waiting on the silent bus.
  setenv("DBUS_SESSION_BUS_ADDRESS", silent.Address().c_str(), 1);
  { LogindSystem system(OptionsFor(true)); }
  {
    LogindSystem system(OptionsFor(true));
    EXPECT_TRUE(Eventually([&] { return silent.Called(); }));
  }
}

// Buses that take the connection and never answer hold no request past the
// handshake bound (sd-bus alone would wait 90 seconds); a bus that answers
// afterwards is reached on the next request.
TEST_F(LogindSystemTest, SilentBusesFailEachRequestWithinTheHandshakeBound) {
  using namespace std::chrono_literals;
  TemporaryDirectory directory;
  SilentBus silent(directory.Path() / "silent_bus_socket");
  ASSERT_TRUE(silent.Listening());
  setenv("DBUS_SYSTEM_BUS_ADDRESS", silent.Address().c_str(), 1);
  setenv("DBUS_SESSION_BUS_ADDRESS", silent.Address().c_str(), 1);

  for (const bool prepared : {false, true}) {
    SCOPED_TRACE(prepared ? "prepared buses" : "buses opened by the request");
    LogindSystem::Options options = OptionsFor(prepared);
    // Short, so that the six requests in two modes stay quick. With two buses a request may spend
    // about 400 ms in handshakes, which leaves a wide margin to the 10 seconds allowed on a slow
    // machine.
    options.HandshakeTimeout = 200ms;
    LogindSystem system(options);
    for (const NamedRequest& request : kAllRequests) {
      SCOPED_TRACE(request.Name);
      const auto start = std::chrono::steady_clock::now();
      EXPECT_LE(request.Make(system), 0);
      // Two buses at most, each given the bound once: far below sd-bus's own.
      EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    }
  }
  EXPECT_TRUE(silent.Called());

  // The same system reaches working buses once they are there.
  LogindSystem::Options options = OptionsFor(false);
  options.HandshakeTimeout = 200ms;
  LogindSystem system(options);
  // Makes the system run into the silent bus once, so that the success below also shows it
  // recovering from a failed handshake.
  EXPECT_EQ(Reboot(system), 0);
  // The addresses change under a living system. The next request has to read them anew instead of
  // keeping those of its first attempt.
  setenv("DBUS_SYSTEM_BUS_ADDRESS", mock_.SystemBusAddress().c_str(), 1);
  setenv("DBUS_SESSION_BUS_ADDRESS", mock_.SessionBusAddress().c_str(), 1);
  ASSERT_TRUE(mock_.Start());
  EXPECT_NE(Reboot(system), 0);
  EXPECT_EQ(mock_.Calls(), Lines{"Reboot true"});
}

// A logind that takes calls and never answers: look-ups and the lock give
// up after the short answer timeout, the power requests (which polkit may
// hold open for a password) after the long one.
TEST_F(LogindSystemTest, AHungLogindHoldsEachCallOnlyForItsTimeout) {
  using namespace std::chrono_literals;
  ASSERT_TRUE(mock_.Start());
  LogindSystem::Options options = OptionsFor(false);
  // The two bounds lie far enough apart to tell which one applied: a lock makes two calls of at
  // most 200 ms each, about 400 ms in all, while a power request must take at least 1500 ms.
  options.AnswerTimeout = 200ms;
  options.CallTimeout = 1500ms;
  LogindSystem system(options);
  ASSERT_TRUE(mock_.Pause());
  // Continues logind on every way out of the test. Being declared after the system, it is
  // destroyed first, so logind answers again before the system goes.
  struct Continue {
    MockLogind& Mock;
    ~Continue() { Mock.Resume(); }
  } continueLogind{mock_};

  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Lock(system), 0);
  // A session look-up and the lock itself.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);

  start = std::chrono::steady_clock::now();
  // The request ends in a timeout, which counts as a failure just like a refusal.
  EXPECT_EQ(Reboot(system), 0);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, 1500ms) << "a power request was not given the long timeout";
  EXPECT_LT(waited, 10s);

  // The long timeout was the power request's only: the next lock is quick again.
  start = std::chrono::steady_clock::now();
  EXPECT_EQ(Lock(system), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
}

TEST_F(LogindSystemTest, VersionAndPrivilegeCallsSucceedWithoutBusTraffic) {
  // logind runs although no call should need it: a stray call would then be recorded, and the
  // empty list at the end means something.
  ASSERT_TRUE(mock_.Start());
  LogindSystem system;

  platform::OsVersionInfo version;
  ASSERT_NE(system.GetVersionExA(&version), 0);
  EXPECT_EQ(version.dwPlatformId, platform::kVerPlatformWin32NT);
  EXPECT_EQ(version.dwMajorVersion, 10u);
  EXPECT_EQ(version.dwMinorVersion, 0u);

  // Follows the order a program uses to enable the shutdown privilege: open the process token,
  // look up the privilege's LUID, then adjust the token with it. Each step needs the output of the
  // one before.
  platform::HANDLE token = nullptr;
  ASSERT_NE(
      system.OpenProcessToken(system.GetCurrentProcess(),
                              platform::kTokenAdjustPrivileges | platform::kTokenQuery, &token),
      0);
  EXPECT_NE(token, nullptr);
  platform::TOKEN_PRIVILEGES privileges;
  ASSERT_NE(
      system.LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &privileges.Privileges[0].Luid),
      0);
  EXPECT_NE(privileges.Privileges[0].Luid.LowPart, 0u);
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = platform::kSePrivilegeEnabled;
  platform::TOKEN_PRIVILEGES previous;
  platform::DWORD length = 0;
  EXPECT_NE(
      system.AdjustTokenPrivileges(token, false, &privileges, sizeof previous, &previous, &length),
      0);
  EXPECT_EQ(mock_.Calls(), Lines{});
}

// ShellExecuteA, with a script in place of xdg-open that writes down its
// process id and the arguments it received.
class ShellExecuteTest : public ::testing::Test {
 protected:
  // Writes the opener script into the test's directory. It ends its process id and each argument
  // with a NUL, because a target may contain spaces or quotes. It writes to a ".part" file and
  // renames it when complete, so a reader finds either no recording or a whole one.
  void SetUp() override {
    opener_ = directory_ / "opener";
    const std::string recording = Recording().string();
    std::ofstream script(opener_);
    script << "#!/bin/sh\n"
           << "printf '%s\\0' \"$$\" \"$@\" > '" << recording << ".part'\n"
           << "mv '" << recording << ".part' '" << recording << "'\n";
    // Closed before use: this flushes the text, and Linux refuses to execute a file that is still
    // open for writing.
    script.close();
    std::filesystem::permissions(opener_, std::filesystem::perms::owner_all);
  }

  void TearDown() override { std::filesystem::remove_all(directory_); }

  std::filesystem::path Recording() const { return directory_ / "arguments"; }

  // The arguments the opener received, once it has written them down; its
  // process id goes to last_opener_.
  std::optional<Lines> WaitForArguments() {
    // Gives the opener about 10 seconds, since it runs on its own after ShellExecuteA has
    // returned.
    for (int attempt = 0; attempt < 1000; ++attempt) {
      std::ifstream in(Recording(), std::ios::binary);
      if (in) {
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        Lines arguments;
        // Every NUL ends one argument, so empty arguments are kept: the bytes "4711\0-n\0" become
        // "4711" and "-n". The first is then taken off as the process id, leaving {"-n"}.
        for (std::size_t start = 0, end; (end = text.find('\0', start)) != std::string::npos;
             start = end + 1) {
          arguments.push_back(text.substr(start, end - start));
        }
        if (arguments.empty()) return std::nullopt;
        last_opener_ = std::stoi(arguments.front());
        arguments.erase(arguments.begin());
        return arguments;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
  }

  // The state letter of a process ('Z' once it has ended and waits to be
  // collected), or nothing when it is gone.
  static std::optional<char> ProcessState(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return std::nullopt;
    // A line looks like "4711 (opener) Z 1 ...". The name may itself contain spaces or
    // parentheses, so the last ')' is the one to look for; the state letter stands two characters
    // after it.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos || close + 2 >= text.size()) return std::nullopt;
    return text[close + 2];
  }

  // Returned as a temporary, which initializes the caller's object directly, so LogindSystem need
  // not be copyable or movable.
  LogindSystem MakeSystem() const {
    LogindSystem::Options options;
    options.Opener = opener_.string();
    return LogindSystem(options);
  }

  // Made together with the fixture object, before SetUp() needs it for the script and the
  // recording.
  std::filesystem::path directory_ = [] {
    std::string pattern = "/tmp/quellon-opener-XXXXXX";
    return std::filesystem::path(mkdtemp(pattern.data()));
  }();
  std::filesystem::path opener_;
  int last_opener_ = 0;
};

TEST_F(ShellExecuteTest, TheTargetArrivesAsOneUntouchedArgument) {
  // Apart from the plain address, these would be changed or acted upon if they passed through a
  // shell or were split into words; "-n" could also be mistaken for an option.
  const std::string targets[] = {
      "https://example.org/",
      "/home/user/a file with spaces.txt",
      "it's \"quoted\"",
      "a;touch injected",
      "$(touch injected)",
      "`touch injected`",
      "x && touch injected | cat > injected",
      "-n",
      "*",
  };
  LogindSystem system = MakeSystem();
  for (const std::string& target : targets) {
    SCOPED_TRACE(target);
    // Without this, the wait below could return the recording of the previous target.
    std::filesystem::remove(Recording());
    const auto result = reinterpret_cast<std::intptr_t>(
        system.ShellExecuteA(0, "open", target.c_str(), "", "", platform::kSwShowNormal));
    // ShellExecuteA reports success with a value above 32; the values up to 32 are errors.
    EXPECT_GT(result, 32);
    // Exactly one argument is expected. If no recording turns up, the result is empty and compares
    // unequal.
    EXPECT_EQ(WaitForArguments(), Lines{target});
  }
  // An executed "touch injected" would leave its file in the working directory, so both the test's
  // directory and the current one are checked.
  EXPECT_FALSE(std::filesystem::exists(directory_ / "injected"));
  EXPECT_FALSE(std::filesystem::exists("injected"));
}

TEST_F(ShellExecuteTest, OnlyTheOpenVerbAndARealTargetStartTheOpener) {
  struct Case {
    const char* Verb;
    const char* Target;
    bool Starts;
  };
  // A null or empty verb counts as "open", and case does not matter. Another verb, or a target
  // that is null or empty, is refused.
  const Case cases[] = {
      {"open", "https://example.org/", true},
      {nullptr, "https://example.org/", true},
      {"", "https://example.org/", true},
      {"OPEN", "https://example.org/", true},
      {"print", "https://example.org/", false},
      {"open", "", false},
      {"open", nullptr, false},
  };
  LogindSystem system = MakeSystem();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Verb ? c.Verb : "(null)") + " " + (c.Target ? c.Target : "(null)"));
    std::filesystem::remove(Recording());
    const auto result = reinterpret_cast<std::intptr_t>(
        system.ShellExecuteA(0, c.Verb, c.Target, "", "", platform::kSwShowNormal));
    if (c.Starts) {
      EXPECT_GT(result, 32);
      EXPECT_EQ(WaitForArguments(), Lines{c.Target});
    } else {
      // The error range has two ends: a negative value would not be a valid result either.
      EXPECT_LE(result, 32);
      EXPECT_GE(result, 0);
    }
  }
  // A refused case leaves no recording behind, though its opener would have
  // had as long as the started ones took.
  EXPECT_FALSE(std::filesystem::exists(Recording()));
}

// The missing program has to show in the return value of the call itself, not merely in a child
// process that ends unnoticed.
TEST_F(ShellExecuteTest, AMissingOpenerFails) {
  LogindSystem::Options options;
  options.Opener = (directory_ / "no-such-opener").string();
  LogindSystem system(options);
  const auto result = reinterpret_cast<std::intptr_t>(
      system.ShellExecuteA(0, "open", "https://example.org/", "", "", 1));
  EXPECT_LE(result, 32);
}

// An opener that has ended stays behind as a zombie until its parent collects it. The test shows
// that the next ShellExecuteA does this for the earlier opener.
TEST_F(ShellExecuteTest, AnEndedOpenerIsCollected) {
  LogindSystem system = MakeSystem();
  ASSERT_GT(reinterpret_cast<std::intptr_t>(system.ShellExecuteA(0, "open", "first", "", "", 1)),
            32);
  ASSERT_TRUE(WaitForArguments());
  const int first = last_opener_;
  // The recording is written before the script ends, so the process may still be running for a
  // moment after WaitForArguments() returns.
  for (int attempt = 0; attempt < 1000 && ProcessState(first) != 'Z'; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(ProcessState(first), 'Z');

  std::filesystem::remove(Recording());
  ASSERT_GT(reinterpret_cast<std::intptr_t>(system.ShellExecuteA(0, "open", "second", "", "", 1)),
            32);
  // Checked at once, without polling: the first opener must already be collected when the second
  // call returns.
  EXPECT_EQ(ProcessState(first), std::nullopt);
  // Lets the second opener finish its recording before TearDown() removes the directory it writes
  // to.
  ASSERT_TRUE(WaitForArguments());
}

}  // namespace
