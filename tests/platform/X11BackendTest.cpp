#include "platform/linux/x11/X11Backend.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>
#include <sys/socket.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include "platform/linux/x11/X11AppIcon.h"
#include "platform/linux/x11/X11ErrorHandler.h"
#include "platform/linux/x11/X11Headers.h"
#include "platform/linux/x11/X11Queries.h"
#include "tests/platform/WindowManagerAnnouncement.h"
#include "tests/platform/XvfbServer.h"

// Xlib's headers define words of the portable window interface and of
// GoogleTest as macros.
#undef CursorShape
#undef Bool
#undef FocusIn
#undef Expose

namespace {

using platform::CursorShape;
using platform::Event;
using platform::MouseButton;
using platform::MoveSizeEdge;
using platform::PixelView;
using platform::Rect;
using platform::WindowId;
using platform::WindowParams;
using platform::WindowState;
using platform::X11Backend;
using Kind = platform::Event::Kind;

// Written as left, top, right, bottom, so the size is 228 by 69. Several tests repeat those two
// numbers as literals, and others count on the points (5, 5) and (20, 30) lying outside it.
constexpr Rect kMainRect{398, 349, 398 + 228, 349 + 69};
// An upper limit, not a delay: a wait ends as soon as its condition holds, so a generous value
// costs time only when a test fails.
constexpr auto kPatience = std::chrono::seconds(5);

// A picture whose every pixel differs from its neighbours.
std::vector<std::uint32_t> Pattern(int width, int height, std::uint32_t base) {
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Each channel is cut to a byte and the top byte stays zero, so a pixel compares directly
      // with a masked one from the screen. With base 1, the pixel at x 2, y 3 gets red 15, green
      // 40 and blue 6, which is 0x0F2806.
      pixels[static_cast<std::size_t>(y) * width + x] =
          ((x * 7 + base) & 0xFF) << 16 | ((y * 13 + base) & 0xFF) << 8 | ((x + y + base) & 0xFF);
    }
  }
  return pixels;
}

// Gives one value per item, whatever the item size. A property that is absent and one of another
// type both come back empty, which some tests use to show that nothing was set.
std::vector<unsigned long> ReadProperty(Display* display, Window window, Atom property, Atom type) {
  std::vector<unsigned long> values;
  Atom actual = kXNone;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  // The length counts units of four bytes, so up to 4 MiB are fetched in one request and no second
  // read is needed for the icon.
  if (XGetWindowProperty(display, window, property, 0, 1 << 20, False, type, &actual, &format,
                         &count, &after, &data) == Success &&
      data != nullptr) {
    if (format == 32) {
      // Xlib hands 32-bit items over as longs, sign-extended.
      auto* longs = reinterpret_cast<unsigned long*>(data);
      // Where long has 64 bits, the item 0xFF102030 arrives as 0xFFFFFFFFFF102030; the mask brings
      // it back to the 32-bit value that the icon and atom comparisons expect.
      for (unsigned long i = 0; i < count; ++i) values.push_back(longs[i] & 0xFFFFFFFFUL);
    } else {
      values.assign(data, data + count);
    }
    XFree(data);
  }
  return values;
}

// Waits until the server has handled every request sent so far on `connection`.
void RoundTrip(xcb_connection_t* connection) {
  std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

// Asks for the type UTF8_STRING, so a name stored under another type reads as an empty string. The
// items are single bytes here, and narrowing them back to char loses nothing.
std::string ReadString(Display* display, Window window, const char* property) {
  std::vector<unsigned long> bytes =
      ReadProperty(display, window, XInternAtom(display, property, False),
                   XInternAtom(display, "UTF8_STRING", False));
  return std::string(bytes.begin(), bytes.end());
}

class X11BackendTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new testsupport::XvfbServer(); }
  // A raw pointer on purpose: a death test's child must not end the server.
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  // A failed ASSERT here makes GoogleTest skip the test body but still call TearDown, which is why
  // probe_ is checked for null there.
  void SetUp() override {
    ASSERT_TRUE(server_->Started()) << server_->Error();
    probe_ = XOpenDisplay(server_->Name().c_str());
    ASSERT_NE(probe_, nullptr);
    root_ = DefaultRootWindow(probe_);
  }

  void TearDown() override {
    // Done by hand because the member itself would be destroyed only after TearDown, when the
    // probe connection is already closed.
    backend_.reset();
    if (probe_ != nullptr) XCloseDisplay(probe_);
  }

  // With shared memory, for windows of every size (the program uses it
  // for large ones only: SharedMemoryOnlyPaysForLargeWindows).
  void OpenBackend(bool sharedMemory = true) {
    X11Backend::Options options;
    options.UseSharedMemory = sharedMemory;
    options.SharedMemoryFromBytes = 0;
    OpenBackend(options);
  }

  void OpenBackend(X11Backend::Options options) {
    options.DisplayName = server_->Name();
    backend_ = X11Backend::Open(options);
    ASSERT_NE(backend_, nullptr);
  }

  // Turns edges into a position and a size, since WindowParams wants the latter. The defaults give
  // a borderless popup, and the fixed caption is what the naming test reads before an application
  // title is set.
  WindowId MakeWindow(const Rect& bounds, std::uint32_t style = platform::kStylePopup,
                      std::uint32_t exStyle = 0, std::uint32_t classStyle = 0) {
    WindowParams params;
    params.Caption = "Quellon";
    params.Style = style;
    params.ExStyle = exStyle;
    params.ClassStyle = classStyle;
    params.X = bounds.Left;
    params.Y = bounds.Top;
    params.Width = bounds.Width();
    params.Height = bounds.Height();
    return backend_->CreateNativeWindow(params);
  }

  // Asks anew on each call instead of keeping the X id, because the backend answers 0 once it has
  // learned that the window is gone.
  Window Handle(WindowId window) const { return backend_->NativeHandle(window); }

  // The backend's requests handled, and what the server answered read by
  // it: errors of its requests among them are reported by now.
  void SyncBackend() {
    RoundTrip(backend_->Connection());
    Event event;
    while (backend_->PeekEvent(event)) events_.push_back(event);
  }

  // Keeps taking the backend's events until `done` holds or patience ends.
  bool PumpUntil(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
      // Makes the server finish the probe's requests first, so that the events they cause are
      // already on their way when the backend is asked.
      XSync(probe_, False);
      Event event;
      while (backend_->PeekEvent(event)) events_.push_back(event);
      // The condition is tested after the queue is drained and before the clock is looked at, so
      // it gets at least one try even on a very slow machine. Events taken meanwhile stay in
      // events_ for a later Next.
      if (done()) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  // The first event not yet taken that matches, after taking the ones before it.
  std::optional<Event> Next(const std::function<bool(const Event&)>& match) {
    // Stays empty when patience runs out, so callers check has_value() before they use the result.
    std::optional<Event> found;
    PumpUntil([&] {
      while (!events_.empty()) {
        Event front = events_.front();
        // Events that do not match are dropped for good, while those behind the match are kept.
        // From Move, Down, Up a search for Down discards Move and leaves Up; calls must therefore
        // follow the order in which the events arrive.
        events_.erase(events_.begin());
        if (match(front)) {
          found = front;
          return true;
        }
      }
      return false;
    });
    return found;
  }
  std::optional<Event> Next(Kind kind, WindowId window) {
    return Next([=](const Event& e) { return e.Type == kind && e.Window == window; });
  }

  // Declares a monitor on the screen, as a desktop with several does.
  void DeclareMonitor(Atom name, const Rect& bounds, bool primary, RROutput* output = nullptr) {
    XRRMonitorInfo monitor{};
    monitor.name = name;
    monitor.primary = primary ? True : False;
    monitor.x = bounds.Left;
    monitor.y = bounds.Top;
    monitor.width = bounds.Width();
    monitor.height = bounds.Height();
    monitor.noutput = output != nullptr ? 1 : 0;
    monitor.outputs = output;
    XRRSetMonitor(probe_, root_, &monitor);
    XSync(probe_, False);
  }

  // The backend waits for input once, as the program does when idle; the
  // events it takes meanwhile are kept. The timer is long enough to be
  // still ahead when the backend first looks at its queue, even on a
  // loaded machine: a timer already due is taken without any wait.
  void WaitForInputOnce() {
    XSync(probe_, False);
    platform::TimerId timer = backend_->StartTimer(50);
    Event event;
    while (backend_->WaitEvent(event) && !(event.Type == Kind::Timer && event.Timer == timer)) {
      events_.push_back(event);
    }
    backend_->StopTimer(timer);
  }

  // IsViewable means that the window and its ancestors are mapped. Tests wait for it before they
  // draw or point, because an unmapped window keeps no pixels on the screen and cannot have the
  // pointer over it.
  void ShowAndWait(WindowId window) {
    backend_->ShowNativeWindow(window, true);
    ASSERT_TRUE(PumpUntil([&] { return MapState(window) == IsViewable; }));
  }

  int MapState(WindowId window) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(probe_, Handle(window), &attributes);
    return attributes.map_state;
  }

  // Where the X window is on the screen and how big, margins included.
  Rect ScreenGeometry(WindowId window) {
    Window unused = kXNone;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    XGetGeometry(probe_, Handle(window), &unused, &x, &y, &width, &height, &border, &depth);
    EXPECT_EQ(border, 0u);
    // XGetGeometry gives a position relative to the parent, which need not be the root.
    // Translating the window's own corner to the root overwrites x and y with true screen
    // coordinates.
    XTranslateCoordinates(probe_, Handle(window), root_, 0, 0, &x, &y, &unused);
    return {x, y, x + static_cast<int>(width), y + static_cast<int>(height)};
  }

  // The window's pixels as 0x00RRGGBB (alpha in the top byte for 32-bit windows).
  std::vector<std::uint32_t> ReadBack(WindowId window, const Rect& area) {
    // Requests of two connections meet on the server in no fixed order.
    RoundTrip(backend_->Connection());
    XImage* image =
        XGetImage(probe_, Handle(window), area.Left, area.Top, static_cast<unsigned>(area.Width()),
                  static_cast<unsigned>(area.Height()), AllPlanes, ZPixmap);
    std::vector<std::uint32_t> pixels;
    if (image == nullptr) return pixels;
    for (int y = 0; y < area.Height(); ++y) {
      for (int x = 0; x < area.Width(); ++x) {
        pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)));
      }
    }
    XDestroyImage(image);
    return pixels;
  }

  // The dirty rectangle counts from the window's own corner, without any shadow margin, unlike the
  // area that ReadBack takes.
  void Present(WindowId window, const std::vector<std::uint32_t>& pixels, int width, int height,
               const Rect& dirty) {
    backend_->Present(window, PixelView{pixels.data(), width, height, width}, dirty);
  }

  // Takes screen coordinates. An XTest event passes through the server like real input, so grabs,
  // the window under the pointer and enter or leave events all take effect, which an event from
  // XSendEvent would not bring about.
  void MovePointer(int x, int y) {
    XTestFakeMotionEvent(probe_, DefaultScreen(probe_), x, y, CurrentTime);
    XSync(probe_, False);
  }
  // Uses X's numbers: 1 left, 2 middle, 3 right, 4 for a turn of the wheel. The server holds a
  // button down until its release is sent, so a press needs a matching release before the next
  // test starts.
  void Button(unsigned button, bool down) {
    XTestFakeButtonEvent(probe_, button, down ? True : False, CurrentTime);
    XSync(probe_, False);
  }

  static testsupport::XvfbServer* server_;
  Display* probe_ = nullptr;
  Window root_ = 0;
  std::unique_ptr<X11Backend> backend_;
  std::vector<Event> events_;
};

testsupport::XvfbServer* X11BackendTest::server_ = nullptr;

TEST_F(X11BackendTest, TopLevelWindowIsBorderlessAtItsPlaceWithTheProgramsIdentity) {
  OpenBackend();
  backend_->SetApplicationTitle("Quellon 2007");
  WindowId window = MakeWindow(kMainRect, platform::kStylePopup | platform::kStyleClipChildren);
  ShowAndWait(window);
  Window handle = Handle(window);

  EXPECT_EQ(ScreenGeometry(window), kMainRect);
  EXPECT_EQ(backend_->GetWindowBounds(window), kMainRect);
  XWindowAttributes attributes{};
  XGetWindowAttributes(probe_, handle, &attributes);
  EXPECT_FALSE(attributes.override_redirect) << "a main window is the window manager's";

  XClassHint hint{};
  ASSERT_TRUE(XGetClassHint(probe_, handle, &hint));
  // The instance name is the lower-case form of the class name; desktops match windows to their
  // launchers by this pair.
  EXPECT_STREQ(hint.res_name, "quellon");
  EXPECT_STREQ(hint.res_class, "Quellon");
  XFree(hint.res_name);
  XFree(hint.res_class);

  // A process id means something only on its own host, so the host name in WM_CLIENT_MACHINE is
  // checked along with it.
  EXPECT_EQ(ReadProperty(probe_, handle, XInternAtom(probe_, "_NET_WM_PID", False), XA_CARDINAL),
            std::vector<unsigned long>{static_cast<unsigned long>(getpid())});
  XTextProperty machine{};
  ASSERT_TRUE(XGetWMClientMachine(probe_, handle, &machine));
  char host[256] = "";
  gethostname(host, sizeof host);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(machine.value), machine.nitems), host);
  XFree(machine.value);

  // No decorations: flags say decorations are given, and they are none.
  Atom motif = XInternAtom(probe_, "_MOTIF_WM_HINTS", False);
  std::vector<unsigned long> hints = ReadProperty(probe_, handle, motif, motif);
  ASSERT_EQ(hints.size(), 5u);
  EXPECT_TRUE(hints[0] & 2);
  EXPECT_EQ(hints[2], 0u);

  // The taskbar shows the application's title, not the window's caption.
  EXPECT_EQ(ReadString(probe_, handle, "_NET_WM_NAME"), "Quellon 2007");
  char* name = nullptr;
  ASSERT_TRUE(XFetchName(probe_, handle, &name));
  EXPECT_STREQ(name, "Quellon 2007");
  XFree(name);

  Atom* protocols = nullptr;
  int count = 0;
  ASSERT_TRUE(XGetWMProtocols(probe_, handle, &protocols, &count));
  std::vector<Atom> listed(protocols, protocols + count);
  XFree(protocols);
  EXPECT_NE(std::find(listed.begin(), listed.end(), XInternAtom(probe_, "WM_DELETE_WINDOW", False)),
            listed.end());

  // The built-in icon in its three sizes, as the property carries it.
  std::vector<unsigned long> icon =
      ReadProperty(probe_, handle, XInternAtom(probe_, "_NET_WM_ICON", False), XA_CARDINAL);
  std::span<const std::uint32_t> embedded = platform::AppIconCardinals();
  ASSERT_EQ(icon.size(), embedded.size());
  EXPECT_TRUE(std::equal(icon.begin(), icon.end(), embedded.begin()));
  std::vector<unsigned long> sizes;
  // Each picture is its width, its height and then its pixels, so the walk steps by 2 + 16 * 16 =
  // 258, then by 1026 to 1284, then by 2306 to 3590, the end. The bound i + 1 keeps the read of
  // the height inside the data.
  for (std::size_t i = 0; i + 1 < icon.size(); i += 2 + icon[i] * icon[i + 1]) {
    EXPECT_EQ(icon[i], icon[i + 1]);
    sizes.push_back(icon[i]);
  }
  EXPECT_EQ(sizes, (std::vector<unsigned long>{16, 32, 48}));
  // Skips the two size items and covers the 256 pixels of the smallest picture. Alpha sits in the
  // top byte, and more than 128 of the pixels must have it at 0xFF.
  std::size_t opaque = std::count_if(icon.begin() + 2, icon.begin() + 2 + 16 * 16,
                                     [](unsigned long p) { return (p >> 24) == 0xFF; });
  EXPECT_GT(opaque, 16u * 16u / 2) << "the icon's pixels should be mostly opaque";
}

// Without a sizing border the window tells window managers its one size,
// and tells them again when the program sets another.
TEST_F(X11BackendTest, AWindowWithoutSizingBorderHasOneSizeInItsHints) {
  OpenBackend();
  WindowId window = MakeWindow(kMainRect, platform::kStylePopup | platform::kStyleClipChildren);
  auto hintedSizes = [&] {
    RoundTrip(backend_->Connection());
    XSizeHints hints{};
    long supplied = 0;
    EXPECT_TRUE(XGetWMNormalHints(probe_, Handle(window), &hints, &supplied));
    EXPECT_EQ(hints.flags & (PMinSize | PMaxSize), PMinSize | PMaxSize);
    return std::vector<int>{hints.min_width, hints.min_height, hints.max_width, hints.max_height};
  };
  EXPECT_EQ(hintedSizes(), (std::vector<int>{228, 69, 228, 69}));
  backend_->SetWindowBounds(window, {10, 20, 310, 120});
  EXPECT_EQ(hintedSizes(), (std::vector<int>{300, 100, 300, 100}));
}

// A server that takes the connection and never answers (a stopped one).
TEST(X11BackendOpenTest, AServerThatDoesNotAnswerIsNoDisplay) {
  // Uses a server of its own, because a stopped one would also block the probe connection of the
  // fixture.
  testsupport::XvfbServer server;
  ASSERT_TRUE(server.Started()) << server.Error();
  // The system still completes the connection for a stopped process, but no reply follows. Opening
  // cannot fail by itself then and has to end through AnswerTimeout.
  ASSERT_EQ(kill(server.Pid(), SIGSTOP), 0);
  X11Backend::Options options;
  options.DisplayName = server.Name();
  options.AnswerTimeout = std::chrono::milliseconds(300);
  const auto start = std::chrono::steady_clock::now();
  std::unique_ptr<X11Backend> backend = X11Backend::Open(options);
  const auto waited = std::chrono::steady_clock::now() - start;
  // Woken before the checks and before its destructor runs, since a stopped process does not act
  // on an ordinary request to end.
  kill(server.Pid(), SIGCONT);
  EXPECT_EQ(backend, nullptr);
  // The lower bound shows that the backend really waited for an answer instead of failing at once;
  // the upper one is wide so that a busy machine does not fail the test.
  EXPECT_GE(waited, std::chrono::milliseconds(300));
  EXPECT_LT(waited, std::chrono::seconds(10));
}

// The thread that opens the display may be given up on, and its server may
// go away later, in the middle of the thread's round trips: that thread's
// work ends, not the process (the backend's check would end it elsewhere).
TEST(X11BackendOpenTest, AConnectionLostWhileOpeningEndsTheOpeningNotTheProcess) {
  auto server = std::make_unique<testsupport::XvfbServer>();
  ASSERT_TRUE(server->Started()) << server->Error();
  const std::string name = server->Name();
  std::atomic<bool> connected = false;
  std::atomic<bool> lost = false;
  std::atomic<bool> serverGone = false;
  std::thread([&] {
    platform::X11OpeningThread opening([&] { lost = true; });
    xcb_connection_t* connection = xcb_connect(name.c_str(), nullptr);
    connected = xcb_connection_has_error(connection) == 0;
    if (!connected) {
      xcb_disconnect(connection);
      return;
    }
    while (!serverGone) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    RoundTrip(connection);  // the connection is found broken here
    if (xcb_connection_has_error(connection)) platform::X11ConnectionLost(name);
    xcb_disconnect(connection);
  }).detach();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!connected && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(connected);
  server.reset();
  serverGone = true;
  while (!lost && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(lost);
}

TEST_F(X11BackendTest, NamesFollowTheApplicationTitleAndFramedCaptions) {
  OpenBackend();
  WindowId borderless = MakeWindow(kMainRect);
  WindowId framed =
      MakeWindow({10, 10, 210, 110}, platform::kStyleCaption | platform::kStyleSysMenu);
  EXPECT_EQ(ReadString(probe_, Handle(borderless), "_NET_WM_NAME"), "Quellon");

  backend_->SetApplicationTitle("Quellon 2007");
  backend_->SetWindowTitle(framed, "Caf\xE9");  // Latin-1
  RoundTrip(backend_->Connection());
  EXPECT_EQ(ReadString(probe_, Handle(borderless), "_NET_WM_NAME"), "Quellon 2007");
  EXPECT_EQ(ReadString(probe_, Handle(framed), "_NET_WM_NAME"), "Caf\xC3\xA9");
  // WM_NAME: Latin-1 STRING where the name fits, compound text where not.
  XTextProperty plain{};
  ASSERT_TRUE(XGetWMName(probe_, Handle(framed), &plain));
  EXPECT_EQ(plain.encoding, XA_STRING);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(plain.value), plain.nitems), "Caf\xE9");
  XFree(plain.value);
  backend_->SetWindowTitle(framed, "5 \xE2\x82\xAC");  // the euro sign, beyond Latin-1
  RoundTrip(backend_->Connection());
  EXPECT_EQ(ReadString(probe_, Handle(framed), "_NET_WM_NAME"), "5 \xE2\x82\xAC");
  XTextProperty compound{};
  ASSERT_TRUE(XGetWMName(probe_, Handle(framed), &compound));
  EXPECT_EQ(compound.encoding, XInternAtom(probe_, "COMPOUND_TEXT", False));
  XFree(compound.value);
  // A framed window keeps its decorations.
  Atom motif = XInternAtom(probe_, "_MOTIF_WM_HINTS", False);
  EXPECT_TRUE(ReadProperty(probe_, Handle(framed), motif, motif).empty());
}

// The parameter says whether shared memory is asked for. Both ways of sending pixels have to give
// the same picture, so one test body covers them.
class X11PresentTest : public X11BackendTest, public ::testing::WithParamInterface<bool> {};

TEST_P(X11PresentTest, PresentedPixelsReachTheScreenAndSurviveExposure) {
  OpenBackend(GetParam());
  WindowId window = MakeWindow(kMainRect);
  // The first frame goes out plainly, without the set-up a segment needs;
  // the frames after it through shared memory where that was asked for.
  // Puts of the blank picture before it (for the mapping's Expose) are no
  // frame.
  EXPECT_FALSE(backend_->PresentsThroughSharedMemory(window));
  ShowAndWait(window);
  const int w = kMainRect.Width();
  const int h = kMainRect.Height();
  const Rect whole{0, 0, w, h};

  std::vector<std::uint32_t> first = Pattern(w, h, 1);
  Present(window, first, w, h, whole);
  EXPECT_FALSE(backend_->PresentsThroughSharedMemory(window));
  std::vector<std::uint32_t> shown = ReadBack(window, whole);
  ASSERT_EQ(shown.size(), first.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    ASSERT_EQ(shown[i] & 0xFFFFFF, first[i]) << "pixel " << i % w << "," << i / w;
  }

  // Only the dirty part changes.
  std::vector<std::uint32_t> second = Pattern(w, h, 99);
  const Rect dirty{10, 5, 60, 25};
  Present(window, second, w, h, dirty);
  EXPECT_EQ(backend_->PresentsThroughSharedMemory(window), GetParam());
  shown = ReadBack(window, whole);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      bool inside = x >= dirty.Left && x < dirty.Right && y >= dirty.Top && y < dirty.Bottom;
      std::size_t i = static_cast<std::size_t>(y) * w + x;
      ASSERT_EQ(shown[i] & 0xFFFFFF, inside ? second[i] : first[i]) << x << "," << y;
    }
  }
  std::vector<std::uint32_t> expected = ReadBack(window, whole);

  // Someone paints over the window and the server asks for it again: a
  // window that goes through shared memory answers from its own copy, a
  // plain one asks the framework, which presents its picture again.
  events_.clear();
  GC gc = XCreateGC(probe_, Handle(window), 0, nullptr);
  XSetForeground(probe_, gc, 0x00FF00);
  XFillRectangle(probe_, Handle(window), gc, 0, 0, static_cast<unsigned>(w),
                 static_cast<unsigned>(h));
  XFreeGC(probe_, gc);
  XClearArea(probe_, Handle(window), 0, 0, 0, 0, True);
  XSync(probe_, False);
  bool asked = false;
  EXPECT_TRUE(PumpUntil([&] {
    for (const Event& event : events_) {
      if (event.Type != Event::Kind::Expose || event.Window != window) continue;
      asked = true;
      Present(window, expected, w, h, event.Area);
    }
    events_.clear();
    return ReadBack(window, whole) == expected;
  }));
  EXPECT_EQ(asked, !GetParam());
}

TEST_F(X11BackendTest, SharedMemoryOnlyPaysForLargeWindows) {
  OpenBackend(X11Backend::Options{});
  const Rect smallBounds = kMainRect;      // 62,928 bytes of pixels
  const Rect largeBounds{0, 0, 456, 138};  // the same at 200 %, beside it
  WindowId small = MakeWindow(smallBounds);
  WindowId large = MakeWindow(largeBounds);
  ShowAndWait(small);
  ShowAndWait(large);
  for (int frame = 1; frame <= 2; ++frame) {
    for (auto [window, bounds] : {std::pair{small, smallBounds}, std::pair{large, largeBounds}}) {
      const int w = bounds.Width();
      const int h = bounds.Height();
      std::vector<std::uint32_t> pixels = Pattern(w, h, frame);
      Present(window, pixels, w, h, {0, 0, w, h});
      ASSERT_EQ(ReadBack(window, {0, 0, w, h}).size(), pixels.size());
      EXPECT_EQ(ReadBack(window, {0, 0, w, h}), pixels)
          << "frame " << frame << ", " << w << " wide";
    }
  }
  EXPECT_FALSE(backend_->PresentsThroughSharedMemory(small));
  EXPECT_TRUE(backend_->PresentsThroughSharedMemory(large));
}

// A tool tip is painted before it is shown, and nobody is asked again.
TEST_P(X11PresentTest, AFramePresentedWhileHiddenIsShownWithTheWindow) {
  OpenBackend(GetParam());
  WindowId window = MakeWindow(kMainRect);
  const int w = kMainRect.Width();
  const int h = kMainRect.Height();
  std::vector<std::uint32_t> picture = Pattern(w, h, 7);
  Present(window, picture, w, h, {0, 0, w, h});
  ShowAndWait(window);
  EXPECT_TRUE(PumpUntil([&] {
    std::vector<std::uint32_t> shown = ReadBack(window, {0, 0, w, h});
    for (std::uint32_t& pixel : shown) pixel &= 0xFFFFFF;
    return shown == picture;
  }));
}

TEST_P(X11PresentTest, AFramePutOnAWindowDestroyedElsewhereIsAnErrorSurvived) {
  OpenBackend(GetParam());
  WindowId gone = MakeWindow(kMainRect);
  WindowId kept = MakeWindow({10, 10, 238, 79});
  ShowAndWait(gone);
  ShowAndWait(kept);
  const Rect whole{0, 0, 228, 69};
  std::vector<std::uint32_t> pixels = Pattern(228, 69, 5);
  // Past the first frame, so that the puts below take the window's own way.
  Present(gone, pixels, 228, 69, whole);
  Present(gone, pixels, 228, 69, whole);
  ASSERT_EQ(backend_->PresentsThroughSharedMemory(gone), GetParam());

  XDestroyWindow(probe_, Handle(gone));
  XSync(probe_, False);
  std::uint64_t before = platform::X11ErrorCount();
  Present(gone, pixels, 228, 69, whole);
  Present(gone, Pattern(228, 69, 6), 228, 69, whole);
  SyncBackend();
  EXPECT_GT(platform::X11ErrorCount(), before);

  // The other window's frames still arrive whole.
  std::vector<std::uint32_t> later = Pattern(228, 69, 7);
  Present(kept, later, 228, 69, whole);
  Present(kept, later, 228, 69, {0, 0, 1, 1});
  std::vector<std::uint32_t> shown = ReadBack(kept, whole);
  ASSERT_EQ(shown.size(), later.size());
  for (std::size_t i = 0; i < later.size(); ++i) {
    ASSERT_EQ(shown[i] & 0xFFFFFF, later[i]) << "pixel " << i % 228 << "," << i / 228;
  }
}

// Names the two runs after their parameter; without this they would be listed as 0 and 1.
INSTANTIATE_TEST_SUITE_P(SharedAndPlain, X11PresentTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Shared" : "Plain"; });

// A frame larger than the longest request the server takes (with
// BIG-REQUESTS, 16 MiB) goes out in bands of rows, and arrives whole.
TEST_F(X11BackendTest, AFrameLargerThanTheLongestRequestGoesOutInBands) {
  OpenBackend();
  const int side = 2200;  // 2200 x 2200 x 4 bytes: over 16 MiB
  WindowId window = MakeWindow({0, 0, side, side});
  ShowAndWait(window);
  std::uint64_t before = platform::X11ErrorCount();
  std::vector<std::uint32_t> pixels = Pattern(side, side, 3);
  Present(window, pixels, side, side, {0, 0, side, side});
  SyncBackend();
  ASSERT_EQ(xcb_connection_has_error(backend_->Connection()), 0);
  EXPECT_EQ(platform::X11ErrorCount(), before);
  // The part on the screen (the rest has nowhere to be kept).
  const Rect shown{0, 0, 1024, 768};
  std::vector<std::uint32_t> read = ReadBack(window, shown);
  ASSERT_EQ(read.size(), static_cast<std::size_t>(shown.Width()) * shown.Height());
  for (int y = 0; y < shown.Height(); ++y) {
    for (int x = 0; x < shown.Width(); ++x) {
      ASSERT_EQ(read[static_cast<std::size_t>(y) * shown.Width() + x] & 0xFFFFFF,
                pixels[static_cast<std::size_t>(y) * side + x])
          << x << "," << y;
    }
  }
}

// Keys reach the focused window with the keysym the modifiers make, and a
// key held down repeats as presses marked so.
TEST_F(X11BackendTest, KeysArriveWithTheirCharactersModifiersAndRepeats) {
  OpenBackend();
  WindowId window = MakeWindow(kMainRect);
  ShowAndWait(window);
  ASSERT_TRUE(Next(Kind::FocusIn, window).has_value()) << "a shown window takes the focus";
  const unsigned a = XKeysymToKeycode(probe_, XStringToKeysym("a"));
  const unsigned shift = XKeysymToKeycode(probe_, XStringToKeysym("Shift_L"));
  auto key = [&](unsigned keycode, bool down) {
    XTestFakeKeyEvent(probe_, keycode, down ? True : False, CurrentTime);
    XSync(probe_, False);
  };
  auto nextKey = [&] {
    return Next([&](const Event& e) {
      return (e.Type == Kind::KeyDown || e.Type == Kind::KeyUp) && e.Window == window &&
             e.Char != 0;
    });
  };
  key(a, true);
  key(a, false);
  std::optional<Event> down = nextKey();
  ASSERT_TRUE(down.has_value());
  EXPECT_EQ(down->Type, Kind::KeyDown);
  EXPECT_EQ(down->Char, U'a');
  EXPECT_FALSE(down->Shift & platform::kShift);
  EXPECT_FALSE(down->Repeat);
  std::optional<Event> up = nextKey();
  ASSERT_TRUE(up.has_value());
  EXPECT_EQ(up->Type, Kind::KeyUp);

  key(shift, true);
  key(a, true);
  key(a, false);
  key(shift, false);
  down = nextKey();
  ASSERT_TRUE(down.has_value());
  EXPECT_EQ(down->Char, U'A');
  EXPECT_TRUE(down->Shift & platform::kShift);
  ASSERT_TRUE(nextKey().has_value());

  // Held past the server's auto-repeat delay (660 ms by default): presses
  // marked as repeats, and one release at the end, whether the server
  // sends the repeats as presses alone (detectable auto-repeat, asked for
  // at the first key) or as release-and-press pairs.
  key(a, true);
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  key(a, false);
  std::vector<Event> held;
  ASSERT_TRUE(PumpUntil([&] {
    for (const Event& e : events_) {
      if ((e.Type == Kind::KeyDown || e.Type == Kind::KeyUp) && e.Window == window && e.Char != 0) {
        held.push_back(e);
      }
    }
    events_.clear();
    return !held.empty() && held.back().Type == Kind::KeyUp;
  }));
  ASSERT_GE(held.size(), 3u);
  EXPECT_FALSE(held.front().Repeat);
  for (std::size_t i = 1; i + 1 < held.size(); ++i) {
    EXPECT_EQ(held[i].Type, Kind::KeyDown) << i;
    EXPECT_TRUE(held[i].Repeat) << i;
  }
}

TEST_F(X11BackendTest, PointerEventsArriveInWindowCoordinates) {
  OpenBackend();
  WindowId window = MakeWindow(kMainRect);
  ShowAndWait(window);
  // The screen point 408, 369 is 10, 20 inside the window.
  MovePointer(kMainRect.Left + 10, kMainRect.Top + 20);
  std::optional<Event> move = Next([&](const Event& e) {
    return e.Type == Kind::MouseMove && e.Window == window && e.X == 10 && e.Y == 20;
  });
  ASSERT_TRUE(move.has_value());

  // Held is the bit that the button has in the event's Shift field.
  struct Case {
    unsigned XButton;
    MouseButton Expected;
    std::uint16_t Held;
  };
  const Case cases[] = {{1, MouseButton::Left, platform::kLeftHeld},
                        {2, MouseButton::Middle, platform::kMiddleHeld},
                        {3, MouseButton::Right, platform::kRightHeld}};
  std::uint32_t lastTime = move->TimeMs;
  // Press and release are both sent before either is read. Next stops at the press and leaves the
  // release in events_, so reading them in this order loses nothing.
  for (const Case& c : cases) {
    Button(c.XButton, true);
    Button(c.XButton, false);
    std::optional<Event> down = Next(Kind::ButtonDown, window);
    ASSERT_TRUE(down.has_value()) << c.XButton;
    EXPECT_EQ(down->Button, c.Expected);
    EXPECT_EQ(down->X, 10);
    EXPECT_EQ(down->Y, 20);
    // X reports the buttons as they were just before the event. The state it sends with a press
    // lacks that button, and with a release still has it, so the backend must correct both.
    EXPECT_TRUE(down->Shift & c.Held) << "the pressed button counts as held";
    // Equal times are allowed, because press and release can fall in the same millisecond.
    EXPECT_GE(down->TimeMs, lastTime);
    std::optional<Event> up = Next(Kind::ButtonUp, window);
    ASSERT_TRUE(up.has_value()) << c.XButton;
    EXPECT_EQ(up->Button, c.Expected);
    EXPECT_FALSE(up->Shift & c.Held) << "the released button no longer counts";
    lastTime = up->TimeMs;
  }

  // The wheel is no button: nothing comes before the next move.
  Button(4, true);
  Button(4, false);
  MovePointer(kMainRect.Left + 11, kMainRect.Top + 20);
  std::optional<Event> after = Next([&](const Event& e) { return e.Window == window; });
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->Type, Kind::MouseMove);

  // A point outside the window, so the pointer has to leave it.
  MovePointer(5, 5);
  EXPECT_TRUE(Next(Kind::MouseLeave, window).has_value());
}

TEST_F(X11BackendTest, CaptureSendsEveryPointerEventToTheCapturingWindow) {
  OpenBackend();
  WindowId main = MakeWindow(kMainRect);
  WindowId other = MakeWindow({0, 0, 100, 100});
  ShowAndWait(main);
  ShowAndWait(other);
  MovePointer(kMainRect.Left + 5, kMainRect.Top + 5);
  ASSERT_TRUE(Next(Kind::MouseMove, main).has_value());

  backend_->SetCapture(main);
  EXPECT_EQ(backend_->GetCapture(), main);
  // Seen from the capturing window this is 20 - 398 = -378 and 30 - 349 = -319: positions under
  // capture may be negative and must not be clipped.
  MovePointer(20, 30);  // over the other window
  // Leaves the window out of the match, so an event sent to the wrong window fails the check below
  // at once instead of running into the time limit.
  std::optional<Event> move = Next([&](const Event& e) {
    return e.Type == Kind::MouseMove && e.X == 20 - kMainRect.Left && e.Y == 30 - kMainRect.Top;
  });
  ASSERT_TRUE(move.has_value());
  EXPECT_EQ(move->Window, main);
  Button(1, true);
  std::optional<Event> down = Next([&](const Event& e) { return e.Type == Kind::ButtonDown; });
  ASSERT_TRUE(down.has_value());
  EXPECT_EQ(down->Window, main);
  EXPECT_EQ(down->X, 20 - kMainRect.Left);

  backend_->ReleaseCapture();
  // Window id 0 stands for no window.
  EXPECT_EQ(backend_->GetCapture(), 0u);
  Button(1, false);
  MovePointer(40, 50);
  // The other window starts at the screen's corner, so its own coordinates equal the screen's.
  std::optional<Event> free = Next([&](const Event& e) {
    return e.Type == Kind::MouseMove && e.Window == other && e.X == 40 && e.Y == 50;
  });
  EXPECT_TRUE(free.has_value()) << "without capture the window under the pointer hears of it";
}

// Another client holds the pointer when the framework asks for the
// capture: the grab fails, and the press that asked is told it is over.
TEST_F(X11BackendTest, AGrabRefusedBecauseAnotherClientHoldsThePointerIsALostCapture) {
  OpenBackend();
  WindowId main = MakeWindow(kMainRect);
  ShowAndWait(main);
  MovePointer(kMainRect.Left + 5, kMainRect.Top + 5);
  ASSERT_TRUE(Next(Kind::MouseMove, main).has_value());
  // Grabbing on the root from another connection stands in the way of the backend's grab, as a
  // menu of another program would.
  ASSERT_EQ(XGrabPointer(probe_, root_, False, ButtonPressMask, GrabModeAsync, GrabModeAsync,
                         kXNone, kXNone, CurrentTime),
            GrabSuccess);
  XSync(probe_, False);

  backend_->SetCapture(main);
  // SetCapture itself reports nothing; the refusal comes through the event queue like any other
  // loss, and the capture is cleared by the time the event has been taken.
  EXPECT_TRUE(Next(Kind::CaptureLost, main).has_value());
  EXPECT_EQ(backend_->GetCapture(), 0u);

  // Once the other client lets go, the capture holds, and its ungrab is no
  // news of our grab.
  XUngrabPointer(probe_, CurrentTime);
  XSync(probe_, False);
  backend_->SetCapture(main);
  MovePointer(kMainRect.Left + 6, kMainRect.Top + 5);
  // Accepts either event, so a wrong loss ends the wait early and the check of GetCapture below
  // then fails.
  ASSERT_TRUE(Next([&](const Event& e) {
                return e.Type == Kind::CaptureLost || (e.Type == Kind::MouseMove && e.X == 6);
              }).has_value());
  EXPECT_EQ(backend_->GetCapture(), main);
  // Next has thrown away what came before the move and would have stopped at a loss there, so just
  // the events still waiting are left to look through.
  EXPECT_FALSE(std::any_of(events_.begin(), events_.end(),
                           [](const Event& e) { return e.Type == Kind::CaptureLost; }));
  backend_->ReleaseCapture();
}

// While our grab holds, another client cannot take the pointer; when the
// server ends the grab (here: another client unmaps the window mid-press),
// the capture is told lost.
TEST_F(X11BackendTest, AGrabTheServerEndsMidPressIsALostCapture) {
  OpenBackend();
  WindowId main = MakeWindow(kMainRect);
  ShowAndWait(main);
  MovePointer(kMainRect.Left + 5, kMainRect.Top + 5);
  Button(1, true);
  ASSERT_TRUE(Next(Kind::ButtonDown, main).has_value());
  backend_->SetCapture(main);
  RoundTrip(backend_->Connection());
  EXPECT_EQ(XGrabPointer(probe_, root_, False, ButtonPressMask, GrabModeAsync, GrabModeAsync,
                         kXNone, kXNone, CurrentTime),
            AlreadyGrabbed);
  MovePointer(kMainRect.Left + 6, kMainRect.Top + 5);
  ASSERT_TRUE(Next([&](const Event& e) {
                return e.Type == Kind::CaptureLost || (e.Type == Kind::MouseMove && e.X == 6);
              }).has_value());
  EXPECT_EQ(backend_->GetCapture(), main);

  XUnmapWindow(probe_, Handle(main));
  XSync(probe_, False);
  EXPECT_TRUE(Next(Kind::CaptureLost, main).has_value());
  EXPECT_EQ(backend_->GetCapture(), 0u);
  Button(1, false);
}

TEST_F(X11BackendTest, DeleteWindowMessageBecomesCloseRequest) {
  OpenBackend();
  WindowId window = MakeWindow(kMainRect);
  ShowAndWait(window);
  XEvent message{};
  message.xclient.type = ClientMessage;
  message.xclient.window = Handle(window);
  message.xclient.message_type = XInternAtom(probe_, "WM_PROTOCOLS", False);
  message.xclient.format = 32;
  message.xclient.data.l[0] = static_cast<long>(XInternAtom(probe_, "WM_DELETE_WINDOW", False));
  message.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the message to the client that created the
  // window, here the backend; window managers send their close requests in the same way.
  XSendEvent(probe_, Handle(window), False, NoEventMask, &message);
  XSync(probe_, False);
  EXPECT_TRUE(Next(Kind::CloseRequest, window).has_value());
}

TEST_F(X11BackendTest, ErrorsOnAWindowDestroyedElsewhereAreSurvived) {
  OpenBackend();
  WindowId window = MakeWindow(kMainRect);
  ShowAndWait(window);
  std::vector<std::uint32_t> pixels = Pattern(228, 69, 3);
  std::uint64_t before = platform::X11ErrorCount();

  XDestroyWindow(probe_, Handle(window));
  XSync(probe_, False);
  // The backend has not heard yet: every request fails on the server.
  backend_->SetWindowBounds(window, {10, 10, 100, 100});
  backend_->SetCursor(window, CursorShape::Wait);
  backend_->SetCapture(window);
  backend_->SetWindowTitle(window, "gone");
  SyncBackend();
  EXPECT_GT(platform::X11ErrorCount(), before);

  // Once it has heard, nothing more is sent to the window.
  ASSERT_TRUE(PumpUntil([&] { return Handle(window) == 0; }));
  // A put made while it had not heard (for an Expose) fails on its own time.
  SyncBackend();
  std::uint64_t heard = platform::X11ErrorCount();
  Present(window, pixels, 228, 69, {0, 0, 228, 69});
  backend_->ShowNativeWindow(window, false);
  backend_->ShowNativeWindow(window, true);
  backend_->SetWindowState(window, WindowState::Maximized);
  backend_->RunMoveSizeLoop(window, MoveSizeEdge::Move);
  backend_->ReleaseCapture();
  SyncBackend();
  EXPECT_EQ(platform::X11ErrorCount(), heard);
  backend_->DestroyNativeWindow(window);

  // Unknown windows are ignored.
  backend_->SetWindowBounds(12345, {0, 0, 1, 1});
  backend_->Present(12345, PixelView{pixels.data(), 228, 69, 228}, {0, 0, 228, 69});
  backend_->DestroyNativeWindow(12345);
  EXPECT_EQ(backend_->GetWindowBounds(12345), Rect{});
}

TEST_F(X11BackendTest, MoveSizeLoopReturnsAtOnceWithoutAWindowManager) {
  OpenBackend();
  WindowId window = MakeWindow(kMainRect);
  ShowAndWait(window);
  backend_->RunMoveSizeLoop(window, MoveSizeEdge::Move);  // no button held

  // With the button down, a window manager would take over the drag. None has announced
  // _NET_WM_MOVERESIZE here, so nobody would ever end a wait for it, and the call must come back
  // without moving the window.
  MovePointer(kMainRect.Left + 30, kMainRect.Top + 10);
  Button(1, true);
  ASSERT_TRUE(Next(Kind::ButtonDown, window).has_value());
  for (MoveSizeEdge edge : {MoveSizeEdge::Move, MoveSizeEdge::BottomRight}) {
    backend_->RunMoveSizeLoop(window, edge);
  }
  EXPECT_EQ(backend_->GetWindowBounds(window), kMainRect);
  Button(1, false);
  EXPECT_TRUE(Next(Kind::ButtonUp, window).has_value()) << "events still flow";
}

// A window manager reduced to what the move and size request needs: it
// announces support, and when asked it grabs the pointer, moves the window
// as the pointer moves, damages it once, and lets go when the button is up.
class FakeWindowManager {
 public:
  explicit FakeWindowManager(const std::string& displayName) {
    // A connection of its own, because the serving thread uses it while the test thread is inside
    // the backend's loop. Between ServeOneDrag and Join it belongs to that thread.
    display_ = XOpenDisplay(displayName.c_str());
    Window root = DefaultRootWindow(display_);
    check_ = XCreateSimpleWindow(display_, root, -10, -10, 1, 1, 0, 0, 0);
    Atom checkAtom = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
    XChangeProperty(display_, root, checkAtom, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&check_), 1);
    XChangeProperty(display_, check_, checkAtom, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&check_), 1);
    Atom supported[] = {XInternAtom(display_, "_NET_WM_MOVERESIZE", False)};
    XChangeProperty(display_, root, XInternAtom(display_, "_NET_SUPPORTED", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(supported), 1);
    // Requests to a window manager are sent to the root with the substructure masks, so this
    // selection lets them in. Choosing notify instead of redirect leaves clients free to map and
    // move their windows without its help.
    XSelectInput(display_, root, SubstructureNotifyMask);
    XSync(display_, False);
  }
  ~FakeWindowManager() {
    // The thread still uses display_, so it must have ended before the connection closes.
    if (thread_.joinable()) thread_.join();
    XCloseDisplay(display_);
  }

  // Serves one request on its own thread, dragging by (dx, dy).
  void ServeOneDrag(int dx, int dy, Window closeTarget) {
    // Assigning over a thread that has not been joined ends the process, so Join must be called
    // between two drags.
    thread_ = std::thread([=, this] { Serve(dx, dy, closeTarget); });
  }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }

  // Set once Data is filled in. The test reads both after Join and clears the flag itself before
  // the next drag.
  std::atomic<bool> Received{false};
  // The five items of the request as they came: x and y of the press on the screen, direction,
  // button and kind of sender.
  long Data[5] = {};

 private:
  void Serve(int dx, int dy, Window closeTarget) {
    Atom moveResize = XInternAtom(display_, "_NET_WM_MOVERESIZE", False);
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    XEvent event;
    for (;;) {
      if (std::chrono::steady_clock::now() > deadline) return;
      // XNextEvent would block for as long as no event comes, past the deadline; asking first and
      // sleeping briefly keeps the time limit in force.
      if (XPending(display_) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        continue;
      }
      XNextEvent(display_, &event);
      if (event.type == ClientMessage && event.xclient.message_type == moveResize) break;
    }
    for (int i = 0; i < 5; ++i) Data[i] = event.xclient.data.l[i];
    Received = true;
    Window target = event.xclient.window;
    Window root = DefaultRootWindow(display_);
    // A press gives the client that receives it an automatic grab, so grabbing here succeeds only
    // if the backend let go of the pointer before it sent the request. Otherwise the window is not
    // moved and the test's check of the bounds fails.
    if (XGrabPointer(display_, root, False, ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                     GrabModeAsync, kXNone, kXNone, CurrentTime) != GrabSuccess) {
      return;
    }
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, target, &attributes);
    int screen = DefaultScreen(display_);
    // Starts from the press position carried by the request: 448, 359 with a drag of 30, 20 puts
    // the pointer at 478, 379.
    XTestFakeMotionEvent(display_, screen, static_cast<int>(Data[0]) + dx,
                         static_cast<int>(Data[1]) + dy, CurrentTime);
    // Moves the window the same way whatever edge was asked for, so the size stays as it was.
    XMoveWindow(display_, target, attributes.x + dx, attributes.y + dy);
    // Damage: the client must repaint from its copy while the drag runs.
    GC gc = XCreateGC(display_, target, 0, nullptr);
    XSetForeground(display_, gc, 0xFF0000);
    XFillRectangle(display_, target, gc, 0, 0, 40, 40);
    XFreeGC(display_, gc);
    XClearArea(display_, target, 0, 0, 0, 0, True);
    // Something for the application to handle after the drag.
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = closeTarget;
    close.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    // Sent before the button is released, so that it reaches the backend while its loop is still
    // running and has to be kept for later.
    XSendEvent(display_, closeTarget, False, NoEventMask, &close);
    XTestFakeButtonEvent(display_, static_cast<unsigned>(Data[3]), False, CurrentTime);
    XSync(display_, False);
    // The grab sends the motion and the release to this connection. Motions are skipped, and the
    // pointer is let go once the release has come through.
    while (std::chrono::steady_clock::now() < deadline) {
      XNextEvent(display_, &event);
      if (event.type == ButtonRelease) break;
    }
    XUngrabPointer(display_, CurrentTime);
    XSync(display_, False);
  }

  Display* display_ = nullptr;
  Window check_ = 0;
  std::thread thread_;
};

TEST_F(X11BackendTest, MoveSizeLoopLastsAsLongAsTheWindowManagersDrag) {
  struct Case {
    MoveSizeEdge Edge;
    long Direction;
  };
  // The numbers run clockwise from the top left corner, 0 to 7, with 8 for a move, as
  // _NET_WM_MOVERESIZE defines them.
  const Case cases[] = {
      {MoveSizeEdge::TopLeft, 0},    {MoveSizeEdge::Top, 1},         {MoveSizeEdge::TopRight, 2},
      {MoveSizeEdge::Right, 3},      {MoveSizeEdge::BottomRight, 4}, {MoveSizeEdge::Bottom, 5},
      {MoveSizeEdge::BottomLeft, 6}, {MoveSizeEdge::Left, 7},        {MoveSizeEdge::Move, 8},
  };
  OpenBackend();
  // Created after the backend has opened, so the backend must also notice a window manager that
  // starts later.
  FakeWindowManager wm(server_->Name());
  const int w = kMainRect.Width();
  const int h = kMainRect.Height();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Direction);
    WindowId window = MakeWindow(kMainRect);
    ShowAndWait(window);
    std::vector<std::uint32_t> pixels = Pattern(w, h, 5);
    Present(window, pixels, w, h, {0, 0, w, h});
    std::vector<std::uint32_t> expected = ReadBack(window, {0, 0, w, h});

    MovePointer(kMainRect.Left + 50, kMainRect.Top + 10);
    Button(1, true);
    ASSERT_TRUE(Next(Kind::ButtonDown, window).has_value());
    // Started before the loop, which blocks this thread; the request would otherwise find nobody
    // to serve it.
    wm.ServeOneDrag(30, 20, Handle(window));
    backend_->RunMoveSizeLoop(window, c.Edge);
    wm.Join();

    ASSERT_TRUE(wm.Received);
    EXPECT_EQ(wm.Data[0], kMainRect.Left + 50);
    EXPECT_EQ(wm.Data[1], kMainRect.Top + 10);
    EXPECT_EQ(wm.Data[2], c.Direction);
    EXPECT_EQ(wm.Data[3], 1);
    EXPECT_EQ(wm.Data[4], 1) << "an application's request";
    // The window goes from 398, 349 to 428, 369 and keeps its size of 228 by 69.
    Rect moved{kMainRect.Left + 30, kMainRect.Top + 20, kMainRect.Right + 30,
               kMainRect.Bottom + 20};
    EXPECT_EQ(backend_->GetWindowBounds(window), moved);
    // The damage was repaired during the loop, and the message kept.
    EXPECT_EQ(ReadBack(window, {0, 0, w, h}), expected);
    std::optional<Event> close;
    Event event;
    // Takes events directly instead of waiting with Next: the message was sent before the drag
    // ended, so it has to be there by now.
    while (!close && backend_->PeekEvent(event)) {
      if (event.Type == Kind::CloseRequest && event.Window == window) close = event;
    }
    EXPECT_TRUE(close.has_value());
    backend_->DestroyNativeWindow(window);
    // Without the reset, a later round in which no request arrives would still find the flag set
    // by an earlier one.
    wm.Received = false;
  }
}

TEST_F(X11BackendTest, WindowStatesWithoutAWindowManager) {
  OpenBackend();
  WindowId window = MakeWindow(kMainRect);
  ShowAndWait(window);

  backend_->SetWindowState(window, WindowState::Maximized);
  EXPECT_EQ(backend_->GetWindowState(window), WindowState::Maximized);
  // The backend's own answer is checked at once, while the server's view is awaited below, as the
  // request needs time to arrive there.
  EXPECT_EQ(backend_->GetWindowBounds(window), backend_->PrimaryScreenBounds());
  EXPECT_TRUE(PumpUntil([&] { return ScreenGeometry(window) == Rect{0, 0, 1024, 768}; }));

  backend_->SetWindowState(window, WindowState::Normal);
  // The bounds from before the maximizing must have been remembered, since no window manager is
  // there to restore them.
  EXPECT_EQ(backend_->GetWindowBounds(window), kMainRect);
  EXPECT_TRUE(PumpUntil([&] { return ScreenGeometry(window) == kMainRect; }));

  // With no window manager to turn the window into an icon, unmapping it is all that minimizing
  // can mean, and going back to normal maps it again.
  backend_->SetWindowState(window, WindowState::Minimized);
  EXPECT_TRUE(PumpUntil([&] { return MapState(window) == IsUnmapped; }));
  backend_->SetWindowState(window, WindowState::Normal);
  EXPECT_TRUE(PumpUntil([&] { return MapState(window) == IsViewable; }));
  EXPECT_EQ(backend_->GetWindowState(window), WindowState::Normal);
}

TEST_F(X11BackendTest, PrimaryScreenIsTheWholeVirtualScreen) {
  OpenBackend();
  // The numbers repeat the size of the test server's screen and must change along with it.
  EXPECT_EQ(backend_->PrimaryScreenBounds(), (Rect{0, 0, 1024, 768}));
}

TEST_F(X11BackendTest, PrimaryScreenIsThePrimaryMonitorOfSeveralAndAWindowHasItsOwn) {
  // Two monitors side by side, the right one primary, as a desktop with two
  // screens declares them.
  Atom left = XInternAtom(probe_, "QUELLON-TEST-LEFT", False);
  Atom right = XInternAtom(probe_, "QUELLON-TEST-RIGHT", False);
  // The left one takes the server's only output, whose own monitor covering
  // the whole screen then goes until the left one is deleted.
  XRRScreenResources* resources = XRRGetScreenResources(probe_, root_);
  ASSERT_NE(resources, nullptr);
  ASSERT_GT(resources->noutput, 0);
  RROutput output = resources->outputs[0];
  XRRFreeScreenResources(resources);
  DeclareMonitor(left, {0, 0, 400, 768}, false, &output);
  DeclareMonitor(right, {400, 0, 1024, 600}, true);

  OpenBackend();
  Rect primary = backend_->PrimaryScreenBounds();
  // A window's monitor is the one holding the most of it.
  Rect onLeft = backend_->MonitorBounds(MakeWindow({10, 10, 238, 79}));
  Rect mostlyLeft = backend_->MonitorBounds(MakeWindow({250, 500, 478, 569}));
  Rect mostlyRight = backend_->MonitorBounds(MakeWindow({350, 20, 578, 89}));
  Rect none = backend_->MonitorBounds(0);
  XRRDeleteMonitor(probe_, root_, left);
  XRRDeleteMonitor(probe_, root_, right);
  XSync(probe_, False);
  EXPECT_EQ(primary, (Rect{400, 0, 1024, 600}));
  EXPECT_EQ(onLeft, (Rect{0, 0, 400, 768}));
  EXPECT_EQ(mostlyLeft, (Rect{0, 0, 400, 768}));
  EXPECT_EQ(mostlyRight, (Rect{400, 0, 1024, 600}));
  EXPECT_EQ(none, primary);
}

TEST_F(X11BackendTest, AServerRefusingTheMonitorsListGivesNoneAndNoReportedError) {
  // XFIXES stands for a RandR older than 1.5: its version request has the
  // same form, and its request 42 does not exist.
  OpenBackend();
  int older = 0;
  int event = 0;
  int error = 0;
  ASSERT_TRUE(XQueryExtension(probe_, "XFIXES", &older, &event, &error));
  std::uint64_t reported = platform::X11ErrorCount();
  for (int opcode : {older, 0}) {
    std::optional<std::vector<platform::RandrMonitor>> monitors(std::in_place);
    platform::X11Queries queries(backend_->Connection());
    queries.AskRandrMonitors(opcode, root_, monitors);
    queries.Wait();
    EXPECT_FALSE(monitors.has_value()) << opcode;
  }
  SyncBackend();
  EXPECT_EQ(platform::X11ErrorCount(), reported);
  EXPECT_EQ(backend_->PrimaryScreenBounds(), (Rect{0, 0, 1024, 768}));
}

TEST_F(X11BackendTest, MonitorsAreAskedAgainOnceTheProgramHasWaitedForInput) {
  // The server sends no event for a monitor declared or deleted: the list a
  // backend held from before would go on naming the old layout.
  OpenBackend();
  WindowId window = MakeWindow({700, 10, 928, 79});
  const Rect whole{0, 0, 1024, 768};
  ASSERT_EQ(backend_->PrimaryScreenBounds(), whole);
  ASSERT_EQ(backend_->MonitorBounds(window), whole);

  Atom name = XInternAtom(probe_, "QUELLON-TEST-CHANGE", False);
  DeclareMonitor(name, {600, 0, 1024, 500}, true);
  WaitForInputOnce();
  Rect added = backend_->PrimaryScreenBounds();
  Rect holding = backend_->MonitorBounds(window);

  XRRDeleteMonitor(probe_, root_, name);
  XSync(probe_, False);
  WaitForInputOnce();
  Rect deleted = backend_->PrimaryScreenBounds();
  EXPECT_EQ(added, (Rect{600, 0, 1024, 500}));
  EXPECT_EQ(holding, (Rect{600, 0, 1024, 500}));
  EXPECT_EQ(deleted, whole);
}

// Owns a per-screen selection, as a compositing or settings manager does.
class SelectionOwner {
 public:
  SelectionOwner(Display* display, const char* selection) : display_(display) {
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), -10, -10, 1, 1, 0, 0, 0);
    // A selection is owned through a window, so an invisible one outside the screen is made for
    // it. The sync lets a backend that opens next find the owner.
    XSetSelectionOwner(display_, XInternAtom(display_, selection, False), window_, CurrentTime);
    XSync(display_, False);
  }
  // Destroying the owning window also gives up the selection, so no separate request is needed.
  // The connection has to outlive the object.
  ~SelectionOwner() {
    XDestroyWindow(display_, window_);
    XSync(display_, False);
  }
  Window Handle() const { return window_; }

 private:
  Display* display_;
  Window window_;
};

// Puts integer settings on a settings manager's window, as XSETTINGS lays
// them out: little-endian, serial 1.
void PublishIntegerSettings(Display* display, const SelectionOwner& manager,
                            const std::vector<std::pair<std::string, std::uint32_t>>& values) {
  // The first byte 0 says little-endian, three bytes fill up, then follows the serial; the count
  // of settings comes next.
  std::vector<unsigned char> blob = {0, 0, 0, 0, 1, 0, 0, 0};
  for (int i = 0; i < 4; ++i) blob.push_back(static_cast<unsigned char>(values.size() >> (8 * i)));
  for (const auto& [name, value] : values) {
    // Type 0 marks an integer. The length has two bytes, of which the upper is fixed at zero, so
    // names may have up to 255 characters.
    blob.insert(blob.end(), {0, 0, static_cast<unsigned char>(name.size()), 0});
    // The twelve header bytes are a multiple of four, so padding the whole blob also aligns each
    // name. "Net/DoubleClickTime" has 19 characters and gets one zero; with type, serial and value
    // its entry takes 32 bytes.
    blob.insert(blob.end(), name.begin(), name.end());
    while (blob.size() % 4 != 0) blob.push_back(0);
    // The serial of the setting's last change, which comes before its value.
    blob.insert(blob.end(), {0, 0, 0, 0});
    for (int i = 0; i < 4; ++i) blob.push_back(static_cast<unsigned char>(value >> (8 * i)));
  }
  Atom settings = XInternAtom(display, "_XSETTINGS_SETTINGS", False);
  XChangeProperty(display, manager.Handle(), settings, settings, 8, PropModeReplace, blob.data(),
                  static_cast<int>(blob.size()));
  XSync(display, False);
}

TEST_F(X11BackendTest, QuestionsAskedTogetherComeBackInTheirPlaces) {
  SelectionOwner first(probe_, "QUELLON_TEST_FIRST");
  SelectionOwner last(probe_, "QUELLON_TEST_LAST");
  auto atom = [&](const char* name) { return XInternAtom(probe_, name, False); };
  int randr = 0;
  int event = 0;
  int error = 0;
  ASSERT_TRUE(XQueryExtension(probe_, "RANDR", &randr, &event, &error));
  xcb_connection_t* asker = xcb_connect(server_->Name().c_str(), nullptr);
  ASSERT_EQ(xcb_connection_has_error(asker), 0);
  struct Case {
    std::vector<unsigned long> Selections;
    const char* Extension;
    std::vector<unsigned long> Owners;
    int Opcode;
  };
  const Case cases[] = {
      {{atom("QUELLON_TEST_FIRST"), atom("QUELLON_TEST_NOBODY"), atom("QUELLON_TEST_LAST")},
       "RANDR",
       {first.Handle(), 0, last.Handle()},
       randr},
      {{atom("QUELLON_TEST_LAST"), atom("QUELLON_TEST_FIRST")},
       "QUELLON-NO-SUCH-EXTENSION",
       {last.Handle(), first.Handle()},
       0},
      {{}, "RANDR", {}, randr},
  };
  for (const Case& c : cases) {
    std::vector<unsigned long> owners(c.Selections.size(), 99);
    int opcode = -1;
    std::optional<std::vector<platform::RandrMonitor>> monitors;
    {
      platform::X11Queries queries(asker);
      for (std::size_t i = 0; i < c.Selections.size(); ++i) {
        queries.AskSelectionOwner(c.Selections[i], owners[i]);
      }
      queries.AskExtension(c.Extension, opcode);
      queries.AskRandrMonitors(randr, root_, monitors);
      queries.Wait();
    }
    EXPECT_EQ(owners, c.Owners) << c.Extension;
    EXPECT_EQ(opcode, c.Opcode) << c.Extension;
    ASSERT_TRUE(monitors.has_value());
    ASSERT_EQ(monitors->size(), 1u);
    EXPECT_EQ(monitors->front().Bounds, (Rect{0, 0, 1024, 768}));
  }

  // Answers to a later request, waited for in between, go to their own
  // asker; the batch's still land in their places. A text property comes
  // whole, and a missing one as nothing.
  const std::string text = "Xft.dpi:\t144\n";
  Atom textAtom = atom("QUELLON_TEST_TEXT");
  XChangeProperty(probe_, first.Handle(), textAtom, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(text.data()),
                  static_cast<int>(text.size()));
  XSync(probe_, False);
  int opcode = -1;
  std::string present = "left";
  std::string missing = "left";
  {
    platform::X11Queries queries(asker);
    queries.AskExtension("RANDR", opcode);
    queries.AskText(first.Handle(), textAtom, XA_STRING, present);
    queries.AskText(last.Handle(), textAtom, XA_STRING, missing);
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
        asker, xcb_get_selection_owner(asker, static_cast<xcb_atom_t>(atom("QUELLON_TEST_FIRST"))),
        nullptr);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(owner->owner, first.Handle());
    std::free(owner);
  }
  EXPECT_EQ(opcode, randr);
  EXPECT_EQ(present, text);
  EXPECT_EQ(missing, "");
  xcb_disconnect(asker);
}

TEST_F(X11BackendTest, ACompositorStartedAfterOpeningShadowsTheWindowsMadeAfterIt) {
  // The owner asked for when the display was opened holds for the first
  // window only until the backend waits for input.
  testsupport::WindowManagerAnnouncement wm(probe_, {"_NET_WM_STATE", "_GTK_FRAME_EXTENTS"});
  OpenBackend();
  WindowId before =
      MakeWindow(kMainRect, platform::kStylePopup, 0, platform::kClassStyleDropShadow);
  EXPECT_EQ(backend_->Margins(before), platform::ShadowMargins{});
  WaitForInputOnce();
  SelectionOwner compositor(probe_, "_NET_WM_CM_S0");
  WaitForInputOnce();
  WindowId after = MakeWindow(kMainRect, platform::kStylePopup, 0, platform::kClassStyleDropShadow);
  EXPECT_GT(backend_->Margins(after).Right, 0);
  EXPECT_TRUE(backend_->Capabilities().DropShadows);
}

TEST_F(X11BackendTest, DropShadowIsDrawnInAMarginWhenACompositorRuns) {
  // A shadow needs a compositor for screen 0, a living window manager and _GTK_FRAME_EXTENTS on
  // its list. All are in place before the backend opens.
  SelectionOwner compositor(probe_, "_NET_WM_CM_S0");
  testsupport::WindowManagerAnnouncement wm(probe_, {"_NET_WM_STATE", "_GTK_FRAME_EXTENTS"});
  OpenBackend();
  WindowId window =
      MakeWindow(kMainRect, platform::kStylePopup, 0, platform::kClassStyleDropShadow);
  ShowAndWait(window);
  platform::ShadowMargins m = backend_->Margins(window);
  ASSERT_GT(m.Right, 0);
  ASSERT_GT(m.Bottom, 0);

  XWindowAttributes attributes{};
  XGetWindowAttributes(probe_, Handle(window), &attributes);
  EXPECT_EQ(attributes.depth, 32);
  // The X window is larger than what the program knows of: the server sees the rectangle widened
  // by the margins, while GetWindowBounds keeps to the program's own.
  Rect outer{kMainRect.Left - m.Left, kMainRect.Top - m.Top, kMainRect.Right + m.Right,
             kMainRect.Bottom + m.Bottom};
  EXPECT_EQ(ScreenGeometry(window), outer);
  EXPECT_EQ(backend_->GetWindowBounds(window), kMainRect);
  // The property's order is left, right, top, bottom, which differs from that of a Rect.
  EXPECT_EQ(ReadProperty(probe_, Handle(window), XInternAtom(probe_, "_GTK_FRAME_EXTENTS", False),
                         XA_CARDINAL),
            (std::vector<unsigned long>{
                static_cast<unsigned long>(m.Left), static_cast<unsigned long>(m.Right),
                static_cast<unsigned long>(m.Top), static_cast<unsigned long>(m.Bottom)}));

  // Input reaches only the window's own rectangle.
  int count = 0;
  int ordering = 0;
  XRectangle* input = XShapeGetRectangles(probe_, Handle(window), ShapeInput, &count, &ordering);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(input[0].x, m.Left);
  EXPECT_EQ(input[0].y, m.Top);
  EXPECT_EQ(input[0].width, kMainRect.Width());
  EXPECT_EQ(input[0].height, kMainRect.Height());
  XFree(input);

  // The window's own pixels are opaque; the margin holds translucent black.
  const int w = kMainRect.Width();
  const int h = kMainRect.Height();
  std::vector<std::uint32_t> pixels = Pattern(w, h, 7);
  Present(window, pixels, w, h, {0, 0, w, h});
  std::vector<std::uint32_t> own = ReadBack(window, {m.Left, m.Top, m.Left + w, m.Top + h});
  ASSERT_EQ(own.size(), pixels.size());
  // In a window of depth 32 the top byte is alpha. The program's pixels have it at zero, so the
  // backend must set it to 0xFF, or the compositor would show them as transparent.
  for (std::size_t i = 0; i < own.size(); ++i) ASSERT_EQ(own[i], pixels[i] | 0xFF000000) << i;
  // One pixel in the first row below the window's own area, at the middle of its width, where the
  // shadow must show.
  std::uint32_t below =
      ReadBack(window, {m.Left + w / 2, m.Top + h, m.Left + w / 2 + 1, m.Top + h + 1})[0];
  EXPECT_GT(below >> 24, 0u);
  EXPECT_EQ(below & 0xFFFFFF, 0u);
  EXPECT_EQ(ReadBack(window, {0, 0, 1, 1})[0] >> 24, 0u) << "the far corner stays clear";

  // Pointer positions count from the window's own corner.
  MovePointer(kMainRect.Left, kMainRect.Top);
  EXPECT_TRUE(Next([&](const Event& e) {
                return e.Type == Kind::MouseMove && e.Window == window && e.X == 0 && e.Y == 0;
              }).has_value());
}

// A window manager that does not take frame extents frames the margin too,
// and its frame would catch the clicks beside the window.
TEST_F(X11BackendTest, NoShadowUnlessACompositorRunsUnderAWindowManagerTakingFrameExtents) {
  struct Case {
    const char* Name;
    bool Compositor;
    std::vector<const char*> Supported;  // empty: no window manager
    bool CheckWindow;
  };
  // Each row takes away one thing the shadow depends on. The last shows that a list by itself is
  // not enough: without a check window it may be left over from a manager that has ended.
  const Case cases[] = {
      {"no compositor", false, {"_GTK_FRAME_EXTENTS"}, true},
      {"no window manager", true, {}, false},
      {"a window manager without frame extents",
       true,
       {"_NET_WM_STATE", "_NET_WM_MOVERESIZE"},
       true},
      {"a list left by an ended window manager", true, {"_GTK_FRAME_EXTENTS"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Built only where the row asks for it and destroyed at the end of the round, so that nothing
    // announced for one case is seen by the next.
    std::optional<SelectionOwner> compositor;
    if (c.Compositor) compositor.emplace(probe_, "_NET_WM_CM_S0");
    std::optional<testsupport::WindowManagerAnnouncement> wm;
    if (!c.Supported.empty()) wm.emplace(probe_, c.Supported, c.CheckWindow);
    OpenBackend();
    WindowId window =
        MakeWindow(kMainRect, platform::kStylePopup, 0, platform::kClassStyleDropShadow);
    ShowAndWait(window);
    EXPECT_EQ(backend_->Margins(window), platform::ShadowMargins{});
    EXPECT_EQ(ScreenGeometry(window), kMainRect);
    XWindowAttributes attributes{};
    XGetWindowAttributes(probe_, Handle(window), &attributes);
    // Without a shadow no alpha is needed, so the window must keep the screen's default depth.
    EXPECT_EQ(attributes.depth, DefaultDepth(probe_, DefaultScreen(probe_)));
    EXPECT_EQ(ReadProperty(probe_, Handle(window), XInternAtom(probe_, "_GTK_FRAME_EXTENTS", False),
                           XA_CARDINAL),
              std::vector<unsigned long>{});
    backend_.reset();
  }
}

TEST_F(X11BackendTest, ToolTipPopupIsOverrideRedirect) {
  OpenBackend();
  WindowId tip = MakeWindow({500, 420, 580, 440}, platform::kStylePopup,
                            platform::kExStyleToolWindow | platform::kExStyleTopmost);
  ShowAndWait(tip);
  XWindowAttributes attributes{};
  XGetWindowAttributes(probe_, Handle(tip), &attributes);
  // Override-redirect keeps window managers from placing, framing or focusing the tip, so it
  // appears exactly where the program puts it.
  EXPECT_TRUE(attributes.override_redirect);
  EXPECT_EQ(ScreenGeometry(tip), (Rect{500, 420, 580, 440}));
  EXPECT_EQ(
      ReadProperty(probe_, Handle(tip), XInternAtom(probe_, "_NET_WM_WINDOW_TYPE", False), XA_ATOM),
      std::vector<unsigned long>{XInternAtom(probe_, "_NET_WM_WINDOW_TYPE_TOOLTIP", False)});
  backend_->ShowNativeWindow(tip, false);
  EXPECT_TRUE(PumpUntil([&] { return MapState(tip) == IsUnmapped; }));
}

TEST_F(X11BackendTest, ACheckedRequestsErrorIsItsOwnAndTheOthersAreReported) {
  OpenBackend();
  xcb_connection_t* connection = backend_->Connection();
  const xcb_window_t missing = 0x3FFFFFF;  // no client owns this id
  SyncBackend();
  std::uint64_t reported = platform::X11ErrorCount();

  // Checked: the caller hears of its error, the report does not.
  EXPECT_EQ(platform::X11RequestError(connection, xcb_unmap_window_checked(connection, missing)),
            XCB_WINDOW);
  EXPECT_EQ(platform::X11RequestError(connection, xcb_unmap_window_checked(connection, root_)), 0);
  SyncBackend();
  EXPECT_EQ(platform::X11ErrorCount(), reported);
  // An error of an unchecked request made before a checked one is the
  // program's, reported as such, not the checker's.
  xcb_unmap_window(connection, missing);
  EXPECT_EQ(platform::X11RequestError(connection, xcb_no_operation_checked(connection)), 0);
  SyncBackend();
  EXPECT_EQ(platform::X11ErrorCount(), reported + 1);
}

TEST_F(X11BackendTest, AnIgnoredRequestsErrorIsDroppedAndTheOnesAroundItAreReported) {
  OpenBackend();
  xcb_connection_t* connection = backend_->Connection();
  const xcb_window_t missing = 0x3FFFFFF;  // no client owns this id
  auto ignoredRequest = [&] {
    platform::X11IgnoreError(connection, xcb_unmap_window_checked(connection, missing));
  };
  SyncBackend();
  std::uint64_t reported = platform::X11ErrorCount();
  xcb_unmap_window(connection, missing);
  ignoredRequest();
  xcb_unmap_window(connection, missing);
  SyncBackend();
  EXPECT_EQ(platform::X11ErrorCount(), reported + 2);
  // Ignored once the server has answered it already: nothing reported.
  xcb_void_cookie_t late = xcb_unmap_window_checked(connection, missing);
  RoundTrip(connection);
  platform::X11IgnoreError(connection, late);
  SyncBackend();
  EXPECT_EQ(platform::X11ErrorCount(), reported + 2);
}

// Whether the cursor theme's library (xcb-cursor, by either of its file
// names) is mapped into this process.
bool CursorThemeLoaded() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.ends_with("/libxcb-cursor.so.0.0.0") || line.ends_with("/libxcb-cursor.so.0")) {
      return true;
    }
  }
  return false;
}

TEST_F(X11BackendTest, EveryCursorShapeCanBeShown) {
  // The cursor theme library is only loaded for the first themed cursor,
  // not for showing a window (each test runs in a process of its own under
  // CTest; run together, an earlier test may have loaded it already).
  bool loadedBefore = CursorThemeLoaded();
  OpenBackend();
  WindowId window = MakeWindow(kMainRect);
  ShowAndWait(window);
  EXPECT_EQ(CursorThemeLoaded(), loadedBefore);
  std::uint64_t before = platform::X11ErrorCount();
  for (int shape = 0; shape <= static_cast<int>(CursorShape::Hidden); ++shape) {
    backend_->SetCursor(window, static_cast<CursorShape>(shape));
    backend_->SetCapture(window);  // the grab carries the shape too
    backend_->ReleaseCapture();
  }
  SyncBackend();
  EXPECT_EQ(platform::X11ErrorCount(), before);
}

TEST_F(X11BackendTest, TheArrowNeedsNoCursorTheme) {
  // The window shows the desktop's own pointer for the arrow; the theme is
  // loaded for the first other shape (as EveryCursorShapeCanBeShown, each
  // test runs in a process of its own under CTest).
  bool loadedBefore = CursorThemeLoaded();
  OpenBackend();
  WindowId window = MakeWindow(kMainRect);
  ShowAndWait(window);
  std::uint64_t before = platform::X11ErrorCount();
  backend_->SetCursor(window, CursorShape::Arrow);
  SyncBackend();
  EXPECT_EQ(CursorThemeLoaded(), loadedBefore);
  backend_->SetCursor(window, CursorShape::Hand);
  backend_->SetCapture(window);
  backend_->SetCursor(window, CursorShape::Arrow);  // the grab's shape too
  backend_->ReleaseCapture();
  SyncBackend();
  EXPECT_EQ(platform::X11ErrorCount(), before);
}

TEST_F(X11BackendTest, DoubleClickSettingsComeFromTheSettingsManager) {
  OpenBackend();
  // With no settings manager on the screen the backend falls back to its own defaults.
  EXPECT_EQ(backend_->DoubleClickTimeMs(), 400u);
  EXPECT_EQ(backend_->DoubleClickDistance(), 2);
  backend_.reset();

  // Both numbers differ from the defaults, so the checks below cannot pass unless the settings
  // were read.
  SelectionOwner manager(probe_, "_XSETTINGS_S0");
  PublishIntegerSettings(probe_, manager,
                         {{"Net/DoubleClickTime", 250}, {"Net/DoubleClickDistance", 7}});
  OpenBackend();
  EXPECT_EQ(backend_->DoubleClickTimeMs(), 250u);
  EXPECT_EQ(backend_->DoubleClickDistance(), 7);
}

TEST_F(X11BackendTest, DesktopScaleComesFromSettingsManagerResourcesAndOverride) {
  // A value inherited from the environment would override the other sources and spoil the checks
  // of them.
  unsetenv("QUELLON_SCALE");
  OpenBackend();
  EXPECT_EQ(backend_->ScreenPixelsPerInch(), 96);
  backend_.reset();

  // Xft.dpi in the root window's resources, as xrdb leaves it.
  const std::string resources = "Xft.antialias:\t1\nXft.dpi:\t144\n";
  // Another resource stands before Xft.dpi, and a tab follows the colon, so the value has to be
  // found by its name within the text.
  XChangeProperty(probe_, DefaultRootWindow(probe_), XA_RESOURCE_MANAGER, XA_STRING, 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(resources.data()),
                  static_cast<int>(resources.size()));
  XSync(probe_, False);
  OpenBackend();
  EXPECT_EQ(backend_->ScreenPixelsPerInch(), 144);
  backend_.reset();

  // A settings manager's scale goes before the resources.
  {
    SelectionOwner manager(probe_, "_XSETTINGS_S0");
    PublishIntegerSettings(probe_, manager,
                           {{"Gdk/WindowScalingFactor", 2}, {"Gdk/UnscaledDPI", 96 * 1024}});
    OpenBackend();
    // Gdk/UnscaledDPI is given in 1024ths, so 96 * 1024 means 96, and the window scale of 2
    // doubles it to 192. The resources still say 144 and must lose.
    EXPECT_EQ(backend_->ScreenPixelsPerInch(), 192);
    backend_.reset();

    // QUELLON_SCALE goes before both.
    setenv("QUELLON_SCALE", "1.25", 1);
    OpenBackend();
    // Removed right after opening, before the value is asked for, so the backend must have kept
    // what it read when it opened.
    unsetenv("QUELLON_SCALE");
    // 1.25 times the base of 96 is 120, which neither the settings manager nor the resources would
    // give.
    EXPECT_EQ(backend_->ScreenPixelsPerInch(), 120);
    backend_.reset();
  }
  // The property sits on the root window and not on the backend, so it is removed here to leave
  // later tests the plain scale.
  XDeleteProperty(probe_, DefaultRootWindow(probe_), XA_RESOURCE_MANAGER);
  XSync(probe_, False);
}

TEST_F(X11BackendTest, TimersAndQuitComeThroughTheQueue) {
  OpenBackend();
  platform::TimerId timer = backend_->StartTimer(10);
  Event event;
  ASSERT_TRUE(backend_->WaitEvent(event));
  EXPECT_EQ(event.Type, Kind::Timer);
  EXPECT_EQ(event.Timer, timer);
  // Stopped before the quit is posted, so that another tick ten milliseconds later does not take
  // the place of the quit event.
  backend_->StopTimer(timer);
  backend_->PostQuit();
  ASSERT_TRUE(backend_->WaitEvent(event));
  EXPECT_EQ(event.Type, Kind::Quit);
}

TEST_F(X11BackendTest, LosingTheDisplayEndsTheProgramCleanly) {
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(
      {
        X11Backend::Options options;
        options.DisplayName = server_->Name();
        std::unique_ptr<X11Backend> backend = X11Backend::Open(options);
        if (backend == nullptr) std::_Exit(3);
        shutdown(xcb_get_file_descriptor(backend->Connection()), SHUT_RDWR);
        Event event;
        backend->WaitEvent(event);
        std::_Exit(4);
      },
      ::testing::ExitedWithCode(0), "lost the connection to the X display");
}

}  // namespace
