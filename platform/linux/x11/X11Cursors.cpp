/*
 * Makes X cursors the first time a shape is asked for and keeps them until the object is
 * destroyed. Get looks in its cache, then tries the desktop's theme, then the core cursor font;
 * the hidden cursor is built from a blank bitmap instead. The theme library is loaded once for the
 * whole process, while the theme context and the font belong to each X11Cursors. The connection
 * has to outlive the object, whose destructor still sends requests on it.
 */
#include "platform/linux/x11/X11Cursors.h"

#include <xcb/xcb_cursor.h>

#include <cstring>

#include "platform/linux/input/CursorThemeNames.h"
#include "platform/linux/x11/X11ExtensionLibraries.h"
#include "platform/linux/x11/X11Headers.h"

namespace platform {

namespace {

// The glyphs of the core cursor font (its source glyph; the mask is the next one).
enum CoreGlyph : unsigned {
  kXCursor = 0,
  kBottomLeftCorner = 12,
  kBottomRightCorner = 14,
  kCrosshair = 34,
  kFleur = 52,
  kHand2 = 60,
  kLeftPtr = 68,
  kQuestionArrow = 92,
  kSbHDoubleArrow = 108,
  kSbUpArrow = 114,
  kSbVDoubleArrow = 116,
  kWatch = 150,
  kXterm = 152,
};

unsigned CoreGlyphOf(CursorShape shape) {
  switch (shape) {
    case CursorShape::Arrow:
      return kLeftPtr;
    case CursorShape::IBeam:
      return kXterm;
    case CursorShape::Cross:
      return kCrosshair;
    case CursorShape::Hand:
      return kHand2;
    case CursorShape::Wait:
      return kWatch;
    case CursorShape::AppStarting:
      return kWatch;
    case CursorShape::SizeNWSE:
      return kBottomRightCorner;
    case CursorShape::SizeNESW:
      return kBottomLeftCorner;
    case CursorShape::SizeNS:
      return kSbVDoubleArrow;
    case CursorShape::SizeWE:
      return kSbHDoubleArrow;
    case CursorShape::SizeAll:
      return kFleur;
    case CursorShape::No:
      return kXCursor;
    case CursorShape::Help:
      return kQuestionArrow;
    case CursorShape::UpArrow:
      return kSbUpArrow;
    case CursorShape::Hidden:
      // Get handles Hidden before asking for a glyph, so this only gives the function a defined
      // result for it.
      break;
  }
  return kLeftPtr;
}

// The cursor theme library (libxcb-cursor) is loaded when the first themed
// cursor is wanted, not with the program: a window that never changes its
// pointer never needs it. Without it, cursors come from the core font.
struct ThemeLibrary {
  decltype(&::xcb_cursor_context_new) ContextNew = nullptr;
  decltype(&::xcb_cursor_load_cursor) LoadCursor = nullptr;
  decltype(&::xcb_cursor_context_free) ContextFree = nullptr;

  static const ThemeLibrary* Load() {
    // Initialised once, so a failed load is remembered as null and not tried again. The table
    // itself is static because the pointer handed out refers to it.
    static const ThemeLibrary* loaded = [] {
      static ThemeLibrary library;
      // Its image library needs MIT-SHM's, which the backend opens by name
      // too: that one first (see X11SharedMemoryLibrary::Load).
      X11SharedMemoryLibrary::Load();
      X11SymbolReader read("libxcb-cursor.so.0");
      read.Read(library.ContextNew, "xcb_cursor_context_new");
      read.Read(library.LoadCursor, "xcb_cursor_load_cursor");
      read.Read(library.ContextFree, "xcb_cursor_context_free");
      return read.Finish() ? &library : nullptr;
    }();
    return loaded;
  }
};

}  // namespace

X11Cursors::X11Cursors(xcb_connection_t* connection, xcb_screen_t* screen)
    : connection_(connection), screen_(screen) {}

X11Cursors::~X11Cursors() {
  for (xcb_cursor_t cursor : cursors_) {
    // Shapes nobody asked for are still XCB_NONE and have nothing to free.
    if (cursor != XCB_NONE) xcb_free_cursor(connection_, cursor);
  }
  if (cursorFont_ != 0) xcb_close_font(connection_, cursorFont_);
  // A context exists only if the library loaded, so Load cannot return null here.
  if (theme_ != nullptr) ThemeLibrary::Load()->ContextFree(theme_);
}

std::span<const char* const> X11Cursors::ThemeNames(CursorShape shape) {
  return CursorThemeNames(shape);
}

xcb_cursor_t X11Cursors::Get(CursorShape shape) {
  auto index = static_cast<std::size_t>(shape);
  // Index and shape change together, so an unknown value shares Arrow's cache slot as well as its
  // picture.
  if (index >= kShapes) {
    index = static_cast<std::size_t>(CursorShape::Arrow);
    shape = CursorShape::Arrow;
  }
  // A reference, so the assignments below fill the cache. A core font cursor is kept like a themed
  // one, and the theme is not searched again for that shape.
  xcb_cursor_t& cursor = cursors_[index];
  if (cursor != XCB_NONE) return cursor;
  if (shape == CursorShape::Hidden) return cursor = MakeHidden();
  cursor = MakeThemed(shape);
  if (cursor == XCB_NONE) cursor = MakeCore(CoreGlyphOf(shape));
  return cursor;
}

xcb_cursor_t X11Cursors::MakeThemed(CursorShape shape) {
  if (!themeTried_) {
    // Set before the attempt, so that a missing library or a failed context costs one try, not one
    // for every shape.
    themeTried_ = true;
    const ThemeLibrary* library = ThemeLibrary::Load();
    if (library != nullptr && library->ContextNew(connection_, screen_, &theme_) < 0) {
      theme_ = nullptr;
    }
  }
  if (theme_ == nullptr) return XCB_NONE;
  // The names are tried in order and the first one the theme can supply wins; XCB_NONE sends Get
  // to the core font.
  for (const char* name : ThemeNames(shape)) {
    xcb_cursor_t cursor = ThemeLibrary::Load()->LoadCursor(theme_, name);
    if (cursor != XCB_NONE) return cursor;
  }
  return XCB_NONE;
}

xcb_cursor_t X11Cursors::MakeCore(unsigned glyph) {
  if (cursorFont_ == 0) {
    cursorFont_ = xcb_generate_id(connection_);
    // The 6 is the length of "cursor". The font stays open for later glyphs and is closed in the
    // destructor.
    xcb_open_font(connection_, cursorFont_, 6, "cursor");
  }
  // Black on white, as the core font's cursors are drawn everywhere.
  xcb_cursor_t cursor = xcb_generate_id(connection_);
  // The font is passed twice because picture and mask both come from it: kLeftPtr takes glyph 68
  // with 69 as its mask. No reply is awaited, so the id is returned before the server has handled
  // the request.
  xcb_create_glyph_cursor(connection_, cursor, cursorFont_, cursorFont_,
                          static_cast<std::uint16_t>(glyph), static_cast<std::uint16_t>(glyph + 1),
                          0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF);
  return cursor;
}

xcb_cursor_t X11Cursors::MakeHidden() {
  // One blank pixel as both picture and mask: nothing shows.
  xcb_pixmap_t blank = xcb_generate_id(connection_);
  // The depth is 1 because CreateCursor accepts only bitmaps for picture and mask.
  xcb_create_pixmap(connection_, 1, blank, screen_->root, 1, 1);
  xcb_gcontext_t gc = xcb_generate_id(connection_);
  const std::uint32_t foreground = 0;
  xcb_create_gc(connection_, gc, blank, XCB_GC_FOREGROUND, &foreground);
  const xcb_rectangle_t whole{0, 0, 1, 1};
  // A new pixmap's contents are undefined, so the pixel has to be cleared; a mask bit left at 1
  // would show as a dot.
  xcb_poly_fill_rectangle(connection_, blank, gc, 1, &whole);
  xcb_free_gc(connection_, gc);
  xcb_cursor_t cursor = xcb_generate_id(connection_);
  xcb_create_cursor(connection_, cursor, blank, blank, 0, 0, 0, 0, 0, 0, 0, 0);
  // The cursor does not need its source pixmap once created, so it can go at once.
  xcb_free_pixmap(connection_, blank);
  return cursor;
}

}  // namespace platform
