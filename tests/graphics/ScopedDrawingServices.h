#pragma once
// What the graphics library draws with in its tests, installed for a scope:
// the default system colours and the fixed-metric text engine.

#include "graphics/Color.h"
#include "graphics/DrawText.h"
#include "platform/DefaultSystemColors.h"
#include "platform/FixedMetricText.h"

class ScopedDrawingServices {
 public:
  ScopedDrawingServices() {
    SetSystemColorSource(platform::DefaultSysColor);
    SetTextEngine(&text_);
  }
  ~ScopedDrawingServices() {
    SetSystemColorSource(nullptr);
    SetTextEngine(nullptr);
  }
  ScopedDrawingServices(const ScopedDrawingServices&) = delete;
  ScopedDrawingServices& operator=(const ScopedDrawingServices&) = delete;

 private:
  platform::FixedMetricText text_;
};
