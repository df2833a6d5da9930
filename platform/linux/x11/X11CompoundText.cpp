/*
 * Encodes UTF-32 text in one pass, writing an escape only where the kind of character changes, so
 * neighbouring characters outside Latin-1 share one UTF-8 segment.
 */
#include "platform/linux/x11/X11CompoundText.h"

namespace platform {

namespace {

constexpr std::string_view kUtf8Begin = "\x1b%G";
constexpr std::string_view kUtf8End = "\x1b%@";

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Latin-1's printable characters, and the two controls the encoding keeps.
bool InInitialState(char32_t c) {
  return c == '\t' || c == '\n' || (c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF);
}

}  // namespace

std::string CompoundTextOf(std::u32string_view text) {
  std::string out;
  bool inUtf8 = false;
  for (char32_t c : text) {
    bool plain = InInitialState(c);
    // The escape goes out before the character it applies to. For "a", U+20AC, "b" the result is
    // "a", ESC % G, E2 82 AC, ESC % @, "b".
    if (plain && inUtf8) out += kUtf8End;
    if (!plain && !inUtf8) out += kUtf8Begin;
    inUtf8 = !plain;
    if (plain) {
      out += static_cast<char>(c);
    } else {
      AppendUtf8(out, c);
    }
  }
  // Text that ends inside a segment still returns to the initial state; empty text gives an empty
  // string.
  if (inUtf8) out += kUtf8End;
  return out;
}

}  // namespace platform
