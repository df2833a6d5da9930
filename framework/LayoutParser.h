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
  int Line() const { return line_; }

 private:
  int line_;
};

struct LayoutValue {
  enum class Kind : std::uint8_t { Integer, String, Ident, Set, IntegerList, Binary };
  Kind Type = Kind::Integer;
  std::int64_t Integer = 0;
  std::string Text;  // String and Ident
  std::vector<std::string> Items;
  std::vector<std::int64_t> Integers;
  std::vector<std::uint8_t> Bytes;
};

struct LayoutProperty {
  std::vector<std::string> Path;
  LayoutValue Value;
  int Line = 0;
  std::string PathText() const;
};

struct LayoutObject {
  std::string Name;
  std::string ClassName;
  int Line = 0;
  std::vector<LayoutProperty> Properties;
  std::vector<LayoutObject> Children;
};

LayoutObject ParseLayout(std::string_view text);
