#pragma once
// The platform objects the framework works through, chosen once at start-up
// by the program (or a test) and installed here. Installing them also hands
// the graphics library what it draws with: the backend's system colours and
// the text engine.
//
// A program always has all three, so the framework never asks whether one is
// there: installing a null one throws std::invalid_argument at once, rather
// than letting the first use crash far from the cause.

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

// The installed services; all null only before the first installation and
// after the outermost scope has ended.
const PlatformServices& Platform();
// Throws std::invalid_argument when any of the three is null.
void InstallPlatform(const PlatformServices& services);

// Installs services for a scope and restores the previous ones at its end,
// the empty set included when none were installed before.
class ScopedPlatform {
 public:
  explicit ScopedPlatform(const PlatformServices& services);
  ~ScopedPlatform();
  ScopedPlatform(const ScopedPlatform&) = delete;
  ScopedPlatform& operator=(const ScopedPlatform&) = delete;

 private:
  PlatformServices saved_;
};
