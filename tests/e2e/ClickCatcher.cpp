#include "tests/e2e/ClickCatcher.h"

#include <X11/Xlib.h>

#include <thread>

namespace e2e {

ClickCatcher::ClickCatcher(const std::string& displayName, const ScreenProbe::Geometry& where) {
  display_ = XOpenDisplay(displayName.c_str());
  if (display_ == nullptr) return;
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = WhitePixel(display_, DefaultScreen(display_));
  attributes.event_mask = ButtonPressMask | ExposureMask;
  Window window = XCreateWindow(
      display_, DefaultRootWindow(display_), where.X, where.Y, static_cast<unsigned>(where.Width),
      static_cast<unsigned>(where.Height), 0, CopyFromParent, InputOutput, CopyFromParent,
      CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
  // Below every other window, as a desktop lies below the windows: a window
  // manager need not stack its windows above one it does not manage.
  XMapWindow(display_, window);
  XLowerWindow(display_, window);
  // Mapped once the first Expose arrives.
  XEvent event;
  XWindowEvent(display_, window, ExposureMask, &event);
  window_ = window;
}

ClickCatcher::~ClickCatcher() {
  if (display_ == nullptr) return;
  if (window_ != 0) XDestroyWindow(display_, window_);
  XCloseDisplay(display_);
}

std::optional<std::pair<int, int>> ClickCatcher::WaitForPress(std::chrono::milliseconds timeout) {
  if (window_ == 0) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    XEvent event;
    if (XCheckWindowEvent(display_, window_, ButtonPressMask, &event)) {
      return std::make_pair(event.xbutton.x_root, event.xbutton.y_root);
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace e2e
