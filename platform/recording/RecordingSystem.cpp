/*
 * Answers the calls of the system interface without touching the real system. Each call first
 * appends its name and its arguments, rendered as text, to calls_, and then returns the result a
 * test has put in the matching public member, so calls that are scripted to fail are listed too.
 * Handles are addresses of private objects in this code, which lets later calls recognise what
 * earlier ones gave out. Loading the module is the one call that changes a scripted member, and
 * privilege adjustments are also kept as structured records.
 */
#include "platform/recording/RecordingSystem.h"

#include <cstdio>
#include <cstring>

#include "platform/AsciiText.h"

namespace platform {

// Defined here so that an entry point can be an object of its own; it is never called, only its
// address is compared.
struct ProcEntry {
  int Tag;
};

namespace {

// Only the addresses of these matter. They must stay separate objects, or Handle could not tell
// the handles apart.
int gProcessTag = 0;
int gTokenTag = 0;
int gModuleTag = 0;
const ProcEntry gSuspendEntry{1};

// A null pointer becomes null without quotes, so it differs from the text "null", which keeps its
// quotes.
std::string Str(const char* text) {
  if (text == nullptr) return "null";
  std::string quoted(1, '"');
  quoted.append(text);
  quoted.push_back('"');
  return quoted;
}

// The longest result, "0x" with eight digits and the terminator, takes 11 of the 16 bytes. 40
// becomes 0x28.
std::string Hex(std::uint32_t value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%X", value);
  return buffer;
}

// Gives names instead of addresses, which would change from run to run and could not be compared
// with expected text.
std::string Handle(const void* handle) {
  if (handle == nullptr) return "null";
  if (handle == RecordingSystem::ProcessHandle()) return "process";
  if (handle == RecordingSystem::TokenHandle()) return "token";
  if (handle == RecordingSystem::PowerModule()) return "powrprof";
  if (handle == RecordingSystem::SuspendEntry()) return "SetSuspendState";
  return "handle";
}

bool SameModule(const char* name, const char* wanted) {
  return name != nullptr && platform::EqualsIgnoreAsciiCase(name, wanted);
}

}  // namespace

HANDLE RecordingSystem::ProcessHandle() {
  return &gProcessTag;
}
HANDLE RecordingSystem::TokenHandle() {
  return &gTokenTag;
}
HMODULE RecordingSystem::PowerModule() {
  return &gModuleTag;
}
FARPROC RecordingSystem::SuspendEntry() {
  return &gSuspendEntry;
}

std::string RecordingSystem::Call::Text() const {
  std::string text = Name + "(";
  for (std::size_t i = 0; i < Args.size(); ++i) {
    if (i > 0) text += ", ";
    text += Args[i];
  }
  return text + ")";
}

std::vector<std::string> RecordingSystem::CallNames() const {
  std::vector<std::string> names;
  for (const Call& call : calls_) names.push_back(call.Name);
  return names;
}

std::vector<std::string> RecordingSystem::CallTexts() const {
  std::vector<std::string> texts;
  for (const Call& call : calls_) texts.push_back(call.Text());
  return texts;
}

// The overrides that call this are noexcept, so an allocation failure here ends the program
// instead of reaching the test as an exception.
void RecordingSystem::Record(std::string name, std::vector<std::string> args) {
  calls_.push_back(Call{std::move(name), std::move(args)});
}

BOOL RecordingSystem::GetVersionExA(OsVersionInfo* info) noexcept {
  Record("GetVersionExA", {});
  // A scripted failure leaves the caller's structure untouched.
  if (VersionResult != 0 && info != nullptr) *info = Version;
  return VersionResult;
}

HANDLE RecordingSystem::GetCurrentProcess() noexcept {
  Record("GetCurrentProcess", {});
  return ProcessHandle();
}

HMODULE RecordingSystem::GetModuleHandleA(const char* moduleName) noexcept {
  Record("GetModuleHandleA", {Str(moduleName)});
  // Succeeds only after a test has set ModuleLoaded or LoadLibraryA has found the module;
  // otherwise the answer is null.
  return ModuleLoaded && SameModule(moduleName, "POWRPROF.dll") ? PowerModule() : nullptr;
}

HMODULE RecordingSystem::LoadLibraryA(const char* moduleName) noexcept {
  Record("LoadLibraryA", {Str(moduleName)});
  if (ModuleLoadable && SameModule(moduleName, "POWRPROF.dll")) {
    // Makes later GetModuleHandleA calls find the module. ClearCalls does not undo this.
    ModuleLoaded = true;
    return PowerModule();
  }
  return nullptr;
}

FARPROC RecordingSystem::GetProcAddress(HMODULE module, const char* procName) noexcept {
  Record("GetProcAddress", {Handle(module), Str(procName)});
  // Needs the handle given out for the module, and unlike the module's name the export's name is
  // compared with case.
  if (module == PowerModule() && ExportPresent && procName != nullptr &&
      std::strcmp(procName, "SetSuspendState") == 0) {
    return SuspendEntry();
  }
  return nullptr;
}

BOOL RecordingSystem::LockWorkStation() noexcept {
  Record("LockWorkStation", {});
  return LockResult;
}

BOOL RecordingSystem::ExitWindowsEx(UINT flags, DWORD reason) noexcept {
  Record("ExitWindowsEx", {std::to_string(flags), std::to_string(reason)});
  return ExitResult;
}

BOOL RecordingSystem::OpenProcessToken(HANDLE process, DWORD desiredAccess,
                                       HANDLE* token) noexcept {
  // Output pointers are recorded only as given or null, since their addresses mean nothing to a
  // test.
  Record("OpenProcessToken", {Handle(process), Hex(desiredAccess), token ? "out" : "null"});
  if (OpenTokenResult != 0 && token != nullptr) *token = TokenHandle();
  return OpenTokenResult;
}

BOOL RecordingSystem::LookupPrivilegeValueA(const char* systemName, const char* name,
                                            LUID* luid) noexcept {
  Record("LookupPrivilegeValueA", {Str(systemName), Str(name), luid ? "out" : "null"});
  if (LookupResult != 0 && luid != nullptr) *luid = ShutdownLuid;
  return LookupResult;
}

// Keeps the call twice: as an AdjustRecord with the raw values and as text in calls_. Neither
// previousState nor returnLength is written to, whatever AdjustResult says.
BOOL RecordingSystem::AdjustTokenPrivileges(HANDLE token, BOOL disableAllPrivileges,
                                            TOKEN_PRIVILEGES* newState, DWORD bufferLength,
                                            TOKEN_PRIVILEGES* previousState,
                                            DWORD* returnLength) noexcept {
  AdjustRecord record;
  record.DisableAll = disableAllPrivileges;
  if (newState != nullptr) {
    record.Count = newState->PrivilegeCount;
    // Only the first entry is kept, even when PrivilegeCount is higher.
    record.Luid = newState->Privileges[0].Luid;
    record.Attributes = newState->Privileges[0].Attributes;
  }
  record.BufferLength = bufferLength;
  record.HasPreviousState = previousState != nullptr;
  record.HasReturnLength = returnLength != nullptr;
  // Captures what the caller had left in the variable; with a null pointer the record keeps its
  // default of 0xFFFFFFFF.
  if (returnLength != nullptr) record.ReturnLengthOnEntry = *returnLength;
  adjustments_.push_back(record);
  Record("AdjustTokenPrivileges", {Handle(token), std::to_string(disableAllPrivileges),
                                   newState ? "count " + std::to_string(record.Count) +
                                                  " attributes " + std::to_string(record.Attributes)
                                            : "null",
                                   std::to_string(bufferLength), previousState ? "out" : "null",
                                   returnLength ? "out" : "null"});
  return AdjustResult;
}

// The entry is never invoked. Its recorded name shows whether the caller passed on what
// GetProcAddress returned: "SetSuspendState" if so, "null" for a missing one.
BOOLEAN RecordingSystem::SetSuspendState(FARPROC entry, BOOLEAN hibernate, BOOLEAN forceCritical,
                                         BOOLEAN disableWakeEvent) noexcept {
  Record("SetSuspendState",
         {Handle(entry), hibernate ? "true" : "false", forceCritical ? "true" : "false",
          disableWakeEvent ? "true" : "false"});
  return SuspendResult;
}

HINSTANCE RecordingSystem::ShellExecuteA(WindowId owner, const char* operation, const char* file,
                                         const char* parameters, const char* directory,
                                         int showCommand) noexcept {
  Record("ShellExecuteA", {owner != 0 ? "window" : "null", Str(operation), Str(file),
                           Str(parameters), Str(directory), std::to_string(showCommand)});
  // ShellExecuteA returns a number in the guise of a handle, with values above 32 meaning success.
  // The default of 42 therefore succeeds, and a test can script a failure with a value such as 2.
  return reinterpret_cast<HINSTANCE>(ShellResult);
}

}  // namespace platform
