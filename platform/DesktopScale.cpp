#include "platform/DesktopScale.h"

#include <cstdio>
#include <cstdlib>

#include "platform/DecimalNumber.h"
#include "platform/Rounding.h"

namespace platform {

int UsablePixelsPerInch(int dpi) {
  return dpi >= Scale::kMinPixelsPerInch && dpi <= Scale::kMaxPixelsPerInch
             ? dpi
             : Scale::kNormalPixelsPerInch;
}

std::optional<int> PixelsPerInchFromScaleFactor(std::string_view factor) {
  std::optional<double> value = ParseDecimal(factor, DecimalForm::Fixed);
  if (!value) return std::nullopt;
  // Halves away from zero, as MulDivRounded rounds.
  double dpi = RoundHalfAway(*value * Scale::kNormalPixelsPerInch);
  if (dpi < Scale::kMinPixelsPerInch || dpi > Scale::kMaxPixelsPerInch) return std::nullopt;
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

DesktopScale ReadDesktopScale(int systemDpi) {
  const char* overrideText = std::getenv("QUELLON_SCALE");
  std::string message;
  DesktopScale scale;
  scale.PixelsPerInch = ApplyScaleOverride(systemDpi, overrideText, message);
  // A factor given and not refused is what the scale now is.
  scale.Fixed = overrideText != nullptr && *overrideText != '\0' && message.empty();
  if (!message.empty()) std::fprintf(stderr, "%s\n", message.c_str());
  return scale;
}

}  // namespace platform
