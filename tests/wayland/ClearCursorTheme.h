#pragma once
// A cursor theme whose every cursor is one clear pixel. Headless compositors
// draw the cursor into the output, so screenshots taken with the pointer
// over the window would show it; under this theme they show only the
// window.

#include <filesystem>
#include <string>

namespace wayland_e2e {

inline constexpr const char* kClearCursorTheme = "quellon-clear";

// Writes the theme into `iconsDirectory`/quellon-clear/cursors (a folder for
// XCURSOR_PATH), with a file for every name the program asks for. False,
// with `error` set, when a file cannot be written.
bool WriteClearCursorTheme(const std::filesystem::path& iconsDirectory, std::string* error);

}  // namespace wayland_e2e
