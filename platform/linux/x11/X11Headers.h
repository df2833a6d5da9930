#pragma once
// The X11 headers the Linux window backend uses, in one place.
//
// X's headers define a few plain words as macros (None, Expose, FocusIn,
// FocusOut, CursorShape, Bool) that are also names of the portable window interface or of other
// libraries. Their values are kept here under other names and the macros
// removed, so that a file may include this header and platform/WindowBackend.h
// in either order. Bool is plain int.

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/shape.h>

inline constexpr unsigned long kXNone = None;
inline constexpr int kXExpose = Expose;
inline constexpr int kXFocusIn = FocusIn;
inline constexpr int kXFocusOut = FocusOut;

#undef None
#undef Expose
#undef FocusIn
#undef FocusOut
#undef CursorShape
#undef Bool
