// The Windows platform: Win32 windows, the real system requests and GDI
// text. In-memory windows stand in only when no window class can be
// registered.

#include "platform/NativePlatform.h"

#include "platform/headless/HeadlessBackend.h"
#include "platform/win32/GdiText.h"
#include "platform/win32/Win32Backend.h"
#include "platform/win32/Win32System.h"

namespace platform {

namespace {

class WindowsPlatform : public NativePlatform {
 public:
  WindowsPlatform(bool wantDisplay, SystemRequests) {
    if (wantDisplay) win32_ = Win32Backend::Open();
    if (win32_ != nullptr) {
      backend_ = win32_.get();
      hasDisplay_ = true;
    } else {
      headless_ = std::make_unique<HeadlessBackend>();
      backend_ = headless_.get();
    }
    // The shell's owner window is the framework's window id; the backend
    // knows its handle.
    Win32Backend* windows = win32_.get();
    system_ = (ownedSystem_ = std::make_unique<Win32System>([windows](WindowId window) {
                 return windows != nullptr ? windows->NativeHandle(window) : nullptr;
               })).get();
    text_ = (ownedText_ = std::make_unique<GdiText>()).get();
  }

 private:
  // The window backend is declared first so that it goes last.
  std::unique_ptr<Win32Backend> win32_;
  std::unique_ptr<HeadlessBackend> headless_;
  std::unique_ptr<ISystemApi> ownedSystem_;
  std::unique_ptr<ITextEngine> ownedText_;
};

}  // namespace

std::unique_ptr<NativePlatform> CreateNativePlatform(bool wantDisplay, SystemRequests requests) {
  return std::make_unique<WindowsPlatform>(wantDisplay, requests);
}

}  // namespace platform
