#include "platform/win32/DllSearchOrder.h"

#include <windows.h>

#include <cstdint>

namespace platform {

bool SearchDllsInSystemFolderOnly() {
  using SetDefaultDllDirectoriesEntry = BOOL(WINAPI*)(DWORD);
  // Looked up, not imported: a system without it must still start the program.
  HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  if (kernel32 == nullptr) return false;
  const auto setDefault = reinterpret_cast<SetDefaultDllDirectoriesEntry>(
      reinterpret_cast<std::uintptr_t>(GetProcAddress(kernel32, "SetDefaultDllDirectories")));
  return setDefault != nullptr && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32) != 0;
}

}  // namespace platform
