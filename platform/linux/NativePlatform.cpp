// The Linux platform: X11 windows when a display can be opened, in-memory
// windows otherwise; systemd-logind for the system requests; FreeType and
// fontconfig for text.

#include "platform/NativePlatform.h"

#include "platform/TextEngine.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/linux/StartupHeap.h"
#include "platform/linux/fonts/FreeTypeText.h"
#include "platform/linux/logind/LogindSystem.h"
#include "platform/linux/x11/X11Backend.h"

namespace platform {

namespace {

class LinuxPlatform : public NativePlatform {
 public:
  LinuxPlatform(bool wantDisplay, SystemRequests requests) {
    // What the main window's start-up allocates (measured: about 540 KiB
    // by its first frame), with room to spare.
    PopulateStartupHeap(640 * 1024);
    // Text and system requests get ready on threads of their own; they go
    // first so that they do so while the display connection is made.
    text_ = (ownedText_ = std::make_unique<FreeTypeText>()).get();
    LogindSystem::Options systemOptions;
    systemOptions.PrepareBuses = requests == SystemRequests::Expected;
    system_ = (ownedSystem_ = std::make_unique<LogindSystem>(systemOptions)).get();
    if (wantDisplay) x11_ = X11Backend::Open();
    if (x11_ != nullptr) {
      backend_ = x11_.get();
      hasDisplay_ = true;
    } else {
      headless_ = std::make_unique<HeadlessBackend>();
      backend_ = headless_.get();
    }
  }

 private:
  // The window backend is declared first so that it goes last.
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
