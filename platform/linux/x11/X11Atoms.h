#pragma once
// The atoms the X11 backend speaks in, interned in one round trip.

#include <xcb/xcb.h>

namespace platform {

struct X11Atoms {
  // Asks for every atom; `screen` picks the per-screen selections. The
  // answers are taken by Take, so that other questions may share the wait.
  void Ask(xcb_connection_t* connection, int screen);
  // Waits for the answers; an atom the server did not give stays 0.
  void Take(xcb_connection_t* connection);
  void Intern(xcb_connection_t* connection, int screen) {
    Ask(connection, screen);
    Take(connection);
  }

  unsigned long WmProtocols = 0;
  unsigned long WmDeleteWindow = 0;
  unsigned long WmState = 0;
  unsigned long WmChangeState = 0;
  unsigned long Utf8String = 0;
  unsigned long CompoundText = 0;
  unsigned long NetWmName = 0;
  unsigned long NetWmIconName = 0;
  unsigned long NetWmIcon = 0;
  unsigned long NetWmPid = 0;
  unsigned long NetWmPing = 0;
  unsigned long NetWmWindowType = 0;
  unsigned long NetWmWindowTypeNormal = 0;
  unsigned long NetWmWindowTypeUtility = 0;
  unsigned long NetWmWindowTypeTooltip = 0;
  unsigned long NetWmState = 0;
  unsigned long NetWmStateMaximizedVert = 0;
  unsigned long NetWmStateMaximizedHorz = 0;
  unsigned long NetWmStateHidden = 0;
  unsigned long NetWmStateFullscreen = 0;
  unsigned long NetWmStateAbove = 0;
  unsigned long NetWmStateSkipTaskbar = 0;
  unsigned long NetWmMoveResize = 0;
  unsigned long NetActiveWindow = 0;
  unsigned long NetSupported = 0;
  unsigned long NetSupportingWmCheck = 0;
  unsigned long MotifWmHints = 0;
  unsigned long GtkFrameExtents = 0;
  unsigned long XSettingsSettings = 0;
  // Selections owned per screen by the window manager, the compositing
  // manager and the settings manager.
  unsigned long WmSelection = 0;
  unsigned long CompositorSelection = 0;
  unsigned long XSettingsSelection = 0;

 private:
  struct Entry {
    unsigned long X11Atoms::*Atom;
    unsigned Request;
  };
  static constexpr int kCount = 32;
  Entry asked_[kCount] = {};
  int askedCount_ = 0;
};

}  // namespace platform
