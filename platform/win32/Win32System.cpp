#include "platform/win32/Win32System.h"

#include <windows.h>
// windows.h first: the shell header needs its types.
#include <shellapi.h>

#include <cstddef>
#include <cstdint>

#include "platform/win32/SystemLibrary.h"

namespace platform {

namespace {

// The platform's records are laid out like the system's, so the privilege
// records travel through the system call as they are.
static_assert(sizeof(platform::TOKEN_PRIVILEGES) == sizeof(::TOKEN_PRIVILEGES));
static_assert(sizeof(platform::LUID) == sizeof(::LUID));
// Equal sizes alone would not do: the casts in AdjustTokenPrivileges also need the Privileges
// array to start at the same byte in both records.
static_assert(offsetof(platform::TOKEN_PRIVILEGES, Privileges) ==
              offsetof(::TOKEN_PRIVILEGES, Privileges));

using SetSuspendStateEntry = ::BOOLEAN(WINAPI*)(::BOOLEAN, ::BOOLEAN, ::BOOLEAN);
using ShellExecuteEntry = ::HINSTANCE(WINAPI*)(::HWND, const char*, const char*, const char*,
                                               const char*, int);

}  // namespace

Win32System::Win32System(WindowResolver resolver) : resolver_(std::move(resolver)) {}

BOOL Win32System::GetVersionExA(OsVersionInfo* info) noexcept {
  if (info == nullptr) return FALSE_;
  OSVERSIONINFOA native{};
  // The system reads this size to tell which structure it was handed, so it has to be set before
  // the call.
  native.dwOSVersionInfoSize = sizeof(native);
  const ::BOOL ok = ::GetVersionExA(&native);
  // On failure the caller's record keeps what it held before.
  if (ok != 0) {
    info->dwMajorVersion = native.dwMajorVersion;
    info->dwMinorVersion = native.dwMinorVersion;
    info->dwBuildNumber = native.dwBuildNumber;
    info->dwPlatformId = native.dwPlatformId;
  }
  return ok;
}

HANDLE Win32System::GetCurrentProcess() noexcept {
  return ::GetCurrentProcess();
}

HMODULE Win32System::GetModuleHandleA(const char* moduleName) noexcept {
  return ::GetModuleHandleA(moduleName);
}

HMODULE Win32System::LoadLibraryA(const char* moduleName) noexcept {
  return ::LoadLibraryA(moduleName);
}

FARPROC Win32System::GetProcAddress(HMODULE module, const char* procName) noexcept {
  return reinterpret_cast<FARPROC>(::GetProcAddress(static_cast<::HMODULE>(module), procName));
}

BOOL Win32System::LockWorkStation() noexcept {
  return ::LockWorkStation();
}

BOOL Win32System::ExitWindowsEx(UINT flags, DWORD reason) noexcept {
  return ::ExitWindowsEx(flags, reason);
}

BOOL Win32System::OpenProcessToken(HANDLE process, DWORD desiredAccess, HANDLE* token) noexcept {
  return ::OpenProcessToken(process, desiredAccess, token);
}

BOOL Win32System::LookupPrivilegeValueA(const char* systemName, const char* name,
                                        LUID* luid) noexcept {
  ::LUID native{};
  // A null `luid` is passed on as null, so the system sees the argument the caller gave and not
  // the local record.
  const ::BOOL ok = ::LookupPrivilegeValueA(systemName, name, luid != nullptr ? &native : nullptr);
  if (ok != 0 && luid != nullptr) {
    luid->LowPart = native.LowPart;
    luid->HighPart = native.HighPart;
  }
  return ok;
}

BOOL Win32System::AdjustTokenPrivileges(HANDLE token, BOOL disableAllPrivileges,
                                        TOKEN_PRIVILEGES* newState, DWORD bufferLength,
                                        TOKEN_PRIVILEGES* previousState,
                                        DWORD* returnLength) noexcept {
  ::DWORD length = 0;
  // A nonzero result can still mean that some privileges were not assigned; GetLastError then
  // gives ERROR_NOT_ALL_ASSIGNED. Keep calls that could change the last error out of the lines
  // after this one.
  const ::BOOL ok = ::AdjustTokenPrivileges(
      token, disableAllPrivileges, reinterpret_cast<::TOKEN_PRIVILEGES*>(newState), bufferLength,
      reinterpret_cast<::TOKEN_PRIVILEGES*>(previousState),
      returnLength != nullptr ? &length : nullptr);
  if (returnLength != nullptr) *returnLength = length;
  return ok;
}

BOOLEAN Win32System::SetSuspendState(FARPROC entry, BOOLEAN hibernate, BOOLEAN forceCritical,
                                     BOOLEAN disableWakeEvent) noexcept {
  if (entry == nullptr) return 0;
  // The entry must be a WINAPI function taking three BOOLEANs, since the cast checks nothing.
  auto function = reinterpret_cast<SetSuspendStateEntry>(reinterpret_cast<std::uintptr_t>(entry));
  return function(hibernate, forceCritical, disableWakeEvent);
}

HINSTANCE Win32System::ShellExecuteA(WindowId owner, const char* operation, const char* file,
                                     const char* parameters, const char* directory,
                                     int showCommand) noexcept {
  ::HWND ownerHandle = nullptr;
  if (owner != 0 && resolver_) ownerHandle = static_cast<::HWND>(resolver_(owner));
  // The shell library is large and pulls in more of its own: loaded when a
  // target is first opened, not with the program. It stays loaded, as it
  // would have been had the program imported it.
  static const ShellExecuteEntry shellExecute =
      LookUp<ShellExecuteEntry>(LoadSystemLibrary(L"shell32.dll"), "ShellExecuteA");
  // ShellExecute's own code for a system that cannot start the file.
  if (shellExecute == nullptr) {
    return reinterpret_cast<::HINSTANCE>(static_cast<std::uintptr_t>(SE_ERR_NOASSOC));
  }
  // The target goes to the shell as one argument, never through a command
  // interpreter, so nothing in it is read as a command.
  return shellExecute(ownerHandle, operation, file, parameters, directory, showCommand);
}

}  // namespace platform
