#include "framework/PlatformServices.h"

#include "graphics/Color.h"
#include "graphics/DrawText.h"

namespace {

PlatformServices& Installed() {
  static PlatformServices services;
  return services;
}

}  // namespace

const PlatformServices& Platform() {
  return Installed();
}

void InstallPlatform(const PlatformServices& services) {
  Installed() = services;
  platform::IWindowBackend* backend = services.Backend;
  if (backend != nullptr) {
    SetSystemColorSource([backend](int index) { return backend->GetSysColor(index); });
  } else {
    SetSystemColorSource(nullptr);
  }
  SetTextEngine(services.Text);
}
