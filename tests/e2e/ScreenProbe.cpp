/*
 * Answers questions about an X server's windows, properties, pointer, focus and pixels over one
 * connection, opened in the constructor and closed in the destructor. A caller typically turns a
 * process id into a window id, that id into a rectangle in root coordinates, and the rectangle
 * into a pixel buffer. Window ids and rectangles are not remembered between calls, so a window may
 * vanish between two steps and the later step then reports nothing. The waiting methods repeat the
 * single lookup until it succeeds or the time is up. ScreenWidth and ScreenHeight need an open
 * connection.
 */
#include "tests/e2e/ScreenProbe.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>
#include <thread>

namespace e2e {

namespace {

// Windows come and go while the tree is walked; the default handler would
// end the test process on the first BadWindow.
int IgnoreXError(Display*, XErrorEvent*) {
  // Xlib ignores this value. The failed request still reports failure through its own result,
  // which the lookups below test.
  return 0;
}

// Gives a value only for a 32-bit CARDINAL. One unit is requested, so a longer list passes too,
// with its first item.
std::optional<long> CardinalProperty(Display* display, Window window, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::optional<long> value;
  if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format,
                         &count, &after, &data) == Success &&
      type == XA_CARDINAL && format == 32 && count == 1) {
    // Xlib hands over format 32 data as an array of long, even where long has 64 bits.
    value = *reinterpret_cast<long*>(data);
  }
  // Xlib can allocate a buffer even when the type did not match or the property is empty, so it is
  // freed outside the check.
  if (data != nullptr) XFree(data);
  return value;
}

// The shift that brings a channel mask's lowest bit to bit 0, and the
// channel's width, for turning any TrueColor pixel into 8-bit channels.
struct Channel {
  int Shift = 0;
  int Bits = 8;
  std::uint32_t Read(unsigned long pixel, unsigned long mask) const {
    const unsigned long value = (pixel & mask) >> Shift;
    // Wide channels drop their low bits: 1023 of 10 bits becomes 1023 >> 2 = 255. Narrow ones are
    // stretched so that full stays full: of 5 bits, 31 gives 255 and 16 gives 16 * 255 / 31 = 131.
    return Bits >= 8 ? static_cast<std::uint32_t>(value >> (Bits - 8))
                     : static_cast<std::uint32_t>(value * 255 / ((1ul << Bits) - 1));
  }
};

Channel ChannelOf(unsigned long mask) {
  // Without this, the shift for an empty mask would be the full width of the type, which is
  // undefined. The default channel reads as 0 instead.
  if (mask == 0) return {};
  // Mask 0x00FF00 gives shift 8 and 8 bits. The bit count equals the channel's width because a
  // TrueColor mask is one unbroken run.
  return {std::countr_zero(mask), std::popcount(mask)};
}

}  // namespace

ScreenProbe::ScreenProbe(const std::string& displayName) {
  // The handler applies to the whole process, not just this connection, and stays in place after
  // the probe is destroyed.
  XSetErrorHandler(IgnoreXError);
  display_ = XOpenDisplay(displayName.c_str());
}

ScreenProbe::~ScreenProbe() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

int ScreenProbe::ScreenWidth() const {
  return DisplayWidth(display_, DefaultScreen(display_));
}

int ScreenProbe::ScreenHeight() const {
  return DisplayHeight(display_, DefaultScreen(display_));
}

unsigned long ScreenProbe::TopLevelOf(pid_t pid) {
  if (display_ == nullptr) return 0;
  return TopLevelBelow(DefaultRootWindow(display_), pid, 0);
}

// A window manager puts each top level into a frame of its own, a level or
// two below the root.
unsigned long ScreenProbe::TopLevelBelow(unsigned long window, pid_t pid, int depth) {
  const Atom pidAtom = XInternAtom(display_, "_NET_WM_PID", False);
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  // Zero means that the window went away since its parent was listed; the search then goes on with
  // its siblings.
  if (XQueryTree(display_, window, &root, &parent, &children, &count) == 0) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && found == 0; ++i) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display_, children[i], &attributes) == 0) continue;
    // Skipping a window here also skips everything beneath it.
    if (attributes.map_state != IsViewable || attributes.override_redirect) continue;
    // A window without the property yields an empty optional, which never equals a pid.
    if (CardinalProperty(display_, children[i], pidAtom) == pid) {
      found = children[i];
    } else if (depth < 2) {
      found = TopLevelBelow(children[i], pid, depth + 1);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

unsigned long ScreenProbe::WaitForTopLevel(pid_t pid, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // The lookup comes before the deadline check, so even a zero timeout gets one try.
    if (unsigned long window = TopLevelOf(pid); window != 0) return window;
    if (std::chrono::steady_clock::now() >= deadline) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::optional<ScreenProbe::Geometry> ScreenProbe::GeometryOf(unsigned long window) {
  XWindowAttributes attributes;
  if (display_ == nullptr || XGetWindowAttributes(display_, window, &attributes) == 0) {
    return std::nullopt;
  }
  int x = 0;
  int y = 0;
  Window child = 0;
  // The position in the attributes is relative to the parent, which may be a window manager's
  // frame, so the window's own origin is translated to the root.
  if (!XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child)) {
    return std::nullopt;
  }
  return Geometry{x, y, attributes.width, attributes.height};
}

bool ScreenProbe::SelectionOwned(const std::string& selection) {
  return display_ != nullptr &&
         XGetSelectionOwner(display_, XInternAtom(display_, selection.c_str(), False)) != None;
}

bool ScreenProbe::WaitForSelectionOwner(const std::string& selection,
                                        std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!SelectionOwned(selection)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::vector<unsigned long> ScreenProbe::CardinalsOf(unsigned long window, const std::string& name) {
  std::vector<unsigned long> values;
  if (display_ == nullptr) return values;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  // Reads at most 64 items; anything beyond is left out. With another type, Xlib reports a count
  // of 0 and the result stays empty.
  if (XGetWindowProperty(display_, window, XInternAtom(display_, name.c_str(), False), 0, 64, False,
                         XA_CARDINAL, &type, &format, &count, &remaining, &data) == Success &&
      format == 32) {
    // Format 32 arrives as longs on the client side.
    const auto* longs = reinterpret_cast<const long*>(data);
    for (unsigned long i = 0; i < count; ++i)
      values.push_back(static_cast<unsigned long>(longs[i]));
  }
  if (data != nullptr) XFree(data);
  return values;
}

unsigned long ScreenProbe::FocusedWindow() {
  if (display_ == nullptr) return 0;
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display_, &focus, &revert);
  // PointerRoot is a special focus mode, not a window id.
  return focus == DefaultRootWindow(display_) || focus == PointerRoot ? 0 : focus;
}

std::optional<std::pair<int, int>> ScreenProbe::PointerPosition() {
  if (display_ == nullptr) return std::nullopt;
  Window root = 0;
  Window child = 0;
  int x = 0;
  int y = 0;
  int windowX = 0;
  int windowY = 0;
  unsigned int mask = 0;
  if (!XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &x, &y, &windowX,
                     &windowY, &mask)) {
    return std::nullopt;
  }
  return std::make_pair(x, y);
}

TPixelBuffer ScreenProbe::Grab(const Geometry& area) {
  TPixelBuffer pixels;
  // XGetImage fails with an X error for a rectangle that leaves the screen, so it is refused
  // first. Touching the edge is fine: X 924 with width 100 fits a screen 1024 wide.
  if (display_ == nullptr || area.Width <= 0 || area.Height <= 0 || area.X < 0 || area.Y < 0 ||
      area.X + area.Width > ScreenWidth() || area.Y + area.Height > ScreenHeight()) {
    return pixels;
  }
  // Reading from the root captures what is visible, including other windows that cover the area.
  XImage* image = XGetImage(display_, DefaultRootWindow(display_), area.X, area.Y,
                            static_cast<unsigned>(area.Width), static_cast<unsigned>(area.Height),
                            AllPlanes, ZPixmap);
  if (image == nullptr) return pixels;
  const Channel red = ChannelOf(image->red_mask);
  const Channel green = ChannelOf(image->green_mask);
  const Channel blue = ChannelOf(image->blue_mask);
  pixels.Resize(area.Width, area.Height);
  for (int y = 0; y < area.Height; ++y) {
    for (int x = 0; x < area.Width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      // Read returns at most 255, so the three channels cannot run into each other.
      pixels.Set(x, y,
                 red.Read(pixel, image->red_mask) << 16 |
                     green.Read(pixel, image->green_mask) << 8 |
                     blue.Read(pixel, image->blue_mask));
    }
  }
  XDestroyImage(image);
  return pixels;
}

}  // namespace e2e
