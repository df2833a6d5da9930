#include "platform/DesktopScale.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace platform {

int UsablePixelsPerInch(int dpi) {
  return dpi >= kMinPixelsPerInch && dpi <= kMaxPixelsPerInch ? dpi : kDefaultPixelsPerInch;
}

std::optional<int> PixelsPerInchFromScaleFactor(std::string_view factor) {
  // from_chars reads no locale, no sign other than '-', no blanks and no
  // hexadecimal here; anything left over makes the whole text invalid.
  double value = 0;
  const char* end = factor.data() + factor.size();
  auto [stop, error] = std::from_chars(factor.data(), end, value, std::chars_format::fixed);
  if (factor.empty() || error != std::errc() || stop != end || !std::isfinite(value)) {
    return std::nullopt;
  }
  double dpi = std::round(value * kDefaultPixelsPerInch);
  if (dpi < kMinPixelsPerInch || dpi > kMaxPixelsPerInch) return std::nullopt;
  return static_cast<int>(dpi);
}

int ApplyScaleOverride(int systemDpi, const char* overrideText, std::string& message) {
  int dpi = UsablePixelsPerInch(systemDpi);
  if (overrideText == nullptr || *overrideText == '\0') return dpi;
  if (std::optional<int> wanted = PixelsPerInchFromScaleFactor(overrideText)) return *wanted;
  message = "quellon: ignoring QUELLON_SCALE=\"" + std::string(overrideText) +
            "\": not a scale factor from 0.5 to 8";
  return dpi;
}

int ApplyScaleOverride(int systemDpi) {
  std::string message;
  int dpi = ApplyScaleOverride(systemDpi, std::getenv("QUELLON_SCALE"), message);
  if (!message.empty()) std::fprintf(stderr, "%s\n", message.c_str());
  return dpi;
}

}  // namespace platform
