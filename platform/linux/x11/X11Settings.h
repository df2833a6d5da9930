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

}  // namespace platform
