#pragma once
// The framework's cursor shapes as X cursors: the first name the desktop's
// Xcursor theme knows (so the pointer matches the desktop), else a shape of
// the core cursor font, which every server has. Made on first use and kept.

#include <array>
#include <cstddef>
#include <span>

#include "platform/WindowBackend.h"

struct _XDisplay;

namespace platform {

class X11Cursors {
 public:
  explicit X11Cursors(_XDisplay* display);
  ~X11Cursors();
  X11Cursors(const X11Cursors&) = delete;
  X11Cursors& operator=(const X11Cursors&) = delete;

  unsigned long Get(CursorShape shape);

  // The theme names tried for a shape, in order of preference.
  static std::span<const char* const> ThemeNames(CursorShape shape);

 private:
  static constexpr std::size_t kShapes = static_cast<std::size_t>(CursorShape::Hidden) + 1;
  _XDisplay* display_;
  std::array<unsigned long, kShapes> cursors_{};
};

}  // namespace platform
