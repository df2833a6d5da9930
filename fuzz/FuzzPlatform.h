#pragma once
// What the fuzz targets that build components run on: in-memory windows, a
// system that records its calls, fixed-metric text and the framework
// started for the platform's lifetime, with every class the program's
// layouts may name registered (as the previewer registers them).
//
// The in-memory backend keeps every window it made, pixels and all, for
// tests to look back at: a target that makes windows on every input takes a
// platform of its own for each input, or the run's memory only grows.

#include <string_view>

#include "framework/FrameworkScope.h"
#include "framework/PlatformServices.h"
#include "platform/FixedMetricText.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/recording/RecordingSystem.h"

// Registers the classes, once per process.
void RegisterFuzzClasses();

struct FuzzPlatform {
  FuzzPlatform();
  FuzzPlatform(const FuzzPlatform&) = delete;
  FuzzPlatform& operator=(const FuzzPlatform&) = delete;
  platform::HeadlessBackend Backend;
  platform::RecordingSystem System;
  platform::FixedMetricText Text;
  PlatformServices Services;
  TFrameworkScope Framework;
};

// One platform for the rest of the process, made on the first call.
FuzzPlatform& StartFuzzPlatform();

class TComponent;
// Builds a component from `layout` with `read` (a layout reader's
// CreateComponentFrom...) on a platform of its own and, when it is a form
// with an area, paints it whole. A refused layout (ELayoutError) is no
// fault; anything else escapes.
void ReadLayoutAndPaint(TComponent* (*read)(std::string_view, TComponent*),
                        std::string_view layout);
