#pragma once
// The platform objects the framework works through, chosen once at start-up
// by the program (or a test) and installed here. Installing them also hands
// the graphics library what it draws with: the backend's system colours and
// the text engine.

#include "platform/SystemApi.h"
#include "platform/WindowBackend.h"

namespace platform {
class ITextEngine;
}

struct PlatformServices {
  platform::IWindowBackend* Backend = nullptr;
  platform::ISystemApi* System = nullptr;
  platform::ITextEngine* Text = nullptr;
};

const PlatformServices& Platform();
void InstallPlatform(const PlatformServices& services);

// Installs services for a scope and restores the previous ones at its end.
class ScopedPlatform {
 public:
  explicit ScopedPlatform(const PlatformServices& services) : saved_(Platform()) {
    InstallPlatform(services);
  }
  ~ScopedPlatform() { InstallPlatform(saved_); }
  ScopedPlatform(const ScopedPlatform&) = delete;
  ScopedPlatform& operator=(const ScopedPlatform&) = delete;

 private:
  PlatformServices saved_;
};
