/*
 * Puts on the root window what clients read to learn that a window manager is running, and takes
 * it off again. Both constructors lead to Announce, whose closing XSync means that a backend
 * opened afterwards on another connection finds everything in place; the destructor ends with a
 * sync for the same reason.
 */
#include "tests/platform/WindowManagerAnnouncement.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace testsupport {

WindowManagerAnnouncement::WindowManagerAnnouncement(Display* display,
                                                     const std::vector<const char*>& supported,
                                                     bool withCheckWindow)
    : display_(display) {
  Announce(supported, withCheckWindow);
}

WindowManagerAnnouncement::WindowManagerAnnouncement(const std::string& displayName,
                                                     const std::vector<const char*>& supported)
    : display_(XOpenDisplay(displayName.c_str())), ownsDisplay_(true) {
  // When the open fails nothing is announced, Made() returns false and the destructor returns at
  // once.
  if (display_ != nullptr) Announce(supported, true);
}

void WindowManagerAnnouncement::Announce(const std::vector<const char*>& supported,
                                         bool withCheckWindow) {
  Window root = DefaultRootWindow(display_);
  if (withCheckWindow) {
    Window check = XCreateSimpleWindow(display_, root, -10, -10, 1, 1, 0, 0, 0);
    check_ = check;
    Atom checkAtom = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
    XChangeProperty(display_, root, checkAtom, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&check), 1);
    // Clients compare the id on the root with the one on the check window itself; a matching pair
    // shows that the window manager is still there.
    XChangeProperty(display_, check, checkAtom, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&check), 1);
  }
  std::vector<Atom> atoms;
  for (const char* name : supported) atoms.push_back(XInternAtom(display_, name, False));
  XChangeProperty(display_, root, XInternAtom(display_, "_NET_SUPPORTED", False), XA_ATOM, 32,
                  PropModeReplace, reinterpret_cast<unsigned char*>(atoms.data()),
                  static_cast<int>(atoms.size()));
  XSync(display_, False);
}

WindowManagerAnnouncement::~WindowManagerAnnouncement() {
  if (display_ == nullptr) return;
  Window root = DefaultRootWindow(display_);
  XDeleteProperty(display_, root, XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False));
  XDeleteProperty(display_, root, XInternAtom(display_, "_NET_SUPPORTED", False));
  // On a borrowed connection the window would otherwise stay until the caller closes it.
  if (check_ != 0) XDestroyWindow(display_, check_);
  XSync(display_, False);
  if (ownsDisplay_) XCloseDisplay(display_);
}

}  // namespace testsupport
