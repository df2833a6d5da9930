#pragma once
// The desktop's scale as pixels per inch (platform/Scale.h), and the
// QUELLON_SCALE override: a factor such as 1, 1.25, 1.5, 2 or 3 that takes
// the place of whatever the system says, as GDK_SCALE does for GTK. Every
// native backend passes the dpi it reads through ReadDesktopScale, which is
// where the variable is read.

#include <optional>
#include <string>
#include <string_view>

#include "platform/Scale.h"

namespace platform {

// A dpi the system reported, or 96 when it lies outside the scales a window
// can be drawn at (a missing or broken setting reads as 0 or garbage).
int UsablePixelsPerInch(int dpi);

// round(96 × factor) for a factor written as a plain decimal number ("1.5",
// "2"); nothing for text that is not one or lies outside 0.5 to 8.
std::optional<int> PixelsPerInchFromScaleFactor(std::string_view factor);

// The override as text (or null when unset) applied to the system's dpi.
// An empty text counts as unset; an invalid one is ignored and `message`
// gets the one line to report.
int ApplyScaleOverride(int systemDpi, const char* overrideText, std::string& message);

struct DesktopScale {
  int PixelsPerInch = Scale::kNormalPixelsPerInch;
  // QUELLON_SCALE holds a valid factor: the scale holds on every monitor.
  bool Fixed = false;
};

// The system's dpi with QUELLON_SCALE from the environment applied; the
// message, if any, goes to stderr.
DesktopScale ReadDesktopScale(int systemDpi);

}  // namespace platform
