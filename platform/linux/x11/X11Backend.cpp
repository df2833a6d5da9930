#include "platform/linux/x11/X11Backend.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <span>
#include <system_error>
#include <thread>

#include "platform/DefaultSystemColors.h"
#include "platform/DesktopScale.h"
#include "platform/Monitors.h"
#include "platform/StartupMarks.h"
#include "platform/TextEngine.h"
#include "platform/linux/atspi/AtSpiBridge.h"
#include "platform/linux/x11/X11AppIcon.h"
#include "platform/linux/x11/X11Cursors.h"
#include "platform/linux/x11/X11ErrorHandler.h"
#include "platform/linux/x11/X11Headers.h"
#include "platform/linux/x11/X11Image.h"
#include "platform/linux/x11/X11Queries.h"
#include "platform/linux/x11/X11Settings.h"

namespace platform {

namespace {

constexpr long kPointerEvents =
    ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask;
constexpr long kKeyboardEvents = KeyPressMask | KeyReleaseMask | FocusChangeMask;
constexpr int kMaxSide = 32767;
// After the first frame: the window manager and compositor show the window
// undisturbed by the bus work, and a screen reader hears of it soon enough.
constexpr std::chrono::milliseconds kAccessibilityDelay{250};

// _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status.
constexpr unsigned long kMotifDecorations = 1UL << 1;

// _NET_WM_STATE actions and _NET_WM_MOVERESIZE directions.
constexpr long kStateRemove = 0;
constexpr long kStateAdd = 1;
constexpr long kSourceApplication = 1;

// The steady clock in milliseconds.
std::uint64_t SteadyMs() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

long MoveResizeDirection(MoveSizeEdge edge) {
  switch (edge) {
    case MoveSizeEdge::TopLeft:
      return 0;
    case MoveSizeEdge::Top:
      return 1;
    case MoveSizeEdge::TopRight:
      return 2;
    case MoveSizeEdge::Right:
      return 3;
    case MoveSizeEdge::BottomRight:
      return 4;
    case MoveSizeEdge::Bottom:
      return 5;
    case MoveSizeEdge::BottomLeft:
      return 6;
    case MoveSizeEdge::Left:
      return 7;
    case MoveSizeEdge::Move:
      break;
  }
  return 8;
}

// The text in Latin-1, the encoding of the STRING type; nothing when a
// character lies beyond it.
std::optional<std::string> ToLatin1(const std::string& text) {
  std::string latin1;
  for (char32_t c : DecodeText(text)) {
    if (c > 0xFF) return std::nullopt;
    latin1 += static_cast<char>(c);
  }
  return latin1;
}

std::uint16_t ShiftOf(unsigned state) {
  std::uint16_t shift = 0;
  if (state & ShiftMask) shift |= kShift;
  if (state & Mod1Mask) shift |= kAlt;
  if (state & ControlMask) shift |= kCtrl;
  if (state & Button1Mask) shift |= kLeftHeld;
  if (state & Button2Mask) shift |= kMiddleHeld;
  if (state & Button3Mask) shift |= kRightHeld;
  return shift;
}

bool ButtonOf(unsigned button, MouseButton& result, std::uint16_t& heldBit) {
  switch (button) {
    case Button1:
      result = MouseButton::Left;
      heldBit = kLeftHeld;
      return true;
    case Button2:
      result = MouseButton::Middle;
      heldBit = kMiddleHeld;
      return true;
    case Button3:
      result = MouseButton::Right;
      heldBit = kRightHeld;
      return true;
    default:
      return false;  // the wheel and extra buttons
  }
}

// Whether `event`, on the grabbing window and after the grab began, shows
// that the grab is over: the window became unviewable, the server ended the
// grab, or another client's grab took the pointer away.
bool EndsTheGrab(const XEvent& event) {
  if (event.type == UnmapNotify) return true;
  if (event.type != EnterNotify && event.type != LeaveNotify) return false;
  return event.xcrossing.mode == NotifyUngrab ||
         (event.xcrossing.mode == NotifyGrab && event.type == LeaveNotify);
}

}  // namespace

struct X11Backend::WindowRecord {
  WindowId Id = 0;
  unsigned long Handle = 0;  // the X window; 0 once it is gone
  WindowParams Params;
  std::string Caption;
  bool Tooltip = false;  // override-redirect popup
  bool Framed = false;   // the window manager draws a title bar
  Rect Bounds;           // the window's own rectangle on the screen
  ShadowMargins Margins;
  Visual* VisualPtr = nullptr;
  int Depth = 0;
  unsigned long OwnColormap = 0;
  std::unique_ptr<X11Image> Image;
  GC Gc = nullptr;
  bool Visible = false;  // shown by the program
  bool Mapped = false;   // mapped on the server
  bool Reparented = false;
  WindowState State = WindowState::Normal;
  bool EmulatedMaximize = false;
  // Asked back from maximized; the window manager has not yet sized it.
  bool AwaitingRestore = false;
  Rect RestoreBounds;
  CursorShape Cursor = CursorShape::Arrow;
  bool CursorSet = false;
  // ConfigureNotify events older than our last configure request are stale.
  unsigned long ConfigureSerial = 0;

  int OuterWidth() const { return Bounds.Width() + Margins.Left + Margins.Right; }
  int OuterHeight() const { return Bounds.Height() + Margins.Top + Margins.Bottom; }
};

// --- Opening and closing ---

struct X11Backend::Opening::Attempt {
  std::mutex Mutex;
  std::condition_variable Finished;
  std::chrono::steady_clock::time_point Deadline;
  bool Done = false;
  bool Abandoned = false;
  std::unique_ptr<X11Backend> Backend;
};

X11Backend::Opening::Opening(std::shared_ptr<Attempt> attempt) : attempt_(std::move(attempt)) {}
X11Backend::Opening::Opening(Opening&&) noexcept = default;

X11Backend::Opening::~Opening() {
  if (attempt_ == nullptr) return;
  // A connection made already is closed here, outside the lock, rather
  // than on whichever thread lets go of the attempt last; one still being
  // made is closed by its thread.
  std::unique_ptr<X11Backend> unused;
  {
    std::lock_guard lock(attempt_->Mutex);
    attempt_->Abandoned = true;
    unused = std::move(attempt_->Backend);
  }
}

std::unique_ptr<X11Backend> X11Backend::Opening::Finish() {
  if (attempt_ == nullptr) return nullptr;
  std::shared_ptr<Attempt> attempt = std::move(attempt_);
  std::unique_lock lock(attempt->Mutex);
  if (!attempt->Finished.wait_until(lock, attempt->Deadline, [&] { return attempt->Done; })) {
    attempt->Abandoned = true;
    return nullptr;
  }
  return std::move(attempt->Backend);
}

X11Backend::Opening X11Backend::OpenInBackground(const Options& options) {
  auto attempt = std::make_shared<Opening::Attempt>();
  attempt->Deadline = std::chrono::steady_clock::now() + options.AnswerTimeout;
  try {
    std::thread([attempt, options] {
      // A server that answers late and then goes away must not end the
      // process from here: the open just fails.
      X11OpeningThread opening([&attempt] {
        std::lock_guard lock(attempt->Mutex);
        attempt->Done = true;
        attempt->Finished.notify_one();
      });
      std::unique_ptr<X11Backend> backend = OpenAndWait(options);
      std::unique_lock lock(attempt->Mutex);
      attempt->Done = true;
      if (attempt->Abandoned) {
        lock.unlock();
        return;  // nobody uses this connection: closed here
      }
      attempt->Backend = std::move(backend);
      attempt->Finished.notify_one();
    }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: opened here, waiting as Xlib does.
    attempt->Backend = OpenAndWait(options);
    attempt->Done = true;
  }
  return Opening(std::move(attempt));
}

std::unique_ptr<X11Backend> X11Backend::OpenAndWait(const Options& options) {
  // XOpenDisplay makes round trips of its own after the connection setup.
  InstallX11ErrorHandlers();
  _XDisplay* display =
      XOpenDisplay(options.DisplayName.empty() ? nullptr : options.DisplayName.c_str());
  if (display == nullptr) return nullptr;
  StartupMark("x11_connected");
  return std::unique_ptr<X11Backend>(new X11Backend(display, options));
}

X11Backend::X11Backend(_XDisplay* display, const Options& options)
    : display_(display), options_(options) {
  clockStart_ = SteadyMs();
  screen_ = DefaultScreen(display_);
  root_ = RootWindow(display_, screen_);
  {
    // RandR is looked for on the way: the atoms' round trip brings its answer.
    X11Queries early(display_);
    early.AskExtension("RANDR", randrOpcode_);
    atoms_.Intern(display_, screen_);
  }
  StartupMark("x11_atoms");
  cursors_ = std::make_unique<X11Cursors>(display_);
  XVisualInfo info{};
  if (XMatchVisualInfo(display_, screen_, 32, TrueColor, &info)) argbVisual_ = info.visual;
  // In one round trip: the settings manager for the scale, the compositing
  // manager for the first window's shadow, the monitors for its place.
  unsigned long settingsOwner = 0;
  unsigned long compositorOwner = 0;
  std::optional<std::vector<RandrMonitor>> listed;
  {
    X11Queries desktop(display_);
    desktop.AskSelectionOwner(atoms_.XSettingsSelection, settingsOwner);
    desktop.AskSelectionOwner(atoms_.CompositorSelection, compositorOwner);
    desktop.AskRandrMonitors(randrOpcode_, root_, listed);
    desktop.Wait();
  }
  compositorRunning_ = compositorOwner != kXNone;
  SetMonitors(listed);
  ReadDesktopSettings(settingsOwner);
  StartupMark("x11_settings");
  accessibility_ = std::make_unique<AtSpiBridge>(
      AtSpiBridge::BackendHooks(*this, [this](const Event& event) { Queue(event); }),
      AtSpiBridge::Options{});
  StartupMark("x11_ready");
}

bool X11Backend::ShapesInput() {
  // Asked only by windows with a shadow margin: most starts need no round
  // trips for it.
  if (!inputShape_.has_value()) {
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    inputShape_ = XShapeQueryExtension(display_, &eventBase, &errorBase) &&
                  XShapeQueryVersion(display_, &major, &minor) &&
                  (major > 1 || (major == 1 && minor >= 1));
  }
  return *inputShape_;
}

X11Backend::~X11Backend() {
  while (!windows_.empty()) DestroyNativeWindow(windows_.begin()->first);
  cursors_.reset();
  X11ForgetIgnoredErrors(display_);
  XCloseDisplay(display_);
}

std::uint64_t X11Backend::Clock() const {
  return SteadyMs() - clockStart_;
}

void X11Backend::ReadDesktopSettings(unsigned long settingsOwner) {
  // Xlib read the resource text when it connected: no round trip for it.
  const char* resourceText = XResourceManagerString(display_);
  std::string_view resources = resourceText != nullptr ? resourceText : "";
  pixelsPerInch_ = ReadDesktopScale(ReadXSettings(resources, settingsOwner)).PixelsPerInch;
}

int X11Backend::ReadXSettings(std::string_view resources, unsigned long owner) {
  if (owner == kXNone) return DesktopPixelsPerInch({}, resources);
  // The owner may vanish at any moment; its property is read under a trap.
  X11ErrorTrap trap(display_);
  Atom type = kXNone;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  int status = XGetWindowProperty(display_, owner, atoms_.XSettingsSettings, 0, 0x10000, False,
                                  atoms_.XSettingsSettings, &type, &format, &count, &after, &data);
  trap.Finish();
  if (status != Success || data == nullptr) return DesktopPixelsPerInch({}, resources);
  int dpi = 0;
  if (format == 8) {
    DoubleClickSettings settings = DoubleClickFromXSettings(
        std::span<const std::uint8_t>(data, count), {doubleClickTime_, doubleClickDistance_});
    doubleClickTime_ = settings.TimeMs;
    doubleClickDistance_ = settings.Distance;
    dpi = DesktopPixelsPerInch(std::span<const std::uint8_t>(data, count), resources);
  } else {
    dpi = DesktopPixelsPerInch({}, resources);
  }
  XFree(data);
  return dpi;
}

// --- Window records ---

X11Backend::WindowRecord* X11Backend::Find(WindowId window) const {
  auto found = windows_.find(window);
  return found == windows_.end() ? nullptr : found->second.get();
}

X11Backend::WindowRecord* X11Backend::FindByHandle(unsigned long handle) const {
  if (handle == 0) return nullptr;
  for (const auto& [id, record] : windows_) {
    if (record->Handle == handle) return record.get();
  }
  return nullptr;
}

bool X11Backend::Alive(const WindowRecord* record) const {
  return record != nullptr && record->Handle != 0;
}

unsigned long X11Backend::NativeHandle(WindowId window) const {
  const WindowRecord* record = Find(window);
  return record != nullptr ? record->Handle : 0;
}

ShadowMargins X11Backend::Margins(WindowId window) const {
  const WindowRecord* record = Find(window);
  return record != nullptr ? record->Margins : ShadowMargins{};
}

bool X11Backend::PresentsThroughSharedMemory(WindowId window) const {
  const WindowRecord* record = Find(window);
  return record != nullptr && record->Image != nullptr && record->Image->Shared();
}

// --- Windows ---

WindowId X11Backend::CreateNativeWindow(const WindowParams& params) {
  auto record = std::make_unique<WindowRecord>();
  WindowRecord& r = *record;
  r.Id = nextWindow_++;
  r.Params = params;
  r.Caption = params.Caption;
  r.Tooltip = (params.Style & kStylePopup) != 0 && (params.ExStyle & kExStyleToolWindow) != 0;
  r.Framed = (params.Style & kStylePopup) == 0 && (params.Style & kStyleCaption) == kStyleCaption;
  int width = std::clamp(params.Width, 1, kMaxSide);
  int height = std::clamp(params.Height, 1, kMaxSide);
  r.Bounds = {params.X, params.Y, params.X + width, params.Y + height};

  bool shadow = (params.ClassStyle & kClassStyleDropShadow) != 0 && ShadowsShowable();
  r.VisualPtr = shadow ? static_cast<Visual*>(argbVisual_) : DefaultVisual(display_, screen_);
  r.Depth = shadow ? 32 : DefaultDepth(display_, screen_);
  if (shadow) r.Margins = DropShadowMargins();

  XSetWindowAttributes attributes{};
  unsigned long mask = CWBackPixmap | CWBorderPixel | CWBitGravity | CWEventMask | CWColormap;
  attributes.background_pixmap = kXNone;
  attributes.border_pixel = 0;
  attributes.bit_gravity = NorthWestGravity;
  attributes.event_mask = ExposureMask | StructureNotifyMask | PropertyChangeMask | kPointerEvents;
  if (!r.Tooltip) attributes.event_mask |= kKeyboardEvents;
  if (shadow) {
    r.OwnColormap = XCreateColormap(display_, root_, r.VisualPtr, AllocNone);
    attributes.colormap = r.OwnColormap;
  } else {
    attributes.colormap = DefaultColormap(display_, screen_);
  }
  if (r.Tooltip) {
    mask |= CWOverrideRedirect | CWSaveUnder;
    attributes.override_redirect = True;
    attributes.save_under = True;
  }
  r.Handle =
      XCreateWindow(display_, root_, r.Bounds.Left - r.Margins.Left, r.Bounds.Top - r.Margins.Top,
                    static_cast<unsigned>(r.OuterWidth()), static_cast<unsigned>(r.OuterHeight()),
                    0, r.Depth, InputOutput, r.VisualPtr, mask, &attributes);
  r.Gc = XCreateGC(display_, r.Handle, 0, nullptr);

  // Identity: class, host, process, protocols, size hints.
  XClassHint classHint{};
  classHint.res_name = const_cast<char*>("quellon");
  classHint.res_class = const_cast<char*>("Quellon");
  XWMHints wmHints{};
  wmHints.flags = InputHint | StateHint;
  wmHints.input = r.Tooltip ? False : True;
  wmHints.initial_state = NormalState;
  XSetWMHints(display_, r.Handle, &wmHints);
  XSetClassHint(display_, r.Handle, &classHint);
  char host[256] = "";
  if (gethostname(host, sizeof host - 1) == 0 && host[0] != '\0') {
    XChangeProperty(display_, r.Handle, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<unsigned char*>(host), static_cast<int>(std::strlen(host)));
  }
  ApplySizeHints(r);
  ApplyNames(r);
  long pid = static_cast<long>(getpid());
  XChangeProperty(display_, r.Handle, atoms_.NetWmPid, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&pid), 1);
  Atom protocols[] = {atoms_.WmDeleteWindow, atoms_.NetWmPing};
  XSetWMProtocols(display_, r.Handle, protocols, 2);

  Atom type = r.Tooltip                                    ? atoms_.NetWmWindowTypeTooltip
              : (params.ExStyle & kExStyleToolWindow) != 0 ? atoms_.NetWmWindowTypeUtility
                                                           : atoms_.NetWmWindowTypeNormal;
  XChangeProperty(display_, r.Handle, atoms_.NetWmWindowType, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&type), 1);

  if (!r.Tooltip) {
    if (!r.Framed) {
      long motif[5] = {static_cast<long>(kMotifDecorations), 0, 0, 0, 0};
      XChangeProperty(display_, r.Handle, atoms_.MotifWmHints, atoms_.MotifWmHints, 32,
                      PropModeReplace, reinterpret_cast<unsigned char*>(motif), 5);
    }
    // Format 32 properties travel as longs on the client side.
    std::span<const std::uint32_t> icon = AppIconCardinals();
    std::vector<long> cardinals(icon.begin(), icon.end());
    XChangeProperty(display_, r.Handle, atoms_.NetWmIcon, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(cardinals.data()),
                    static_cast<int>(cardinals.size()));
    WriteStateProperty(r, false);
    if (const WindowRecord* owner = Find(params.Parent); Alive(owner)) {
      XSetTransientForHint(display_, r.Handle, owner->Handle);
    }
  }

  if (shadow) {
    // The window manager and the desktop treat the margin as part of the
    // shadow, not of the window (snapping, tiling, placement). One that does
    // not know this property would frame the margin too, and its frame
    // would take the clicks beside the window: so the shadow is only drawn
    // under one that lists it.
    long extents[4] = {r.Margins.Left, r.Margins.Right, r.Margins.Top, r.Margins.Bottom};
    XChangeProperty(display_, r.Handle, atoms_.GtkFrameExtents, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(extents), 4);
  }

  r.Image = std::make_unique<X11Image>(display_, r.VisualPtr, r.Depth, options_.UseSharedMemory);
  ResizeImage(r);
  XFlush(display_);
  WindowId id = r.Id;
  windows_[id] = std::move(record);
  return id;
}

void X11Backend::DestroyNativeWindow(WindowId window) {
  auto found = windows_.find(window);
  if (found == windows_.end()) return;
  WindowRecord& r = *found->second;
  if (capture_ == window) ReleaseCapture();
  accessibility_->SetContent(window, nullptr);
  r.Image.reset();
  if (r.Gc != nullptr) XFreeGC(display_, r.Gc);
  if (Alive(&r)) XDestroyWindow(display_, r.Handle);
  if (r.OwnColormap != 0) XFreeColormap(display_, r.OwnColormap);
  XFlush(display_);
  windows_.erase(found);
  events_.DropWindowEvents(window);
}

void X11Backend::ApplyNames(WindowRecord& r) {
  if (!Alive(&r)) return;
  // The taskbar shows the application's title; a title bar shows the window's.
  std::string name = TextToUtf8(
      !r.Framed && !r.Tooltip && !applicationTitle_.empty() ? applicationTitle_ : r.Caption);
  auto* bytes = reinterpret_cast<const unsigned char*>(name.c_str());
  auto length = static_cast<int>(name.size());
  XChangeProperty(display_, r.Handle, atoms_.NetWmName, atoms_.Utf8String, 8, PropModeReplace,
                  bytes, length);
  XChangeProperty(display_, r.Handle, atoms_.NetWmIconName, atoms_.Utf8String, 8, PropModeReplace,
                  bytes, length);
  // Older window managers read WM_NAME: plain Latin-1 where the name fits,
  // which needs none of Xlib's locale machinery, compound text otherwise.
  if (std::optional<std::string> latin1 = ToLatin1(name)) {
    auto* plain = reinterpret_cast<const unsigned char*>(latin1->c_str());
    auto plainLength = static_cast<int>(latin1->size());
    XChangeProperty(display_, r.Handle, XA_WM_NAME, XA_STRING, 8, PropModeReplace, plain,
                    plainLength);
    XChangeProperty(display_, r.Handle, XA_WM_ICON_NAME, XA_STRING, 8, PropModeReplace, plain,
                    plainLength);
    return;
  }
  char* list[] = {name.data()};
  XTextProperty text{};
  if (Xutf8TextListToTextProperty(display_, list, 1, XCompoundTextStyle, &text) >= Success) {
    XSetWMName(display_, r.Handle, &text);
    XSetWMIconName(display_, r.Handle, &text);
    XFree(text.value);
  }
}

bool X11Backend::FixedSize(const WindowRecord& r) {
  return !r.Tooltip && (r.Params.Style & kStyleThickFrame) == 0 &&
         r.State != WindowState::Maximized && !r.EmulatedMaximize && !r.AwaitingRestore;
}

void X11Backend::ApplySizeHints(WindowRecord& r) {
  if (!Alive(&r) || r.Tooltip) return;
  XSizeHints hints{};
  hints.flags = PPosition | USPosition | PSize | USSize | PWinGravity;
  hints.x = r.Bounds.Left - r.Margins.Left;
  hints.y = r.Bounds.Top - r.Margins.Top;
  hints.width = r.OuterWidth();
  hints.height = r.OuterHeight();
  // Positions name the window itself, not the frame around it.
  hints.win_gravity = StaticGravity;
  if (FixedSize(r)) {
    // Without a sizing border the window keeps the size the program gives
    // it: a window manager that maximizes or tiles would size it otherwise.
    hints.flags |= PMinSize | PMaxSize;
    hints.min_width = hints.max_width = hints.width;
    hints.min_height = hints.max_height = hints.height;
  }
  XSetWMNormalHints(display_, r.Handle, &hints);
}

void X11Backend::ResizeImage(WindowRecord& r) {
  if (r.Image == nullptr || !r.Image->Resize(r.OuterWidth(), r.OuterHeight())) return;
  bool margin = r.Margins.Left + r.Margins.Top + r.Margins.Right + r.Margins.Bottom > 0;
  if (margin) {
    std::vector<std::uint32_t> shadow(static_cast<std::size_t>(r.Image->Width()) *
                                      r.Image->Height());
    RenderDropShadow(shadow.data(), r.Image->Width(), r.Image->Width(), r.Image->Height(),
                     r.Margins);
    r.Image->StoreTranslucent(shadow.data(), r.Image->Width());
  }
  if (Alive(&r) && margin && ShapesInput()) {
    XRectangle own{static_cast<short>(r.Margins.Left), static_cast<short>(r.Margins.Top),
                   static_cast<unsigned short>(r.Bounds.Width()),
                   static_cast<unsigned short>(r.Bounds.Height())};
    XShapeCombineRectangles(display_, r.Handle, ShapeInput, 0, 0, &own, 1, ShapeSet, Unsorted);
  }
}

void X11Backend::MoveResizeX(WindowRecord& r) {
  if (!Alive(&r)) return;
  r.ConfigureSerial = NextRequest(display_);
  XMoveResizeWindow(display_, r.Handle, r.Bounds.Left - r.Margins.Left,
                    r.Bounds.Top - r.Margins.Top, static_cast<unsigned>(r.OuterWidth()),
                    static_cast<unsigned>(r.OuterHeight()));
}

void X11Backend::SetWindowBounds(WindowId window, const Rect& bounds) {
  WindowRecord* r = Find(window);
  if (r == nullptr) return;
  int width = std::clamp(bounds.Width(), 1, kMaxSide);
  int height = std::clamp(bounds.Height(), 1, kMaxSide);
  bool sized = width != r->Bounds.Width() || height != r->Bounds.Height();
  r->Bounds = {bounds.Left, bounds.Top, bounds.Left + width, bounds.Top + height};
  if (sized) ResizeImage(*r);
  if (!Alive(r)) return;
  ApplySizeHints(*r);
  MoveResizeX(*r);
  XFlush(display_);
}

Rect X11Backend::GetWindowBounds(WindowId window) {
  const WindowRecord* r = Find(window);
  return r != nullptr ? r->Bounds : Rect{};
}

void X11Backend::ShowNativeWindow(WindowId window, bool visible) {
  WindowRecord* r = Find(window);
  if (r == nullptr) return;
  r->Visible = visible;
  if (!Alive(r)) return;
  if (visible) {
    // Minimized with nobody to show an icon: the window stays unmapped.
    if (r->State == WindowState::Minimized && !WindowManagerRunning()) return;
    if (r->Tooltip) {
      XMapRaised(display_, r->Handle);
    } else {
      XMapWindow(display_, r->Handle);
    }
  } else if (r->Tooltip) {
    XUnmapWindow(display_, r->Handle);
  } else {
    XWithdrawWindow(display_, r->Handle, screen_);
  }
  XFlush(display_);
  if (visible) StartupMark("window_mapped");
}

void X11Backend::SetWindowTitle(WindowId window, const std::string& title) {
  WindowRecord* r = Find(window);
  if (r == nullptr) return;
  r->Caption = title;
  ApplyNames(*r);
  XFlush(display_);
}

void X11Backend::SetApplicationTitle(const std::string& title) {
  applicationTitle_ = title;
  accessibility_->SetApplicationName(TextToUtf8(title));
  for (auto& [id, record] : windows_) ApplyNames(*record);
  XFlush(display_);
}

void X11Backend::SetAccessibleContent(WindowId window, IAccessibleContent* content) {
  if (content != nullptr && Find(window) == nullptr) return;
  accessibility_->SetContent(window, content);
}

void X11Backend::AccessibleFocusChanged(WindowId window, int item) {
  accessibility_->FocusChanged(window, item);
}

// --- Window state ---

void X11Backend::SetInitialIconic(WindowRecord& r, bool iconic) {
  XWMHints* hints = XGetWMHints(display_, r.Handle);
  XWMHints updated = hints != nullptr ? *hints : XWMHints{};
  if (hints != nullptr) XFree(hints);
  updated.flags |= StateHint;
  updated.initial_state = iconic ? IconicState : NormalState;
  XSetWMHints(display_, r.Handle, &updated);
}

void X11Backend::WriteStateProperty(WindowRecord& r, bool maximized) {
  std::vector<Atom> states;
  if ((r.Params.ExStyle & kExStyleTopmost) != 0) states.push_back(atoms_.NetWmStateAbove);
  if (maximized) {
    states.push_back(atoms_.NetWmStateMaximizedVert);
    states.push_back(atoms_.NetWmStateMaximizedHorz);
  }
  XChangeProperty(display_, r.Handle, atoms_.NetWmState, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(states.data()), static_cast<int>(states.size()));
}

void X11Backend::SendStateMessage(WindowRecord& r, bool add, unsigned long first,
                                  unsigned long second) {
  XEvent message{};
  message.xclient.type = ClientMessage;
  message.xclient.window = r.Handle;
  message.xclient.message_type = atoms_.NetWmState;
  message.xclient.format = 32;
  message.xclient.data.l[0] = add ? kStateAdd : kStateRemove;
  message.xclient.data.l[1] = static_cast<long>(first);
  message.xclient.data.l[2] = static_cast<long>(second);
  message.xclient.data.l[3] = kSourceApplication;
  XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &message);
}

void X11Backend::SetWindowState(WindowId window, WindowState state) {
  WindowRecord* r = Find(window);
  if (r == nullptr || r->Tooltip) return;
  WindowState old = r->State;
  r->State = state;
  if (!Alive(r)) return;
  bool managed = WindowManagerRunning();
  bool wantMaximized = state == WindowState::Maximized;
  // A window of fixed size is let go for a maximize the program asks for,
  // and until the window manager has given it back its size.
  if (managed && old == WindowState::Maximized && r->Mapped) r->AwaitingRestore = true;
  if (wantMaximized || old == WindowState::Maximized) ApplySizeHints(*r);

  if (managed && WindowManagerSupports(atoms_.NetWmStateMaximizedVert) &&
      WindowManagerSupports(atoms_.NetWmStateMaximizedHorz)) {
    if (r->Mapped) {
      if (state != WindowState::Minimized) {
        SendStateMessage(*r, wantMaximized, atoms_.NetWmStateMaximizedVert,
                         atoms_.NetWmStateMaximizedHorz);
      }
    } else {
      // A window not yet managed states its wishes in its own property.
      WriteStateProperty(*r, wantMaximized);
    }
  } else if (wantMaximized && !r->EmulatedMaximize) {
    r->RestoreBounds = r->Bounds;
    r->EmulatedMaximize = true;
    SetWindowBounds(window, PrimaryScreenBounds());
  } else if (state == WindowState::Normal && r->EmulatedMaximize) {
    r->EmulatedMaximize = false;
    SetWindowBounds(window, r->RestoreBounds);
  }

  if (state == WindowState::Minimized) {
    if (managed) {
      if (r->Mapped) {
        XIconifyWindow(display_, r->Handle, screen_);
      } else {
        SetInitialIconic(*r, true);
      }
    } else if (r->Visible) {
      XUnmapWindow(display_, r->Handle);
    }
  } else if (old == WindowState::Minimized) {
    if (managed) SetInitialIconic(*r, false);
    if (r->Visible) XMapWindow(display_, r->Handle);
  }
  XFlush(display_);
}

WindowState X11Backend::GetWindowState(WindowId window) {
  const WindowRecord* r = Find(window);
  return r != nullptr ? r->State : WindowState::Normal;
}

std::vector<unsigned long> X11Backend::ReadCardinals(unsigned long window, unsigned long property,
                                                     unsigned long type) {
  std::vector<unsigned long> values;
  Atom actualType = kXNone;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display_, window, property, 0, 1024, False, type, &actualType, &format,
                         &count, &after, &data) == Success &&
      data != nullptr) {
    if (format == 32 && actualType == type) {
      // Format 32 arrives as longs on the client side, sign-extended.
      auto* longs = reinterpret_cast<unsigned long*>(data);
      for (unsigned long i = 0; i < count; ++i) values.push_back(longs[i] & 0xFFFFFFFFUL);
    }
    XFree(data);
  }
  return values;
}

bool X11Backend::RefuseUnaskedStates(WindowRecord& r, const std::vector<unsigned long>& states) {
  if (!FixedSize(r)) return false;
  auto has = [&states](unsigned long atom) {
    return std::find(states.begin(), states.end(), atom) != states.end();
  };
  bool maximized = has(atoms_.NetWmStateMaximizedVert) || has(atoms_.NetWmStateMaximizedHorz);
  bool fullscreen = has(atoms_.NetWmStateFullscreen);
  if (!maximized && !fullscreen) return false;
  // The window manager applied a state the program never asked for: take it
  // back, and the window's own size and place with it.
  if (maximized) {
    SendStateMessage(r, false, atoms_.NetWmStateMaximizedVert, atoms_.NetWmStateMaximizedHorz);
  }
  if (fullscreen) SendStateMessage(r, false, atoms_.NetWmStateFullscreen, 0);
  MoveResizeX(r);
  XFlush(display_);
  return true;
}

WindowState X11Backend::ReadState(const WindowRecord& r, const std::vector<unsigned long>& states) {
  std::vector<unsigned long> wmState = ReadCardinals(r.Handle, atoms_.WmState, atoms_.WmState);
  if (!wmState.empty() && wmState[0] == IconicState) return WindowState::Minimized;
  auto has = [&states](unsigned long atom) {
    return std::find(states.begin(), states.end(), atom) != states.end();
  };
  if (has(atoms_.NetWmStateHidden)) return WindowState::Minimized;
  if (has(atoms_.NetWmStateMaximizedVert) && has(atoms_.NetWmStateMaximizedHorz)) {
    return WindowState::Maximized;
  }
  return r.EmulatedMaximize ? WindowState::Maximized : WindowState::Normal;
}

// --- The desktop around us ---

bool X11Backend::WindowManagerRunning() {
  if (XGetSelectionOwner(display_, atoms_.WmSelection) != kXNone) return true;
  std::vector<unsigned long> check = ReadCardinals(root_, atoms_.NetSupportingWmCheck, XA_WINDOW);
  if (check.empty() || check[0] == 0) return false;
  // A check window left behind by a window manager that has ended is gone
  // or no longer names itself.
  X11ErrorTrap trap(display_);
  std::vector<unsigned long> self = ReadCardinals(check[0], atoms_.NetSupportingWmCheck, XA_WINDOW);
  return trap.Finish() == 0 && !self.empty() && self[0] == check[0];
}

bool X11Backend::WindowManagerSupports(unsigned long atom) {
  std::vector<unsigned long> check = ReadCardinals(root_, atoms_.NetSupportingWmCheck, XA_WINDOW);
  if (check.empty() || check[0] == 0) return false;
  X11ErrorTrap trap(display_);
  std::vector<unsigned long> self = ReadCardinals(check[0], atoms_.NetSupportingWmCheck, XA_WINDOW);
  if (trap.Finish() != 0 || self.empty() || self[0] != check[0]) return false;
  std::vector<unsigned long> supported = ReadCardinals(root_, atoms_.NetSupported, XA_ATOM);
  return std::find(supported.begin(), supported.end(), atom) != supported.end();
}

bool X11Backend::CompositorRunning() {
  if (!compositorRunning_.has_value()) {
    compositorRunning_ = XGetSelectionOwner(display_, atoms_.CompositorSelection) != kXNone;
  }
  return *compositorRunning_;
}

bool X11Backend::ShadowsShowable() {
  return argbVisual_ != nullptr && CompositorRunning() &&
         WindowManagerSupports(atoms_.GtkFrameExtents);
}

const std::vector<Rect>& X11Backend::Monitors() {
  if (monitors_.empty()) {
    std::optional<std::vector<RandrMonitor>> listed;
    X11Queries queries(display_);
    queries.AskRandrMonitors(randrOpcode_, root_, listed);
    queries.Wait();
    SetMonitors(listed);
  }
  return monitors_;
}

void X11Backend::SetMonitors(const std::optional<std::vector<RandrMonitor>>& listed) {
  monitors_.clear();
  bool primaryFound = false;
  // Monitors came with RandR 1.5; older servers get the whole screen.
  for (const RandrMonitor& m : listed.value_or(std::vector<RandrMonitor>{})) {
    if (m.Bounds.Width() <= 0 || m.Bounds.Height() <= 0) continue;
    // The primary monitor first; without one, the first listed.
    if (m.Primary && !primaryFound) {
      monitors_.insert(monitors_.begin(), m.Bounds);
      primaryFound = true;
    } else {
      monitors_.push_back(m.Bounds);
    }
  }
  if (monitors_.empty())
    monitors_.push_back({0, 0, DisplayWidth(display_, screen_), DisplayHeight(display_, screen_)});
}

Rect X11Backend::PrimaryScreenBounds() {
  return Monitors().front();
}

Rect X11Backend::MonitorBounds(WindowId window) {
  const std::vector<Rect>& monitors = Monitors();
  const WindowRecord* r = Find(window);
  return r != nullptr ? monitors[MonitorHolding(monitors, r->Bounds)] : monitors.front();
}

// --- Pixels ---

void X11Backend::Present(WindowId window, const PixelView& pixels, const Rect& dirty) {
  WindowRecord* r = Find(window);
  if (r == nullptr || r->Image == nullptr) return;
  // Only the window's own rectangle; the margin keeps its shadow.
  Rect area{std::max(dirty.Left, 0), std::max(dirty.Top, 0),
            std::min(dirty.Right, r->Bounds.Width()), std::min(dirty.Bottom, r->Bounds.Height())};
  if (area.Left >= area.Right || area.Top >= area.Bottom) return;
  r->Image->Store(pixels, area, r->Margins.Left, r->Margins.Top);
  StartupMark("image_stored");
  if (!Alive(r) || !r->Visible) return;
  r->Image->Put(r->Handle, r->Gc,
                {area.Left + r->Margins.Left, area.Top + r->Margins.Top,
                 area.Right + r->Margins.Left, area.Bottom + r->Margins.Top});
  StartupMark("image_put");
  presented_ = true;
}

// --- Pointer ---

void X11Backend::SetCursor(WindowId window, CursorShape shape) {
  WindowRecord* r = Find(window);
  if (!Alive(r) || (r->CursorSet && r->Cursor == shape)) return;
  r->Cursor = shape;
  r->CursorSet = true;
  unsigned long cursor = cursors_->Get(shape);
  XDefineCursor(display_, r->Handle, cursor);
  if (capture_ == window) {
    XChangeActivePointerGrab(display_, kPointerEvents, cursor, CurrentTime);
  }
  XFlush(display_);
}

void X11Backend::SetCapture(WindowId window) {
  WindowRecord* r = Find(window);
  if (!Alive(r)) return;
  // Everything the pointer does goes to this window, wherever it is.
  captureSerial_ = NextRequest(display_);
  int status =
      XGrabPointer(display_, r->Handle, False, kPointerEvents, GrabModeAsync, GrabModeAsync, kXNone,
                   r->CursorSet ? cursors_->Get(r->Cursor) : kXNone, CurrentTime);
  capture_ = window;
  // Another client holds the pointer: the press that asked is over for us.
  if (status != GrabSuccess) LoseCapture(window);
  XFlush(display_);
}

void X11Backend::LoseCapture(WindowId window) {
  if (capture_ == window) capture_ = 0;
  Event event;
  event.Type = Event::Kind::CaptureLost;
  event.Window = window;
  Queue(event);
}

void X11Backend::ReleaseCapture() {
  if (capture_ == 0) return;
  capture_ = 0;
  XUngrabPointer(display_, CurrentTime);
  XFlush(display_);
}

BackendCapabilities X11Backend::Capabilities() {
  BackendCapabilities capabilities;
  capabilities.PlacesWindows = true;
  capabilities.MovesAndSizesWindows = WindowManagerSupports(atoms_.NetWmMoveResize);
  capabilities.DropShadows = ShadowsShowable();
  capabilities.WindowStates = true;
  return capabilities;
}

void X11Backend::RunMoveSizeLoop(WindowId window, MoveSizeEdge edge) {
  WindowRecord* r = Find(window);
  if (!Alive(r) || r->Tooltip || !WindowManagerSupports(atoms_.NetWmMoveResize)) return;
  Window rootReturn = kXNone;
  Window child = kXNone;
  int rootX = 0;
  int rootY = 0;
  int x = 0;
  int y = 0;
  unsigned buttons = 0;
  if (!XQueryPointer(display_, root_, &rootReturn, &child, &rootX, &rootY, &x, &y, &buttons)) {
    return;
  }
  const unsigned held = Button1Mask | Button2Mask | Button3Mask;
  // The drag follows a held button; with none there is nothing to follow.
  if ((buttons & held) == 0) return;
  int button = (buttons & Button1Mask) ? 1 : (buttons & Button2Mask) ? 2 : 3;

  // The window manager can only grab the pointer once we let it go,
  // including the grab that the press itself gave us.
  capture_ = 0;
  XUngrabPointer(display_, CurrentTime);
  XEvent message{};
  message.xclient.type = ClientMessage;
  message.xclient.window = r->Handle;
  message.xclient.message_type = atoms_.NetWmMoveResize;
  message.xclient.format = 32;
  message.xclient.data.l[0] = rootX;
  message.xclient.data.l[1] = rootY;
  message.xclient.data.l[2] = MoveResizeDirection(edge);
  message.xclient.data.l[3] = button;
  message.xclient.data.l[4] = kSourceApplication;
  // Crossing events of the ungrab above come before this serial; the
  // window manager's own ungrab comes after it.
  unsigned long sent = NextRequest(display_);
  XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &message);
  XFlush(display_);

  // The drag ends when the button comes up (whoever sees it) or when the
  // window manager gives the pointer back.
  unsigned long handle = r->Handle;
  bool done = false;
  while (!done) {
    while (!done && XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      bool ours = event.xany.window == handle;
      if (ours && event.type == ButtonRelease) {
        done = true;
      } else if (ours && (event.type == EnterNotify || event.type == LeaveNotify) &&
                 event.xcrossing.mode == NotifyUngrab && event.xcrossing.serial >= sent) {
        done = true;
        Translate(event);
      } else {
        Translate(event);
      }
    }
    if (done) break;
    r = Find(window);
    if (!Alive(r)) break;
    if (!XQueryPointer(display_, root_, &rootReturn, &child, &rootX, &rootY, &x, &y, &buttons) ||
        (buttons & held) == 0) {
      break;
    }
    AwaitInput(20);
  }

  // Where the window ended up, from the server rather than from the events
  // still on their way.
  XSync(display_, False);
  Pump();
  r = Find(window);
  if (!Alive(r)) return;
  X11ErrorTrap trap(display_);
  Window unused = kXNone;
  int outerX = 0;
  int outerY = 0;
  unsigned width = 0;
  unsigned height = 0;
  unsigned border = 0;
  unsigned depth = 0;
  bool known =
      XGetGeometry(display_, r->Handle, &unused, &x, &y, &width, &height, &border, &depth) != 0 &&
      XTranslateCoordinates(display_, r->Handle, root_, 0, 0, &outerX, &outerY, &unused) != 0;
  if (trap.Finish() != 0 || !known) return;
  Rect now{outerX + r->Margins.Left, outerY + r->Margins.Top,
           outerX + static_cast<int>(width) - r->Margins.Right,
           outerY + static_cast<int>(height) - r->Margins.Bottom};
  if (now.Width() > 0 && now.Height() > 0 && !(now == r->Bounds)) {
    bool sized = now.Width() != r->Bounds.Width() || now.Height() != r->Bounds.Height();
    r->Bounds = now;
    if (sized) ResizeImage(*r);
  }
}

// --- Events ---

void X11Backend::AwaitInput(int timeoutMs) {
  // The desktop may change while the program waits: the server tells of no
  // change of its monitors (RRSetMonitor sends no event), and a compositing
  // manager may start or end. They are asked again after.
  monitors_.clear();
  compositorRunning_.reset();
  // Flushing, and any round trip before it, reads what has come in into
  // Xlib's queue, where poll() cannot see it: only an empty queue may wait
  // on the socket.
  if (XEventsQueued(display_, QueuedAfterFlush) > 0) {
    accessibility_->Dispatch();
    return;
  }
  const AtSpiBridge::Wait bus = accessibility_->NextWait();
  if (bus.TimeoutMs >= 0 && (timeoutMs < 0 || bus.TimeoutMs < timeoutMs)) timeoutMs = bus.TimeoutMs;
  std::array<pollfd, 2> waits{pollfd{ConnectionNumber(display_), POLLIN, 0},
                              pollfd{bus.Fd, bus.Events, 0}};
  poll(waits.data(), bus.Fd >= 0 ? 2 : 1, timeoutMs);
  // Screen readers' questions are answered while the window is idle; a
  // request to act lands in the queue for the next peek.
  accessibility_->Dispatch();
}

void X11Backend::Pump() {
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    Translate(event);
  }
}

void X11Backend::Translate(XEvent& event) {
  WindowRecord* r = FindByHandle(event.xany.window);
  if (event.type == DestroyNotify) {
    r = FindByHandle(event.xdestroywindow.window);
    if (r != nullptr) {
      // Destroyed by someone else: nothing more is sent to it.
      r->Handle = 0;
      r->Mapped = false;
      if (capture_ == r->Id) LoseCapture(r->Id);
    }
    return;
  }
  if (r == nullptr) return;
  if (capture_ == r->Id && event.xany.serial >= captureSerial_ && EndsTheGrab(event)) {
    LoseCapture(r->Id);
  }
  Event out;
  out.Window = r->Id;
  switch (event.type) {
    case MotionNotify:
      out.Type = Event::Kind::MouseMove;
      out.X = event.xmotion.x - r->Margins.Left;
      out.Y = event.xmotion.y - r->Margins.Top;
      out.Shift = ShiftOf(event.xmotion.state);
      out.TimeMs = static_cast<std::uint32_t>(event.xmotion.time);
      Queue(out);
      break;
    case ButtonPress:
    case ButtonRelease: {
      std::uint16_t heldBit = 0;
      if (!ButtonOf(event.xbutton.button, out.Button, heldBit)) break;
      bool press = event.type == ButtonPress;
      out.Type = press ? Event::Kind::ButtonDown : Event::Kind::ButtonUp;
      out.X = event.xbutton.x - r->Margins.Left;
      out.Y = event.xbutton.y - r->Margins.Top;
      // X reports the buttons held before the event; the framework wants
      // them after it, as the classic desktop reports them.
      out.Shift = ShiftOf(event.xbutton.state);
      out.Shift = press ? (out.Shift | heldBit) : (out.Shift & ~heldBit);
      out.TimeMs = static_cast<std::uint32_t>(event.xbutton.time);
      Queue(out);
      break;
    }
    case EnterNotify:
      if (event.xcrossing.mode == NotifyGrab || event.xcrossing.detail == NotifyInferior) break;
      out.Type = Event::Kind::MouseMove;
      out.X = event.xcrossing.x - r->Margins.Left;
      out.Y = event.xcrossing.y - r->Margins.Top;
      out.Shift = ShiftOf(event.xcrossing.state);
      out.TimeMs = static_cast<std::uint32_t>(event.xcrossing.time);
      Queue(out);
      break;
    case LeaveNotify:
      // A grab starting is no leaving; the pointer has not moved.
      if (event.xcrossing.mode == NotifyGrab || event.xcrossing.detail == NotifyInferior) break;
      out.Type = Event::Kind::MouseLeave;
      out.TimeMs = static_cast<std::uint32_t>(event.xcrossing.time);
      Queue(out);
      break;
    case kXExpose:
      if (r->Image != nullptr) {
        r->Image->Put(r->Handle, r->Gc,
                      {event.xexpose.x, event.xexpose.y, event.xexpose.x + event.xexpose.width,
                       event.xexpose.y + event.xexpose.height});
      }
      break;
    case ConfigureNotify:
      OnConfigure(*r, event);
      break;
    case ReparentNotify:
      r->Reparented = event.xreparent.parent != root_;
      break;
    case MapNotify:
      r->Mapped = true;
      if (r->Visible && !r->Tooltip) TakeFocus(*r);
      break;
    case KeyPress:
    case KeyRelease:
      OnKey(*r, event);
      break;
    case kXFocusIn:
    case kXFocusOut:
      // Grabs and the pointer's own focus are no change of the window's.
      if (event.xfocus.mode == NotifyGrab || event.xfocus.mode == NotifyUngrab ||
          event.xfocus.detail == NotifyPointer || event.xfocus.detail == NotifyInferior) {
        break;
      }
      if (event.type == kXFocusOut) keysDown_.Clear();
      out.Type = event.type == kXFocusIn ? Event::Kind::FocusIn : Event::Kind::FocusOut;
      Queue(out);
      break;
    case UnmapNotify:
      r->Mapped = false;
      break;
    case PropertyNotify:
      if ((event.xproperty.atom == atoms_.NetWmState || event.xproperty.atom == atoms_.WmState) &&
          r->Visible && !r->Tooltip && Alive(r)) {
        // Read once for both: each read is a round trip.
        std::vector<unsigned long> states = ReadCardinals(r->Handle, atoms_.NetWmState, XA_ATOM);
        if (RefuseUnaskedStates(*r, states)) break;
        WindowState state = ReadState(*r, states);
        if (state != r->State) {
          r->State = state;
          out.Type = Event::Kind::StateChanged;
          out.State = state;
          Queue(out);
        }
      }
      break;
    case ClientMessage:
      if (event.xclient.message_type != atoms_.WmProtocols || event.xclient.format != 32) break;
      if (static_cast<unsigned long>(event.xclient.data.l[0]) == atoms_.WmDeleteWindow) {
        out.Type = Event::Kind::CloseRequest;
        Queue(out);
      } else if (static_cast<unsigned long>(event.xclient.data.l[0]) == atoms_.NetWmPing) {
        XEvent reply = event;
        reply.xclient.window = root_;
        XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &reply);
        XFlush(display_);
      }
      break;
    default:
      break;
  }
}

void X11Backend::OnKey(WindowRecord& r, XEvent& event) {
  if (!detectableRepeatAsked_) {
    detectableRepeatAsked_ = true;
    int supported = 0;
    XkbSetDetectableAutoRepeat(display_, True, &supported);
  }
  XKeyEvent& key = event.xkey;
  bool press = event.type == KeyPress;
  if (!press && XEventsQueued(display_, QueuedAfterReading) > 0) {
    // A repeat without detectable auto-repeat: a release, then at once a
    // press of the same key at the same time. The key stays down.
    XEvent next;
    XPeekEvent(display_, &next);
    if (next.type == KeyPress && next.xkey.window == key.window &&
        next.xkey.keycode == key.keycode && next.xkey.time == key.time) {
      return;
    }
  }
  char text[8];
  KeySym keysym = 0;
  XLookupString(&key, text, sizeof text, &keysym, nullptr);
  Event out;
  out.Window = r.Id;
  out.Type = press ? Event::Kind::KeyDown : Event::Kind::KeyUp;
  out.KeyCode = KeyOfKeysym(keysym);
  out.Char = CharOfKeysym(keysym);
  out.Shift = ShiftOf(key.state);
  out.TimeMs = static_cast<std::uint32_t>(key.time);
  if (press) {
    out.Repeat = keysDown_.Press(key.keycode);
  } else {
    keysDown_.Release(key.keycode);
  }
  Queue(out);
}

void X11Backend::TakeFocus(WindowRecord& r) {
  if (WindowManagerSupports(atoms_.NetActiveWindow)) {
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = r.Handle;
    message.xclient.message_type = atoms_.NetActiveWindow;
    message.xclient.format = 32;
    message.xclient.data.l[0] = kSourceApplication;
    message.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &message);
  } else {
    // Mapped is not yet viewable to a server that has moved on: a refusal
    // changes nothing, and is not waited for.
    X11IgnoreErrorOfNextRequest(display_);
    XSetInputFocus(display_, r.Handle, RevertToParent, CurrentTime);
  }
  XFlush(display_);
}

void X11Backend::OnConfigure(WindowRecord& r, const XEvent& event) {
  const XConfigureEvent& configure = event.xconfigure;
  // Our own later request will bring a newer event.
  if (configure.serial < r.ConfigureSerial) return;
  int x = configure.x;
  int y = configure.y;
  if (!configure.send_event && r.Reparented) {
    // Relative to a window manager's frame: ask where that is.
    Window child = kXNone;
    X11ErrorTrap trap(display_);
    bool known = XTranslateCoordinates(display_, r.Handle, root_, 0, 0, &x, &y, &child) != 0;
    if (trap.Finish() != 0 || !known) return;
  }
  Rect now{x + r.Margins.Left, y + r.Margins.Top, x + configure.width - r.Margins.Right,
           y + configure.height - r.Margins.Bottom};
  if (now.Width() <= 0 || now.Height() <= 0 || now == r.Bounds) return;
  bool sized = now.Width() != r.Bounds.Width() || now.Height() != r.Bounds.Height();
  bool restored = sized && r.AwaitingRestore;
  if (restored) r.AwaitingRestore = false;
  if (sized && !restored && FixedSize(r) && Alive(&r)) {
    // Sized against the window's hints (maximized or made full-screen by
    // the window manager): back to the size and place the program gave it.
    MoveResizeX(r);
    XFlush(display_);
    return;
  }
  r.Bounds = now;
  if (sized) ResizeImage(r);
  if (restored) ApplySizeHints(r);
  Event out;
  out.Type = Event::Kind::Resized;
  out.Window = r.Id;
  out.Area = now;
  Queue(out);
}

// --- Time and the queue ---

TimerId X11Backend::StartTimer(std::uint32_t intervalMs) {
  return events_.StartTimer(intervalMs, Clock());
}

void X11Backend::StopTimer(TimerId timer) {
  events_.StopTimer(timer);
}

void X11Backend::PostQuit() {
  events_.PostQuit();
}

bool X11Backend::PeekEvent(Event& event) {
  Pump();
  events_.QueueDueTimers(Clock());
  return events_.Pop(event);
}

bool X11Backend::WaitEvent(Event& event) {
  for (;;) {
    if (PeekEvent(event)) return true;
    // Idle with a frame on the screen: the accessibility bus may be looked
    // for now without delaying the first one.
    if (presented_) accessibility_->Start(kAccessibilityDelay);
    AwaitInput(events_.PollTimeoutMs(Clock()));
  }
}

}  // namespace platform
