#pragma once
// The system requests made for real on Windows.
//
// Each call goes to the system function of the same name. The platform's
// records (OsVersionInfo, LUID, TOKEN_PRIVILEGES) are copied into and out of
// the system's own; the window handed to ShellExecuteA is the framework's
// window id, turned into the system's handle by the resolver the window
// backend supplies. SetSuspendState calls the entry GetProcAddress returned.

#include <functional>

#include "platform/SystemApi.h"
#include "platform/WindowBackend.h"

namespace platform {

class Win32System : public ISystemApi {
 public:
  // The native window handle (an HWND) of a framework window; null for none.
  using WindowResolver = std::function<void*(WindowId)>;

  explicit Win32System(WindowResolver resolver = {});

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
  WindowResolver resolver_;
};

}  // namespace platform
