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
#include <string>
#include <string_view>

#include "framework/LayoutParser.h"

inline constexpr std::string_view kBinaryLayoutMagic = "QLYB";
inline constexpr std::uint8_t kBinaryLayoutVersion = 1;

// True when `bytes` begin as a compiled layout does (no layout text can).
bool IsBinaryLayout(std::string_view bytes);

std::string WriteBinaryLayout(const LayoutObject& root);
LayoutObject ReadBinaryLayout(std::string_view bytes);
