#pragma once
// A system interface for tests: records every call with its arguments, in
// order, and answers with scripted results.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/SystemApi.h"

namespace platform {

class RecordingSystem : public ISystemApi {
 public:
  struct Call {
    std::string Name;
    std::vector<std::string> Args;
    std::string Text() const;  // "Name(arg, arg)"
  };

  // What AdjustTokenPrivileges was handed, byte for byte where it matters.
  struct AdjustRecord {
    BOOL DisableAll = 0;
    DWORD Count = 0;
    LUID Luid;
    DWORD Attributes = 0;
    DWORD BufferLength = 0;
    bool HasPreviousState = false;
    bool HasReturnLength = false;
    DWORD ReturnLengthOnEntry = 0xFFFFFFFF;
  };

  // --- Scripted results ---
  BOOL VersionResult = TRUE_;
  OsVersionInfo Version{10, 0, 19045, kVerPlatformWin32NT};
  BOOL LockResult = TRUE_;
  BOOL ExitResult = TRUE_;
  BOOL OpenTokenResult = TRUE_;
  BOOL LookupResult = TRUE_;
  LUID ShutdownLuid{19, 0};
  BOOL AdjustResult = TRUE_;
  bool ModuleLoaded = false;   // GetModuleHandleA finds "POWRPROF.dll"
  bool ModuleLoadable = true;  // LoadLibraryA finds it
  bool ExportPresent = true;   // GetProcAddress finds "SetSuspendState"
  BOOLEAN SuspendResult = 1;
  std::intptr_t ShellResult = 42;

  // --- What was asked ---
  const std::vector<Call>& Calls() const { return calls_; }
  std::vector<std::string> CallNames() const;
  std::vector<std::string> CallTexts() const;
  // Forgets what was asked: the calls and their privilege records alike.
  void ClearCalls() {
    calls_.clear();
    adjustments_.clear();
  }
  const std::vector<AdjustRecord>& Adjustments() const { return adjustments_; }

  // --- ISystemApi ---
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

  // The handles this fake gives out.
  static HANDLE ProcessHandle();
  static HANDLE TokenHandle();
  static HMODULE PowerModule();
  static FARPROC SuspendEntry();

 private:
  void Record(std::string name, std::vector<std::string> args);
  std::vector<Call> calls_;
  std::vector<AdjustRecord> adjustments_;
};

}  // namespace platform
