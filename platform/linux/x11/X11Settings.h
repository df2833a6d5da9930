#pragma once
// Reading the desktop's XSETTINGS: the settings manager publishes them as
// one binary property (_XSETTINGS_SETTINGS) on the window that owns the
// _XSETTINGS_S<screen> selection.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace platform {

// The integer setting `name` (e.g. "Net/DoubleClickTime") in the raw
// property data; nothing when the data holds no such integer or is
// malformed. Never reads past the data.
std::optional<std::int32_t> FindXSettingsInteger(std::span<const std::uint8_t> data,
                                                 std::string_view name);

// The value of the resource `name` (e.g. "Xft.dpi") in the text of the
// root window's RESOURCE_MANAGER property ("name:\tvalue" lines); nothing
// when no line names it exactly.
std::optional<std::string_view> FindXResource(std::string_view resources, std::string_view name);

// The desktop's scale as pixels per inch, before any override, from the
// settings manager's data (empty when there is none) and the resource text:
// Gdk/WindowScalingFactor × Gdk/UnscaledDPI ÷ 1024; else Xft/DPI ÷ 1024
// (settings managers publish it already multiplied by the factor), at least
// the factor × 96; else Xft.dpi from the resources; else 96.
int DesktopPixelsPerInch(std::span<const std::uint8_t> xsettings, std::string_view resources);
// The double-click time (milliseconds) and distance (pixels) a desktop asks
// for.
struct DoubleClickSettings {
  std::uint32_t TimeMs = 400;
  int Distance = 2;
};

// The desktop's Net/DoubleClickTime and Net/DoubleClickDistance in the raw
// property data, each brought within what the framework is made for (up to
// 5 s and 100 pixels). `current` keeps its time where the data has none
// above 0, and its distance where the data has none of 0 or more.
DoubleClickSettings DoubleClickFromXSettings(std::span<const std::uint8_t> data,
                                             DoubleClickSettings current);

}  // namespace platform
