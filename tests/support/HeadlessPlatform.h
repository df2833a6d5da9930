#pragma once
// The platform services the framework, component and program tests run on:
// in-memory windows, a system that records its calls instead of making them,
// and fixed-metric text, installed for the fixture's lifetime.
//
// A test that needs a system or text engine of its own passes it in; the
// fixture's own one of that kind is then left unused.

#include "framework/PlatformServices.h"
#include "platform/FixedMetricText.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/recording/RecordingSystem.h"

class HeadlessPlatform {
 public:
  HeadlessPlatform();
  explicit HeadlessPlatform(platform::ISystemApi& system);
  explicit HeadlessPlatform(platform::ITextEngine& text);
  HeadlessPlatform(const HeadlessPlatform&) = delete;
  HeadlessPlatform& operator=(const HeadlessPlatform&) = delete;

  platform::HeadlessBackend& Backend() { return backend_; }
  platform::RecordingSystem& System() { return system_; }
  platform::FixedMetricText& Text() { return text_; }
  // What is installed: the fixture's objects, or the test's own.
  const PlatformServices& Services() const { return services_; }

 private:
  HeadlessPlatform(platform::ISystemApi* system, platform::ITextEngine* text);

  platform::HeadlessBackend backend_;
  platform::RecordingSystem system_;
  platform::FixedMetricText text_;
  PlatformServices services_;
  ScopedPlatform scope_;
};
