#include "platform/linux/x11/X11Backend.h"

#include <poll.h>
#include <unistd.h>
#include <xcb/bigreq.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <span>
#include <system_error>

#include "platform/DefaultSystemColors.h"
#include "platform/DesktopScale.h"
#include "platform/Monitors.h"
#include "platform/StartupMarks.h"
#include "platform/TextEngine.h"
#include "platform/linux/BackgroundJobs.h"
#include "platform/linux/atspi/AtSpiBridge.h"
#include "platform/linux/x11/X11AppIcon.h"
#include "platform/linux/x11/X11CompoundText.h"
#include "platform/linux/x11/X11Cursors.h"
#include "platform/linux/x11/X11ErrorHandler.h"
#include "platform/linux/x11/X11ExtensionLibraries.h"
#include "platform/linux/x11/X11Headers.h"
#include "platform/linux/x11/X11Image.h"
#include "platform/linux/x11/X11Queries.h"
#include "platform/linux/x11/X11Settings.h"

namespace platform {

namespace {

constexpr std::uint32_t kPointerEvents =
    XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION |
    XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW;
constexpr std::uint32_t kKeyboardEvents =
    XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_FOCUS_CHANGE;
constexpr std::uint32_t kToWindowManager =
    XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
constexpr int kMaxSide = 32767;
// After the first frame: the window manager and compositor show the window
// undisturbed by the bus work, and a screen reader hears of it soon enough.
constexpr std::chrono::milliseconds kAccessibilityDelay{250};

// _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status.
constexpr std::uint32_t kMotifDecorations = 1U << 1;

// _NET_WM_STATE actions and _NET_WM_MOVERESIZE directions.
constexpr std::uint32_t kStateRemove = 0;
constexpr std::uint32_t kStateAdd = 1;
constexpr std::uint32_t kSourceApplication = 1;

constexpr std::uint16_t kButtonsHeld =
    XCB_KEY_BUT_MASK_BUTTON_1 | XCB_KEY_BUT_MASK_BUTTON_2 | XCB_KEY_BUT_MASK_BUTTON_3;

// The steady clock in milliseconds.
std::uint64_t SteadyMs() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::uint32_t MoveResizeDirection(MoveSizeEdge edge) {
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
  if (state & XCB_MOD_MASK_SHIFT) shift |= kShift;
  if (state & XCB_MOD_MASK_1) shift |= kAlt;
  if (state & XCB_MOD_MASK_CONTROL) shift |= kCtrl;
  if (state & XCB_KEY_BUT_MASK_BUTTON_1) shift |= kLeftHeld;
  if (state & XCB_KEY_BUT_MASK_BUTTON_2) shift |= kMiddleHeld;
  if (state & XCB_KEY_BUT_MASK_BUTTON_3) shift |= kRightHeld;
  return shift;
}

bool ButtonOf(unsigned button, MouseButton& result, std::uint16_t& heldBit) {
  switch (button) {
    case 1:
      result = MouseButton::Left;
      heldBit = kLeftHeld;
      return true;
    case 2:
      result = MouseButton::Middle;
      heldBit = kMiddleHeld;
      return true;
    case 3:
      result = MouseButton::Right;
      heldBit = kRightHeld;
      return true;
    default:
      return false;  // the wheel and extra buttons
  }
}

int TypeOf(const xcb_generic_event_t& event) {
  return event.response_type & ~0x80;
}

// The window an event is about, where the program's windows are looked up.
xcb_window_t WindowOf(const xcb_generic_event_t& event) {
  switch (TypeOf(event)) {
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE:
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE:
    case XCB_MOTION_NOTIFY:
      return reinterpret_cast<const xcb_key_press_event_t&>(event).event;
    case XCB_ENTER_NOTIFY:
    case XCB_LEAVE_NOTIFY:
      return reinterpret_cast<const xcb_enter_notify_event_t&>(event).event;
    case XCB_FOCUS_IN:
    case XCB_FOCUS_OUT:
      return reinterpret_cast<const xcb_focus_in_event_t&>(event).event;
    case XCB_EXPOSE:
      return reinterpret_cast<const xcb_expose_event_t&>(event).window;
    case XCB_CONFIGURE_NOTIFY:
      return reinterpret_cast<const xcb_configure_notify_event_t&>(event).event;
    case XCB_REPARENT_NOTIFY:
      return reinterpret_cast<const xcb_reparent_notify_event_t&>(event).event;
    case XCB_MAP_NOTIFY:
      return reinterpret_cast<const xcb_map_notify_event_t&>(event).event;
    case XCB_UNMAP_NOTIFY:
      return reinterpret_cast<const xcb_unmap_notify_event_t&>(event).event;
    case XCB_DESTROY_NOTIFY:
      return reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window;
    case XCB_PROPERTY_NOTIFY:
      return reinterpret_cast<const xcb_property_notify_event_t&>(event).window;
    case XCB_CLIENT_MESSAGE:
      return reinterpret_cast<const xcb_client_message_event_t&>(event).window;
    default:
      return XCB_NONE;
  }
}

// Whether sequence number `serial` comes at or after `since`, across the wrap.
bool AtOrAfter(std::uint32_t serial, std::uint32_t since) {
  return static_cast<std::int32_t>(serial - since) >= 0;
}

// Whether `event`, on the grabbing window and after the grab began, shows
// that the grab is over: the window became unviewable, the server ended the
// grab, or another client's grab took the pointer away.
bool EndsTheGrab(const xcb_generic_event_t& event) {
  int type = TypeOf(event);
  if (type == XCB_UNMAP_NOTIFY) return true;
  if (type != XCB_ENTER_NOTIFY && type != XCB_LEAVE_NOTIFY) return false;
  const auto& crossing = reinterpret_cast<const xcb_enter_notify_event_t&>(event);
  return crossing.mode == XCB_NOTIFY_MODE_UNGRAB ||
         (crossing.mode == XCB_NOTIFY_MODE_GRAB && type == XCB_LEAVE_NOTIFY);
}

// The depth-32 TrueColor visual (for translucent windows), when the screen has one.
const xcb_visualtype_t* ArgbVisualOf(const xcb_screen_t* screen) {
  for (xcb_depth_iterator_t depth = xcb_screen_allowed_depths_iterator(screen); depth.rem;
       xcb_depth_next(&depth)) {
    if (depth.data->depth != 32) continue;
    for (xcb_visualtype_iterator_t visual = xcb_depth_visuals_iterator(depth.data); visual.rem;
         xcb_visualtype_next(&visual)) {
      if (visual.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR) return visual.data;
    }
  }
  return nullptr;
}

const xcb_visualtype_t* VisualOf(const xcb_screen_t* screen, xcb_visualid_t id) {
  for (xcb_depth_iterator_t depth = xcb_screen_allowed_depths_iterator(screen); depth.rem;
       xcb_depth_next(&depth)) {
    for (xcb_visualtype_iterator_t visual = xcb_depth_visuals_iterator(depth.data); visual.rem;
         xcb_visualtype_next(&visual)) {
      if (visual.data->visual_id == id) return visual.data;
    }
  }
  return nullptr;
}

}  // namespace

struct X11Backend::WindowRecord {
  WindowId Id = 0;
  xcb_window_t Handle = 0;  // the X window; 0 once it is gone
  WindowParams Params;
  std::string Caption;
  bool Tooltip = false;  // override-redirect popup
  bool Framed = false;   // the window manager draws a title bar
  Rect Bounds;           // the window's own rectangle on the screen
  ShadowMargins Margins;
  int Depth = 0;
  xcb_colormap_t OwnColormap = 0;
  std::unique_ptr<X11Image> Image;
  // Presented to while hidden: nothing would present that frame again when
  // the window is shown, so the image keeps its pictures from then on.
  bool KeepsPicture = false;
  xcb_gcontext_t Gc = 0;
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
  std::uint32_t ConfigureSerial = 0;
  bool ConfigureSent = false;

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
    RunInBackground([attempt, options] {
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
    });
  } catch (const std::system_error&) {
    // No thread to spare: opened here, waiting as long as the server takes.
    attempt->Backend = OpenAndWait(options);
    attempt->Done = true;
  }
  return Opening(std::move(attempt));
}

std::unique_ptr<X11Backend> X11Backend::OpenAndWait(const Options& options) {
  int screen = 0;
  xcb_connection_t* connection =
      xcb_connect(options.DisplayName.empty() ? nullptr : options.DisplayName.c_str(), &screen);
  if (xcb_connection_has_error(connection)) {
    xcb_disconnect(connection);
    return nullptr;
  }
  StartupMark("x11_connected");
  std::unique_ptr<X11Backend> backend(new X11Backend(connection, screen, options));
  if (!backend->Start()) return nullptr;
  return backend;
}

X11Backend::X11Backend(xcb_connection_t* connection, int screen, const Options& options)
    : connection_(connection), options_(options), screen_(screen), keyboard_(connection) {
  clockStart_ = SteadyMs();
  const char* named = options.DisplayName.empty() ? std::getenv("DISPLAY") : nullptr;
  displayName_ = named != nullptr ? named : options.DisplayName;
  const xcb_setup_t* setup = xcb_get_setup(connection_);
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
  for (int i = 0; i < screen && screens.rem > 1; ++i) xcb_screen_next(&screens);
  screenInfo_ = screens.data;
  root_ = screenInfo_->root;
  if (const xcb_visualtype_t* visual = VisualOf(screenInfo_, screenInfo_->root_visual)) {
    defaultFormat_ = PixelFormatOf(setup, *visual, screenInfo_->root_depth);
  }
  if (const xcb_visualtype_t* argb = ArgbVisualOf(screenInfo_)) {
    argbFormat_ = PixelFormatOf(setup, *argb, 32);
    argbVisual_ = argb->visual_id;
  }
  cursors_ = std::make_unique<X11Cursors>(connection_, screenInfo_);
}

bool X11Backend::Start() {
  {
    // RandR and BIG-REQUESTS are looked for on the way: the atoms' round
    // trip brings their answers.
    X11Queries early(connection_);
    early.AskExtension("RANDR", randrOpcode_);
    xcb_prefetch_extension_data(connection_, &xcb_big_requests_id);
    atoms_.Intern(connection_, screen_);
  }
  StartupMark("x11_atoms");
  // Long requests (a large window's first frame) are enabled now; the
  // answer comes with the round trip below.
  xcb_prefetch_maximum_request_length(connection_);
  // In one round trip: the settings manager for the scale, the compositing
  // manager for the first window's shadow, the monitors for its place, and
  // the resources (Xft.dpi) that the first screen's root holds.
  unsigned long settingsOwner = 0;
  unsigned long compositorOwner = 0;
  std::optional<std::vector<RandrMonitor>> listed;
  std::string resources;
  {
    X11Queries desktop(connection_);
    desktop.AskSelectionOwner(atoms_.XSettingsSelection, settingsOwner);
    desktop.AskSelectionOwner(atoms_.CompositorSelection, compositorOwner);
    desktop.AskRandrMonitors(randrOpcode_, root_, listed);
    desktop.AskText(xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root,
                    XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, resources);
    desktop.Wait();
  }
  compositorRunning_ = compositorOwner != kXNone;
  SetMonitors(listed);
  ReadDesktopSettings(settingsOwner, resources);
  if (xcb_connection_has_error(connection_)) return false;
  StartupMark("x11_settings");
  accessibility_ = std::make_unique<AtSpiBridge>(
      AtSpiBridge::BackendHooks(*this, [this](const Event& event) { Queue(event); }),
      AtSpiBridge::Options{});
  StartupMark("x11_ready");
  return true;
}

bool X11Backend::ShapesInput() {
  // Asked only by windows with a shadow margin: most starts need no round
  // trips for it.
  if (!inputShape_.has_value()) {
    inputShape_ = false;
    const X11ShapeLibrary* shape = X11ShapeLibrary::Load();
    const xcb_query_extension_reply_t* extension =
        shape != nullptr ? xcb_get_extension_data(connection_, shape->Extension) : nullptr;
    if (extension != nullptr && extension->present) {
      X11Reply<xcb_shape_query_version_reply_t> version(
          shape->QueryVersionReply(connection_, shape->QueryVersion(connection_), nullptr));
      inputShape_ =
          version != nullptr && (version->major_version > 1 ||
                                 (version->major_version == 1 && version->minor_version >= 1));
    }
  }
  return *inputShape_;
}

X11Backend::~X11Backend() {
  while (!windows_.empty()) DestroyNativeWindow(windows_.begin()->first);
  accessibility_.reset();
  cursors_.reset();
  pending_.clear();
  xcb_disconnect(connection_);
}

std::uint64_t X11Backend::Clock() const {
  return SteadyMs() - clockStart_;
}

void X11Backend::ReadDesktopSettings(unsigned long settingsOwner, std::string_view resources) {
  pixelsPerInch_ = ReadDesktopScale(ReadXSettings(resources, settingsOwner)).PixelsPerInch;
}

int X11Backend::ReadXSettings(std::string_view resources, unsigned long owner) {
  if (owner == kXNone) return DesktopPixelsPerInch({}, resources);
  // The owner may vanish at any moment: then the answer is an error, which
  // comes back here rather than to the report.
  xcb_get_property_cookie_t asked =
      xcb_get_property(connection_, 0, static_cast<xcb_window_t>(owner),
                       static_cast<xcb_atom_t>(atoms_.XSettingsSettings),
                       static_cast<xcb_atom_t>(atoms_.XSettingsSettings), 0, 0x10000);
  xcb_generic_error_t* error = nullptr;
  X11Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection_, asked, &error));
  std::free(error);
  if (reply == nullptr || reply->format != 8) return DesktopPixelsPerInch({}, resources);
  std::span<const std::uint8_t> data(
      static_cast<const std::uint8_t*>(xcb_get_property_value(reply.get())),
      static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
  DoubleClickSettings settings =
      DoubleClickFromXSettings(data, {doubleClickTime_, doubleClickDistance_});
  doubleClickTime_ = settings.TimeMs;
  doubleClickDistance_ = settings.Distance;
  return DesktopPixelsPerInch(data, resources);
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

// --- Requests ---

void X11Backend::ChangeProperty(unsigned long window, unsigned long property, unsigned long type,
                                int format, std::size_t count, const void* data) {
  xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window),
                      static_cast<xcb_atom_t>(property), static_cast<xcb_atom_t>(type),
                      static_cast<std::uint8_t>(format), static_cast<std::uint32_t>(count), data);
}

xcb_client_message_event_t X11Backend::ClientMessage(
    unsigned long window, unsigned long type, std::initializer_list<std::uint32_t> data) const {
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = static_cast<xcb_window_t>(window);
  message.type = static_cast<xcb_atom_t>(type);
  std::copy(data.begin(), data.end(), message.data.data32);
  return message;
}

void X11Backend::SendToRoot(const xcb_client_message_event_t& message) {
  // SendEvent takes the event's 32 bytes as they are.
  char event[32] = {};
  static_assert(sizeof message == sizeof event);
  std::memcpy(event, &message, sizeof event);
  xcb_send_event(connection_, 0, root_, kToWindowManager, event);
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
  const X11PixelFormat& format = shadow ? *argbFormat_ : defaultFormat_;
  r.Depth = shadow ? 32 : screenInfo_->root_depth;
  if (shadow) r.Margins = DropShadowMargins();

  std::uint32_t eventMask = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                            XCB_EVENT_MASK_PROPERTY_CHANGE | kPointerEvents;
  if (!r.Tooltip) eventMask |= kKeyboardEvents;
  xcb_colormap_t colormap = screenInfo_->default_colormap;
  if (shadow) {
    r.OwnColormap = xcb_generate_id(connection_);
    xcb_create_colormap(connection_, XCB_COLORMAP_ALLOC_NONE, r.OwnColormap, root_, argbVisual_);
    colormap = r.OwnColormap;
  }
  // The values in the order of their bits in the mask.
  std::uint32_t mask = XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_BIT_GRAVITY |
                       XCB_CW_EVENT_MASK | XCB_CW_COLORMAP;
  std::vector<std::uint32_t> values = {XCB_BACK_PIXMAP_NONE, 0, XCB_GRAVITY_NORTH_WEST};
  if (r.Tooltip) {
    mask |= XCB_CW_OVERRIDE_REDIRECT | XCB_CW_SAVE_UNDER;
    values.push_back(1);
    values.push_back(1);
  }
  values.push_back(eventMask);
  values.push_back(colormap);
  r.Handle = xcb_generate_id(connection_);
  xcb_create_window(connection_, static_cast<std::uint8_t>(r.Depth), r.Handle, root_,
                    static_cast<std::int16_t>(r.Bounds.Left - r.Margins.Left),
                    static_cast<std::int16_t>(r.Bounds.Top - r.Margins.Top),
                    static_cast<std::uint16_t>(r.OuterWidth()),
                    static_cast<std::uint16_t>(r.OuterHeight()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    shadow ? argbVisual_ : screenInfo_->root_visual, mask, values.data());
  r.Gc = xcb_generate_id(connection_);
  xcb_create_gc(connection_, r.Gc, r.Handle, 0, nullptr);

  // Identity: hints, class, host, process, protocols, size hints.
  const std::uint32_t wmHints[kWmHintsLength] = {kInputHint | kStateHint, r.Tooltip ? 0U : 1U,
                                                 kNormalState};
  ChangeProperty(r.Handle, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, kWmHintsLength, wmHints);
  static constexpr char kClass[] = "quellon\0Quellon";  // both names end in a NUL
  ChangeProperty(r.Handle, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof kClass, kClass);
  char host[256] = "";
  if (gethostname(host, sizeof host - 1) == 0 && host[0] != '\0') {
    ChangeProperty(r.Handle, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 8, std::strlen(host),
                   host);
  }
  ApplySizeHints(r);
  ApplyNames(r);
  const auto pid = static_cast<std::uint32_t>(getpid());
  ChangeProperty(r.Handle, atoms_.NetWmPid, XCB_ATOM_CARDINAL, 32, 1, &pid);
  const std::uint32_t protocols[] = {static_cast<std::uint32_t>(atoms_.WmDeleteWindow),
                                     static_cast<std::uint32_t>(atoms_.NetWmPing)};
  ChangeProperty(r.Handle, atoms_.WmProtocols, XCB_ATOM_ATOM, 32, 2, protocols);

  const auto type = static_cast<std::uint32_t>(r.Tooltip ? atoms_.NetWmWindowTypeTooltip
                                               : (params.ExStyle & kExStyleToolWindow) != 0
                                                   ? atoms_.NetWmWindowTypeUtility
                                                   : atoms_.NetWmWindowTypeNormal);
  ChangeProperty(r.Handle, atoms_.NetWmWindowType, XCB_ATOM_ATOM, 32, 1, &type);

  if (!r.Tooltip) {
    if (!r.Framed) {
      const std::uint32_t motif[5] = {kMotifDecorations, 0, 0, 0, 0};
      ChangeProperty(r.Handle, atoms_.MotifWmHints, atoms_.MotifWmHints, 32, 5, motif);
    }
    std::span<const std::uint32_t> icon = AppIconCardinals();
    ChangeProperty(r.Handle, atoms_.NetWmIcon, XCB_ATOM_CARDINAL, 32, icon.size(), icon.data());
    WriteStateProperty(r, false);
    if (const WindowRecord* owner = Find(params.Parent); Alive(owner)) {
      ChangeProperty(r.Handle, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &owner->Handle);
    }
  }

  if (shadow) {
    // The window manager and the desktop treat the margin as part of the
    // shadow, not of the window (snapping, tiling, placement). One that does
    // not know this property would frame the margin too, and its frame
    // would take the clicks beside the window: so the shadow is only drawn
    // under one that lists it.
    const std::uint32_t extents[4] = {
        static_cast<std::uint32_t>(r.Margins.Left), static_cast<std::uint32_t>(r.Margins.Right),
        static_cast<std::uint32_t>(r.Margins.Top), static_cast<std::uint32_t>(r.Margins.Bottom)};
    ChangeProperty(r.Handle, atoms_.GtkFrameExtents, XCB_ATOM_CARDINAL, 32, 4, extents);
  }

  r.Image = std::make_unique<X11Image>(connection_, format, options_.UseSharedMemory,
                                       options_.SharedMemoryFromBytes);
  ResizeImage(r);
  xcb_flush(connection_);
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
  if (r.Gc != 0) xcb_free_gc(connection_, r.Gc);
  if (Alive(&r)) xcb_destroy_window(connection_, r.Handle);
  if (r.OwnColormap != 0) xcb_free_colormap(connection_, r.OwnColormap);
  xcb_flush(connection_);
  windows_.erase(found);
  events_.DropWindowEvents(window);
}

void X11Backend::ApplyNames(WindowRecord& r) {
  if (!Alive(&r)) return;
  // The taskbar shows the application's title; a title bar shows the window's.
  std::string name = TextToUtf8(
      !r.Framed && !r.Tooltip && !applicationTitle_.empty() ? applicationTitle_ : r.Caption);
  ChangeProperty(r.Handle, atoms_.NetWmName, atoms_.Utf8String, 8, name.size(), name.data());
  ChangeProperty(r.Handle, atoms_.NetWmIconName, atoms_.Utf8String, 8, name.size(), name.data());
  // Older window managers read WM_NAME: plain Latin-1 where the name fits,
  // compound text otherwise.
  if (std::optional<std::string> latin1 = ToLatin1(name)) {
    ChangeProperty(r.Handle, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, latin1->size(), latin1->data());
    ChangeProperty(r.Handle, XCB_ATOM_WM_ICON_NAME, XCB_ATOM_STRING, 8, latin1->size(),
                   latin1->data());
    return;
  }
  std::string compound = CompoundTextOf(DecodeText(name));
  ChangeProperty(r.Handle, XCB_ATOM_WM_NAME, atoms_.CompoundText, 8, compound.size(),
                 compound.data());
  ChangeProperty(r.Handle, XCB_ATOM_WM_ICON_NAME, atoms_.CompoundText, 8, compound.size(),
                 compound.data());
}

bool X11Backend::FixedSize(const WindowRecord& r) {
  return !r.Tooltip && (r.Params.Style & kStyleThickFrame) == 0 &&
         r.State != WindowState::Maximized && !r.EmulatedMaximize && !r.AwaitingRestore;
}

void X11Backend::ApplySizeHints(WindowRecord& r) {
  if (!Alive(&r) || r.Tooltip) return;
  // WM_SIZE_HINTS: flags, x, y, width, height, the minimum and maximum
  // sizes, increments, aspects, base size and gravity.
  std::uint32_t hints[kWmSizeHintsLength] = {};
  hints[0] = kPPosition | kUSPosition | kPSize | kUSSize | kPWinGravity;
  hints[1] = static_cast<std::uint32_t>(r.Bounds.Left - r.Margins.Left);
  hints[2] = static_cast<std::uint32_t>(r.Bounds.Top - r.Margins.Top);
  hints[3] = static_cast<std::uint32_t>(r.OuterWidth());
  hints[4] = static_cast<std::uint32_t>(r.OuterHeight());
  // Positions name the window itself, not the frame around it.
  hints[17] = XCB_GRAVITY_STATIC;
  if (FixedSize(r)) {
    // Without a sizing border the window keeps the size the program gives
    // it: a window manager that maximizes or tiles would size it otherwise.
    hints[0] |= kPMinSize | kPMaxSize;
    hints[5] = hints[7] = hints[3];
    hints[6] = hints[8] = hints[4];
  }
  ChangeProperty(r.Handle, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, kWmSizeHintsLength,
                 hints);
}

void X11Backend::ResizeImage(WindowRecord& r) {
  // A shadow is drawn here, never presented: its image keeps it.
  const bool margin = r.Margins.Left + r.Margins.Top + r.Margins.Right + r.Margins.Bottom > 0;
  if (r.Image == nullptr ||
      !r.Image->Resize(r.OuterWidth(), r.OuterHeight(), margin || r.KeepsPicture)) {
    return;
  }
  if (margin) {
    std::vector<std::uint32_t> shadow(static_cast<std::size_t>(r.Image->Width()) *
                                      r.Image->Height());
    RenderDropShadow(shadow.data(), r.Image->Width(), r.Image->Width(), r.Image->Height(),
                     r.Margins);
    r.Image->StoreTranslucent(shadow.data(), r.Image->Width());
  }
  if (Alive(&r) && margin && ShapesInput()) {
    const xcb_rectangle_t own{static_cast<std::int16_t>(r.Margins.Left),
                              static_cast<std::int16_t>(r.Margins.Top),
                              static_cast<std::uint16_t>(r.Bounds.Width()),
                              static_cast<std::uint16_t>(r.Bounds.Height())};
    X11ShapeLibrary::Load()->Rectangles(connection_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT,
                                        XCB_CLIP_ORDERING_UNSORTED, r.Handle, 0, 0, 1, &own);
  }
}

void X11Backend::MoveResizeX(WindowRecord& r) {
  if (!Alive(&r)) return;
  const std::uint32_t values[] = {static_cast<std::uint32_t>(r.Bounds.Left - r.Margins.Left),
                                  static_cast<std::uint32_t>(r.Bounds.Top - r.Margins.Top),
                                  static_cast<std::uint32_t>(r.OuterWidth()),
                                  static_cast<std::uint32_t>(r.OuterHeight())};
  r.ConfigureSerial = xcb_configure_window(connection_, r.Handle,
                                           XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y |
                                               XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                                           values)
                          .sequence;
  r.ConfigureSent = true;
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
  xcb_flush(connection_);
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
      const std::uint32_t above = XCB_STACK_MODE_ABOVE;
      xcb_configure_window(connection_, r->Handle, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    }
    xcb_map_window(connection_, r->Handle);
  } else {
    xcb_unmap_window(connection_, r->Handle);
    if (!r->Tooltip) {
      // Withdrawn (ICCCM): the window manager also hears of it from the
      // root, in case the window was never mapped for it to see unmapped.
      xcb_unmap_notify_event_t unmap{};
      unmap.response_type = XCB_UNMAP_NOTIFY;
      unmap.event = root_;
      unmap.window = r->Handle;
      char event[32] = {};
      std::memcpy(event, &unmap, sizeof unmap);
      xcb_send_event(connection_, 0, root_, kToWindowManager, event);
    }
  }
  xcb_flush(connection_);
  if (visible) StartupMark("window_mapped");
}

void X11Backend::SetWindowTitle(WindowId window, const std::string& title) {
  WindowRecord* r = Find(window);
  if (r == nullptr) return;
  r->Caption = title;
  ApplyNames(*r);
  xcb_flush(connection_);
}

void X11Backend::SetApplicationTitle(const std::string& title) {
  applicationTitle_ = title;
  accessibility_->SetApplicationName(TextToUtf8(title));
  for (auto& [id, record] : windows_) ApplyNames(*record);
  xcb_flush(connection_);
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
  // The hints as they are, with only the initial state changed.
  std::uint32_t hints[kWmHintsLength] = {};
  xcb_get_property_cookie_t asked = xcb_get_property(connection_, 0, r.Handle, XCB_ATOM_WM_HINTS,
                                                     XCB_ATOM_WM_HINTS, 0, kWmHintsLength);
  xcb_generic_error_t* error = nullptr;
  X11Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection_, asked, &error));
  std::free(error);
  // ICCCM's first version had no window group: eight cardinals are hints too.
  if (reply != nullptr && reply->format == 32 && reply->value_len >= kWmHintsLength - 1) {
    std::memcpy(hints, xcb_get_property_value(reply.get()),
                std::min<std::size_t>(reply->value_len, kWmHintsLength) * 4);
  }
  hints[0] |= kStateHint;
  hints[2] = iconic ? kIconicState : kNormalState;
  ChangeProperty(r.Handle, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, kWmHintsLength, hints);
}

void X11Backend::WriteStateProperty(WindowRecord& r, bool maximized) {
  std::vector<std::uint32_t> states;
  if ((r.Params.ExStyle & kExStyleTopmost) != 0) {
    states.push_back(static_cast<std::uint32_t>(atoms_.NetWmStateAbove));
  }
  if (maximized) {
    states.push_back(static_cast<std::uint32_t>(atoms_.NetWmStateMaximizedVert));
    states.push_back(static_cast<std::uint32_t>(atoms_.NetWmStateMaximizedHorz));
  }
  ChangeProperty(r.Handle, atoms_.NetWmState, XCB_ATOM_ATOM, 32, states.size(), states.data());
}

void X11Backend::SendStateMessage(WindowRecord& r, bool add, unsigned long first,
                                  unsigned long second) {
  SendToRoot(ClientMessage(r.Handle, atoms_.NetWmState,
                           {add ? kStateAdd : kStateRemove, static_cast<std::uint32_t>(first),
                            static_cast<std::uint32_t>(second), kSourceApplication}));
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
        // Iconified as ICCCM asks: the window manager is told from the root.
        SendToRoot(ClientMessage(r->Handle, atoms_.WmChangeState, {kIconicState}));
      } else {
        SetInitialIconic(*r, true);
      }
    } else if (r->Visible) {
      xcb_unmap_window(connection_, r->Handle);
    }
  } else if (old == WindowState::Minimized) {
    if (managed) SetInitialIconic(*r, false);
    if (r->Visible) xcb_map_window(connection_, r->Handle);
  }
  xcb_flush(connection_);
}

WindowState X11Backend::GetWindowState(WindowId window) {
  const WindowRecord* r = Find(window);
  return r != nullptr ? r->State : WindowState::Normal;
}

std::vector<unsigned long> X11Backend::ReadCardinals(unsigned long window, unsigned long property,
                                                     unsigned long type) {
  std::vector<unsigned long> values;
  xcb_get_property_cookie_t asked =
      xcb_get_property(connection_, 0, static_cast<xcb_window_t>(window),
                       static_cast<xcb_atom_t>(property), static_cast<xcb_atom_t>(type), 0, 1024);
  // A window that has gone answers with an error: no values.
  xcb_generic_error_t* error = nullptr;
  X11Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection_, asked, &error));
  std::free(error);
  if (reply != nullptr && reply->format == 32 && reply->type == type) {
    const auto* cardinals = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    values.assign(cardinals, cardinals + reply->value_len);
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
  xcb_flush(connection_);
  return true;
}

WindowState X11Backend::ReadState(const WindowRecord& r, const std::vector<unsigned long>& states) {
  std::vector<unsigned long> wmState = ReadCardinals(r.Handle, atoms_.WmState, atoms_.WmState);
  if (!wmState.empty() && wmState[0] == kIconicState) return WindowState::Minimized;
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

bool X11Backend::WindowManagerChecked(std::vector<unsigned long>* supported) {
  // The root's two properties in one round trip, the check window's own
  // after them.
  auto ask = [&](xcb_window_t window, unsigned long property, xcb_atom_t type) {
    return xcb_get_property(connection_, 0, window, static_cast<xcb_atom_t>(property), type, 0,
                            1024);
  };
  auto take = [&](xcb_get_property_cookie_t asked, xcb_atom_t type) {
    std::vector<unsigned long> values;
    xcb_generic_error_t* error = nullptr;
    X11Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection_, asked, &error));
    std::free(error);
    if (reply != nullptr && reply->format == 32 && reply->type == type) {
      const auto* items = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
      values.assign(items, items + reply->value_len);
    }
    return values;
  };
  xcb_get_property_cookie_t checkAsked = ask(root_, atoms_.NetSupportingWmCheck, XCB_ATOM_WINDOW);
  std::optional<xcb_get_property_cookie_t> supportedAsked;
  if (supported != nullptr) supportedAsked = ask(root_, atoms_.NetSupported, XCB_ATOM_ATOM);
  std::vector<unsigned long> check = take(checkAsked, XCB_ATOM_WINDOW);
  if (supportedAsked) *supported = take(*supportedAsked, XCB_ATOM_ATOM);
  if (check.empty() || check[0] == 0) return false;
  // A check window left behind by a window manager that has ended is gone
  // or no longer names itself.
  std::vector<unsigned long> self =
      take(ask(static_cast<xcb_window_t>(check[0]), atoms_.NetSupportingWmCheck, XCB_ATOM_WINDOW),
           XCB_ATOM_WINDOW);
  return !self.empty() && self[0] == check[0];
}

bool X11Backend::WindowManagerRunning() {
  xcb_get_selection_owner_cookie_t asked =
      xcb_get_selection_owner(connection_, static_cast<xcb_atom_t>(atoms_.WmSelection));
  X11Reply<xcb_get_selection_owner_reply_t> owner(
      xcb_get_selection_owner_reply(connection_, asked, nullptr));
  if (owner != nullptr && owner->owner != XCB_NONE) return true;
  return WindowManagerChecked(nullptr);
}

bool X11Backend::WindowManagerSupports(unsigned long atom) {
  std::vector<unsigned long> supported;
  if (!WindowManagerChecked(&supported)) return false;
  return std::find(supported.begin(), supported.end(), atom) != supported.end();
}

bool X11Backend::CompositorRunning() {
  if (!compositorRunning_.has_value()) {
    xcb_get_selection_owner_cookie_t asked =
        xcb_get_selection_owner(connection_, static_cast<xcb_atom_t>(atoms_.CompositorSelection));
    X11Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection_, asked, nullptr));
    compositorRunning_ = owner != nullptr && owner->owner != XCB_NONE;
  }
  return *compositorRunning_;
}

bool X11Backend::ShadowsShowable() {
  return argbFormat_.has_value() && CompositorRunning() &&
         WindowManagerSupports(atoms_.GtkFrameExtents);
}

const std::vector<Rect>& X11Backend::Monitors() {
  if (monitors_.empty()) {
    std::optional<std::vector<RandrMonitor>> listed;
    X11Queries queries(connection_);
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
  if (monitors_.empty()) {
    monitors_.push_back({0, 0, screenInfo_->width_in_pixels, screenInfo_->height_in_pixels});
  }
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
  const bool shown = Alive(r) && r->Visible;
  if (!r->Image->KeepsPicture() && !shown) {
    // The framework presents a form while it is shown, and again when the
    // window asks; a window presented to while hidden (a tool tip, painted
    // before it is shown) is not asked: its image keeps the picture.
    r->KeepsPicture = true;
    ResizeImage(*r);
  }
  if (r->Image->KeepsPicture()) {
    r->Image->Store(pixels, area, r->Margins.Left, r->Margins.Top);
    StartupMark("image_stored");
    if (!shown) return;
    r->Image->Put(r->Handle, r->Gc,
                  {area.Left + r->Margins.Left, area.Top + r->Margins.Top,
                   area.Right + r->Margins.Left, area.Bottom + r->Margins.Top});
  } else if (shown) {
    r->Image->PutPixels(r->Handle, r->Gc, pixels, area);
  }
  StartupMark("image_put");
  presented_ = true;
}

// --- Pointer ---

void X11Backend::SetCursor(WindowId window, CursorShape shape) {
  WindowRecord* r = Find(window);
  if (!Alive(r) || (r->CursorSet && r->Cursor == shape)) return;
  r->Cursor = shape;
  r->CursorSet = true;
  // The arrow is the desktop's own pointer, which a window without a cursor
  // of its own shows (its parent's, as toolkits leave it): a window that
  // shows no other loads no cursor theme, at start or later. A grab keeps
  // its shape wherever the pointer goes, so it names the cursor itself.
  const xcb_cursor_t own = shape == CursorShape::Arrow ? XCB_NONE : cursors_->Get(shape);
  xcb_change_window_attributes(connection_, r->Handle, XCB_CW_CURSOR, &own);
  if (capture_ == window) {
    xcb_change_active_pointer_grab(connection_, cursors_->Get(shape), XCB_CURRENT_TIME,
                                   static_cast<std::uint16_t>(kPointerEvents));
  }
  xcb_flush(connection_);
}

void X11Backend::SetCapture(WindowId window) {
  WindowRecord* r = Find(window);
  if (!Alive(r)) return;
  // Everything the pointer does goes to this window, wherever it is.
  xcb_grab_pointer_cookie_t asked =
      xcb_grab_pointer(connection_, 0, r->Handle, static_cast<std::uint16_t>(kPointerEvents),
                       XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE,
                       r->CursorSet ? cursors_->Get(r->Cursor) : XCB_NONE, XCB_CURRENT_TIME);
  captureSerial_ = asked.sequence;
  xcb_generic_error_t* error = nullptr;
  X11Reply<xcb_grab_pointer_reply_t> reply(xcb_grab_pointer_reply(connection_, asked, &error));
  // Refused for a window that has gone: an error like any other request's.
  if (error != nullptr) X11ReportError(*error);
  std::free(error);
  capture_ = window;
  // Another client holds the pointer: the press that asked is over for us.
  if (reply == nullptr || reply->status != XCB_GRAB_STATUS_SUCCESS) LoseCapture(window);
  xcb_flush(connection_);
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
  xcb_ungrab_pointer(connection_, XCB_CURRENT_TIME);
  xcb_flush(connection_);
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
  auto queryPointer = [this] {
    return X11Reply<xcb_query_pointer_reply_t>(
        xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, root_), nullptr));
  };
  X11Reply<xcb_query_pointer_reply_t> pointer = queryPointer();
  // The drag follows a held button; with none there is nothing to follow.
  if (pointer == nullptr || (pointer->mask & kButtonsHeld) == 0) return;
  std::uint32_t button = (pointer->mask & XCB_KEY_BUT_MASK_BUTTON_1)   ? 1
                         : (pointer->mask & XCB_KEY_BUT_MASK_BUTTON_2) ? 2
                                                                       : 3;

  // The window manager can only grab the pointer once we let it go,
  // including the grab that the press itself gave us.
  capture_ = 0;
  xcb_ungrab_pointer(connection_, XCB_CURRENT_TIME);
  xcb_client_message_event_t message = ClientMessage(
      r->Handle, atoms_.NetWmMoveResize,
      {static_cast<std::uint32_t>(pointer->root_x), static_cast<std::uint32_t>(pointer->root_y),
       MoveResizeDirection(edge), button, kSourceApplication});
  char event[32] = {};
  std::memcpy(event, &message, sizeof event);
  // Crossing events of the ungrab above come before this request; the
  // window manager's own ungrab comes after it.
  const std::uint32_t sent =
      xcb_send_event(connection_, 0, root_, kToWindowManager, event).sequence;
  xcb_flush(connection_);

  // The drag ends when the button comes up (whoever sees it) or when the
  // window manager gives the pointer back.
  const xcb_window_t handle = r->Handle;
  bool done = false;
  while (!done) {
    while (!done) {
      X11Reply<xcb_generic_event_t> next = NextEvent();
      if (next == nullptr) break;
      const int type = TypeOf(*next);
      bool ours = type != 0 && WindowOf(*next) == handle;
      if (ours && type == XCB_BUTTON_RELEASE) {
        done = true;
      } else if (ours && (type == XCB_ENTER_NOTIFY || type == XCB_LEAVE_NOTIFY) &&
                 reinterpret_cast<const xcb_enter_notify_event_t&>(*next).mode ==
                     XCB_NOTIFY_MODE_UNGRAB &&
                 AtOrAfter(next->full_sequence, sent)) {
        done = true;
        Translate(*next);
      } else {
        Translate(*next);
      }
    }
    if (done) break;
    CheckConnection();
    r = Find(window);
    if (!Alive(r)) break;
    pointer = queryPointer();
    if (pointer == nullptr || (pointer->mask & kButtonsHeld) == 0) break;
    AwaitInput(20);
  }

  // Where the window ended up, from the server rather than from the events
  // still on their way: the ones sent so far are taken first.
  std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  Pump();
  r = Find(window);
  if (!Alive(r)) return;
  xcb_get_geometry_cookie_t geometryAsked = xcb_get_geometry(connection_, r->Handle);
  xcb_translate_coordinates_cookie_t placeAsked =
      xcb_translate_coordinates(connection_, r->Handle, root_, 0, 0);
  xcb_generic_error_t* geometryError = nullptr;
  xcb_generic_error_t* placeError = nullptr;
  X11Reply<xcb_get_geometry_reply_t> geometry(
      xcb_get_geometry_reply(connection_, geometryAsked, &geometryError));
  X11Reply<xcb_translate_coordinates_reply_t> place(
      xcb_translate_coordinates_reply(connection_, placeAsked, &placeError));
  std::free(geometryError);
  std::free(placeError);
  if (geometry == nullptr || place == nullptr) return;
  Rect now{place->dst_x + r->Margins.Left, place->dst_y + r->Margins.Top,
           place->dst_x + geometry->width - r->Margins.Right,
           place->dst_y + geometry->height - r->Margins.Bottom};
  if (now.Width() > 0 && now.Height() > 0 && !(now == r->Bounds)) {
    bool sized = now.Width() != r->Bounds.Width() || now.Height() != r->Bounds.Height();
    r->Bounds = now;
    if (sized) ResizeImage(*r);
  }
}

// --- Events ---

X11Reply<xcb_generic_event_t> X11Backend::NextEvent() {
  if (!pending_.empty()) {
    X11Reply<xcb_generic_event_t> event = std::move(pending_.front());
    pending_.pop_front();
    return event;
  }
  return X11Reply<xcb_generic_event_t>(xcb_poll_for_event(connection_));
}

const xcb_generic_event_t* X11Backend::LookAhead() {
  if (pending_.empty()) {
    xcb_generic_event_t* event = xcb_poll_for_event(connection_);
    if (event == nullptr) return nullptr;
    pending_.emplace_back(event);
  }
  return pending_.front().get();
}

void X11Backend::CheckConnection() {
  if (xcb_connection_has_error(connection_)) X11ConnectionLost(displayName_);
}

void X11Backend::AwaitInput(int timeoutMs) {
  // The desktop may change while the program waits: the server tells of no
  // change of its monitors (RRSetMonitor sends no event), and a compositing
  // manager may start or end. They are asked again after.
  monitors_.clear();
  compositorRunning_.reset();
  xcb_flush(connection_);
  CheckConnection();
  // Any round trip reads what has come in into XCB's queue, where poll()
  // cannot see it: only empty queues may wait on the socket.
  if (pending_.empty()) {
    if (xcb_generic_event_t* event = xcb_poll_for_queued_event(connection_)) {
      pending_.emplace_back(event);
    }
  }
  if (!pending_.empty()) {
    accessibility_->Dispatch();
    return;
  }
  const AtSpiBridge::Wait bus = accessibility_->NextWait();
  if (bus.TimeoutMs >= 0 && (timeoutMs < 0 || bus.TimeoutMs < timeoutMs)) timeoutMs = bus.TimeoutMs;
  std::array<pollfd, 2> waits{pollfd{xcb_get_file_descriptor(connection_), POLLIN, 0},
                              pollfd{bus.Fd, bus.Events, 0}};
  poll(waits.data(), bus.Fd >= 0 ? 2 : 1, timeoutMs);
  // Screen readers' questions are answered while the window is idle; a
  // request to act lands in the queue for the next peek.
  accessibility_->Dispatch();
}

void X11Backend::Pump() {
  while (X11Reply<xcb_generic_event_t> event = NextEvent()) Translate(*event);
  CheckConnection();
}

void X11Backend::Translate(const xcb_generic_event_t& event) {
  const int type = TypeOf(event);
  if (type == 0) {
    // An error of a request nobody waited on.
    X11ReportError(reinterpret_cast<const xcb_generic_error_t&>(event));
    return;
  }
  if (type == XCB_MAPPING_NOTIFY) {
    const auto& mapping = reinterpret_cast<const xcb_mapping_notify_event_t&>(event);
    if (mapping.request != XCB_MAPPING_POINTER) keyboard_.MappingChanged();
    return;
  }
  if (type == XCB_DESTROY_NOTIFY) {
    WindowRecord* r =
        FindByHandle(reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window);
    if (r != nullptr) {
      // Destroyed by someone else: nothing more is sent to it.
      r->Handle = 0;
      r->Mapped = false;
      if (capture_ == r->Id) LoseCapture(r->Id);
    }
    return;
  }
  WindowRecord* r = FindByHandle(WindowOf(event));
  if (r == nullptr) return;
  if (capture_ == r->Id && AtOrAfter(event.full_sequence, captureSerial_) && EndsTheGrab(event)) {
    LoseCapture(r->Id);
  }
  Event out;
  out.Window = r->Id;
  switch (type) {
    case XCB_MOTION_NOTIFY: {
      const auto& motion = reinterpret_cast<const xcb_motion_notify_event_t&>(event);
      out.Type = Event::Kind::MouseMove;
      out.X = motion.event_x - r->Margins.Left;
      out.Y = motion.event_y - r->Margins.Top;
      out.Shift = ShiftOf(motion.state);
      out.TimeMs = motion.time;
      Queue(out);
      break;
    }
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: {
      const auto& button = reinterpret_cast<const xcb_button_press_event_t&>(event);
      std::uint16_t heldBit = 0;
      if (!ButtonOf(button.detail, out.Button, heldBit)) break;
      bool press = type == XCB_BUTTON_PRESS;
      out.Type = press ? Event::Kind::ButtonDown : Event::Kind::ButtonUp;
      out.X = button.event_x - r->Margins.Left;
      out.Y = button.event_y - r->Margins.Top;
      // X reports the buttons held before the event; the framework wants
      // them after it, as the classic desktop reports them.
      out.Shift = ShiftOf(button.state);
      out.Shift = press ? (out.Shift | heldBit) : (out.Shift & ~heldBit);
      out.TimeMs = button.time;
      Queue(out);
      break;
    }
    case XCB_ENTER_NOTIFY: {
      const auto& crossing = reinterpret_cast<const xcb_enter_notify_event_t&>(event);
      if (crossing.mode == XCB_NOTIFY_MODE_GRAB || crossing.detail == XCB_NOTIFY_DETAIL_INFERIOR) {
        break;
      }
      out.Type = Event::Kind::MouseMove;
      out.X = crossing.event_x - r->Margins.Left;
      out.Y = crossing.event_y - r->Margins.Top;
      out.Shift = ShiftOf(crossing.state);
      out.TimeMs = crossing.time;
      Queue(out);
      break;
    }
    case XCB_LEAVE_NOTIFY: {
      const auto& crossing = reinterpret_cast<const xcb_leave_notify_event_t&>(event);
      // A grab starting is no leaving; the pointer has not moved.
      if (crossing.mode == XCB_NOTIFY_MODE_GRAB || crossing.detail == XCB_NOTIFY_DETAIL_INFERIOR) {
        break;
      }
      out.Type = Event::Kind::MouseLeave;
      out.TimeMs = crossing.time;
      Queue(out);
      break;
    }
    case XCB_EXPOSE: {
      const auto& expose = reinterpret_cast<const xcb_expose_event_t&>(event);
      const Rect exposed{expose.x, expose.y, expose.x + expose.width, expose.y + expose.height};
      if (r->Image != nullptr && r->Image->KeepsPicture()) {
        r->Image->Put(r->Handle, r->Gc, exposed);
      } else {
        // The framework presents the area again from its own picture.
        out.Type = Event::Kind::Expose;
        out.Area = exposed;
        Queue(out);
      }
      break;
    }
    case XCB_CONFIGURE_NOTIFY:
      OnConfigure(*r, reinterpret_cast<const xcb_configure_notify_event_t&>(event));
      break;
    case XCB_REPARENT_NOTIFY:
      r->Reparented = reinterpret_cast<const xcb_reparent_notify_event_t&>(event).parent != root_;
      break;
    case XCB_MAP_NOTIFY:
      r->Mapped = true;
      if (r->Visible && !r->Tooltip) TakeFocus(*r);
      break;
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE:
      OnKey(*r, reinterpret_cast<const xcb_key_press_event_t&>(event));
      break;
    case XCB_FOCUS_IN:
    case XCB_FOCUS_OUT: {
      const auto& focus = reinterpret_cast<const xcb_focus_in_event_t&>(event);
      // Grabs and the pointer's own focus are no change of the window's.
      if (focus.mode == XCB_NOTIFY_MODE_GRAB || focus.mode == XCB_NOTIFY_MODE_UNGRAB ||
          focus.detail == XCB_NOTIFY_DETAIL_POINTER || focus.detail == XCB_NOTIFY_DETAIL_INFERIOR) {
        break;
      }
      if (type == XCB_FOCUS_OUT) keysDown_.Clear();
      out.Type = type == XCB_FOCUS_IN ? Event::Kind::FocusIn : Event::Kind::FocusOut;
      Queue(out);
      break;
    }
    case XCB_UNMAP_NOTIFY:
      r->Mapped = false;
      break;
    case XCB_PROPERTY_NOTIFY: {
      const auto& property = reinterpret_cast<const xcb_property_notify_event_t&>(event);
      if ((property.atom == atoms_.NetWmState || property.atom == atoms_.WmState) && r->Visible &&
          !r->Tooltip && Alive(r)) {
        // Read once for both: each read is a round trip.
        std::vector<unsigned long> states =
            ReadCardinals(r->Handle, atoms_.NetWmState, XCB_ATOM_ATOM);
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
    }
    case XCB_CLIENT_MESSAGE: {
      const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
      if (message.type != atoms_.WmProtocols || message.format != 32) break;
      if (message.data.data32[0] == atoms_.WmDeleteWindow) {
        out.Type = Event::Kind::CloseRequest;
        Queue(out);
      } else if (message.data.data32[0] == atoms_.NetWmPing) {
        xcb_client_message_event_t reply = message;
        reply.response_type = XCB_CLIENT_MESSAGE;
        reply.window = root_;
        SendToRoot(reply);
        xcb_flush(connection_);
      }
      break;
    }
    default:
      break;
  }
}

void X11Backend::OnKey(WindowRecord& r, const xcb_key_press_event_t& key) {
  // The first key reads the keymap (and asks for detectable auto-repeat).
  const std::uint32_t keysym = keyboard_.Keysym(key.detail, key.state);
  bool press = (key.response_type & ~0x80) == XCB_KEY_PRESS;
  if (!press) {
    // A repeat without detectable auto-repeat: a release, then at once a
    // press of the same key at the same time. The key stays down.
    const xcb_generic_event_t* next = LookAhead();
    if (next != nullptr && TypeOf(*next) == XCB_KEY_PRESS) {
      const auto& pressed = reinterpret_cast<const xcb_key_press_event_t&>(*next);
      if (pressed.event == key.event && pressed.detail == key.detail && pressed.time == key.time) {
        return;
      }
    }
  }
  Event out;
  out.Window = r.Id;
  out.Type = press ? Event::Kind::KeyDown : Event::Kind::KeyUp;
  out.KeyCode = KeyOfKeysym(keysym);
  out.Char = CharOfKeysym(keysym);
  out.Shift = ShiftOf(key.state);
  out.TimeMs = key.time;
  if (press) {
    out.Repeat = keysDown_.Press(key.detail);
  } else {
    keysDown_.Release(key.detail);
  }
  Queue(out);
}

void X11Backend::TakeFocus(WindowRecord& r) {
  if (WindowManagerSupports(atoms_.NetActiveWindow)) {
    SendToRoot(
        ClientMessage(r.Handle, atoms_.NetActiveWindow, {kSourceApplication, XCB_CURRENT_TIME}));
  } else {
    // Mapped is not yet viewable to a server that has moved on: a refusal
    // changes nothing, and is not waited for.
    X11IgnoreError(connection_, xcb_set_input_focus_checked(connection_, XCB_INPUT_FOCUS_PARENT,
                                                            r.Handle, XCB_CURRENT_TIME));
  }
  xcb_flush(connection_);
}

void X11Backend::OnConfigure(WindowRecord& r, const xcb_configure_notify_event_t& configure) {
  // Our own later request will bring a newer event.
  if (r.ConfigureSent &&
      !AtOrAfter(reinterpret_cast<const xcb_generic_event_t&>(configure).full_sequence,
                 r.ConfigureSerial)) {
    return;
  }
  int x = configure.x;
  int y = configure.y;
  const bool synthetic = (configure.response_type & 0x80) != 0;
  if (!synthetic && r.Reparented) {
    // Relative to a window manager's frame: ask where that is.
    xcb_generic_error_t* error = nullptr;
    X11Reply<xcb_translate_coordinates_reply_t> place(xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, r.Handle, root_, 0, 0), &error));
    std::free(error);
    if (place == nullptr) return;
    x = place->dst_x;
    y = place->dst_y;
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
    xcb_flush(connection_);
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
