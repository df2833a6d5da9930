/*
 * Turns atom names into the numeric ids of one X server, split in two so that the waiting comes
 * once. Ask sends a request per name and notes in asked_ which member each answer belongs to; Take
 * then collects the answers in the same order and stores them. Both calls need the same
 * connection, since a request number means nothing on another.
 */
#include "platform/linux/x11/X11Atoms.h"

#include <cstring>
#include <iterator>
#include <string>

#include "platform/linux/x11/X11Headers.h"

namespace platform {

void X11Atoms::Ask(xcb_connection_t* connection, int screen) {
  const std::string suffix = std::to_string(screen);
  // For screen 0 this gives "WM_S0". The three strings are named locals because the table below
  // keeps only their c_str() pointers.
  const std::string wm = "WM_S" + suffix;
  const std::string compositor = "_NET_WM_CM_S" + suffix;
  const std::string settings = "_XSETTINGS_S" + suffix;
  struct Name {
    const char* Text;
    unsigned long X11Atoms::*Atom;
  };
  const Name names[] = {
      {"WM_PROTOCOLS", &X11Atoms::WmProtocols},
      {"WM_DELETE_WINDOW", &X11Atoms::WmDeleteWindow},
      {"WM_STATE", &X11Atoms::WmState},
      {"WM_CHANGE_STATE", &X11Atoms::WmChangeState},
      {"UTF8_STRING", &X11Atoms::Utf8String},
      {"COMPOUND_TEXT", &X11Atoms::CompoundText},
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
  // asked_ has kCount slots and the loop below checks no bound: 29 fixed names and 3 per-screen
  // ones make 32, so a new name needs a larger kCount.
  static_assert(std::size(names) == kCount);
  askedCount_ = 0;
  for (const Name& name : names) {
    // The 0 is only_if_exists turned off: the server creates an atom nobody has used yet instead
    // of answering none.
    xcb_intern_atom_cookie_t cookie = xcb_intern_atom(
        connection, 0, static_cast<std::uint16_t>(std::strlen(name.Text)), name.Text);
    asked_[askedCount_++] = {name.Atom, cookie.sequence};
  }
}

void X11Atoms::Take(xcb_connection_t* connection) {
  for (int i = 0; i < askedCount_; ++i) {
    // The first call flushes the requests and blocks; later answers have often arrived by then.
    // With nullptr for the error, a failure shows only as a null reply.
    X11Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom_cookie_t{asked_[i].Request}, nullptr));
    this->*asked_[i].Atom = reply != nullptr ? reply->atom : 0;
  }
  // An answer can be collected only once, so a second Take without a new Ask does nothing.
  askedCount_ = 0;
}

}  // namespace platform
