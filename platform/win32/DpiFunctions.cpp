/*
 * Finds the scale to draw at and system metrics for it, falling back where Windows lacks a
 * function. The constructor looks up two user32 entries and keeps them, null when missing; both
 * methods test them before use. The monitor query instead loads shcore.dll and frees it again on
 * each call.
 */
#include "platform/win32/DpiFunctions.h"

#include <windows.h>

#include <cstdint>

#include "platform/win32/SystemLibrary.h"

namespace platform {

namespace {

// shellscalingapi.h's MDT_EFFECTIVE_DPI: the scale the user chose for the
// monitor, which is what the program is drawn at.
constexpr int kEffectiveDpi = 0;
using DpiForMonitor = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);

// Zero is a function's way of saying it could not tell.
bool Answered(long long dpi) {
  // The upper bound protects the later casts to int: an unsigned 0x80000000 is refused here, while
  // 96 passes.
  return dpi > 0 && dpi <= 0x7FFFFFFF;
}

int MonitorDpi() {
  HMODULE shcore = LoadSystemLibrary(L"shcore.dll");
  if (shcore == nullptr) return 0;
  UINT x = 0;
  UINT y = 0;
  const auto forMonitor = LookUp<DpiForMonitor>(shcore, "GetDpiForMonitor");
  const HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  const bool answered = forMonitor != nullptr && forMonitor(primary, kEffectiveDpi, &x, &y) == S_OK;
  // Freed only after the call, since forMonitor points into this library.
  FreeLibrary(shcore);
  return answered ? static_cast<int>(x) : 0;
}

}  // namespace

DpiFunctions::DpiFunctions() {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  dpiForSystem_ = LookUp<DpiForSystem>(user32, "GetDpiForSystem");
  systemMetricsForDpi_ = LookUp<SystemMetricsForDpi>(user32, "GetSystemMetricsForDpi");
}

int DpiFunctions::PrimaryMonitorDpi() const {
  const int monitor = MonitorDpi();
  if (Answered(monitor)) return monitor;
  if (dpiForSystem_ != nullptr) {
    // Held as unsigned so that Answered sees the whole value before it is narrowed.
    const unsigned system = dpiForSystem_();
    if (Answered(system)) return static_cast<int>(system);
  }
  HDC screen = GetDC(nullptr);
  const int logical = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return Answered(logical) ? logical : USER_DEFAULT_SCREEN_DPI;
}

int DpiFunctions::SystemMetric(int index, int dpi) const {
  // Without the function, `dpi` has no effect on the result.
  if (systemMetricsForDpi_ != nullptr) {
    return systemMetricsForDpi_(index, static_cast<unsigned>(dpi));
  }
  return GetSystemMetrics(index);
}

}  // namespace platform
