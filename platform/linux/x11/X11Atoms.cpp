/*
 * Fills every member of X11Atoms from one table that pairs an atom's name with the member to
 * receive it. The names go to the server in a single XInternAtoms call, and the answers are stored
 * back by table position.
 */
#include "platform/linux/x11/X11Atoms.h"

#include <string>
#include <vector>

#include "platform/linux/x11/X11Headers.h"

namespace platform {

void X11Atoms::Intern(_XDisplay* display, int screen) {
  // Per-screen selections carry the screen number in their names: screen 0 gives WM_S0,
  // _NET_WM_CM_S0 and _XSETTINGS_S0. The strings are named locals because the table keeps only
  // their c_str() pointers.
  const std::string suffix = std::to_string(screen);
  const std::string wm = "WM_S" + suffix;
  const std::string compositor = "_NET_WM_CM_S" + suffix;
  const std::string settings = "_XSETTINGS_S" + suffix;
  struct Entry {
    const char* Name;
    // A pointer to member, so the table names a field without being tied to one object; the last
    // loop applies it to this one.
    unsigned long X11Atoms::*Atom;
  };
  const Entry entries[] = {
      {"WM_PROTOCOLS", &X11Atoms::WmProtocols},
      {"WM_DELETE_WINDOW", &X11Atoms::WmDeleteWindow},
      {"WM_STATE", &X11Atoms::WmState},
      {"UTF8_STRING", &X11Atoms::Utf8String},
      {"_NET_WM_NAME", &X11Atoms::NetWmName},
      {"_NET_WM_ICON_NAME", &X11Atoms::NetWmIconName},
      {"_NET_WM_ICON", &X11Atoms::NetWmIcon},
      {"_NET_WM_PID", &X11Atoms::NetWmPid},
      {"_NET_WM_PING", &X11Atoms::NetWmPing},
      {"_NET_WM_WINDOW_TYPE", &X11Atoms::NetWmWindowType},
      {"_NET_WM_WINDOW_TYPE_NORMAL", &X11Atoms::NetWmWindowTypeNormal},
      {"_NET_WM_WINDOW_TYPE_UTILITY", &X11Atoms::NetWmWindowTypeUtility},
      {"_NET_WM_WINDOW_TYPE_TOOLTIP", &X11Atoms::NetWmWindowTypeTooltip},
      {"_NET_WM_STATE", &X11Atoms::NetWmState},
      {"_NET_WM_STATE_MAXIMIZED_VERT", &X11Atoms::NetWmStateMaximizedVert},
      {"_NET_WM_STATE_MAXIMIZED_HORZ", &X11Atoms::NetWmStateMaximizedHorz},
      {"_NET_WM_STATE_HIDDEN", &X11Atoms::NetWmStateHidden},
      {"_NET_WM_STATE_FULLSCREEN", &X11Atoms::NetWmStateFullscreen},
      {"_NET_WM_STATE_ABOVE", &X11Atoms::NetWmStateAbove},
      {"_NET_WM_STATE_SKIP_TASKBAR", &X11Atoms::NetWmStateSkipTaskbar},
      {"_NET_WM_MOVERESIZE", &X11Atoms::NetWmMoveResize},
      {"_NET_ACTIVE_WINDOW", &X11Atoms::NetActiveWindow},
      {"_NET_SUPPORTED", &X11Atoms::NetSupported},
      {"_NET_SUPPORTING_WM_CHECK", &X11Atoms::NetSupportingWmCheck},
      {"_MOTIF_WM_HINTS", &X11Atoms::MotifWmHints},
      {"_GTK_FRAME_EXTENTS", &X11Atoms::GtkFrameExtents},
      {"_XSETTINGS_SETTINGS", &X11Atoms::XSettingsSettings},
      {wm.c_str(), &X11Atoms::WmSelection},
      {compositor.c_str(), &X11Atoms::CompositorSelection},
      {settings.c_str(), &X11Atoms::XSettingsSelection},
  };
  // Built in table order, since names, atoms and entries are matched by index alone.
  std::vector<char*> names;
  for (const Entry& entry : entries) names.push_back(const_cast<char*>(entry.Name));
  std::vector<Atom> atoms(names.size(), kXNone);
  // False asks the server to create names it does not know yet, so a selection has its atom even
  // before a manager owns it.
  XInternAtoms(display, names.data(), static_cast<int>(names.size()), False, atoms.data());
  for (std::size_t i = 0; i < names.size(); ++i) this->*entries[i].Atom = atoms[i];
}

}  // namespace platform
