#include "platform/DefaultSystemColors.h"

#include <array>

namespace platform {
namespace {

constexpr std::uint32_t FromRgb(std::uint32_t rgb) {
  return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

// Indexed by COLOR_*; written as 0xRRGGBB for reading.
constexpr std::array<std::uint32_t, 31> kDefaultColors = {
    FromRgb(0xC8C8C8),  // 0 scroll bar
    FromRgb(0x000000),  // 1 background
    FromRgb(0x99B4D1),  // 2 active caption
    FromRgb(0xBFCDDB),  // 3 inactive caption
    FromRgb(0xF0F0F0),  // 4 menu
    FromRgb(0xFFFFFF),  // 5 window
    FromRgb(0x646464),  // 6 window frame
    FromRgb(0x000000),  // 7 menu text
    FromRgb(0x000000),  // 8 window text
    FromRgb(0x000000),  // 9 caption text
    FromRgb(0xB4B4B4),  // 10 active border
    FromRgb(0xF4F7FC),  // 11 inactive border
    FromRgb(0xABABAB),  // 12 application workspace
    FromRgb(0x0078D7),  // 13 highlight
    FromRgb(0xFFFFFF),  // 14 highlight text
    FromRgb(0xF0F0F0),  // 15 button face
    FromRgb(0xA0A0A0),  // 16 button shadow
    FromRgb(0x6D6D6D),  // 17 grey text
    FromRgb(0x000000),  // 18 button text
    FromRgb(0x000000),  // 19 inactive caption text
    FromRgb(0xFFFFFF),  // 20 button highlight
    FromRgb(0x696969),  // 21 3-D dark shadow
    FromRgb(0xE3E3E3),  // 22 3-D light
    FromRgb(0x000000),  // 23 tool tip text
    FromRgb(0xFFFFE1),  // 24 tool tip background
    FromRgb(0x000000),  // 25 unused
    FromRgb(0x0066CC),  // 26 hot-tracked item
    FromRgb(0xB9D1EA),  // 27 active caption gradient
    FromRgb(0xD7E4F2),  // 28 inactive caption gradient
    FromRgb(0x3399FF),  // 29 menu highlight
    FromRgb(0xF0F0F0),  // 30 menu bar
};

}  // namespace

std::uint32_t DefaultSysColor(int index) {
  if (index < 0 || index >= static_cast<int>(kDefaultColors.size())) return 0;
  return kDefaultColors[static_cast<std::size_t>(index)];
}

}  // namespace platform
