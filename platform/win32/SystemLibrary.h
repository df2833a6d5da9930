#pragma once
// Functions looked up at run time in the system's own libraries, for what
// not every Windows has or what only some runs need.

#include <windows.h>

#include <cstdint>
#include <string>

namespace platform {

// `name` from the system's folder only, so that a DLL of that name beside
// the program is never loaded in its place; null when it is not there.
inline ::HMODULE LoadSystemLibrary(const wchar_t* name) {
  ::HMODULE module = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module != nullptr || GetLastError() != ERROR_INVALID_PARAMETER) return module;
  // A system without the search flags (Windows 7 before KB2533623): the
  // folder is named in full.
  wchar_t folder[MAX_PATH];
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  const std::wstring path = std::wstring(folder, length) + L"\\" + name;
  return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

// The function `name` of `module` as `Function`; null when either is missing.
template <typename Function>
Function LookUp(::HMODULE module, const char* name) {
  if (module == nullptr) return nullptr;
  return reinterpret_cast<Function>(
      reinterpret_cast<std::uintptr_t>(::GetProcAddress(module, name)));
}

}  // namespace platform
