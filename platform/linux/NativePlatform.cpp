// The Linux platform: Wayland or X11 windows when a display can be opened
// (BackendChoice), in-memory windows otherwise; systemd-logind for the
// system requests; FreeType and fontconfig for text.

#include "platform/NativePlatform.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/DeferredWindowBackend.h"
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
    ShareOneHeapArena();
    // The display connection takes longest and waits on the server most:
    // it begins first, and the rest gets ready meanwhile.
    if (wantDisplay) OpenDisplay();
    StartupMark("display");
    // Text and system requests get ready on threads of their own, started
    // before the heap is populated, which holds up threads that start
    // during it (measured).
    text_ = (ownedText_ = std::make_unique<FreeTypeText>()).get();
    StartupMark("text_engine");
    LogindSystem::Options systemOptions;
    systemOptions.PrepareBuses = requests == SystemRequests::Expected;
    system_ = (ownedSystem_ = std::make_unique<LogindSystem>(systemOptions)).get();
    StartupMark("system");
    // What the main window's start-up takes beyond the heap's free blocks
    // (measured: 278 KiB allocated from here to the first frame, with
    // 128 KiB of the heap free here). More is resident and never used:
    // 384 KiB left 54 KiB more heap at the first frame, 192 as much as
    // none, and the frame came no later.
    PopulateStartupHeap(192 * 1024);
    StartupMark("startup_heap");
    if (backend_ == nullptr) {
      headless_ = std::make_unique<HeadlessBackend>();
      backend_ = headless_.get();
    }
  }

  bool HasDisplay() const override {
    if (deferred_) deferred_->Target();
    return hasDisplay_;
  }

 private:
  void OpenDisplay() {
    BackendChoice choice =
        ChooseBackend(std::getenv("QUELLON_BACKEND"), std::getenv("WAYLAND_DISPLAY"));
    if (!choice.Message.empty()) std::fprintf(stderr, "%s\n", choice.Message.c_str());
    for (BackendKind kind : choice.Order) {
      if (kind == BackendKind::Wayland && (wayland_ = WaylandBackend::Open()) != nullptr) {
        backend_ = wayland_.get();
        hasDisplay_ = true;
        return;
      }
      if (kind == BackendKind::X11) {
        // X11 comes last in every order. Its connection is made while the
        // program goes on: what the program reads and builds first needs
        // no display, and the first call that does waits for it here.
        x11Opening_.emplace(X11Backend::OpenInBackground({}));
        deferred_ = std::make_unique<DeferredWindowBackend>(
            [this, forced = choice.Forced] { return FinishX11(forced); });
        backend_ = deferred_.get();
        return;
      }
    }
    if (choice.Forced) ReportMissing(choice.Order.front());
  }

  IWindowBackend* FinishX11(bool forced) {
    x11_ = x11Opening_->Finish();
    x11Opening_.reset();
    if (x11_ != nullptr) {
      hasDisplay_ = true;
      return x11_.get();
    }
    if (forced) ReportMissing(BackendKind::X11);
    headless_ = std::make_unique<HeadlessBackend>();
    return headless_.get();
  }

  // QUELLON_BACKEND named `kind`, which could not be opened.
  static void ReportMissing(BackendKind kind) {
    std::fprintf(stderr,
                 "quellon: QUELLON_BACKEND=%s, but no %s display could be opened; "
                 "windows stay in memory\n",
                 BackendName(kind), kind == BackendKind::Wayland ? "Wayland" : "X11");
  }

  // The window backends are declared first so that they go last.
  std::unique_ptr<WaylandBackend> wayland_;
  std::unique_ptr<X11Backend> x11_;
  std::unique_ptr<HeadlessBackend> headless_;
  std::optional<X11Backend::Opening> x11Opening_;
  std::unique_ptr<DeferredWindowBackend> deferred_;
  std::unique_ptr<ISystemApi> ownedSystem_;
  std::unique_ptr<ITextEngine> ownedText_;
};

}  // namespace

std::unique_ptr<NativePlatform> CreateNativePlatform(bool wantDisplay, SystemRequests requests) {
  return std::make_unique<LinuxPlatform>(wantDisplay, requests);
}

}  // namespace platform
