#pragma once
// The platform objects a program runs on, made once at start-up.
//
// Each native folder supplies CreateNativePlatform for its system
// (platform/<name>/NativePlatform.cpp); the build compiles one of them.
// Every one of them makes a window backend, a system and a text engine.
// The objects live as long as the returned holder.

#include <memory>

#include "platform/SystemApi.h"
#include "platform/WindowBackend.h"

namespace platform {

class ITextEngine;

class NativePlatform {
 public:
  virtual ~NativePlatform() = default;
  NativePlatform(const NativePlatform&) = delete;
  NativePlatform& operator=(const NativePlatform&) = delete;

  // None of the three is ever null: the framework takes them as given.
  //
  // The system's windows, or the in-memory stand-in when there is no
  // display (see HasDisplay).
  IWindowBackend* Backend() const { return backend_; }
  // The operating-system requests.
  ISystemApi* System() const { return system_; }
  // Text measuring and drawing.
  ITextEngine* Text() const { return text_; }
  // True when Backend shows real windows on a display. Where the display
  // is still being connected to, this waits for it.
  virtual bool HasDisplay() const { return hasDisplay_; }

 protected:
  NativePlatform() = default;

  IWindowBackend* backend_ = nullptr;
  ISystemApi* system_ = nullptr;
  ITextEngine* text_ = nullptr;
  bool hasDisplay_ = false;
};

// Whether system requests are to be expected right away (the command line
// asks for one). Only a hint: a system may get ready for them in the
// background meanwhile; one with nothing to get ready ignores it.
enum class SystemRequests { OnDemand, Expected };

// Creates the platform objects. With `wantDisplay` the system's windows are
// used when a display can be opened; otherwise, or when none can, windows
// live in memory only (command-line runs, tests).
std::unique_ptr<NativePlatform> CreateNativePlatform(
    bool wantDisplay, SystemRequests requests = SystemRequests::OnDemand);

}  // namespace platform
