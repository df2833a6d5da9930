#pragma once
// Parses the stored-layout text into a tree of objects and properties:
//
//   object Name: TClass
//     Path.To.Property = value
//     object Child: TOtherClass ... end
//   end
//
// Values: integers (42, -11, $00FF00FF), strings ('It''s', #9, 'a' + 'b'),
// identifiers, sets [a, b], integer lists (228 23) and binary data {0A1B}.
// Any fault throws ELayoutError with the line and the offending text.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class ELayoutError : public std::runtime_error {
 public:
  ELayoutError(int line, const std::string& message);
  // A fault in a compiled layout (LayoutBinary.h), found at a byte offset.
  static ELayoutError AtByte(std::size_t offset, const std::string& message);
  int Line() const { return line_; }

 private:
  struct WholeText {};
  ELayoutError(WholeText, const std::string& text) : std::runtime_error(text), line_(0) {}
  int line_;
};

// Layouts are small; one nested deeper than this is no layout.
inline constexpr std::size_t kMaxLayoutNesting = 64;

struct LayoutValue {
  enum class Kind : std::uint8_t { Integer, String, Ident, Set, IntegerList, Binary };
  Kind Type = Kind::Integer;
  std::int64_t Integer = 0;
  std::string Text;  // String and Ident
  std::vector<std::string> Items;
  std::vector<std::int64_t> Integers;
  std::vector<std::uint8_t> Bytes;
  bool operator==(const LayoutValue&) const = default;
};

// A property path's parts joined with dots (Font.Height).
template <class Parts>
std::string JoinedPath(const Parts& parts) {
  std::string text;
  for (const auto& part : parts) {
    if (!text.empty()) text += '.';
    text += part;
  }
  return text;
}

struct LayoutProperty {
  std::vector<std::string> Path;
  LayoutValue Value;
  int Line = 0;
  std::string PathText() const { return JoinedPath(Path); }
  bool operator==(const LayoutProperty&) const = default;
};

struct LayoutObject {
  std::string Name;
  std::string ClassName;
  int Line = 0;
  std::vector<LayoutProperty> Properties;
  std::vector<LayoutObject> Children;
  bool operator==(const LayoutObject&) const = default;
};

LayoutObject ParseLayout(std::string_view text);
