#pragma once
// A window backend that is still being made (a display connection on its
// way): the program starts working through this one at once, and the first
// member that needs the real backend waits for it. Only the application's
// title is taken without waiting, and handed on once the backend is there.

#include <functional>
#include <optional>
#include <string>

#include "platform/WindowBackend.h"

namespace platform {

class DeferredWindowBackend : public IWindowBackend {
 public:
  // `make` yields the backend, never null, once; it must outlive this one.
  explicit DeferredWindowBackend(std::function<IWindowBackend*()> make);

  // The real backend, made on the first call.
  IWindowBackend& Target();

  BackendCapabilities Capabilities() override;
  WindowId CreateNativeWindow(const WindowParams& params) override;
  void DestroyNativeWindow(WindowId window) override;
  void SetWindowBounds(WindowId window, const Rect& bounds) override;
  Rect GetWindowBounds(WindowId window) override;
  void ShowNativeWindow(WindowId window, bool visible) override;
  void SetWindowTitle(WindowId window, const std::string& title) override;
  void SetWindowState(WindowId window, WindowState state) override;
  void SetApplicationTitle(const std::string& title) override;
  void Present(WindowId window, const PixelView& pixels, const Rect& dirty) override;
  void SetCursor(WindowId window, CursorShape shape) override;
  void SetCapture(WindowId window) override;
  void ReleaseCapture() override;
  void SetAccessibleContent(WindowId window, IAccessibleContent* content) override;
  void AccessibleFocusChanged(WindowId window, int item) override;
  void RunMoveSizeLoop(WindowId window, MoveSizeEdge edge) override;
  Rect PrimaryScreenBounds() override;
  Rect MonitorBounds(WindowId window) override;
  int ScreenPixelsPerInch() override;
  std::uint32_t DoubleClickTimeMs() override;
  int DoubleClickDistance() override;
  WindowState StartupShowState() override;
  std::uint32_t GetSysColor(int index) override;
  TimerId StartTimer(std::uint32_t intervalMs) override;
  void StopTimer(TimerId timer) override;
  void PostQuit() override;
  bool PeekEvent(Event& event) override;
  bool WaitEvent(Event& event) override;

 private:
  std::function<IWindowBackend*()> make_;
  IWindowBackend* target_ = nullptr;
  std::optional<std::string> applicationTitle_;
};

}  // namespace platform
