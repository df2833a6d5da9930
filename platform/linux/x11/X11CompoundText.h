#pragma once
// COMPOUND_TEXT, the encoding older window managers read WM_NAME in when a
// name does not fit Latin-1: Latin-1 characters stand as they are (the
// encoding starts with ASCII on its left half and Latin-1's upper half on
// its right), every other character in the encoding's UTF-8 segments.

#include <string>
#include <string_view>

namespace platform {

std::string CompoundTextOf(std::u32string_view text);

}  // namespace platform
