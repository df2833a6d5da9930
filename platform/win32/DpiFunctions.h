#pragma once
// The scale of the screen through the functions newer Windows versions
// added for it. Each is looked up at run time: the program file imports
// none of them, so it still starts on a Windows that lacks them, and the
// next older answer stands in.

namespace platform {

class DpiFunctions {
 public:
  // Looks the functions up in user32.dll.
  DpiFunctions();

  // The primary monitor's effective pixels per inch: GetDpiForMonitor
  // (Windows 8.1), else GetDpiForSystem (Windows 10 1607), else the
  // screen's LOGPIXELSX; 96 when none answers with a positive number.
  int PrimaryMonitorDpi() const;

  // A system metric (an SM_* index) as it is at `dpi`, with
  // GetSystemMetricsForDpi (Windows 10 1607); else the metric at the
  // system's own scale.
  int SystemMetric(int index, int dpi) const;

 private:
  using DpiForSystem = unsigned(__stdcall*)();
  using SystemMetricsForDpi = int(__stdcall*)(int, unsigned);
  DpiForSystem dpiForSystem_ = nullptr;
  SystemMetricsForDpi systemMetricsForDpi_ = nullptr;
};

}  // namespace platform
