#pragma once
// Keys as Windows reports them (virtual keys), turned into the portable key
// event's names.

#include <cstdint>

#include "platform/WindowBackend.h"

namespace platform {

// The portable name of virtual key `vk`; a key without one that types
// `ch` (0 for none) is Key::Character, else Key::Other.
Key KeyOfVirtualKey(unsigned vk, char32_t ch);
// The modifiers held now, from the keyboard's state.
std::uint16_t KeyboardShift();

}  // namespace platform
