#pragma once
// The framework's cursor shapes as X cursors: the first name the desktop's
// cursor theme knows (so the pointer matches the desktop), else a shape of
// the core cursor font, which every server has. Made on first use and kept.

#include <xcb/xcb.h>

#include <array>
#include <cstddef>
#include <span>

#include "platform/WindowBackend.h"

struct xcb_cursor_context_t;

namespace platform {

class X11Cursors {
 public:
  X11Cursors(xcb_connection_t* connection, xcb_screen_t* screen);
  ~X11Cursors();
  X11Cursors(const X11Cursors&) = delete;
  X11Cursors& operator=(const X11Cursors&) = delete;

  xcb_cursor_t Get(CursorShape shape);

  // The theme names tried for a shape, in order of preference.
  static std::span<const char* const> ThemeNames(CursorShape shape);

 private:
  xcb_cursor_t MakeHidden();
  xcb_cursor_t MakeCore(unsigned glyph);
  xcb_cursor_t MakeThemed(CursorShape shape);

  static constexpr std::size_t kShapes = static_cast<std::size_t>(CursorShape::Hidden) + 1;
  xcb_connection_t* connection_;
  xcb_screen_t* screen_;
  xcb_font_t cursorFont_ = 0;
  // The theme's reader, made at the first themed cursor; null before it or
  // without the library.
  xcb_cursor_context_t* theme_ = nullptr;
  bool themeTried_ = false;
  std::array<xcb_cursor_t, kShapes> cursors_{};
};

}  // namespace platform
