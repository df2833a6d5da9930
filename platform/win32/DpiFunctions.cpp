#include "platform/win32/DpiFunctions.h"

#include <windows.h>

#include <cstdint>

namespace platform {

namespace {

// shellscalingapi.h's MDT_EFFECTIVE_DPI: the scale the user chose for the
// monitor, which is what the program is drawn at.
constexpr int kEffectiveDpi = 0;
using DpiForMonitor = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);

// Zero is a function's way of saying it could not tell.
bool Answered(long long dpi) {
  return dpi > 0 && dpi <= 0x7FFFFFFF;
}

template <typename Function>
Function Look(HMODULE module, const char* name) {
  if (module == nullptr) return nullptr;
  return reinterpret_cast<Function>(
      reinterpret_cast<std::uintptr_t>(::GetProcAddress(module, name)));
}

int MonitorDpi() {
  // Only from the system's own folder: a DLL of that name beside the
  // program must not be loaded in its place.
  HMODULE shcore = LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (shcore == nullptr) return 0;
  UINT x = 0;
  UINT y = 0;
  const auto forMonitor = Look<DpiForMonitor>(shcore, "GetDpiForMonitor");
  const HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  const bool answered = forMonitor != nullptr && forMonitor(primary, kEffectiveDpi, &x, &y) == S_OK;
  FreeLibrary(shcore);
  return answered ? static_cast<int>(x) : 0;
}

}  // namespace

DpiFunctions::DpiFunctions() {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  dpiForSystem_ = Look<DpiForSystem>(user32, "GetDpiForSystem");
  systemMetricsForDpi_ = Look<SystemMetricsForDpi>(user32, "GetSystemMetricsForDpi");
}

int DpiFunctions::PrimaryMonitorDpi() const {
  const int monitor = MonitorDpi();
  if (Answered(monitor)) return monitor;
  if (dpiForSystem_ != nullptr) {
    const unsigned system = dpiForSystem_();
    if (Answered(system)) return static_cast<int>(system);
  }
  HDC screen = GetDC(nullptr);
  const int logical = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return Answered(logical) ? logical : USER_DEFAULT_SCREEN_DPI;
}

int DpiFunctions::SystemMetric(int index, int dpi) const {
  if (systemMetricsForDpi_ != nullptr) {
    return systemMetricsForDpi_(index, static_cast<unsigned>(dpi));
  }
  return GetSystemMetrics(index);
}

}  // namespace platform
