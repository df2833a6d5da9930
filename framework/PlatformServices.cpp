#include "framework/PlatformServices.h"

#include <stdexcept>

#include "graphics/Color.h"
#include "graphics/DrawText.h"

namespace {

PlatformServices& Installed() {
  static PlatformServices services;
  return services;
}

void Install(const PlatformServices& services) {
  Installed() = services;
  if (platform::IWindowBackend* backend = services.Backend) {
    SetSystemColorSource([backend](int index) { return backend->GetSysColor(index); });
  } else {
    SetSystemColorSource(nullptr);
  }
  SetTextEngine(services.Text);
}

}  // namespace

const PlatformServices& Platform() {
  return Installed();
}

void InstallPlatform(const PlatformServices& services) {
  if (services.Backend == nullptr)
    throw std::invalid_argument("InstallPlatform: no window backend");
  if (services.System == nullptr) throw std::invalid_argument("InstallPlatform: no system");
  if (services.Text == nullptr) throw std::invalid_argument("InstallPlatform: no text engine");
  Install(services);
}

ScopedPlatform::ScopedPlatform(const PlatformServices& services) : saved_(Platform()) {
  InstallPlatform(services);
}

// What was there before came through InstallPlatform, complete, or is the
// empty set from before any installation; either goes back as it was.
ScopedPlatform::~ScopedPlatform() {
  Install(saved_);
}
