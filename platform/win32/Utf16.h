#pragma once
// Text for the system's wide-character calls: the program's strings (UTF-8,
// or Latin-1 when they are not valid UTF-8) as UTF-16, with surrogate pairs
// beyond the basic plane.

#include <string>
#include <string_view>

#include "platform/TextEngine.h"

namespace platform {

inline std::wstring Utf16(std::string_view text) {
  const std::u32string characters = DecodeText(text);
  std::wstring wide;
  wide.reserve(characters.size());
  for (char32_t c : characters) {
    if (c >= 0x10000) {
      c -= 0x10000;
      wide.push_back(static_cast<wchar_t>(0xD800 + (c >> 10)));
      wide.push_back(static_cast<wchar_t>(0xDC00 + (c & 0x3FF)));
    } else {
      wide.push_back(static_cast<wchar_t>(c));
    }
  }
  return wide;
}

}  // namespace platform
