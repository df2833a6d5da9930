// A stand-in for a DLL an attacker leaves beside the program under the
// power library's name: whatever of its code runs says so in a file beside
// it, which the end-to-end test looks for.

#include <windows.h>

#include <string>

namespace {

HMODULE self = nullptr;

void Confess(const char* what) {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(self, path, MAX_PATH);
  std::wstring marker(path, length);
  marker = marker.substr(0, marker.find_last_of(L"\\/") + 1) + L"planted-code-ran.txt";
  HANDLE file = CreateFileW(marker.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, what, static_cast<DWORD>(std::char_traits<char>::length(what)), &written,
            nullptr);
  CloseHandle(file);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    self = instance;
    Confess("DllMain\n");
  }
  return TRUE;
}

extern "C" __declspec(dllexport) BOOLEAN WINAPI SetSuspendState(BOOLEAN, BOOLEAN, BOOLEAN) {
  Confess("SetSuspendState\n");
  return TRUE;
}
