#pragma once
// The application's icon as _NET_WM_ICON wants it: for each size (16, 32
// and 48 pixels) its width, height and 0xAARRGGBB pixels row by row. The
// build generates the definition from resources/hicolor/*/apps/quellon.png.

#include <cstdint>
#include <span>

namespace platform {

std::span<const std::uint32_t> AppIconCardinals();

}  // namespace platform
