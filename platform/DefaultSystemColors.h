#pragma once
// The system colours of a current Windows default scheme, for systems that
// have none of their own. One table, in one place.

#include <cstdint>

namespace platform {

// 0x00BBGGRR for a COLOR_* index; unknown indexes give black.
std::uint32_t DefaultSysColor(int index);

}  // namespace platform
