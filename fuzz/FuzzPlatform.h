#pragma once
// What the fuzz targets that build components run on: in-memory windows, a
// system that records its calls, fixed-metric text, the framework started
// once for the whole run, and every class the program's layouts may name
// registered (as the previewer registers them).

#include "framework/FrameworkScope.h"
#include "framework/PlatformServices.h"
#include "platform/FixedMetricText.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/recording/RecordingSystem.h"

struct FuzzPlatform {
  FuzzPlatform();
  platform::HeadlessBackend Backend;
  platform::RecordingSystem System;
  platform::FixedMetricText Text;
  PlatformServices Services;
  TFrameworkScope Framework;
};

// Started on the first call and kept for the rest of the process.
FuzzPlatform& StartFuzzPlatform();
