#pragma once
// The operating-system requests the program makes, in their Win32 shape.
//
// The program's logic calls these with exactly the calls, flags and argument
// orders it would make on Windows. Each system translates them: Windows makes
// the real calls, Linux turns them into systemd-logind requests, and the
// recording implementation used by tests records them with scripted results.
// No exception crosses this interface (every call is noexcept); every result
// is returned, even the ones the program ignores.

#include <cstdint>

#include "platform/WindowId.h"

namespace platform {

using BOOL = std::int32_t;
using BOOLEAN = std::uint8_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using HANDLE = void*;
using HMODULE = void*;
using HINSTANCE = void*;

// An export found by GetProcAddress. Opaque: it is only ever handed back to
// the system interface that returned it.
struct ProcEntry;
using FARPROC = const ProcEntry*;

inline constexpr BOOL FALSE_ = 0;
inline constexpr BOOL TRUE_ = 1;

inline constexpr DWORD kVerPlatformWin32s = 0;
inline constexpr DWORD kVerPlatformWin32Windows = 1;
inline constexpr DWORD kVerPlatformWin32NT = 2;

inline constexpr UINT kEwxLogoff = 0;
inline constexpr UINT kEwxShutdown = 1;
inline constexpr UINT kEwxReboot = 2;
inline constexpr UINT kEwxForce = 4;
inline constexpr UINT kEwxPowerOff = 8;
inline constexpr UINT kEwxForceIfHung = 0x10;

inline constexpr DWORD kTokenQuery = 0x0008;
inline constexpr DWORD kTokenAdjustPrivileges = 0x0020;
inline constexpr DWORD kSePrivilegeEnabled = 0x00000002;

inline constexpr int kSwShowNormal = 1;

struct OsVersionInfo {
  DWORD dwMajorVersion = 0;
  DWORD dwMinorVersion = 0;
  DWORD dwBuildNumber = 0;
  DWORD dwPlatformId = 0;
};

struct LUID {
  DWORD LowPart = 0;
  std::int32_t HighPart = 0;
};

// Laid out as Windows lays it out: packed to 4 bytes, so one entry makes 16.
#pragma pack(push, 4)
struct LUID_AND_ATTRIBUTES {
  LUID Luid;
  DWORD Attributes = 0;
};

struct TOKEN_PRIVILEGES {
  DWORD PrivilegeCount = 0;
  LUID_AND_ATTRIBUTES Privileges[1];
};
#pragma pack(pop)
static_assert(sizeof(TOKEN_PRIVILEGES) == 16, "one-entry token privileges record is 16 bytes");

class ISystemApi {
 public:
  virtual ~ISystemApi() = default;

  // kernel32
  virtual BOOL GetVersionExA(OsVersionInfo* info) noexcept = 0;
  virtual HANDLE GetCurrentProcess() noexcept = 0;
  virtual HMODULE GetModuleHandleA(const char* moduleName) noexcept = 0;
  virtual HMODULE LoadLibraryA(const char* moduleName) noexcept = 0;
  virtual FARPROC GetProcAddress(HMODULE module, const char* procName) noexcept = 0;

  // user32
  virtual BOOL LockWorkStation() noexcept = 0;
  virtual BOOL ExitWindowsEx(UINT flags, DWORD reason) noexcept = 0;

  // advapi32
  virtual BOOL OpenProcessToken(HANDLE process, DWORD desiredAccess, HANDLE* token) noexcept = 0;
  virtual BOOL LookupPrivilegeValueA(const char* systemName, const char* name,
                                     LUID* luid) noexcept = 0;
  virtual BOOL AdjustTokenPrivileges(HANDLE token, BOOL disableAllPrivileges,
                                     TOKEN_PRIVILEGES* newState, DWORD bufferLength,
                                     TOKEN_PRIVILEGES* previousState,
                                     DWORD* returnLength) noexcept = 0;

  // "POWRPROF.dll": calls the SetSuspendState export that GetProcAddress
  // returned as `entry`.
  virtual BOOLEAN SetSuspendState(FARPROC entry, BOOLEAN hibernate, BOOLEAN forceCritical,
                                  BOOLEAN disableWakeEvent) noexcept = 0;

  // shell32: above 32 on success. `owner` is the framework's window that
  // owns whatever the shell shows; 0 for none.
  virtual HINSTANCE ShellExecuteA(WindowId owner, const char* operation, const char* file,
                                  const char* parameters, const char* directory,
                                  int showCommand) noexcept = 0;
};

}  // namespace platform
