#pragma once
// The system requests on Linux: systemd-logind over sd-bus, and xdg-open.
//
// Implements:
// - LockWorkStation: the desktop's screen locker (org.freedesktop.ScreenSaver
//   Lock on the session bus) when that name has an owner and accepts; else
//   logind LockSession for the caller's own session, which the desktops'
//   lockers follow.
// - ExitWindowsEx: log-off asks the desktop's session manager to log out
//   without confirmation (GNOME and its relatives, KDE Plasma, Xfce, LXQt),
//   else logind TerminateSession for the own session; restart → Reboot,
//   power off (and kEwxShutdown) → PowerOff.
// - "POWRPROF.dll" and its SetSuspendState export → Suspend or Hibernate.
//   The module is only "loaded" while logind is reachable, so a missing bus
//   (or libsystemd) makes the caller's look-up fail and be repeated on its
//   next request.
// - Power requests are interactive: polkit may ask for a password while the
//   call is open. No request forces anything, so inhibitors are honoured.
// - Version numbers of an NT 10.0 system; the token and privilege calls
//   succeed without any bus traffic, as polkit authorises each request when
//   it is made.
// - ShellExecuteA "open": xdg-open started with posix_spawnp, the target as
//   its one argument, never through a shell; not waited for.
// - sd-bus is loaded from libsystemd when the first request needs a bus, so
//   starts without a request never load it. When requests are expected right
//   away, a background job loads it and connects both buses up to their
//   Hello meanwhile; the first request waits for it to hand over. Nothing is
//   sent to logind ahead of a request.
//
// Leaves out: kEwxForce and kEwxForceIfHung (ignored), the force and
// disable-wake-up arguments of SetSuspendState (logind has no such options),
// ShellExecuteA's parameters, directory and show command, and every verb but
// "open". Every request waits for its reply, because polkit checks the caller
// while the call is open; a failed or refused request returns 0 and changes
// nothing else.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/SystemApi.h"
#include "platform/linux/BackgroundJobs.h"
#include "platform/linux/sdbus/SdBusPtr.h"

namespace platform {

class LogindSystem : public ISystemApi {
 public:
  struct Options {
    // Program that opens a target with the desktop's preferred application;
    // found through PATH unless it holds a slash.
    std::string Opener = "xdg-open";
    // How long a power request (restart, power off, standby, hibernate)
    // waits for its reply. Generous, because polkit may be showing a
    // password prompt for the user to answer meanwhile.
    std::chrono::microseconds CallTimeout = std::chrono::seconds(120);
    // How long every other call waits: look-ups, and the lock and log-off
    // requests, which polkit does not hold open for the user's own session.
    // A service that has hung costs a lock at most two of these.
    std::chrono::microseconds AnswerTimeout = std::chrono::seconds(10);
    // How long a connection may take from its opening until it is ready
    // (authenticated, Hello answered); a bus slower than that counts as
    // unreachable for the request at hand. A working bus needs milliseconds;
    // one that accepts and never answers would otherwise hold a request for
    // sd-bus's own 90 seconds.
    std::chrono::microseconds HandshakeTimeout = std::chrono::seconds(5);
    // The library sd-bus is loaded from: a name the dynamic linker looks
    // for, or a path.
    std::string BusLibrary = "libsystemd.so.0";
    // Requests are expected right away: get the buses ready in the
    // background from construction on.
    bool PrepareBuses = false;
  };

  LogindSystem();
  explicit LogindSystem(Options options);
  // Ends the preparation, if any; collects openers that have already ended,
  // and any still running are left to finish on their own.
  ~LogindSystem() override;
  LogindSystem(const LogindSystem&) = delete;
  LogindSystem& operator=(const LogindSystem&) = delete;

  BOOL GetVersionExA(OsVersionInfo* info) noexcept override;
  HANDLE GetCurrentProcess() noexcept override;
  HMODULE GetModuleHandleA(const char* moduleName) noexcept override;
  HMODULE LoadLibraryA(const char* moduleName) noexcept override;
  FARPROC GetProcAddress(HMODULE module, const char* procName) noexcept override;

  BOOL LockWorkStation() noexcept override;
  BOOL ExitWindowsEx(UINT flags, DWORD reason) noexcept override;

  BOOL OpenProcessToken(HANDLE process, DWORD desiredAccess, HANDLE* token) noexcept override;
  BOOL LookupPrivilegeValueA(const char* systemName, const char* name,
                             LUID* luid) noexcept override;
  BOOL AdjustTokenPrivileges(HANDLE token, BOOL disableAllPrivileges, TOKEN_PRIVILEGES* newState,
                             DWORD bufferLength, TOKEN_PRIVILEGES* previousState,
                             DWORD* returnLength) noexcept override;

  BOOLEAN SetSuspendState(FARPROC entry, BOOLEAN hibernate, BOOLEAN forceCritical,
                          BOOLEAN disableWakeEvent) noexcept override;

  HINSTANCE ShellExecuteA(WindowId owner, const char* operation, const char* file,
                          const char* parameters, const char* directory,
                          int showCommand) noexcept override;

 private:
  // The logind Manager methods this system calls.
  enum class LogindMethod {
    PowerOff,
    Reboot,
    Suspend,
    Hibernate,
    LockSession,
    TerminateSession,
    GetSessionByPID,
    Count
  };
  static const char* MethodName(LogindMethod method);

  // The sd-bus table, loaded on first use; null while it cannot be loaded,
  // so the next request tries again.
  const SdBusLibrary* Library();
  // The buses, opened on first use; null while they cannot be reached, so
  // the next request tries again.
  sd_bus* SystemBus();
  sd_bus* SessionBus();
  SdBusPtr OpenBus(int (*open)(sd_bus**)) const;
  // Opens `bus` if needed and completes its handshake, giving up (and
  // resetting it) once `readyBy` has passed.
  void Connect(SdBusPtr& bus, std::uint64_t& readyBy, int (*open)(sd_bus**));
  std::uint64_t HandshakeDeadline() const;

  // The preparation, a background job: loads the library and opens both
  // buses into the members below, which nothing else touches until it has
  // ended.
  void StartPreparation();
  void Prepare();
  // Waits for the preparation, cutting short any handshake still under way.
  // Every use of the library or the buses comes after it.
  void FinishPreparation();

  bool LogindReachable();
  BOOL CallPower(LogindMethod method);
  BOOL CallForOwnSession(LogindMethod method);
  std::string OwnSessionId(SdBusPtr& bus);
  BOOL LogOff();
  void CollectOpeners();

  Options options_;
  const SdBusLibrary* library_ = nullptr;
  SdBusPtr systemBus_;
  SdBusPtr sessionBus_;
  // When each connection's handshake must be done (CLOCK_MONOTONIC
  // microseconds), set as it is opened.
  std::uint64_t systemReadyBy_ = 0;
  std::uint64_t sessionReadyBy_ = 0;
  bool powrprofLoaded_ = false;
  std::vector<pid_t> openers_;
  // Readable once the preparation is to stop; -1 when none was started.
  int handoverFd_ = -1;
  JoinableJob preparation_;
};

}  // namespace platform
