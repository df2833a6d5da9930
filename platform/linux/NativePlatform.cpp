// The Linux platform: Wayland or X11 windows when a display can be opened
// (BackendChoice), in-memory windows otherwise; systemd-logind for the
// system requests; FreeType and fontconfig for text.

#include "platform/NativePlatform.h"

#include <cstdio>
#include <cstdlib>

#include "platform/StartupMarks.h"
#include "platform/TextEngine.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/linux/BackendChoice.h"
#include "platform/linux/StartupHeap.h"
#include "platform/linux/fonts/FreeTypeText.h"
#include "platform/linux/logind/LogindSystem.h"
#include "platform/linux/wayland/WaylandBackend.h"
#include "platform/linux/x11/X11Backend.h"

namespace platform {

namespace {

class LinuxPlatform : public NativePlatform {
 public:
  LinuxPlatform(bool wantDisplay, SystemRequests requests) {
    // What the main window's start-up allocates, its threads' included
    // (measured: about 320 KiB by its first frame), with a little room.
    PopulateStartupHeap(384 * 1024);
    StartupMark("startup_heap");
    // Text and system requests get ready on threads of their own; they go
    // first so that they do so while the display connection is made.
    text_ = (ownedText_ = std::make_unique<FreeTypeText>()).get();
    StartupMark("text_engine");
    LogindSystem::Options systemOptions;
    systemOptions.PrepareBuses = requests == SystemRequests::Expected;
    system_ = (ownedSystem_ = std::make_unique<LogindSystem>(systemOptions)).get();
    StartupMark("system");
    if (wantDisplay) OpenDisplay();
    StartupMark("display");
    if (backend_ != nullptr) {
      hasDisplay_ = true;
    } else {
      headless_ = std::make_unique<HeadlessBackend>();
      backend_ = headless_.get();
    }
  }

 private:
  void OpenDisplay() {
    BackendChoice choice =
        ChooseBackend(std::getenv("QUELLON_BACKEND"), std::getenv("WAYLAND_DISPLAY"));
    if (!choice.Message.empty()) std::fprintf(stderr, "%s\n", choice.Message.c_str());
    for (BackendKind kind : choice.Order) {
      if (kind == BackendKind::Wayland && (wayland_ = WaylandBackend::Open()) != nullptr) {
        backend_ = wayland_.get();
        return;
      }
      if (kind == BackendKind::X11 && (x11_ = X11Backend::Open()) != nullptr) {
        backend_ = x11_.get();
        return;
      }
    }
    if (choice.Forced) {
      std::fprintf(stderr,
                   "quellon: QUELLON_BACKEND=%s, but no %s display could be opened; "
                   "windows stay in memory\n",
                   BackendName(choice.Order.front()),
                   choice.Order.front() == BackendKind::Wayland ? "Wayland" : "X11");
    }
  }

  // The window backends are declared first so that they go last.
  std::unique_ptr<WaylandBackend> wayland_;
  std::unique_ptr<X11Backend> x11_;
  std::unique_ptr<HeadlessBackend> headless_;
  std::unique_ptr<ISystemApi> ownedSystem_;
  std::unique_ptr<ITextEngine> ownedText_;
};

}  // namespace

std::unique_ptr<NativePlatform> CreateNativePlatform(bool wantDisplay, SystemRequests requests) {
  return std::make_unique<LinuxPlatform>(wantDisplay, requests);
}

}  // namespace platform
