#pragma once
// The compiled form of a stored layout: the parsed tree (LayoutParser.h) as
// compact bytes, written at build time and read at start-up without any
// text scanning.
//
//   header    "QLYB" and the format version (one byte)
//   object    line, name, class, property count, properties,
//             child count, children
//   property  line, path part count, path parts, value kind (one byte: the
//             number of its LayoutValue::Kind), value
//   value     Integer: zig-zag varint; String, Ident: string;
//             Set: count, strings; IntegerList: count, zig-zag varints;
//             Binary: length, raw bytes
//   string    length, bytes
//
// Lines, counts and lengths are unsigned LEB128 varints. The root object
// ends the data; the reader checks every count, length, kind and the
// nesting depth against the bytes and throws ELayoutError naming the fault
// and its byte offset.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/LayoutParser.h"

inline constexpr std::string_view kBinaryLayoutMagic = "QLYB";
inline constexpr std::uint8_t kBinaryLayoutVersion = 1;

// True when `bytes` begin as a compiled layout does (no layout text can).
bool IsBinaryLayout(std::string_view bytes);

std::string WriteBinaryLayout(const LayoutObject& root);

// The tree of a compiled layout read in place: its names, strings and
// binary data are views into the layout's bytes, its lists into a few
// arrays of the CompiledLayout. Members as in LayoutValue, LayoutProperty
// and LayoutObject, so that one reader applies either.
struct CompiledValue {
  LayoutValue::Kind Type = LayoutValue::Kind::Integer;
  std::int64_t Integer = 0;
  std::string_view Text;
  std::span<const std::string_view> Items;
  std::span<const std::int64_t> Integers;
  std::span<const std::uint8_t> Bytes;
};

struct CompiledProperty {
  std::span<const std::string_view> Path;
  CompiledValue Value;
  int Line = 0;
  std::string PathText() const { return JoinedPath(Path); }
};

struct CompiledObject {
  std::string_view Name;
  std::string_view ClassName;
  int Line = 0;
  std::span<const CompiledProperty> Properties;
  std::span<const CompiledObject> Children;
};

// Reads `bytes`, which must outlive it; throws ELayoutError.
class CompiledLayout {
 public:
  explicit CompiledLayout(std::string_view bytes);
  CompiledLayout(const CompiledLayout&) = delete;
  CompiledLayout& operator=(const CompiledLayout&) = delete;
  const CompiledObject& Root() const { return objects_.front(); }

 private:
  std::vector<CompiledObject> objects_;
  std::vector<CompiledProperty> properties_;
  std::vector<std::string_view> names_;  // path parts and set elements
  std::vector<std::int64_t> integers_;
};

// The same as a tree of its own.
LayoutObject ReadBinaryLayout(std::string_view bytes);
