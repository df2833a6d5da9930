#pragma once
// A font asked for by name and style, and the face fontconfig chose for it.

#include <compare>
#include <string>

namespace platform {

struct FontRequest {
  std::string Family;  // lower-cased: fontconfig compares names without case
  bool Bold = false;
  bool Italic = false;
  auto operator<=>(const FontRequest&) const = default;
};

struct FontMatch {
  std::string File;
  int Index = 0;  // the face within the file
  std::string Family;
  // On fontconfig's scales (FC_WEIGHT_*, FC_SLANT_*).
  int Weight = 0;
  int Slant = 0;
  bool operator==(const FontMatch&) const = default;
};

}  // namespace platform
