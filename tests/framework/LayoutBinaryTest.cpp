// The compiled layout form: text -> binary -> tree gives the parsed tree,
// and no damaged binary gets past the reader.

#include <gtest/gtest.h>

#include "framework/LayoutBinary.h"
#include "framework/LayoutParser.h"

namespace {

// Each value kind, empty sets and lists, nesting, and the extremes.
const char* const kLayouts[] = {
    "object A: TA\nend\n",
    "object A: TA\n  Left = 0\n  Top = -1\n  Width = 9223372036854775807\n"
    "  Height = -9223372036854775808\n  Color = $00FF00FF\nend\n",
    "object A: TA\n  Caption = 'It''s'\n  Hint = ''\n  Text = 'a' + #9 + #255 + 'b'\nend\n",
    "object A: TA\n  Align = alClient\n  OnClick = FormClick\nend\n",
    "object A: TA\n  Anchors = [akLeft, akTop]\n  Style = []\nend\n",
    "object A: TA\n  Size = (228 23 -5 0)\n  Empty = ()\nend\n",
    "object A: TA\n  Glyph.Data = {00FF7F80}\n  Bitmap = {}\n  Font.Style = [fsBold]\nend\n",
    "object A: TA\n  Left = 1\n  object B: TB\n    Top = 2\n    object C: TC\n"
    "      Caption = 'deep'\n    end\n  end\n  object D: TD\n  end\nend\n",
};

// The tree is parsed, written and read again, and the result is compared with the tree it was
// written from, so a value the writer drops or the reader alters shows up as a difference.
TEST(LayoutBinaryTest, TheBinaryFormReadsBackAsTheParsedTree) {
  for (const char* text : kLayouts) {
    SCOPED_TRACE(text);
    LayoutObject parsed = ParseLayout(text);
    std::string binary = WriteBinaryLayout(parsed);
    EXPECT_TRUE(IsBinaryLayout(binary));
    // Lines included: faults found while applying still name them.
    EXPECT_TRUE(ReadBinaryLayout(binary) == parsed);
  }
}

// Builds binary layouts byte by byte, for faults no writer makes.
std::string Header(char version = 1) {
  // The version goes in as a raw byte, not a digit, which makes the header five bytes long: the
  // magic at 0 to 3 and the version at 4.
  return std::string("QLYB") + version;
}
// The length prefix is a single varint byte, so `text` must stay under 128 bytes; from there on
// the high bit would announce a further length byte.
std::string Str(const std::string& text) {
  return std::string(1, static_cast<char>(text.size())) + text;
}
// Line 1, "A: TA", with `rest` as its property count onwards.
std::string Root(const std::string& rest) {
  // Eleven bytes come before `rest`: the header (5), the line (1), "A" with its length (2) and
  // "TA" with its length (3). The byte offsets expected below count on this.
  return Header() + '\x01' + Str("A") + Str("TA") + rest;
}
// One property "P" at line 2 of value kind `kind`, and no children.
std::string OneProperty(char kind, const std::string& value) {
  return Root(std::string("\x01\x02\x01", 3) + Str("P") + kind + value + '\0');
}

// Makes depth + 1 objects: `depth` of them with no properties and one child each, then an
// innermost one with neither. Nested(63) is thus 64 objects and Nested(64) is 65.
std::string Nested(int depth) {
  std::string bytes = Header();
  for (int i = 0; i < depth; ++i)
    bytes += std::string("\x01", 1) + Str("A") + Str("TA") + '\0' + '\x01';
  bytes += std::string("\x01", 1) + Str("A") + Str("TA") + '\0' + '\0';
  return bytes;
}

// Each case must fail with an ELayoutError that holds the given text; any other exception escapes
// the catch and fails the test.
TEST(LayoutBinaryTest, DamagedBinaryIsRefusedWithWhatAndWhere) {
  struct Case {
    const char* Name;
    std::string Bytes;
    const char* Message;
  };
  // Literals with zero bytes are given a length, since a plain C string would stop at the first
  // zero. "\x20" stands apart from "A" because the escape would otherwise take the A as another
  // hex digit. Two of the varints: nine 0xff bytes fill 63 bits, so a following 2 sets bit 64, one
  // too many; 80 80 80 80 10 is 16 << 28 = 4294967296, which fits 64 bits but is refused as a line
  // number.
  const Case cases[] = {
      {"empty", "", "byte 0: not a compiled layout"},
      {"text", "object A: TA\nend\n", "byte 0: not a compiled layout"},
      {"bad magic", "QLYX\x01", "byte 0: not a compiled layout"},
      {"no version", "QLYB", "byte 4: the data ends before the format version"},
      {"bad version", Header(2) + '\x01', "byte 5: format version 2"},
      {"trailing bytes", Root(std::string("\0\0", 2)) + "xy", "byte 13: 2 bytes after the root"},
      {"oversized property count", Root("\x7f"), "the property count 127 exceeds"},
      {"oversized child count", Root(std::string("\0\x40", 2)), "the child count 64 exceeds"},
      {"oversized name",
       Header() + '\x01' +
           "\x20"
           "A",
       "byte 6: an object name's length 32"},
      {"varint past 64 bits", Header() + std::string(9, '\xff') + '\x02',
       "a line number does not fit in 64 bits"},
      {"line out of range", Header() + "\x80\x80\x80\x80\x10", "line number 4294967296"},
      {"property without a path", Root(std::string("\x01\x02\x00", 3)),
       "a property without a name"},
      {"bad kind", OneProperty('\x06', ""), "unknown value kind 6"},
      {"bad kind, high", OneProperty('\xff', ""), "unknown value kind 255"},
      {"oversized set", OneProperty('\x03', "\x50"), "the set's element count 80"},
      {"oversized list", OneProperty('\x04', "\x50"), "the list's length 80"},
      {"oversized binary", OneProperty('\x05', "\x50"), "the binary data's length 80"},
      {"oversized binary, huge", OneProperty('\x05', "\xff\xff\xff\xff\xff\xff\xff\xff\x7f"),
       "the binary data's length"},
      {"too deep", Nested(64), "nested too deeply"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    try {
      ReadBinaryLayout(c.Bytes);
      ADD_FAILURE() << "accepted";
    } catch (const ELayoutError& error) {
      EXPECT_NE(std::string(error.what()).find(c.Message), std::string::npos) << error.what();
      // rfind with position 0 matches only at the start, so this checks the prefix of the message.
      EXPECT_EQ(std::string(error.what()).rfind("compiled layout, byte ", 0), 0u) << error.what();
    }
  }
  // At the limit the nesting is still fine.
  EXPECT_NO_THROW(ReadBinaryLayout(Nested(63)));
}

TEST(LayoutBinaryTest, EveryTruncationIsRefused) {
  for (const char* text : kLayouts) {
    std::string binary = WriteBinaryLayout(ParseLayout(text));
    // Stops one short of the full size, the only length that may be read; length 0 gives the empty
    // input.
    for (std::size_t length = 0; length < binary.size(); ++length) {
      SCOPED_TRACE(std::string(text) + " cut at " + std::to_string(length));
      EXPECT_THROW(ReadBinaryLayout(binary.substr(0, length)), ELayoutError);
    }
  }
}

// Any single byte changed reads as a layout or is refused, never worse.
TEST(LayoutBinaryTest, EveryChangedByteReadsOrIsRefused) {
  // Layout 6 has dotted paths, binary data, empty binary data and a set, so the changes land on
  // several kinds of length and count.
  std::string binary = WriteBinaryLayout(ParseLayout(kLayouts[6]));
  for (std::size_t i = 0; i < binary.size(); ++i) {
    // The three masks change a number by one, toggle a varint's continuation bit, and invert the
    // whole byte.
    for (int flip : {0x01, 0x80, 0xff}) {
      std::string damaged = binary;
      damaged[i] = static_cast<char>(damaged[i] ^ flip);
      try {
        ReadBinaryLayout(damaged);
      } catch (const ELayoutError&) {
      }
    }
  }
}

}  // namespace
