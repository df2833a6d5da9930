/*
 * Connects the framework to a Wayland compositor: protocol callbacks become queued framework
 * events, and the framework's pictures become shared-memory buffers on surfaces. Open connects and
 * runs Start, which binds the globals that windows are later made from. A window keeps one
 * wl_surface for its life, while its role (layer surface, toplevel or popup) is made when it is
 * shown and destroyed when it is hidden. Pictures go from Present to Commit, which holds them back
 * until the role is configured and the density is settled; configure and frame callbacks call
 * Commit again. PeekEvent and WaitEvent read the socket, which runs the callbacks, and then pop
 * the event queue that timers and key repeat also feed.
 */
#include "platform/linux/wayland/WaylandBackend.h"

#include <linux/input-event-codes.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/DesktopScale.h"
#include "platform/TextEngine.h"
#include "platform/linux/atspi/AtSpiBridge.h"
#include "platform/linux/input/CursorThemeNames.h"
#include "platform/linux/wayland/WaylandKeyboard.h"
#include "platform/linux/wayland/WaylandLibrary.h"
#include "platform/linux/wayland/WaylandScale.h"
#include "platform/linux/wayland/WaylandShmBuffer.h"

namespace platform {

namespace {

// Upper limit for the sides of windows and stored pictures. Window sides are also raised to at
// least 1, so a zero or negative size from the framework still gives a surface with an area.
constexpr int kMaxSide = 32767;
// Handed to the accessibility bridge by WaitEvent, once a first picture has gone out.
constexpr std::chrono::milliseconds kAccessibilityDelay{250};
// Used when XCURSOR_SIZE is unset, is not a number or lies outside 1 to 256.
constexpr int kDefaultCursorSize = 24;
// How long a new window waits to hear its preferred scale.
constexpr std::uint64_t kScaleAnswerMs = 200;

// The steady clock keeps deadlines and timers right when the wall clock is set forward or back.
std::uint64_t SteadyMs() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// atoi gives 0 for text without a leading number, so one range check covers every bad value: "48"
// gives 48, while "abc", "0" and "300" all give 24.
int CursorSize() {
  const char* text = std::getenv("XCURSOR_SIZE");
  int size = text != nullptr ? std::atoi(text) : 0;
  return size > 0 && size <= 256 ? size : kDefaultCursorSize;
}

// Listener members the backend has nothing to do for.
template <class... Args>
void Ignore(void*, Args...) {}

}  // namespace

// The wl_output listener holds a raw pointer to this struct. It lives behind a unique_ptr, so its
// address stays the same when outputs_ grows.
struct WaylandBackend::Output {
  WaylandBackend* Backend = nullptr;
  // global_remove carries only this number, so it is the key by which a vanished output is found.
  std::uint32_t Name = 0;  // the registry's
  wl_output* Proxy = nullptr;
  // Stays 1 when the compositor sends no scale; smaller values are raised to 1.
  int Scale = 1;
  int Width = 0;  // the current mode, in the output's pixels
  int Height = 0;
};

struct WaylandBackend::Globals {
  // Kept for the backend's life, because outputs plugged in later are announced and bound through
  // it.
  wl_registry* Registry = nullptr;
};

// Listeners of the surface, the role objects and the frame callback hold a raw pointer to this
// record. It therefore stays at one heap address, and those proxies must be destroyed before it is
// erased.
struct WaylandBackend::WindowRecord {
  WaylandBackend* Backend = nullptr;
  WindowId Id = 0;
  WindowParams Params;
  std::string Caption;
  bool Tooltip = false;
  WindowId Owner = 0;  // of a tool tip that is shown: its parent surface
  Rect Bounds;         // device pixels, as the framework set them
  // The density the framework draws the window at, and its logical size.
  int PixelsPerInch = Scale::kNormalPixelsPerInch;
  // Bounds converted to 96 dpi units. When OnSurfaceScale changes the density these keep their old
  // values, because the proposed new bounds are computed from them; SetWindowBounds then refreshes
  // them.
  int LogicalWidth = 1;
  int LogicalHeight = 1;
  // DpiChanged is queued: the picture at the old density is not shown.
  bool AwaitingRescale = false;

  wl_surface* Surface = nullptr;
  wp_viewport* Viewport = nullptr;
  wp_fractional_scale_v1* Fractional = nullptr;
  int PreferredScale = 0;  // 120ths; 0 until the compositor says
  // A scale heard before the window was shown, when its bounds may not yet
  // be the ones it is shown with: told when it is shown.
  int ScaleBeforeShown = 0;
  std::vector<wl_output*> Outputs;  // the surface is on these

  // At most one of Toplevel, Popup and Layer is set at a time. XdgSurface accompanies the first
  // two and stays null for a layer surface.
  xdg_surface* XdgSurface = nullptr;
  xdg_toplevel* Toplevel = nullptr;
  xdg_popup* Popup = nullptr;
  zwlr_layer_surface_v1* Layer = nullptr;
  zxdg_toplevel_decoration_v1* Decoration = nullptr;
  // What the framework asked for, not what is on screen: a tool tip without an owner, or one the
  // compositor dismissed, has no role while this is true.
  bool Visible = false;
  bool Configured = false;  // the role's first configure is acked

  // The latest picture, and what of it the compositor has not yet seen.
  std::vector<std::uint32_t> Picture;
  // Rows in Picture follow each other without gaps, so this width is also the stride.
  int PictureWidth = 0;
  int PictureHeight = 0;
  // In picture pixels. It grows with each Present that cannot go out yet and is emptied by a
  // successful Commit.
  Rect Damage;
  // False after a size change until the next Present, which then copies the whole picture whatever
  // its dirty area says.
  bool HasPicture = false;
  // Two, so that one can be filled while the compositor still reads the other.
  std::array<std::unique_ptr<WaylandShmBuffer>, 2> Buffers;
  // At most one is outstanding; it points at this record and must be destroyed with it.
  wl_callback* FrameDone = nullptr;  // a frame the compositor has yet to show

  // Sent to the compositor only while the pointer is on this window, and again each time it
  // enters.
  CursorShape Cursor = CursorShape::Arrow;
};

// --- Opening and closing ---

std::unique_ptr<WaylandBackend> WaylandBackend::Open(const Options& options) {
  // Each failure in here returns null: no client library, no compositor to connect to, or a
  // compositor that lacks something Start needs.
  const WaylandLibrary* library = WaylandLibrary::Load(options.Libraries);
  if (library == nullptr) return nullptr;
  // libwayland reads $WAYLAND_DISPLAY itself; a name that is a path is used as it is.
  wl_display* display =
      library->DisplayConnect(options.DisplayName.empty() ? nullptr : options.DisplayName.c_str());
  if (display == nullptr) return nullptr;
  // From here the backend owns the display, so when Start fails its destructor releases what was
  // bound and disconnects.
  std::unique_ptr<WaylandBackend> backend(new WaylandBackend(*library, display, options));
  if (!backend->Start(options.AnswerTimeout)) return nullptr;
  return backend;
}

WaylandBackend::WaylandBackend(const WaylandLibrary& library, wl_display* display,
                               const Options& options)
    : lib_(library), display_(display), options_(options), globals_(std::make_unique<Globals>()) {
  // Clock() counts from here. This has to be set before Start, which computes its deadline with
  // Clock().
  clockStart_ = SteadyMs();
  keys_ = std::make_unique<WaylandKeyboard>(lib_);
}

// Returns false on a timeout, a connection error or a missing required global. The object is then
// only fit to be destroyed, and accessibility_ is still null.
bool WaylandBackend::Start(std::chrono::milliseconds timeout) {
  // Static because libwayland keeps a pointer to the listener table, not a copy. The same holds
  // for the other listener tables here.
  static const wl_registry_listener kRegistry = {
      .global =
          [](void* data, wl_registry*, std::uint32_t name, const char* interface,
             std::uint32_t version) {
            static_cast<WaylandBackend*>(data)->OnGlobal(name, interface, version);
          },
      .global_remove =
          [](void* data, wl_registry*, std::uint32_t name) {
            static_cast<WaylandBackend*>(data)->OnGlobalRemove(name);
          },
  };
  globals_->Registry = wl_display_get_registry(display_);
  wl_registry_add_listener(globals_->Registry, &kRegistry, this);

  // Two round trips: the globals, then the events they send when bound
  // (output scales and modes, seat capabilities). Each is a sync request
  // waited for with a deadline: a compositor that never answers must not
  // hold the program.
  std::uint64_t deadline = Clock() + static_cast<std::uint64_t>(timeout.count());
  // Both trips share one deadline, so together they take no longer than the timeout.
  if (!RoundTrip(deadline) || !RoundTrip(deadline)) return false;
  // One of the two shells is enough to show windows. Later code relies on this check: where
  // layerShell_ is null, wmBase_ is not.
  if (compositor_ == nullptr || shm_ == nullptr || (layerShell_ == nullptr && wmBase_ == nullptr)) {
    return false;
  }
  // The starting density comes from the first output's scale, or from 1 when there is no output.
  // It must follow the second round trip, since the scale event arrives only after the output is
  // bound.
  int systemDpi =
      PixelsPerInchOfScale((outputs_.empty() ? 1 : outputs_.front()->Scale) * kWaylandScaleUnit);
  DesktopScale scale = ReadDesktopScale(systemDpi);
  pixelsPerInch_ = scale.PixelsPerInch;
  // A fixed scale makes OnSurfaceScale ignore whatever the compositor reports.
  scaleFixed_ = scale.Fixed;
  accessibility_ = std::make_unique<AtSpiBridge>(
      AtSpiBridge::BackendHooks(*this, [this](const Event& event) { Queue(event); }),
      AtSpiBridge::Options{});
  return true;
}

// Sends a sync request and dispatches events until its answer comes, so whatever the compositor
// sent before the answer has been handled when this returns true. Callbacks of every object may
// run inside. Returns false on a connection error or when Clock() reaches the deadline.
bool WaylandBackend::RoundTrip(std::uint64_t deadline) {
  bool done = false;
  static const wl_callback_listener kDone = {
      .done = [](void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; }};
  wl_callback* sync = wl_display_sync(display_);
  wl_callback_add_listener(sync, &kDone, &done);
  bool failed = false;
  while (!done && !failed) {
    // EAGAIN only means that the socket is full; the rest goes out on a later pass.
    if (lib_.DisplayFlush(display_) < 0 && errno != EAGAIN) failed = true;
    // Handles events that are already queued, which may set `done` without any wait.
    if (failed || lib_.DisplayDispatchPending(display_) < 0) failed = true;
    if (failed || done) break;
    std::uint64_t now = Clock();
    if (now >= deadline) failed = true;
    // A nonzero result means that events are queued and no read was begun, so the loop goes back
    // to dispatch them.
    if (failed || lib_.DisplayPrepareRead(display_) != 0) continue;
    // After a successful prepare, exactly one of cancel or read must follow, or later reads would
    // block.
    pollfd wait{lib_.DisplayGetFd(display_), POLLIN, 0};
    // now is below the deadline here, so the timeout is positive. Both a timeout and an
    // interrupted poll cancel the read, and the check at the top of the loop decides whether to go
    // on.
    if (poll(&wait, 1, static_cast<int>(deadline - now)) <= 0) {
      lib_.DisplayCancelRead(display_);
    } else if (lib_.DisplayReadEvents(display_) < 0) {
      failed = true;
    }
  }
  // Gone before a late answer could reach `done`.
  wl_callback_destroy(sync);
  return done;
}

// Objects go before what they were made from: windows first, then devices, then the globals and
// the registry, and the display last. The bridge goes before them all, as its hooks refer to this
// backend.
WaylandBackend::~WaylandBackend() {
  accessibility_.reset();
  while (!windows_.empty()) DestroyNativeWindow(windows_.begin()->first);
  // The themes' cursor buffers come from shm_, so they are freed while it still exists.
  for (auto& [scale, theme] : cursorThemes_) lib_.CursorThemeDestroy(theme);
  if (cursorSurface_ != nullptr) wl_surface_destroy(cursorSurface_);
  keys_.reset();
  if (pointer_ != nullptr) wl_pointer_destroy(pointer_);
  if (keyboard_ != nullptr) wl_keyboard_destroy(keyboard_);
  if (seat_ != nullptr) wl_seat_destroy(seat_);
  for (auto& output : outputs_) wl_output_destroy(output->Proxy);
  if (fractionalScale_ != nullptr) wp_fractional_scale_manager_v1_destroy(fractionalScale_);
  if (viewporter_ != nullptr) wp_viewporter_destroy(viewporter_);
  if (decorations_ != nullptr) zxdg_decoration_manager_v1_destroy(decorations_);
  if (layerShell_ != nullptr) zwlr_layer_shell_v1_destroy(layerShell_);
  if (wmBase_ != nullptr) xdg_wm_base_destroy(wmBase_);
  if (shm_ != nullptr) wl_shm_destroy(shm_);
  if (compositor_ != nullptr) wl_compositor_destroy(compositor_);
  if (globals_->Registry != nullptr) wl_registry_destroy(globals_->Registry);
  // Pushes the queued destroy requests out before the socket closes.
  lib_.DisplayFlush(display_);
  lib_.DisplayDisconnect(display_);
}

// Milliseconds since the backend was constructed. Deadlines and timer times use this base, so they
// must not be mixed with the compositor's event times.
std::uint64_t WaylandBackend::Clock() const {
  return SteadyMs() - clockStart_;
}

// --- Globals ---

void WaylandBackend::OnGlobal(std::uint32_t name, const char* interface, std::uint32_t version) {
  // Binds at the lower of the offered and the highest handled version: of an offered wl_compositor
  // 6 version 4 is bound, of an offered 3 version 3. A higher one could send events that the
  // listener tables have no entry for.
  auto bind = [&](const wl_interface* type, std::uint32_t highest) {
    return wl_registry_bind(globals_->Registry, name, type, std::min(version, highest));
  };
  std::string_view kind = interface;
  // The null checks make the first announcement win, so a second global of the same kind cannot
  // replace a proxy in use. Outputs have no such check, since there may be several.
  if (kind == wl_compositor_interface.name && compositor_ == nullptr) {
    // Version 4 brings wl_surface.damage_buffer, which Commit and ApplyCursor use.
    compositor_ = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
  } else if (kind == wl_shm_interface.name && shm_ == nullptr) {
    shm_ = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
  } else if (kind == xdg_wm_base_interface.name && wmBase_ == nullptr) {
    wmBase_ = static_cast<xdg_wm_base*>(bind(&xdg_wm_base_interface, 1));
    // The compositor pings to learn whether the program still responds. The answer is sent only
    // when events are dispatched, so a long stall in the framework can make the window count as
    // hung.
    static const xdg_wm_base_listener kPing = {
        .ping = [](void*, xdg_wm_base* base, std::uint32_t serial) {
          xdg_wm_base_pong(base, serial);
        }};
    xdg_wm_base_add_listener(wmBase_, &kPing, this);
  } else if (kind == zwlr_layer_shell_v1_interface.name && layerShell_ == nullptr) {
    // Version 4 brings keyboard focus on demand; CreateRole checks which version it got.
    layerShell_ = static_cast<zwlr_layer_shell_v1*>(bind(&zwlr_layer_shell_v1_interface, 4));
  } else if (kind == zxdg_decoration_manager_v1_interface.name && decorations_ == nullptr) {
    decorations_ =
        static_cast<zxdg_decoration_manager_v1*>(bind(&zxdg_decoration_manager_v1_interface, 1));
  } else if (kind == wp_viewporter_interface.name && viewporter_ == nullptr) {
    viewporter_ = static_cast<wp_viewporter*>(bind(&wp_viewporter_interface, 1));
  } else if (kind == wp_fractional_scale_manager_v1_interface.name && fractionalScale_ == nullptr) {
    fractionalScale_ = static_cast<wp_fractional_scale_manager_v1*>(
        bind(&wp_fractional_scale_manager_v1_interface, 1));
  } else if (kind == wl_seat_interface.name && seat_ == nullptr) {
    BindSeat(name, version);
  } else if (kind == wl_output_interface.name) {
    AddOutput(name, version);
  }
}

// Only outputs are tracked by name, so the removal of another kind of global finds nothing and is
// ignored.
void WaylandBackend::OnGlobalRemove(std::uint32_t name) {
  auto found = std::find_if(outputs_.begin(), outputs_.end(),
                            [name](const auto& output) { return output->Name == name; });
  if (found == outputs_.end()) return;
  wl_output* gone = (*found)->Proxy;
  // The records hold raw output pointers, so these are taken out before the proxy is destroyed. A
  // window that was on this output gets its scale worked out again from those that remain.
  for (auto& [id, record] : windows_) {
    auto& on = record->Outputs;
    if (std::erase(on, gone) > 0) OnOutputsChanged(*record);
  }
  wl_output_destroy(gone);
  outputs_.erase(found);
}

void WaylandBackend::AddOutput(std::uint32_t name, std::uint32_t version) {
  auto output = std::make_unique<Output>();
  output->Backend = this;
  output->Name = name;
  // Version 2 is the first with the scale and done events; at version 1 neither arrives and Scale
  // stays 1.
  output->Proxy = static_cast<wl_output*>(
      wl_registry_bind(globals_->Registry, name, &wl_output_interface, std::min(version, 2u)));
  static const wl_output_listener kOutput = {
      .geometry = Ignore<wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                         std::int32_t, const char*, const char*, std::int32_t>,
      .mode =
          [](void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height,
             std::int32_t) {
            // A compositor may list modes that are not in use; only the current one gives the
            // size.
            if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
            static_cast<Output*>(data)->Width = width;
            static_cast<Output*>(data)->Height = height;
          },
      .done =
          [](void* data, wl_output* proxy) {
            // A new scale reaches the windows on the output.
            auto& output = *static_cast<Output*>(data);
            // done closes a group of output events, so windows are told once, when the new scale
            // and mode have both been stored.
            for (auto& [id, record] : output.Backend->windows_) {
              auto& on = record->Outputs;
              if (std::find(on.begin(), on.end(), proxy) != on.end()) {
                output.Backend->OnOutputsChanged(*record);
              }
            }
          },
      .scale = [](void* data, wl_output*,
                  std::int32_t factor) { static_cast<Output*>(data)->Scale = std::max(1, factor); },
      .name = Ignore<wl_output*, const char*>,
      .description = Ignore<wl_output*, const char*>,
  };
  // The listener gets the pointee's address, which the move into outputs_ on the next line does
  // not change.
  wl_output_add_listener(output->Proxy, &kOutput, output.get());
  outputs_.push_back(std::move(output));
}

// Capped at version 5. The keyboard's repeat_info comes with version 4, so an older seat leaves
// the repeat settings as WaylandKeyboard has them.
void WaylandBackend::BindSeat(std::uint32_t name, std::uint32_t version) {
  seat_ = static_cast<wl_seat*>(
      wl_registry_bind(globals_->Registry, name, &wl_seat_interface, std::min(version, 5u)));
  static const wl_seat_listener kSeat = {
      .capabilities =
          [](void* data, wl_seat*, std::uint32_t capabilities) {
            static_cast<WaylandBackend*>(data)->OnSeatCapabilities(capabilities);
          },
      .name = Ignore<wl_seat*, const char*>,
  };
  wl_seat_add_listener(seat_, &kSeat, this);
}

// Runs whenever the seat's devices change. Comparing each capability with the proxy already held
// means that a repeated event neither makes a second proxy nor destroys one twice.
void WaylandBackend::OnSeatCapabilities(std::uint32_t capabilities) {
  bool hasPointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
  bool hasKeyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
  if (hasPointer && pointer_ == nullptr) {
    pointer_ = wl_seat_get_pointer(seat_);
    static const wl_pointer_listener kPointer = {
        .enter =
            [](void* data, wl_pointer*, std::uint32_t serial, wl_surface* surface, wl_fixed_t x,
               wl_fixed_t y) {
              static_cast<WaylandBackend*>(data)->OnPointerEnter(serial, surface, x, y);
            },
        .leave = [](void* data, wl_pointer*, std::uint32_t,
                    wl_surface*) { static_cast<WaylandBackend*>(data)->OnPointerLeave(); },
        .motion =
            [](void* data, wl_pointer*, std::uint32_t time, wl_fixed_t x, wl_fixed_t y) {
              static_cast<WaylandBackend*>(data)->OnPointerMotion(time, x, y);
            },
        .button =
            [](void* data, wl_pointer*, std::uint32_t serial, std::uint32_t time,
               std::uint32_t button, std::uint32_t state) {
              static_cast<WaylandBackend*>(data)->OnPointerButton(serial, time, button, state);
            },
        .axis = Ignore<wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t>,
        .frame = Ignore<wl_pointer*>,
        .axis_source = Ignore<wl_pointer*, std::uint32_t>,
        .axis_stop = Ignore<wl_pointer*, std::uint32_t, std::uint32_t>,
        .axis_discrete = Ignore<wl_pointer*, std::uint32_t, std::int32_t>,
        .axis_value120 = Ignore<wl_pointer*, std::uint32_t, std::int32_t>,
    };
    wl_pointer_add_listener(pointer_, &kPointer, this);
  } else if (!hasPointer && pointer_ != nullptr) {
    // A destroyed proxy sends no leave event, so the leave is played here. Otherwise the window
    // would keep its hover state and held buttons.
    OnPointerLeave();
    wl_pointer_destroy(pointer_);
    pointer_ = nullptr;
  }
  if (hasKeyboard && keyboard_ == nullptr) {
    keyboard_ = wl_seat_get_keyboard(seat_);
    static const wl_keyboard_listener kKeyboard = {
        .keymap =
            [](void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd,
               std::uint32_t size) {
              static_cast<WaylandBackend*>(data)->keys_->SetKeymap(format, fd, size);
            },
        .enter =
            [](void* data, wl_keyboard*, std::uint32_t, wl_surface* surface, wl_array* keys) {
              static_cast<WaylandBackend*>(data)->OnKeyboardEnter(surface, keys);
            },
        .leave = [](void* data, wl_keyboard*, std::uint32_t,
                    wl_surface*) { static_cast<WaylandBackend*>(data)->OnKeyboardLeave(); },
        .key =
            [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t time, std::uint32_t key,
               std::uint32_t state) {
              static_cast<WaylandBackend*>(data)->OnKey(time, key, state);
            },
        .modifiers =
            [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed,
               std::uint32_t latched, std::uint32_t locked, std::uint32_t group) {
              static_cast<WaylandBackend*>(data)->keys_->SetModifiers(depressed, latched, locked,
                                                                      group);
            },
        .repeat_info =
            [](void* data, wl_keyboard*, std::int32_t rate, std::int32_t delay) {
              static_cast<WaylandBackend*>(data)->keys_->SetRepeat(rate, delay);
            },
    };
    wl_keyboard_add_listener(keyboard_, &kKeyboard, this);
  } else if (!hasKeyboard && keyboard_ != nullptr) {
    // As with the pointer: this stops a repeating key and queues FocusOut, which no event would do
    // any more.
    OnKeyboardLeave();
    wl_keyboard_destroy(keyboard_);
    keyboard_ = nullptr;
  }
}

// --- Window records ---

WaylandBackend::WindowRecord* WaylandBackend::Find(WindowId window) const {
  // Returns null for 0 and for windows already destroyed, so callers can pass a remembered id
  // without checking it first.
  auto found = windows_.find(window);
  return found == windows_.end() ? nullptr : found->second.get();
}

WaylandBackend::WindowRecord* WaylandBackend::FindBySurface(const wl_surface* surface) const {
  // libwayland passes null for a surface that was destroyed on this side while the event was on
  // its way.
  if (surface == nullptr) return nullptr;
  for (const auto& [id, record] : windows_) {
    if (record->Surface == surface) return record.get();
  }
  return nullptr;
}

// --- Windows ---

WindowId WaylandBackend::CreateNativeWindow(const WindowParams& params) {
  // Makes the record and its surface but gives it no role, so nothing can appear until
  // ShowNativeWindow. Returns 0 when no surface could be made.
  auto record = std::make_unique<WindowRecord>();
  WindowRecord& r = *record;
  r.Backend = this;
  r.Id = nextWindow_++;
  r.Params = params;
  r.Caption = params.Caption;
  // Both bits are needed. Tool tips become popups, ignore scale reports and follow their owner's
  // density.
  r.Tooltip = (params.Style & kStylePopup) != 0 && (params.ExStyle & kExStyleToolWindow) != 0;
  int width = std::clamp(params.Width, 1, kMaxSide);
  int height = std::clamp(params.Height, 1, kMaxSide);
  r.Bounds = {params.X, params.Y, params.X + width, params.Y + height};
  r.PixelsPerInch = pixelsPerInch_;
  // A first value from the parent. CreatePopupRole takes the density again from the owner it finds
  // when the tip is shown, which may be another window.
  if (const WindowRecord* owner = Find(params.Parent); owner != nullptr && r.Tooltip) {
    r.PixelsPerInch = owner->PixelsPerInch;
  }
  UpdateLogicalSize(r);

  r.Surface = wl_compositor_create_surface(compositor_);
  if (r.Surface == nullptr) return 0;
  static const wl_surface_listener kSurface = {
      .enter =
          [](void* data, wl_surface*, wl_output* output) {
            auto& record = *static_cast<WindowRecord*>(data);
            record.Outputs.push_back(output);
            record.Backend->OnOutputsChanged(record);
          },
      .leave =
          [](void* data, wl_surface*, wl_output* output) {
            auto& record = *static_cast<WindowRecord*>(data);
            if (std::erase(record.Outputs, output) > 0) record.Backend->OnOutputsChanged(record);
          },
  };
  // r still refers to the same record after the unique_ptr moves into windows_ below, so this
  // pointer stays good.
  wl_surface_add_listener(r.Surface, &kSurface, &r);
  if (UsesFractionalScale()) {
    r.Viewport = wp_viewporter_get_viewport(viewporter_, r.Surface);
    r.Fractional = wp_fractional_scale_manager_v1_get_fractional_scale(fractionalScale_, r.Surface);
    static const wp_fractional_scale_v1_listener kFractional = {
        .preferred_scale = [](void* data, wp_fractional_scale_v1*, std::uint32_t scale) {
          auto& record = *static_cast<WindowRecord*>(data);
          // In 120ths: 180 means a scale of 1.5, which is 144 dpi.
          record.PreferredScale = static_cast<int>(scale);
          record.Backend->OnSurfaceScale(record, record.PreferredScale);
        }};
    wp_fractional_scale_v1_add_listener(r.Fractional, &kFractional, &r);
  } else if (viewporter_ != nullptr) {
    // Densities that are no whole multiple of 96 still show at their size.
    r.Viewport = wp_viewporter_get_viewport(viewporter_, r.Surface);
  }
  WindowId id = r.Id;
  windows_[id] = std::move(record);
  // The scale that arrives in this round trip lands in ScaleBeforeShown, as the window is not
  // visible yet. The result is not checked: without an answer the window keeps the default
  // density. Tool tips skip the wait, since OnSurfaceScale ignores them.
  if (windows_[id]->Fractional != nullptr && !windows_[id]->Tooltip) {
    // A compositor that knows the preferred scale at once tells it now: the
    // framework then draws the first picture at it (DpiChanged).
    RoundTrip(Clock() + kScaleAnswerMs);
  }
  return id;
}

void WaylandBackend::DestroyNativeWindow(WindowId window) {
  auto found = windows_.find(window);
  if (found == windows_.end()) return;
  WindowRecord& r = *found->second;
  // The remembered ids are cleared first, so that later events do not go to a window that is gone.
  if (capture_ == window) capture_ = 0;
  if (pointerWindow_ == window) pointerWindow_ = 0;
  if (keyboardWindow_ == window) {
    // Key repeat sends its events to keyboardWindow_, so it must not outlive it.
    StopRepeat();
    keyboardWindow_ = 0;
  }
  // The bridge is null when the backend's destructor gets here, or when Start failed.
  if (accessibility_ != nullptr) accessibility_->SetContent(window, nullptr);
  // Tool tips on this window go with it: the compositor would end them anyway.
  HideToolTipsOn(window);
  // The shell protocols want the role object gone before its wl_surface.
  DestroyRole(r);
  // A pending frame callback points at this record and would otherwise be delivered after it is
  // freed.
  if (r.FrameDone != nullptr) wl_callback_destroy(r.FrameDone);
  if (r.Fractional != nullptr) wp_fractional_scale_v1_destroy(r.Fractional);
  if (r.Viewport != nullptr) wp_viewport_destroy(r.Viewport);
  r.Buffers = {};
  wl_surface_destroy(r.Surface);
  Flush();
  windows_.erase(found);
  // Drops events that are still queued for this window, so that the framework is not handed an id
  // it has already destroyed.
  events_.DropWindowEvents(window);
}

// Must run after a change of Bounds, and after a change of density that comes with no new bounds.
void WaylandBackend::UpdateLogicalSize(WindowRecord& r) {
  r.LogicalWidth = LogicalLength(r.Bounds.Width(), r.PixelsPerInch);
  r.LogicalHeight = LogicalLength(r.Bounds.Height(), r.PixelsPerInch);
}

// Stores the bounds and sends only what Wayland can act on. A layer surface or toplevel takes the
// size alone, since the compositor decides its place; a popup takes both.
void WaylandBackend::SetWindowBounds(WindowId window, const Rect& bounds) {
  WindowRecord* r = Find(window);
  if (r == nullptr) return;
  int width = std::clamp(bounds.Width(), 1, kMaxSide);
  int height = std::clamp(bounds.Height(), 1, kMaxSide);
  bool sized = width != r->Bounds.Width() || height != r->Bounds.Height();
  bool moved = bounds.Left != r->Bounds.Left || bounds.Top != r->Bounds.Top;
  r->Bounds = {bounds.Left, bounds.Top, bounds.Left + width, bounds.Top + height};
  // The framework has answered DpiChanged: its next picture is at the new density.
  r->AwaitingRescale = false;
  int oldWidth = r->LogicalWidth;
  int oldHeight = r->LogicalHeight;
  UpdateLogicalSize(*r);
  bool logicalChanged = oldWidth != r->LogicalWidth || oldHeight != r->LogicalHeight;
  // After a pure density change the logical size is often the same: 300 pixels at 96 dpi and 600
  // at 192 are both 300 units. Nothing is sent then.
  if ((r->Layer != nullptr || r->Toplevel != nullptr) && logicalChanged) {
    // The size is double-buffered state and takes effect with the next surface commit, which
    // brings the new picture.
    ApplySize(*r);
  } else if (r->Popup != nullptr && (sized || moved)) {
    // A popup goes where it is put when it is made: made again there.
    DestroyRole(*r);
    CreateRole(*r);
  }
  Flush();
}

// Gives back what the framework last set, not where the compositor put the window. An unknown
// window gives an empty rectangle.
Rect WaylandBackend::GetWindowBounds(WindowId window) {
  const WindowRecord* r = Find(window);
  return r != nullptr ? r->Bounds : Rect{};
}

void WaylandBackend::ShowNativeWindow(WindowId window, bool visible) {
  WindowRecord* r = Find(window);
  if (r == nullptr || r->Visible == visible) return;
  // Set before the stored scale is replayed, because OnSurfaceScale would only store it again for
  // a hidden window.
  r->Visible = visible;
  if (visible) {
    // Done before the role is made, so AwaitingRescale already holds back the old picture when the
    // first configure comes. exchange clears the value, so it is told once.
    if (int scale = std::exchange(r->ScaleBeforeShown, 0); scale > 0) OnSurfaceScale(*r, scale);
    CreateRole(*r);
  } else {
    // Popups must be gone before the surface they hang on loses its role.
    HideToolTipsOn(window);
    DestroyRole(*r);
  }
  Flush();
}

// Gives the surface a role and commits it without a buffer, which asks the compositor for the
// first configure. A picture may be attached only after that is acknowledged, so Configured starts
// false and Commit waits for it. Calling this with a role in place does nothing.
void WaylandBackend::CreateRole(WindowRecord& r) {
  if (r.XdgSurface != nullptr || r.Layer != nullptr) return;
  r.Configured = false;
  if (r.Tooltip) {
    WindowRecord* owner = OwnerOf(r);
    // Without a shown owner, or without xdg-shell, a tool tip cannot be shown.
    if (owner == nullptr || wmBase_ == nullptr) return;
    // Remembered so that HideToolTipsOn can end this popup with its owner.
    r.Owner = owner->Id;
    CreatePopupRole(r, *owner);
    return;
  }
  if (layerShell_ != nullptr) {
    // The null output leaves the choice of screen to the compositor.
    r.Layer = zwlr_layer_shell_v1_get_layer_surface(layerShell_, r.Surface, nullptr,
                                                    ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "quellon");
    static const zwlr_layer_surface_v1_listener kLayer = {
        .configure =
            [](void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial, std::uint32_t,
               std::uint32_t) {
              // The size offered is ignored, because the framework decides it. The acknowledgement
              // has to precede the commit that answers it, which OnConfigured may make at once.
              zwlr_layer_surface_v1_ack_configure(layer, serial);
              auto& record = *static_cast<WindowRecord*>(data);
              record.Backend->OnConfigured(record);
            },
        .closed =
            [](void* data, zwlr_layer_surface_v1*) {
              auto& record = *static_cast<WindowRecord*>(data);
              // Only a request: the window and its role stay until the framework destroys or hides
              // it.
              record.Backend->QueueWindowEvent(Event::Kind::CloseRequest, record.Id);
            },
    };
    zwlr_layer_surface_v1_add_listener(r.Layer, &kLayer, &r);
    ApplySize(r);
    // Without an anchor the surface is centred, and layer-shell then demands a nonzero width and
    // height, hence ApplySize before this.
    zwlr_layer_surface_v1_set_anchor(r.Layer, 0);
    // Before version 4 the choice is between exclusive focus and none, so the keyboard is taken
    // exclusively there.
    bool onDemand = zwlr_layer_surface_v1_get_version(r.Layer) >= 4;
    zwlr_layer_surface_v1_set_keyboard_interactivity(
        r.Layer, onDemand ? ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_ON_DEMAND
                          : ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
    wl_surface_commit(r.Surface);
    return;
  }
  // Reached only without layer-shell, where Start has made sure that wmBase_ exists.
  CreateXdgSurface(r);
  r.Toplevel = xdg_surface_get_toplevel(r.XdgSurface);
  static const xdg_toplevel_listener kToplevel = {
      .configure = Ignore<xdg_toplevel*, std::int32_t, std::int32_t, wl_array*>,
      .close =
          [](void* data, xdg_toplevel*) {
            auto& record = *static_cast<WindowRecord*>(data);
            record.Backend->QueueWindowEvent(Event::Kind::CloseRequest, record.Id);
          },
      .configure_bounds = Ignore<xdg_toplevel*, std::int32_t, std::int32_t>,
      .wm_capabilities = Ignore<xdg_toplevel*, wl_array*>,
  };
  xdg_toplevel_add_listener(r.Toplevel, &kToplevel, &r);
  xdg_toplevel_set_app_id(r.Toplevel, "quellon");
  ApplyTitle(r);
  ApplySize(r);
  if (decorations_ != nullptr) {
    // The program draws its own caption bar.
    r.Decoration = zxdg_decoration_manager_v1_get_toplevel_decoration(decorations_, r.Toplevel);
    static const zxdg_toplevel_decoration_v1_listener kDecoration = {
        .configure = Ignore<zxdg_toplevel_decoration_v1*, std::uint32_t>};
    zxdg_toplevel_decoration_v1_add_listener(r.Decoration, &kDecoration, &r);
    zxdg_toplevel_decoration_v1_set_mode(r.Decoration,
                                         ZXDG_TOPLEVEL_DECORATION_V1_MODE_CLIENT_SIDE);
  }
  // The commit without a buffer that starts the configure exchange.
  wl_surface_commit(r.Surface);
}

// Finds a window a tool tip can hang on, or null. A stale or zero id among the candidates is
// harmless, since Find gives null for it; the last resort is any shown window.
WaylandBackend::WindowRecord* WaylandBackend::OwnerOf(const WindowRecord& r) const {
  // Tests for a live role, not for Visible, because a popup's parent must have its role already.
  // Tool tips are never parents.
  auto shown = [](const WindowRecord* record) {
    return record != nullptr && !record->Tooltip &&
           (record->Toplevel != nullptr || record->Layer != nullptr);
  };
  // A popup needs a parent surface; a tool tip made without an owner goes
  // on the window the pointer is on, else the one with the keyboard.
  for (WindowId candidate : {r.Params.Parent, pointerWindow_, keyboardWindow_}) {
    if (WindowRecord* record = Find(candidate); shown(record)) return record;
  }
  for (const auto& [id, record] : windows_) {
    if (shown(record.get())) return record.get();
  }
  return nullptr;
}

// The part that toplevels and popups share. wmBase_ must not be null, and the caller must add a
// toplevel or popup role before it commits the surface.
void WaylandBackend::CreateXdgSurface(WindowRecord& r) {
  static const xdg_surface_listener kXdgSurface = {
      .configure = [](void* data, xdg_surface* surface, std::uint32_t serial) {
        xdg_surface_ack_configure(surface, serial);
        auto& record = *static_cast<WindowRecord*>(data);
        record.Backend->OnConfigured(record);
      }};
  r.XdgSurface = xdg_wm_base_get_xdg_surface(wmBase_, r.Surface);
  xdg_surface_add_listener(r.XdgSurface, &kXdgSurface, &r);
}

// Places the tip relative to its owner, because a Wayland client does not know screen positions.
// The difference between the two framework bounds becomes an anchor inside the owner plus an
// offset.
void WaylandBackend::CreatePopupRole(WindowRecord& r, WindowRecord& owner) {
  // A tool tip is drawn at its owner's density.
  r.PixelsPerInch = owner.PixelsPerInch;
  UpdateLogicalSize(r);
  // The offset from the owner, in the owner's logical units; the anchor
  // must lie inside the owner, the rest is an offset from it.
  auto logical = [&owner](int device) {
    return static_cast<int>(
        MulDivRounded(device, Scale::kNormalPixelsPerInch, std::max(owner.PixelsPerInch, 1)));
  };
  // With the owner's left edge at 100 and the tip's at 250, at 144 dpi, this is 150 × 96 / 144 =
  // 100 units.
  int dx = logical(r.Bounds.Left - owner.Bounds.Left);
  int dy = logical(r.Bounds.Top - owner.Bounds.Top);
  // For an owner 400 units wide, dx 450 gives anchor 399 and offset 51, while dx -20 gives anchor
  // 0 and offset -20. The sum stays dx either way.
  int anchorX = std::clamp(dx, 0, std::max(owner.LogicalWidth - 1, 0));
  int anchorY = std::clamp(dy, 0, std::max(owner.LogicalHeight - 1, 0));
  xdg_positioner* positioner = xdg_wm_base_create_positioner(wmBase_);
  xdg_positioner_set_size(positioner, r.LogicalWidth, r.LogicalHeight);
  xdg_positioner_set_anchor_rect(positioner, anchorX, anchorY, 1, 1);
  // A top left anchor with bottom right gravity puts the popup's own top left corner on the anchor
  // point plus the offset.
  xdg_positioner_set_anchor(positioner, XDG_POSITIONER_ANCHOR_TOP_LEFT);
  xdg_positioner_set_gravity(positioner, XDG_POSITIONER_GRAVITY_BOTTOM_RIGHT);
  xdg_positioner_set_offset(positioner, dx - anchorX, dy - anchorY);
  // Near a screen edge the compositor may slide the tip back into view, so it can end up elsewhere
  // than its Bounds say.
  xdg_positioner_set_constraint_adjustment(
      positioner,
      XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_X | XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_Y);
  CreateXdgSurface(r);
  // For a layer owner XdgSurface is null, so the popup starts without a parent and gets it from
  // the layer surface below.
  r.Popup = xdg_surface_get_popup(r.XdgSurface, owner.XdgSurface, positioner);
  // The compositor has taken the positioner's values with the get_popup request, so it is no
  // longer needed.
  xdg_positioner_destroy(positioner);
  static const xdg_popup_listener kPopup = {
      .configure = Ignore<xdg_popup*, std::int32_t, std::int32_t, std::int32_t, std::int32_t>,
      .popup_done =
          [](void* data, xdg_popup*) {
            // The compositor dismissed it; the framework still counts it shown.
            auto& record = *static_cast<WindowRecord*>(data);
            // Visible stays true, so a plain show does nothing now; a hide followed by a show
            // makes the popup again.
            record.Backend->DestroyRole(record);
          },
      .repositioned = Ignore<xdg_popup*, std::uint32_t>,
  };
  xdg_popup_add_listener(r.Popup, &kPopup, &r);
  // Has to come before the first commit, which is an error for a popup without a parent.
  if (owner.Layer != nullptr) zwlr_layer_surface_v1_get_popup(owner.Layer, r.Popup);
  xdg_surface_set_window_geometry(r.XdgSurface, 0, 0, r.LogicalWidth, r.LogicalHeight);
  wl_surface_commit(r.Surface);
}

// Takes the window off the screen but keeps its surface, record and picture, so CreateRole can
// show it again. Does no harm to a window without a role.
void WaylandBackend::DestroyRole(WindowRecord& r) {
  bool hadRole = r.Popup != nullptr || r.Toplevel != nullptr || r.Layer != nullptr;
  // Before the first configure no buffer was attached, so there is nothing to take off.
  if (hadRole && r.Configured) {
    // Unmapped without a buffer: a role made again must start from none.
    wl_surface_attach(r.Surface, nullptr, 0, 0);
    wl_surface_commit(r.Surface);
  }
  // The order matters: the decoration goes before its toplevel, and popup or toplevel before their
  // xdg_surface. The reverse is a protocol error, which ends the connection.
  if (r.Decoration != nullptr) zxdg_toplevel_decoration_v1_destroy(r.Decoration);
  if (r.Popup != nullptr) xdg_popup_destroy(r.Popup);
  if (r.Toplevel != nullptr) xdg_toplevel_destroy(r.Toplevel);
  if (r.XdgSurface != nullptr) xdg_surface_destroy(r.XdgSurface);
  if (r.Layer != nullptr) zwlr_layer_surface_v1_destroy(r.Layer);
  r.Decoration = nullptr;
  r.Popup = nullptr;
  r.Toplevel = nullptr;
  r.XdgSurface = nullptr;
  r.Layer = nullptr;
  r.Owner = 0;
  // Closes Commit until the next role has had its own first configure.
  r.Configured = false;
  // Shown again, the whole picture goes out.
  r.Damage = {0, 0, r.PictureWidth, r.PictureHeight};
}

// Sends a picture that was presented before the compositor was ready. On later configures with
// nothing new to show, Commit returns without doing anything.
void WaylandBackend::OnConfigured(WindowRecord& r) {
  r.Configured = true;
  Commit(r);
}

void WaylandBackend::ApplyTitle(WindowRecord& r) {
  // Layer surfaces and popups have no title; the caption stays in the record until a toplevel
  // exists.
  if (r.Toplevel == nullptr) return;
  // As on X11: a window without a title bar of its own is named as the
  // application, which is what the desktop's task list shows.
  bool framed = (r.Params.Style & kStyleCaption) == kStyleCaption;
  std::string title =
      TextToUtf8(!framed && !applicationTitle_.empty() ? applicationTitle_ : r.Caption);
  xdg_toplevel_set_title(r.Toplevel, title.c_str());
}

void WaylandBackend::ApplySize(WindowRecord& r) {
  if (r.Layer != nullptr) {
    zwlr_layer_surface_v1_set_size(r.Layer, static_cast<std::uint32_t>(r.LogicalWidth),
                                   static_cast<std::uint32_t>(r.LogicalHeight));
  } else if (r.Toplevel != nullptr) {
    // Equal minimum and maximum fix the size, so the compositor is not offered a window it can
    // resize.
    xdg_toplevel_set_min_size(r.Toplevel, r.LogicalWidth, r.LogicalHeight);
    xdg_toplevel_set_max_size(r.Toplevel, r.LogicalWidth, r.LogicalHeight);
    xdg_surface_set_window_geometry(r.XdgSurface, 0, 0, r.LogicalWidth, r.LogicalHeight);
  }
}

// Ends only the popups' roles. No record is erased, so the loop's iterators stay valid.
void WaylandBackend::HideToolTipsOn(WindowId owner) {
  for (auto& [id, other] : windows_) {
    if (other->Popup != nullptr && other->Owner == owner) DestroyRole(*other);
  }
}

void WaylandBackend::SetWindowTitle(WindowId window, const std::string& title) {
  WindowRecord* r = Find(window);
  if (r == nullptr) return;
  r->Caption = title;
  ApplyTitle(*r);
  Flush();
}

void WaylandBackend::SetApplicationTitle(const std::string& title) {
  applicationTitle_ = title;
  if (accessibility_ != nullptr) accessibility_->SetApplicationName(TextToUtf8(title));
  // Windows without a caption style show the application's title, so a new one has to be sent for
  // them too.
  for (auto& [id, record] : windows_) ApplyTitle(*record);
  Flush();
}

void WaylandBackend::SetAccessibleContent(WindowId window, IAccessibleContent* content) {
  // Null content passes even for an unknown window, so content can still be detached after the
  // window is gone.
  if (content != nullptr && Find(window) == nullptr) return;
  accessibility_->SetContent(window, content);
}

void WaylandBackend::AccessibleFocusChanged(WindowId window, int item) {
  accessibility_->FocusChanged(window, item);
}

// Tells the framework what it must not expect here: window positions it asks for are not honoured.
// Moving by the compositor needs an xdg toplevel and a seat, the same things RunMoveSizeLoop
// checks.
BackendCapabilities WaylandBackend::Capabilities() {
  BackendCapabilities capabilities;
  capabilities.PlacesWindows = false;
  capabilities.ReportsScaleChanges = true;
  capabilities.MovesAndSizesWindows = layerShell_ == nullptr && seat_ != nullptr;
  return capabilities;
}

// Despite its name it returns at once. Only a move is handled, and only while a button is held,
// because the compositor accepts the request on the strength of that press's serial.
void WaylandBackend::RunMoveSizeLoop(WindowId window, MoveSizeEdge edge) {
  WindowRecord* r = Find(window);
  if (r == nullptr || r->Toplevel == nullptr || seat_ == nullptr || edge != MoveSizeEdge::Move ||
      buttonsHeld_ == 0) {
    return;
  }
  // The compositor takes the pointer and carries the move on by itself.
  capture_ = 0;
  // capture_ was cleared first, so when the compositor takes the pointer away OnPointerLeave
  // reports no CaptureLost for a move the program started itself.
  xdg_toplevel_move(r->Toplevel, seat_, pressSerial_);
  Flush();
}

// The first output with a known mode, placed at the origin; the fixed size stands in until one has
// reported.
Rect WaylandBackend::PrimaryScreenBounds() {
  for (const auto& output : outputs_) {
    if (output->Width > 0 && output->Height > 0) return {0, 0, output->Width, output->Height};
  }
  return {0, 0, 1024, 768};
}

// --- Scale ---

void WaylandBackend::OnOutputsChanged(WindowRecord& r) {
  // The fractional scale, where offered, says it all.
  if (r.Fractional != nullptr || r.Outputs.empty()) return;
  // The largest scale among the window's outputs wins: across one at 1 and one at 2 it is drawn at
  // 2, so it is sharp on both. On no output at all it keeps the density it had.
  int scale = 1;
  for (wl_output* proxy : r.Outputs) {
    for (const auto& output : outputs_) {
      if (output->Proxy == proxy) scale = std::max(scale, output->Scale);
    }
  }
  OnSurfaceScale(r, scale * kWaylandScaleUnit);
}

// Turns a reported scale into a density and asks the framework to redraw. A fixed scale and tool
// tips are left out. For a hidden window only the latest report is kept, for ShowNativeWindow.
void WaylandBackend::OnSurfaceScale(WindowRecord& r, int scale120) {
  if (scaleFixed_ || r.Tooltip || scale120 <= 0) return;
  if (!r.Visible) {
    r.ScaleBeforeShown = scale120;
    return;
  }
  int dpi = UsablePixelsPerInch(PixelsPerInchOfScale(scale120));
  // Repeated reports of the same density end here and cause no event and no wait.
  if (dpi == r.PixelsPerInch) return;
  r.PixelsPerInch = dpi;
  // From now on Commit shows nothing until SetWindowBounds is called or a picture of the expected
  // size arrives.
  r.AwaitingRescale = true;
  Event event;
  event.Type = Event::Kind::DpiChanged;
  event.Window = r.Id;
  event.X = dpi;
  event.Area = BoundsAtDensity(r.Bounds, r.LogicalWidth, r.LogicalHeight, dpi);
  Queue(event);
}

// --- Pixels ---

void WaylandBackend::Present(WindowId window, const PixelView& pixels, const Rect& dirty) {
  // The pixels are copied into the record, so the caller's buffer need not outlive the call, and
  // the picture can go out later without the framework's help.
  WindowRecord* r = Find(window);
  if (r == nullptr || pixels.Pixels == nullptr || pixels.Width <= 0 || pixels.Height <= 0) return;
  // A new size starts a blank picture that is damaged all over, as the old pixels no longer line
  // up.
  if (pixels.Width != r->PictureWidth || pixels.Height != r->PictureHeight) {
    r->PictureWidth = std::min(pixels.Width, kMaxSide);
    r->PictureHeight = std::min(pixels.Height, kMaxSide);
    r->Picture.assign(static_cast<std::size_t>(r->PictureWidth) * r->PictureHeight, 0);
    r->Damage = {0, 0, r->PictureWidth, r->PictureHeight};
    r->HasPicture = false;
  }
  // Clipped to the picture, so a dirty area that reaches outside it cannot make the copy overrun.
  Rect area = dirty.Intersect({0, 0, r->PictureWidth, r->PictureHeight});
  if (!r->HasPicture) area = {0, 0, r->PictureWidth, r->PictureHeight};
  for (int y = area.Top; y < area.Bottom; ++y) {
    std::copy_n(pixels.Row(y) + area.Left, area.Width(),
                r->Picture.data() + static_cast<std::size_t>(y) * r->PictureWidth + area.Left);
  }
  r->HasPicture = true;
  // United with the earlier damage, because previous pictures may still be waiting to go out.
  r->Damage = r->Damage.Union(area);
  // A picture at the density asked for ends the wait for one.
  Scale scale(r->PixelsPerInch);
  // A window of 200 × 100 units at 144 dpi is waiting for 300 × 150 pixels. This ends the wait
  // even when no SetWindowBounds came.
  if (r->PictureWidth == scale.Apply(r->LogicalWidth) &&
      r->PictureHeight == scale.Apply(r->LogicalHeight)) {
    r->AwaitingRescale = false;
  }
  Commit(*r);
  Flush();
}

// Puts the stored picture on the surface if everything is ready, and otherwise leaves it with its
// damage for a later call. Present, OnConfigured and the frame callback all call it without
// checking first.
void WaylandBackend::Commit(WindowRecord& r) {
  if (!r.Configured || !r.HasPicture || r.AwaitingRescale || r.Damage.IsEmpty()) return;
  // Through the viewport at fractional densities; at N × 96 dpi a buffer
  // of scale N, padded to a multiple of N.
  int integerScale = IntegerScaleOf(r.PixelsPerInch);
  // The viewport is used for a surface with a fractional scale object, or when the density is no
  // whole multiple of 96, for which integerScale is 0.
  bool viewport = r.Viewport != nullptr && (r.Fractional != nullptr || integerScale == 0);
  // At 192 dpi without the fractional protocol this is 2, and a picture 301 pixels wide gets a
  // buffer of 302. At 144 dpi it is 1, and the viewport, where there is one, shrinks the buffer to
  // the logical size.
  int bufferScale = viewport || integerScale == 0 ? 1 : integerScale;
  int width = PaddedLength(r.PictureWidth, bufferScale);
  int height = PaddedLength(r.PictureHeight, bufferScale);
  WaylandShmBuffer* buffer = nullptr;
  for (auto& candidate : r.Buffers) {
    // The compositor may still be reading a busy buffer, so writing to it could show a half-drawn
    // picture.
    if (candidate != nullptr && candidate->Busy()) continue;
    // Idle buffers of another size are replaced here, so after a resize each one is renewed only
    // when its turn comes.
    if (candidate == nullptr || candidate->Width() != width || candidate->Height() != height) {
      candidate = WaylandShmBuffer::Create(shm_, width, height);
    }
    buffer = candidate.get();
    if (buffer != nullptr) break;
  }
  // Both still read by the compositor: the next frame callback or release
  // brings the picture.
  if (buffer == nullptr) return;
  PixelView picture{r.Picture.data(), r.PictureWidth, r.PictureHeight, r.PictureWidth};
  // Fill gets the whole picture, not just the damage, because this buffer may have missed the
  // frames that went out through the other one.
  wl_surface_attach(r.Surface, buffer->Fill(picture), 0, 0);
  wl_surface_set_buffer_scale(r.Surface, bufferScale);
  if (r.Viewport != nullptr) {
    // -1 for both sides removes the destination set earlier, so the buffer scale alone decides the
    // size again.
    wp_viewport_set_destination(r.Viewport, viewport ? r.LogicalWidth : -1,
                                viewport ? r.LogicalHeight : -1);
  }
  // The padding repeats the picture's last column and row.
  if (r.Damage.Right == r.PictureWidth) r.Damage.Right = width;
  if (r.Damage.Bottom == r.PictureHeight) r.Damage.Bottom = height;
  // Counted in buffer pixels, as Damage is, so no conversion to logical units is needed.
  wl_surface_damage_buffer(r.Surface, r.Damage.Left, r.Damage.Top, r.Damage.Width(),
                           r.Damage.Height());
  r.Damage = {};
  // One pending callback is enough. It does not hold back further commits; it only makes sure that
  // a picture left waiting is tried again.
  if (r.FrameDone == nullptr) {
    // Shown: the next picture may go out (a busy buffer may have held it back).
    static const wl_callback_listener kFrame = {
        .done = [](void* data, wl_callback* callback, std::uint32_t) {
          auto& record = *static_cast<WindowRecord*>(data);
          wl_callback_destroy(callback);
          // Cleared before Commit runs, so that it can ask for a new callback. With no damage left
          // Commit does nothing, and the chain ends by itself.
          record.FrameDone = nullptr;
          record.Backend->Commit(record);
        }};
    // The request belongs to the commit that follows it, so it must come before that commit.
    r.FrameDone = wl_surface_frame(r.Surface);
    wl_callback_add_listener(r.FrameDone, &kFrame, &r);
  }
  wl_surface_commit(r.Surface);
  // WaitEvent holds back the accessibility bridge until this is set.
  presented_ = true;
}

// --- Pointer ---

Point WaylandBackend::DevicePoint(const WindowRecord& r, wl_fixed_t x, wl_fixed_t y) const {
  // Surface-local positions are logical, in 256ths.
  long long m = r.PixelsPerInch;
  // A position of 100 units arrives as 25600. At 144 dpi that is 25600 × 144 / 24576 = 150 pixels.
  long long d = 256LL * Scale::kNormalPixelsPerInch;
  return {static_cast<int>(MulDivRounded(x, m, d)), static_cast<int>(MulDivRounded(y, m, d))};
}

void WaylandBackend::OnPointerEnter(std::uint32_t serial, wl_surface* surface, wl_fixed_t x,
                                    wl_fixed_t y) {
  WindowRecord* r = FindBySurface(surface);
  // Setting a cursor needs the serial of the latest enter, so it is kept for later SetCursor
  // calls.
  pointerSerial_ = serial;
  pointerWindow_ = r != nullptr ? r->Id : 0;
  if (r == nullptr) return;
  // A client must set its cursor on each enter; until then the image over the surface is
  // undefined.
  ApplyCursor();
  Point at = DevicePoint(*r, x, y);
  // A press may follow without a motion.
  QueuePointerMove(*r, at, 0);
  Flush();
}

// Also called by OnSeatCapabilities when the pointer device disappears. CaptureLost is queued
// before MouseLeave, so a drag ends before the hover does.
void WaylandBackend::OnPointerLeave() {
  WindowId window = pointerWindow_;
  pointerWindow_ = 0;
  if (window == 0) return;
  // The implicit grab keeps the pointer while a button is held: leaving
  // then means the compositor took it away.
  if (capture_ == window && buttonsHeld_ != 0) {
    capture_ = 0;
    QueueWindowEvent(Event::Kind::CaptureLost, window);
  }
  // The releases will not be delivered here any more, so without this the buttons would seem held
  // for good.
  buttonsHeld_ = 0;
  QueueWindowEvent(Event::Kind::MouseLeave, window);
}

void WaylandBackend::OnPointerMotion(std::uint32_t time, wl_fixed_t x, wl_fixed_t y) {
  WindowRecord* r = Find(pointerWindow_);
  if (r == nullptr) return;
  QueuePointerMove(*r, DevicePoint(*r, x, y), time);
}

void WaylandBackend::QueuePointerMove(const WindowRecord& r, Point at, std::uint32_t time) {
  // Button events carry no position, so OnPointerButton reports this one.
  lastPointer_ = at;
  Event event;
  event.Type = Event::Kind::MouseMove;
  event.Window = r.Id;
  event.X = at.X;
  event.Y = at.Y;
  event.TimeMs = time;
  event.Shift = HeldShift();
  Queue(event);
}

// Keyboard modifiers and held buttons share one mask, so their bits must not overlap.
std::uint16_t WaylandBackend::HeldShift() const {
  return static_cast<std::uint16_t>(keys_->Modifiers() | buttonsHeld_);
}

void WaylandBackend::OnPointerButton(std::uint32_t serial, std::uint32_t time, std::uint32_t button,
                                     std::uint32_t state) {
  WindowRecord* r = Find(pointerWindow_);
  if (r == nullptr) return;
  Event event;
  std::uint16_t bit = 0;
  switch (button) {
    case BTN_LEFT:
      event.Button = MouseButton::Left;
      bit = kLeftHeld;
      break;
    case BTN_MIDDLE:
      event.Button = MouseButton::Middle;
      bit = kMiddleHeld;
      break;
    case BTN_RIGHT:
      event.Button = MouseButton::Right;
      bit = kRightHeld;
      break;
    default:
      // Other buttons are dropped before the held mask or the press serial changes.
      return;
  }
  bool press = state == WL_POINTER_BUTTON_STATE_PRESSED;
  if (press) {
    // RunMoveSizeLoop hands this serial to the compositor as proof of the press.
    pressSerial_ = serial;
    buttonsHeld_ |= bit;
  } else {
    buttonsHeld_ &= static_cast<std::uint16_t>(~bit);
  }
  event.Type = press ? Event::Kind::ButtonDown : Event::Kind::ButtonUp;
  event.Window = r->Id;
  event.X = lastPointer_.X;
  event.Y = lastPointer_.Y;
  event.TimeMs = time;
  // Read after the mask was updated: a ButtonDown includes its own button, and a ButtonUp no
  // longer does.
  event.Shift = HeldShift();
  Queue(event);
}

// Nothing is sent to the compositor, which already keeps the pointer on the surface while a button
// is held. The id serves OnPointerLeave, which reports the loss of capture.
void WaylandBackend::SetCapture(WindowId window) {
  if (Find(window) != nullptr) capture_ = window;
}

void WaylandBackend::ReleaseCapture() {
  capture_ = 0;
}

void WaylandBackend::SetCursor(WindowId window, CursorShape shape) {
  WindowRecord* r = Find(window);
  if (r == nullptr || r->Cursor == shape) return;
  r->Cursor = shape;
  // For another window the shape is only stored, and OnPointerEnter applies it later.
  if (pointerWindow_ == window) {
    ApplyCursor();
    Flush();
  }
}

// Sets the cursor for the window under the pointer. When no theme or image can be had it returns
// without a request, and the pointer keeps the look it has.
void WaylandBackend::ApplyCursor() {
  const WindowRecord* r = Find(pointerWindow_);
  if (r == nullptr || pointer_ == nullptr) return;
  if (r->Cursor == CursorShape::Hidden) {
    // A null surface hides the pointer.
    wl_pointer_set_cursor(pointer_, pointerSerial_, nullptr, 0, 0);
    return;
  }
  if (!lib_.HasCursors()) return;
  // The theme at the surface's scale, rounded up: a sharp pointer.
  int scale = std::max(
      1, (r->PixelsPerInch + Scale::kNormalPixelsPerInch - 1) / Scale::kNormalPixelsPerInch);
  // A reference into the map, so the loaded theme is kept for its scale. A failed load leaves null
  // there and is tried again next time.
  wl_cursor_theme*& theme = cursorThemes_[scale];
  if (theme == nullptr) {
    // Without XCURSOR_THEME the library loads its default theme. The size grows with the scale: 24
    // at scale 2 loads 48 pixel images.
    theme = lib_.CursorThemeLoad(std::getenv("XCURSOR_THEME"), CursorSize() * scale, shm_);
    if (theme == nullptr) return;
  }
  wl_cursor* cursor = nullptr;
  // The same shape has several names among themes; the first one this theme knows is taken.
  for (const char* name : CursorThemeNames(r->Cursor)) {
    cursor = lib_.CursorThemeGetCursor(theme, name);
    if (cursor != nullptr) break;
  }
  if (cursor == nullptr || cursor->image_count == 0) return;
  // Only the first image is used, so animated cursors stand still.
  wl_cursor_image* image = cursor->images[0];
  // The buffer belongs to the theme and must not be destroyed here.
  wl_buffer* buffer = lib_.CursorImageGetBuffer(image);
  if (buffer == nullptr) return;
  // A buffer scale must divide the image.
  int bufferScale = image->width % scale == 0 && image->height % scale == 0 ? scale : 1;
  // One surface serves all windows and is made on first use.
  if (cursorSurface_ == nullptr) cursorSurface_ = wl_compositor_create_surface(compositor_);
  wl_surface_set_buffer_scale(cursorSurface_, bufferScale);
  wl_surface_attach(cursorSurface_, buffer, 0, 0);
  wl_surface_damage_buffer(cursorSurface_, 0, 0, static_cast<std::int32_t>(image->width),
                           static_cast<std::int32_t>(image->height));
  wl_surface_commit(cursorSurface_);
  // The hotspot is given in surface units, so it shrinks with the buffer scale: 8 pixels at scale
  // 2 become 4.
  wl_pointer_set_cursor(pointer_, pointerSerial_, cursorSurface_,
                        static_cast<std::int32_t>(image->hotspot_x) / bufferScale,
                        static_cast<std::int32_t>(image->hotspot_y) / bufferScale);
}

// --- Keys ---

void WaylandBackend::OnKeyboardEnter(wl_surface* surface, wl_array* keys) {
  WindowRecord* r = FindBySurface(surface);
  keyboardWindow_ = r != nullptr ? r->Id : 0;
  if (r == nullptr) return;
  // Queued before the held keys, so the framework sees the focus change before their KeyDown
  // events.
  QueueWindowEvent(Event::Kind::FocusIn, r->Id);
  // Keys already down as the window gets the keyboard count as pressed
  // here: a keyboard that appears with its first key held (a virtual one)
  // or a press that moved the focus would otherwise lose that key.
  if (keys == nullptr || !keys_->Ready()) return;
  const auto* held = static_cast<const std::uint32_t*>(keys->data);
  // The array's size is in bytes. Time 0 is passed because the enter event has none.
  for (std::size_t i = 0; i < keys->size / sizeof(std::uint32_t); ++i) {
    OnKey(0, held[i], WL_KEYBOARD_KEY_STATE_PRESSED);
  }
}

void WaylandBackend::OnKeyboardLeave() {
  // No release arrives for keys held at this point, so a repeat would otherwise run on without a
  // focused window.
  StopRepeat();
  WindowId window = keyboardWindow_;
  keyboardWindow_ = 0;
  if (window == 0) return;
  QueueWindowEvent(Event::Kind::FocusOut, window);
}

void WaylandBackend::QueueWindowEvent(Event::Kind kind, WindowId window) {
  Event event;
  event.Type = kind;
  event.Window = window;
  Queue(event);
}

// Sends to keyboardWindow_ without checking it. OnKey checks it first, and a repeat cannot be
// running without it, as losing the focus window stops the repeat.
void WaylandBackend::QueueKey(Event::Kind kind, std::uint32_t key, std::uint32_t time,
                              bool repeat) {
  WaylandKeyboard::KeyInfo info = keys_->Lookup(key);
  Event event;
  event.Type = kind;
  event.Window = keyboardWindow_;
  event.KeyCode = info.Code;
  event.Char = info.Char;
  event.Shift = HeldShift();
  event.TimeMs = time;
  event.Repeat = repeat;
  Queue(event);
}

// Keys are dropped while no window has the keyboard or no keymap is ready, since they could not be
// translated.
void WaylandBackend::OnKey(std::uint32_t time, std::uint32_t key, std::uint32_t state) {
  if (keyboardWindow_ == 0 || !keys_->Ready()) return;
  bool press = state == WL_KEYBOARD_KEY_STATE_PRESSED;
  if (press) {
    QueueKey(Event::Kind::KeyDown, key, time, false);
    // Any new press ends the previous repeat, so only the key pressed last repeats, and pressing a
    // key that does not repeat stops it altogether.
    StopRepeat();
    if (keys_->Lookup(key).Repeats && keys_->RepeatDelayMs() > 0) {
      repeatKey_ = key;
      // This first timer runs for the delay; PeekEvent swaps it for one at the repeat rate when it
      // fires.
      repeatTimer_ = events_.StartTimer(keys_->RepeatDelayMs(), Clock());
    }
  } else {
    // Releasing a different key leaves the current repeat running.
    if (key == repeatKey_) StopRepeat();
    QueueKey(Event::Kind::KeyUp, key, time, false);
  }
}

void WaylandBackend::StopRepeat() {
  if (repeatTimer_ != 0) events_.StopTimer(repeatTimer_);
  repeatTimer_ = 0;
  repeatKey_ = 0;
  // Reset so that the next key waits for its full delay again.
  repeatStarted_ = false;
}

// --- Events ---

void WaylandBackend::CheckConnection(int result) {
  // Ends the program when the connection is lost, so callers go on only with a working display.
  // The display's own error is looked at as well, since a protocol error can be set although this
  // call succeeded.
  if (result >= 0 && lib_.DisplayGetError(display_) == 0) return;
  int error = lib_.DisplayGetError(display_);
  std::fprintf(stderr, "quellon: lost the connection to the Wayland compositor (%s); ending\n",
               std::strerror(error != 0 ? error : EPIPE));
  std::fflush(stderr);
  std::exit(0);
}

void WaylandBackend::Flush() {
  // Methods that send requests end with this, so they reach the compositor without waiting for the
  // next pump.
  int result = lib_.DisplayFlush(display_);
  // A full socket drains while we wait; any other failure is the end.
  if (result < 0 && errno == EAGAIN) return;
  CheckConnection(result);
}

// Timeout 0: handles what has arrived and never sleeps.
void WaylandBackend::Pump() {
  AwaitInput(0);
}

// Waits for the compositor or the accessibility bus, at most timeoutMs or without limit when it is
// negative, and runs their callbacks. It may return early with no event queued, so WaitEvent calls
// it in a loop.
void WaylandBackend::AwaitInput(int timeoutMs) {
  CheckConnection(lib_.DisplayDispatchPending(display_));
  // Events already read must be handled before a wait may begin.
  while (lib_.DisplayPrepareRead(display_) != 0) {
    CheckConnection(lib_.DisplayDispatchPending(display_));
  }
  int result = lib_.DisplayFlush(display_);
  short events = POLLIN;
  if (result < 0 && errno == EAGAIN) {
    // Asked for only while output is stuck. A socket is nearly always writable, so asking each
    // time would turn the wait into a busy loop.
    events |= POLLOUT;
  } else if (result < 0) {
    // The prepared read is given up before the error is handled.
    lib_.DisplayCancelRead(display_);
    CheckConnection(result);
  }
  AtSpiBridge::Wait bus = accessibility_->NextWait();
  // The shorter wait wins, and negative means no limit: -1 and 50 give 50, 20 and 50 give 20.
  if (bus.TimeoutMs >= 0 && (timeoutMs < 0 || bus.TimeoutMs < timeoutMs)) timeoutMs = bus.TimeoutMs;
  std::array<pollfd, 2> waits{pollfd{lib_.DisplayGetFd(display_), events, 0},
                              pollfd{bus.Fd, bus.Events, 0}};
  // Without a bus descriptor only the first entry is polled.
  int ready = poll(waits.data(), bus.Fd >= 0 ? 2 : 1, timeoutMs);
  // Errors and hangups go to the read as well, which then fails and lets CheckConnection report
  // the loss. In all other cases the prepared read is cancelled.
  if (ready > 0 && (waits[0].revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
    CheckConnection(lib_.DisplayReadEvents(display_));
  } else {
    lib_.DisplayCancelRead(display_);
  }
  CheckConnection(lib_.DisplayDispatchPending(display_));
  // Called even when the bus descriptor was not ready, as the wait may have ended on the bridge's
  // own timeout.
  accessibility_->Dispatch();
}

TimerId WaylandBackend::StartTimer(std::uint32_t intervalMs) {
  return events_.StartTimer(intervalMs, Clock());
}

void WaylandBackend::StopTimer(TimerId timer) {
  // Framework timers and the key repeat timer share one set of ids, so the framework is kept from
  // stopping the repeat.
  if (timer != repeatTimer_) events_.StopTimer(timer);
}

void WaylandBackend::PostQuit() {
  events_.PostQuit();
}

// Returns the next event without waiting, or false when there is none. Input is read first and due
// timers are queued after it, so both can be returned by this call.
bool WaylandBackend::PeekEvent(Event& event) {
  Pump();
  events_.QueueDueTimers(Clock());
  while (events_.Pop(event)) {
    // The repeat timer's events never reach the framework; each one is turned into a KeyDown
    // below.
    if (event.Type != Event::Kind::Timer || event.Timer != repeatTimer_ || repeatTimer_ == 0) {
      return true;
    }
    // The held key repeats: after the delay, at the keyboard's rate.
    std::uint32_t key = repeatKey_;
    // Only the first firing comes from the delay timer, so the swap to the shorter interval
    // happens once for each held key.
    if (!repeatStarted_) {
      events_.StopTimer(repeatTimer_);
      repeatTimer_ = events_.StartTimer(keys_->RepeatIntervalMs(), Clock());
      repeatStarted_ = true;
    }
    // Goes into the same queue, where this loop or a later call pops it in its turn.
    QueueKey(Event::Kind::KeyDown, key, event.TimeMs, true);
  }
  return false;
}

bool WaylandBackend::WaitEvent(Event& event) {
  for (;;) {
    if (PeekEvent(event)) return true;
    // Reached only when the queue is empty, so the bridge starts after the first picture is out
    // and the waiting events are handled.
    if (presented_) accessibility_->Start(kAccessibilityDelay);
    // Sleeps no longer than the queue's timers allow. The loop then peeks again, since waking up
    // does not mean that an event is there.
    AwaitInput(events_.PollTimeoutMs(Clock()));
  }
}

}  // namespace platform
