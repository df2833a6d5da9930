#pragma once
// The names a cursor theme (Xcursor's file layout, which X11 and Wayland
// desktops share) carries for the framework's cursor shapes.

#include <span>

#include "platform/WindowBackend.h"

namespace platform {

// The theme names tried for a shape, in order of preference; none for
// CursorShape::Hidden.
std::span<const char* const> CursorThemeNames(CursorShape shape);

}  // namespace platform
