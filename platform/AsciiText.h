#pragma once
// Letters as identifiers, switches and module names know them: ASCII only,
// whatever the locale, so that every layer agrees on what a letter is and
// on which names are equal regardless of case.

#include <string>
#include <string_view>

namespace platform {

constexpr bool IsAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

constexpr bool IsAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}

// An identifier starts with a letter or '_' and goes on with letters,
// digits and '_'.
constexpr bool IsIdentStart(char c) {
  return IsAsciiLetter(c) || c == '_';
}

constexpr bool IsIdentChar(char c) {
  return IsIdentStart(c) || IsAsciiDigit(c);
}

constexpr char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

inline std::string AsciiLowered(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = AsciiLower(c);
  return lower;
}

}  // namespace platform
