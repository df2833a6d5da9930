/*
 * Turns a cursor shape into an X cursor, created on the first request and answered from a
 * per-shape array after that. A request first checks the array, then takes the hidden cursor's own
 * path or tries the theme names in order, and ends at the core font glyph. The cursors belong to
 * the object, which frees them through the display it was given, so it must be destroyed before
 * that display is closed.
 */
#include "platform/linux/x11/X11Cursors.h"

#include <dlfcn.h>

#include "platform/linux/input/CursorThemeNames.h"
#include "platform/linux/x11/X11Headers.h"

namespace platform {

namespace {

struct ShapeNames {
  std::span<const char* const> Theme;
  unsigned Core;  // a glyph of the core cursor font
};

// The glyph of the core cursor font for a shape.
unsigned CoreGlyphOf(CursorShape shape) {
  switch (shape) {
    case CursorShape::Arrow:
      return XC_left_ptr;
    case CursorShape::IBeam:
      return XC_xterm;
    case CursorShape::Cross:
      return XC_crosshair;
    case CursorShape::Hand:
      return XC_hand2;
    case CursorShape::Wait:
      return XC_watch;
    case CursorShape::AppStarting:
      return XC_watch;
    case CursorShape::SizeNWSE:
      return XC_bottom_right_corner;
    case CursorShape::SizeNESW:
      return XC_bottom_left_corner;
    case CursorShape::SizeNS:
      return XC_sb_v_double_arrow;
    case CursorShape::SizeWE:
      return XC_sb_h_double_arrow;
    case CursorShape::SizeAll:
      return XC_fleur;
    case CursorShape::No:
      return XC_X_cursor;
    case CursorShape::Help:
      return XC_question_arrow;
    case CursorShape::UpArrow:
      return XC_sb_up_arrow;
    case CursorShape::Hidden:
      // Hidden has no glyph of its own; it leaves the switch and gets the arrow, as does a value
      // outside the enumeration.
      break;
  }
  return XC_left_ptr;
}

ShapeNames NamesOf(CursorShape shape) {
  return {CursorThemeNames(shape), CoreGlyphOf(shape)};
}

using ThemeCursorLoader = unsigned long (*)(Display*, const char*);

// Xcursor is loaded when the first themed cursor is wanted, not with the
// program: a window that never changes its pointer never needs it. Without
// it, cursors come from the core cursor font.
ThemeCursorLoader LoadThemeCursorLoader() {
  void* library = dlopen("libXcursor.so.1", RTLD_LAZY | RTLD_LOCAL);
  if (library == nullptr) return nullptr;
  void* loader = dlsym(library, "XcursorLibraryLoadCursor");
  if (loader == nullptr) {
    dlclose(library);
    return nullptr;
  }
  // The library stays loaded on success, because the returned pointer leads into its code.
  return reinterpret_cast<ThemeCursorLoader>(loader);
}

// The one-pixel bitmap serves as both image and mask; its single clear mask bit means no pixel is
// drawn. The pixmap can be freed at once, since the cursor does not depend on it afterwards.
unsigned long MakeHiddenCursor(Display* display) {
  Window root = DefaultRootWindow(display);
  static const char kBlank[1] = {0};
  Pixmap blank = XCreateBitmapFromData(display, root, kBlank, 1, 1);
  XColor black{};
  Cursor cursor = XCreatePixmapCursor(display, blank, blank, &black, &black, 0, 0);
  XFreePixmap(display, blank);
  return cursor;
}

}  // namespace

X11Cursors::X11Cursors(_XDisplay* display) : display_(display) {}

X11Cursors::~X11Cursors() {
  for (unsigned long cursor : cursors_) {
    if (cursor != kXNone) XFreeCursor(display_, cursor);
  }
}

std::span<const char* const> X11Cursors::ThemeNames(CursorShape shape) {
  return NamesOf(shape).Theme;
}

unsigned long X11Cursors::Get(CursorShape shape) {
  auto index = static_cast<std::size_t>(shape);
  if (index >= kShapes) index = static_cast<std::size_t>(CursorShape::Arrow);
  // A reference, so each assignment below also fills the cache slot.
  unsigned long& cursor = cursors_[index];
  if (cursor != kXNone) return cursor;
  if (shape == CursorShape::Hidden) return cursor = MakeHiddenCursor(display_);
  ShapeNames names = NamesOf(shape);
  // Looked up once per process; a failed load is remembered too and not retried.
  static const ThemeCursorLoader themeCursor = LoadThemeCursorLoader();
  for (const char* name : names.Theme) {
    if (themeCursor == nullptr) break;
    cursor = themeCursor(display_, name);
    if (cursor != kXNone) return cursor;
  }
  return cursor = XCreateFontCursor(display_, names.Core);
}

}  // namespace platform
