#include "platform/DeferredWindowBackend.h"

#include <utility>

namespace platform {

DeferredWindowBackend::DeferredWindowBackend(std::function<IWindowBackend*()> make)
    : make_(std::move(make)) {}

IWindowBackend& DeferredWindowBackend::Target() {
  if (target_ == nullptr) {
    target_ = make_();
    make_ = nullptr;
    if (applicationTitle_.has_value()) target_->SetApplicationTitle(*applicationTitle_);
    applicationTitle_.reset();
  }
  return *target_;
}

void DeferredWindowBackend::SetApplicationTitle(const std::string& title) {
  if (target_ == nullptr) {
    applicationTitle_ = title;
    return;
  }
  target_->SetApplicationTitle(title);
}

BackendCapabilities DeferredWindowBackend::Capabilities() {
  return Target().Capabilities();
}
WindowId DeferredWindowBackend::CreateNativeWindow(const WindowParams& params) {
  return Target().CreateNativeWindow(params);
}
void DeferredWindowBackend::DestroyNativeWindow(WindowId window) {
  Target().DestroyNativeWindow(window);
}
void DeferredWindowBackend::SetWindowBounds(WindowId window, const Rect& bounds) {
  Target().SetWindowBounds(window, bounds);
}
Rect DeferredWindowBackend::GetWindowBounds(WindowId window) {
  return Target().GetWindowBounds(window);
}
void DeferredWindowBackend::ShowNativeWindow(WindowId window, bool visible) {
  Target().ShowNativeWindow(window, visible);
}
void DeferredWindowBackend::SetWindowTitle(WindowId window, const std::string& title) {
  Target().SetWindowTitle(window, title);
}
void DeferredWindowBackend::SetWindowState(WindowId window, WindowState state) {
  Target().SetWindowState(window, state);
}
void DeferredWindowBackend::Present(WindowId window, const PixelView& pixels, const Rect& dirty) {
  Target().Present(window, pixels, dirty);
}
void DeferredWindowBackend::SetCursor(WindowId window, CursorShape shape) {
  Target().SetCursor(window, shape);
}
void DeferredWindowBackend::SetCapture(WindowId window) {
  Target().SetCapture(window);
}
void DeferredWindowBackend::ReleaseCapture() {
  Target().ReleaseCapture();
}
void DeferredWindowBackend::SetAccessibleContent(WindowId window, IAccessibleContent* content) {
  Target().SetAccessibleContent(window, content);
}
void DeferredWindowBackend::AccessibleFocusChanged(WindowId window, int item) {
  Target().AccessibleFocusChanged(window, item);
}
void DeferredWindowBackend::RunMoveSizeLoop(WindowId window, MoveSizeEdge edge) {
  Target().RunMoveSizeLoop(window, edge);
}
Rect DeferredWindowBackend::PrimaryScreenBounds() {
  return Target().PrimaryScreenBounds();
}
Rect DeferredWindowBackend::MonitorBounds(WindowId window) {
  return Target().MonitorBounds(window);
}
int DeferredWindowBackend::ScreenPixelsPerInch() {
  return Target().ScreenPixelsPerInch();
}
std::uint32_t DeferredWindowBackend::DoubleClickTimeMs() {
  return Target().DoubleClickTimeMs();
}
int DeferredWindowBackend::DoubleClickDistance() {
  return Target().DoubleClickDistance();
}
WindowState DeferredWindowBackend::StartupShowState() {
  return Target().StartupShowState();
}
std::uint32_t DeferredWindowBackend::GetSysColor(int index) {
  return Target().GetSysColor(index);
}
TimerId DeferredWindowBackend::StartTimer(std::uint32_t intervalMs) {
  return Target().StartTimer(intervalMs);
}
void DeferredWindowBackend::StopTimer(TimerId timer) {
  Target().StopTimer(timer);
}
void DeferredWindowBackend::PostQuit() {
  Target().PostQuit();
}
bool DeferredWindowBackend::PeekEvent(Event& event) {
  return Target().PeekEvent(event);
}
bool DeferredWindowBackend::WaitEvent(Event& event) {
  return Target().WaitEvent(event);
}

}  // namespace platform
