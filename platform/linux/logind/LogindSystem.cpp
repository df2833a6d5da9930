#include "platform/linux/logind/LogindSystem.h"

#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/AsciiText.h"
#include "platform/StartupMarks.h"
#include "platform/linux/BackgroundJobs.h"
#include "platform/linux/sdbus/SdBusError.h"
#include "platform/linux/sdbus/SdBusHandshake.h"
#include "platform/linux/sdbus/SdBusMessagePtr.h"

extern char** environ;

namespace platform {

namespace {

// Where a D-Bus service answers: its bus name, object path and interface.
struct BusLocator {
  const char* Service;
  const char* Path;
  const char* Interface;
};

constexpr BusLocator kLogind{"org.freedesktop.login1", "/org/freedesktop/login1",
                             "org.freedesktop.login1.Manager"};
constexpr const char* kLogindSessionPrefix = "/org/freedesktop/login1/session";
// logind's name for "the caller's session", used when it cannot be found by PID.
constexpr const char* kAutoSession = "auto";

constexpr BusLocator kBusDriver{"org.freedesktop.DBus", "/org/freedesktop/DBus",
                                "org.freedesktop.DBus"};
constexpr BusLocator kScreenSaver{"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                  "org.freedesktop.ScreenSaver"};

// Makes one call and waits for its reply (within the bus's call timeout).
// Returns 0, or a negative errno: a refusal by the peer arrives as the errno
// of its D-Bus error. Nothing is logged; failures are the caller's to judge.
template <typename... Args>
int CallMethod(SdBusPtr& bus, const BusLocator& at, const char* member, SdBusMessagePtr* reply,
               const char* types, Args... args) {
  const SdBusLibrary& sd = LibraryOf(bus);
  SdBusError error(sd);
  sd_bus_message* received = nullptr;
  const int result = sd.sd_bus_call_method(bus.get(), at.Service, at.Path, at.Interface, member,
                                           error.Get(), &received, types, args...);
  SdBusMessagePtr owned(received, SdBusMessageUnref{&sd});
  if (reply != nullptr) *reply = std::move(owned);
  return result < 0 ? result : 0;
}

// The session managers that log out on request, in the order they are asked
// for: the first whose name has an owner on the session bus gets the request.
struct SessionManager {
  BusLocator At;
  int (*Logout)(SdBusPtr& bus, const BusLocator& at);
};

constexpr std::array kSessionManagers{
    // GNOME, and the sessions that keep its interface (Cinnamon, MATE, Budgie).
    // Mode 1 logs out without the confirmation dialog.
    SessionManager{
        {"org.gnome.SessionManager", "/org/gnome/SessionManager", "org.gnome.SessionManager"},
        [](SdBusPtr& bus, const BusLocator& at) {
          return CallMethod(bus, at, "Logout", nullptr, "u", std::uint32_t{1});
        }},
    // KDE Plasma 5.25 and later: logs out without confirmation.
    SessionManager{{"org.kde.Shutdown", "/Shutdown", "org.kde.Shutdown"},
                   [](SdBusPtr& bus, const BusLocator& at) {
                     return CallMethod(bus, at, "logout", nullptr, "");
                   }},
    // Older KDE: confirm no (0), shutdown type none (0, that is log out), default mode (0).
    SessionManager{{"org.kde.ksmserver", "/KSMServer", "org.kde.KSMServerInterface"},
                   [](SdBusPtr& bus, const BusLocator& at) {
                     return CallMethod(bus, at, "logout", nullptr, "iii", 0, 0, 0);
                   }},
    // Xfce: no dialog, let applications save their state.
    SessionManager{
        {"org.xfce.SessionManager", "/org/xfce/SessionManager", "org.xfce.Session.Manager"},
        [](SdBusPtr& bus, const BusLocator& at) {
          return CallMethod(bus, at, "Logout", nullptr, "bb", 0, 1);
        }},
    // LXQt: logs out without asking.
    SessionManager{{"org.lxqt.session", "/LXQtSession", "org.lxqt.session"},
                   [](SdBusPtr& bus, const BusLocator& at) {
                     return CallMethod(bus, at, "logout", nullptr, "");
                   }},
};

// Windows finds "POWRPROF" as well as "POWRPROF.dll".
bool IsPowrProf(const char* moduleName) {
  return moduleName != nullptr && (EqualsIgnoreAsciiCase(moduleName, "POWRPROF.dll") ||
                                   EqualsIgnoreAsciiCase(moduleName, "POWRPROF"));
}

// True for a call that succeeded. After a failure, forgets a connection that
// has broken (its bus went away), so the next request opens a new one.
bool Succeeded(SdBusPtr& bus, int result) {
  if (result >= 0) return true;
  if (bus && LibraryOf(bus).sd_bus_is_open(bus.get()) <= 0) bus.reset();
  return false;
}

bool HasOwner(SdBusPtr& bus, const char* name) {
  if (!bus) return false;
  SdBusMessagePtr reply;
  int owned = 0;
  return Succeeded(bus, CallMethod(bus, kBusDriver, "NameHasOwner", &reply, "s", name)) &&
         LibraryOf(bus).sd_bus_message_read(reply.get(), "b", &owned) >= 0 && owned != 0;
}

// Distinct addresses that stand for the handles and the export this system
// hands out; they are only ever compared, never dereferenced.
const char kPowrProfModule = 0;
const char kSetSuspendStateEntry = 0;
const char kProcessToken = 0;

HMODULE PowrProfHandle() {
  return const_cast<char*>(&kPowrProfModule);
}
FARPROC SetSuspendStateEntry() {
  return reinterpret_cast<FARPROC>(&kSetSuspendStateEntry);
}

// The values Windows uses, so callers see what they would see there.
constexpr DWORD kSeShutdownPrivilege = 19;
constexpr auto kCurrentProcessPseudoHandle = static_cast<std::intptr_t>(-1);
constexpr std::intptr_t kShellExecuteStarted = 42;  // any value above 32 means success
constexpr std::intptr_t kSeErrFileNotFound = 2;
constexpr std::intptr_t kSeErrNoAssociation = 31;

}  // namespace

const char* LogindSystem::MethodName(LogindMethod method) {
  static constexpr auto kNames = std::to_array<const char*>({
      "PowerOff",
      "Reboot",
      "Suspend",
      "Hibernate",
      "LockSession",
      "TerminateSession",
      "GetSessionByPID",
  });
  static_assert(kNames.size() == static_cast<std::size_t>(LogindMethod::Count));
  return kNames[static_cast<std::size_t>(method)];
}

LogindSystem::LogindSystem() : LogindSystem(Options{}) {}

LogindSystem::LogindSystem(Options options) : options_(std::move(options)) {
  if (options_.PrepareBuses) StartPreparation();
}

LogindSystem::~LogindSystem() {
  FinishPreparation();
  CollectOpeners();
}

void LogindSystem::StartPreparation() {
  handoverFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (handoverFd_ < 0) return;  // then the first request does it all
  try {
    preparation_ = JoinableJob([this] { Prepare(); });
  } catch (const std::system_error&) {
    close(handoverFd_);
    handoverFd_ = -1;
  }
}

void LogindSystem::Prepare() {
  library_ = SdBusLibrary::Load(options_.BusLibrary);
  StartupMark("bus_library");
  if (library_ == nullptr) return;
  systemBus_ = OpenBus(library_->sd_bus_open_system);
  sessionBus_ = OpenBus(library_->sd_bus_open_user);
  StartupMark("buses_connected");
  systemReadyBy_ = sessionReadyBy_ = HandshakeDeadline();
  SdBusPtr* const buses[] = {&systemBus_, &sessionBus_};
  CompleteHandshakes(buses, handoverFd_, systemReadyBy_);
  StartupMark("hello_done");
}

void LogindSystem::FinishPreparation() {
  if (handoverFd_ < 0) return;
  const std::uint64_t stop = 1;
  // Cannot fail: the counter is far from full.
  [[maybe_unused]] const ssize_t written = write(handoverFd_, &stop, sizeof stop);
  preparation_.Join();
  close(handoverFd_);
  handoverFd_ = -1;
}

const SdBusLibrary* LogindSystem::Library() {
  FinishPreparation();
  if (library_ == nullptr) library_ = SdBusLibrary::Load(options_.BusLibrary);
  return library_;
}

SdBusPtr LogindSystem::OpenBus(int (*open)(sd_bus**)) const {
  sd_bus* opened = nullptr;
  if (open(&opened) < 0) return {};
  SdBusPtr bus(opened, SdBusCloser{library_});
  library_->sd_bus_set_method_call_timeout(
      bus.get(), static_cast<std::uint64_t>(options_.AnswerTimeout.count()));
  // Lets polkit ask the user for a password while a request waits.
  library_->sd_bus_set_allow_interactive_authorization(bus.get(), 1);
  return bus;
}

std::uint64_t LogindSystem::HandshakeDeadline() const {
  return MonotonicMicroseconds() + static_cast<std::uint64_t>(options_.HandshakeTimeout.count());
}

void LogindSystem::Connect(SdBusPtr& bus, std::uint64_t& readyBy, int (*open)(sd_bus**)) {
  if (!bus) {
    bus = OpenBus(open);
    readyBy = HandshakeDeadline();
  }
  if (bus && LibraryOf(bus).sd_bus_is_ready(bus.get()) <= 0) {
    SdBusPtr* const buses[] = {&bus};
    CompleteHandshakes(buses, -1, readyBy);
    StartupMark("hello_done");
  }
}

sd_bus* LogindSystem::SystemBus() {
  // sd_bus_open_system honours DBUS_SYSTEM_BUS_ADDRESS.
  if (Library() != nullptr) Connect(systemBus_, systemReadyBy_, library_->sd_bus_open_system);
  return systemBus_.get();
}

sd_bus* LogindSystem::SessionBus() {
  // sd_bus_open_user honours DBUS_SESSION_BUS_ADDRESS.
  if (Library() != nullptr) Connect(sessionBus_, sessionReadyBy_, library_->sd_bus_open_user);
  return sessionBus_.get();
}

bool LogindSystem::LogindReachable() {
  if (SystemBus() == nullptr) return false;
  if (HasOwner(systemBus_, kLogind.Service)) return true;
  if (!systemBus_) return false;  // the bus went away meanwhile
  // Not running yet: a ping starts logind where the bus can activate it.
  const BusLocator peer{kLogind.Service, kLogind.Path, "org.freedesktop.DBus.Peer"};
  return Succeeded(systemBus_, CallMethod(systemBus_, peer, "Ping", nullptr, ""));
}

BOOL LogindSystem::CallPower(LogindMethod method) {
  if (SystemBus() == nullptr) return FALSE_;
  // interactive = true: polkit may ask for a password instead of refusing,
  // so this call alone gets the long timeout.
  const SdBusLibrary& sd = LibraryOf(systemBus_);
  sd.sd_bus_set_method_call_timeout(systemBus_.get(),
                                    static_cast<std::uint64_t>(options_.CallTimeout.count()));
  const int result = CallMethod(systemBus_, kLogind, MethodName(method), nullptr, "b", 1);
  const bool succeeded = Succeeded(systemBus_, result);
  if (systemBus_) {
    sd.sd_bus_set_method_call_timeout(systemBus_.get(),
                                      static_cast<std::uint64_t>(options_.AnswerTimeout.count()));
  }
  return succeeded ? TRUE_ : FALSE_;
}

std::string LogindSystem::OwnSessionId(SdBusPtr& bus) {
  const SdBusLibrary& sd = LibraryOf(bus);
  SdBusMessagePtr reply;
  const char* path = nullptr;
  char* id = nullptr;
  const auto pid = static_cast<std::uint32_t>(getpid());
  if (CallMethod(bus, kLogind, MethodName(LogindMethod::GetSessionByPID), &reply, "u", pid) < 0 ||
      sd.sd_bus_message_read(reply.get(), "o", &path) < 0 ||
      sd.sd_bus_path_decode(path, kLogindSessionPrefix, &id) <= 0) {
    // Outside any session (started by a user service, say): logind then
    // picks the caller's graphical session itself.
    StartupMark("session_looked_up");
    return kAutoSession;
  }
  std::string session(id);
  std::free(id);
  StartupMark("session_looked_up");
  return session;
}

BOOL LogindSystem::CallForOwnSession(LogindMethod method) {
  if (SystemBus() == nullptr) return FALSE_;
  const std::string session = OwnSessionId(systemBus_);
  const int result =
      CallMethod(systemBus_, kLogind, MethodName(method), nullptr, "s", session.c_str());
  StartupMark("call_answered");
  return Succeeded(systemBus_, result) ? TRUE_ : FALSE_;
}

BOOL LogindSystem::LogOff() {
  SessionBus();
  for (const SessionManager& manager : kSessionManagers) {
    if (!sessionBus_) break;
    if (!HasOwner(sessionBus_, manager.At.Service)) continue;
    // The session manager's answer is final: ending the session through
    // logind instead would skip the desktop's orderly log-out.
    const int result = manager.Logout(sessionBus_, manager.At);
    return Succeeded(sessionBus_, result) ? TRUE_ : FALSE_;
  }
  return CallForOwnSession(LogindMethod::TerminateSession);
}

BOOL LogindSystem::GetVersionExA(OsVersionInfo* info) noexcept {
  if (info == nullptr) return FALSE_;
  info->dwMajorVersion = 10;
  info->dwMinorVersion = 0;
  info->dwBuildNumber = 0;
  info->dwPlatformId = kVerPlatformWin32NT;
  return TRUE_;
}

HANDLE LogindSystem::GetCurrentProcess() noexcept {
  return reinterpret_cast<HANDLE>(kCurrentProcessPseudoHandle);
}

HMODULE LogindSystem::GetModuleHandleA(const char* moduleName) noexcept {
  // As on Windows: only a module loaded before is found.
  return IsPowrProf(moduleName) && powrprofLoaded_ ? PowrProfHandle() : nullptr;
}

HMODULE LogindSystem::LoadLibraryA(const char* moduleName) noexcept {
  if (!IsPowrProf(moduleName) || !LogindReachable()) return nullptr;
  powrprofLoaded_ = true;
  return PowrProfHandle();
}

FARPROC LogindSystem::GetProcAddress(HMODULE module, const char* procName) noexcept {
  if (module != PowrProfHandle() || procName == nullptr) return nullptr;
  return std::string_view(procName) == "SetSuspendState" ? SetSuspendStateEntry() : nullptr;
}

BOOL LogindSystem::LockWorkStation() noexcept {
  const bool sessionBus = SessionBus() != nullptr;
  StartupMark("session_bus");
  if (sessionBus && HasOwner(sessionBus_, kScreenSaver.Service) &&
      Succeeded(sessionBus_, CallMethod(sessionBus_, kScreenSaver, "Lock", nullptr, ""))) {
    StartupMark("call_answered");
    return TRUE_;
  }
  StartupMark("no_screensaver");
  // No locker on the session bus, or it refused: logind's lock reaches the
  // lockers that follow it, so the screen still gets locked.
  return CallForOwnSession(LogindMethod::LockSession);
}

BOOL LogindSystem::ExitWindowsEx(UINT flags, DWORD /*reason*/) noexcept {
  // kEwxForce and kEwxForceIfHung have no logind counterpart: inhibitors and
  // the desktop decide what happens to running programs.
  switch (flags & (kEwxShutdown | kEwxReboot | kEwxPowerOff)) {
    case kEwxLogoff:
      return LogOff();
    case kEwxReboot:
      return CallPower(LogindMethod::Reboot);
    case kEwxShutdown:
    case kEwxPowerOff:
    case kEwxShutdown | kEwxPowerOff:
      return CallPower(LogindMethod::PowerOff);
    default:
      return FALSE_;
  }
}

BOOL LogindSystem::OpenProcessToken(HANDLE /*process*/, DWORD /*desiredAccess*/,
                                    HANDLE* token) noexcept {
  if (token == nullptr) return FALSE_;
  *token = const_cast<char*>(&kProcessToken);
  return TRUE_;
}

BOOL LogindSystem::LookupPrivilegeValueA(const char* /*systemName*/, const char* name,
                                         LUID* luid) noexcept {
  if (name == nullptr || luid == nullptr || !EqualsIgnoreAsciiCase(name, "SeShutdownPrivilege")) {
    return FALSE_;
  }
  luid->LowPart = kSeShutdownPrivilege;
  luid->HighPart = 0;
  return TRUE_;
}

BOOL LogindSystem::AdjustTokenPrivileges(HANDLE /*token*/, BOOL /*disableAllPrivileges*/,
                                         TOKEN_PRIVILEGES* /*newState*/, DWORD bufferLength,
                                         TOKEN_PRIVILEGES* previousState,
                                         DWORD* returnLength) noexcept {
  // Nothing to enable here: polkit authorises each request when it is made.
  // So no privilege changed, and the previous state lists none.
  if (previousState != nullptr && bufferLength >= sizeof(DWORD)) previousState->PrivilegeCount = 0;
  if (returnLength != nullptr) *returnLength = sizeof(DWORD);
  return TRUE_;
}

BOOLEAN LogindSystem::SetSuspendState(FARPROC entry, BOOLEAN hibernate, BOOLEAN /*forceCritical*/,
                                      BOOLEAN /*disableWakeEvent*/) noexcept {
  // Forcing has no logind counterpart; a suspension that inhibitors block
  // stays blocked, as an unforced one would on Windows.
  if (entry != SetSuspendStateEntry()) return FALSE_;
  return CallPower(hibernate != 0 ? LogindMethod::Hibernate : LogindMethod::Suspend);
}

HINSTANCE LogindSystem::ShellExecuteA(WindowId /*owner*/, const char* operation, const char* file,
                                      const char* /*parameters*/, const char* /*directory*/,
                                      int /*showCommand*/) noexcept {
  CollectOpeners();
  // Null and empty mean the default verb, which is "open".
  if (operation != nullptr && *operation != '\0' && !EqualsIgnoreAsciiCase(operation, "open")) {
    return reinterpret_cast<HINSTANCE>(kSeErrNoAssociation);
  }
  if (file == nullptr || *file == '\0') return reinterpret_cast<HINSTANCE>(kSeErrFileNotFound);

  // The target is one argument of its own: no shell ever sees it.
  std::string opener = options_.Opener;
  std::string target = file;
  std::array<char*, 3> argv{opener.data(), target.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, opener.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    return reinterpret_cast<HINSTANCE>(kSeErrFileNotFound);
  }
  // Not waited for: the opener may stay until the application it started
  // ends. It is collected by a later call once it has ended.
  openers_.push_back(pid);
  return reinterpret_cast<HINSTANCE>(kShellExecuteStarted);
}

void LogindSystem::CollectOpeners() {
  std::erase_if(openers_, [](pid_t pid) {
    int status = 0;
    const pid_t result = waitpid(pid, &status, WNOHANG);
    // Ended and collected, or already collected elsewhere (SIGCHLD ignored).
    return result == pid || (result < 0 && errno == ECHILD);
  });
}

}  // namespace platform
