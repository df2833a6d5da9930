#pragma once
// The window backend for Wayland compositors (libwayland-client, loaded at
// run time with libwayland-cursor and libxkbcommon: WaylandLibrary).
//
// Implements:
// - The main window, where the compositor offers zwlr_layer_shell_v1: a
//   layer surface on the overlay layer with no anchors (the compositor
//   centres it on the output it picks), its logical size, keyboard focus on
//   demand (exclusive before version 4 of the protocol), namespace
//   "quellon". Elsewhere an xdg_toplevel of fixed size (min = max), the
//   application title as its title (a window with kStyleCaption: its own
//   caption), app id "quellon", and client-side decorations asked for through
//   zxdg_decoration_manager_v1: the program draws its own caption bar.
// - Tool tips (kStylePopup with kExStyleToolWindow) as xdg_popup on their
//   owner (through zwlr_layer_surface_v1.get_popup on a layer surface),
//   placed by an xdg_positioner at their bounds less their owner's (a tool
//   tip made without an owner goes on the window under the pointer). They
//   take no grab; the compositor may slide them to keep them on screen.
// - Bounds: the system places top-level windows, so the bounds the
//   framework sets are kept and reported back as they are (PlacesWindows
//   is false); only their size reaches the compositor.
// - Pixels in wl_shm buffers (memfd), two per window so that a buffer the
//   compositor still reads is never written; only the dirty part is
//   damaged; nothing is committed before the first configure is acked.
// - The scale: the framework draws in device pixels, and a surface's
//   logical size is its bounds at the density it is drawn at. With
//   wp_fractional_scale_manager_v1 and wp_viewporter, the surface's
//   preferred scale: a buffer of logical size × scale, the viewport's
//   destination at the logical size. Otherwise the integer scale of the
//   outputs the surface is on, as the buffer scale. ScreenPixelsPerInch is
//   96 × the first output's scale at start (QUELLON_SCALE overrides it, and
//   then holds everywhere: DesktopScale); a surface found to be at another
//   scale, at first or after it moves to another output, hears DpiChanged
//   with the new density and bounds, and its picture is not committed until
//   the framework has drawn it at that density.
// - Pointer: enter (as a move), leave, motion, the left, middle and right
//   buttons; capture is the compositor's implicit grab, kept as bookkeeping,
//   told lost (CaptureLost) when the pointer leaves while a button is held.
//   Cursor shapes from the cursor theme (XCURSOR_THEME, XCURSOR_SIZE, 24 by
//   default) at the surface's scale, set on each enter.
// - Keys through xkbcommon from the compositor's keymap: the same KeyDown
//   and KeyUp events (Key, Char, Shift) as on X11 (Keysyms.h); repeats from
//   the compositor's rate and delay on the backend's own timers, marked
//   Repeat. Keyboard enter and leave are FocusIn and FocusOut; keys already
//   down at the enter count as pressed then (a virtual keyboard appears
//   with its first key held).
// - The compositor's close request (xdg_toplevel.close, the layer
//   surface's closed) is CloseRequest.
// - The interactive move of a toplevel (xdg_toplevel.move with the last
//   press), which the compositor carries on alone: RunMoveSizeLoop returns
//   at once.
// - The event queue and timers (EventQueue) on a monotonic clock;
//   WaitEvent flushes, then sleeps in poll() on the compositor's socket and
//   the accessibility bus.
// - Screen readers through AT-SPI2 (AtSpiBridge), started a quarter second
//   after the first frame, as on X11.
// - A lost connection to the compositor is reported on standard error and
//   ends the program cleanly (code 0), as a lost X display does.
//
// Leaves out: placing its own windows (no Wayland client can; the layer
// surface is centred by the compositor, a toplevel goes where the
// compositor puts it); a drop shadow (DropShadows false: the window is
// exactly its bounds); a move loop it drives, and any move on a layer
// surface (MovesAndSizesWindows only on a toplevel, where the compositor
// moves it); window states (WindowStates false: a layer surface has none and
// the program needs none on a toplevel); the outputs' layout
// (PrimaryScreenBounds is the first output's size in its own pixels);
// input methods (keys give Latin-1 characters, as on X11); the wheel;
// double-click settings and system colours (the defaults); the application
// icon (Wayland has no request for one: the desktop finds it by app id);
// where a window really is (screen readers get the bounds the framework set).
// The cursor theme is loaded whole by libwayland-cursor at the first pointer
// enter, at each integer scale it is needed at.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/EventQueue.h"
#include "platform/Scale.h"
#include "platform/WindowBackend.h"
#include "platform/linux/wayland/WaylandLibraryNames.h"

struct wl_display;
struct wl_compositor;
struct wl_shm;
struct wl_seat;
struct wl_pointer;
struct wl_keyboard;
struct wl_surface;
struct wl_array;
struct wl_cursor_theme;
struct xdg_wm_base;
struct zwlr_layer_shell_v1;
struct zxdg_decoration_manager_v1;
struct wp_viewporter;
struct wp_fractional_scale_manager_v1;

namespace platform {

class AtSpiBridge;
class WaylandKeyboard;
struct WaylandLibrary;

class WaylandBackend : public IWindowBackend {
 public:
  struct Options {
    // The compositor's socket; empty means $WAYLAND_DISPLAY.
    std::string DisplayName;
    WaylandLibraryNames Libraries;
    // How long the compositor may take to answer the first round trips.
    std::chrono::milliseconds AnswerTimeout{5000};
  };

  // Connects to the compositor; null when the libraries are missing, the
  // compositor cannot be reached or has not answered within the timeout,
  // or it lacks what a window needs (wl_compositor, wl_shm, and the layer
  // shell or xdg_wm_base).
  static std::unique_ptr<WaylandBackend> Open(const Options& options);
  static std::unique_ptr<WaylandBackend> Open() { return Open(Options{}); }
  ~WaylandBackend() override;
  WaylandBackend(const WaylandBackend&) = delete;
  WaylandBackend& operator=(const WaylandBackend&) = delete;

  // --- IWindowBackend ---
  BackendCapabilities Capabilities() override;
  WindowId CreateNativeWindow(const WindowParams& params) override;
  void DestroyNativeWindow(WindowId window) override;
  void SetWindowBounds(WindowId window, const Rect& bounds) override;
  Rect GetWindowBounds(WindowId window) override;
  void ShowNativeWindow(WindowId window, bool visible) override;
  void SetWindowTitle(WindowId window, const std::string& title) override;
  void SetApplicationTitle(const std::string& title) override;
  void Present(WindowId window, const PixelView& pixels, const Rect& dirty) override;
  void SetCursor(WindowId window, CursorShape shape) override;
  void SetCapture(WindowId window) override;
  void ReleaseCapture() override;
  void SetAccessibleContent(WindowId window, IAccessibleContent* content) override;
  void AccessibleFocusChanged(WindowId window, int item) override;
  void RunMoveSizeLoop(WindowId window, MoveSizeEdge edge) override;
  Rect PrimaryScreenBounds() override;
  int ScreenPixelsPerInch() override { return pixelsPerInch_; }
  TimerId StartTimer(std::uint32_t intervalMs) override;
  void StopTimer(TimerId timer) override;
  void PostQuit() override;
  bool PeekEvent(Event& event) override;
  bool WaitEvent(Event& event) override;

  // --- For the platform's own code and its tests ---
  // The main window is a layer surface (the compositor offers the layer shell).
  bool UsesLayerShell() const { return layerShell_ != nullptr; }
  // The surface's scale is fractional (viewporter and fractional scale).
  bool UsesFractionalScale() const { return fractionalScale_ != nullptr && viewporter_ != nullptr; }

  struct Output;
  struct WindowRecord;
  struct Globals;

 private:
  WaylandBackend(const WaylandLibrary& library, wl_display* display, const Options& options);
  // The first round trips: the globals, then what they tell at binding.
  bool Start(std::chrono::milliseconds timeout);
  // A sync request answered by `deadline` (on Clock); false when it was
  // not, or the connection failed.
  bool RoundTrip(std::uint64_t deadline);

  WindowRecord* Find(WindowId window) const;
  WindowRecord* FindBySurface(const wl_surface* surface) const;

  // Globals.
  void OnGlobal(std::uint32_t name, const char* interface, std::uint32_t version);
  void OnGlobalRemove(std::uint32_t name);
  void BindSeat(std::uint32_t name, std::uint32_t version);
  void OnSeatCapabilities(std::uint32_t capabilities);
  void AddOutput(std::uint32_t name, std::uint32_t version);

  // Surfaces and their roles.
  void CreateRole(WindowRecord& record);
  void DestroyRole(WindowRecord& record);
  void CreatePopupRole(WindowRecord& record, WindowRecord& owner);
  // The xdg_surface both a toplevel and a popup stand on.
  void CreateXdgSurface(WindowRecord& record);
  // The shown top-level window a tool tip goes on; null for none.
  WindowRecord* OwnerOf(const WindowRecord& record) const;
  void OnConfigured(WindowRecord& record);
  void ApplyTitle(WindowRecord& record);
  // The role's fixed logical size: the layer surface's, or the toplevel's
  // minimum, maximum and geometry.
  void ApplySize(WindowRecord& record);
  // Ends the roles of the tool tips shown on `owner`.
  void HideToolTipsOn(WindowId owner);
  void UpdateLogicalSize(WindowRecord& record);
  // Shows the window's latest picture, when it may and a buffer is free.
  void Commit(WindowRecord& record);
  // The compositor put the surface at `scale120`.
  void OnSurfaceScale(WindowRecord& record, int scale120);
  void OnOutputsChanged(WindowRecord& record);

  // Input.
  void OnPointerEnter(std::uint32_t serial, wl_surface* surface, std::int32_t x, std::int32_t y);
  void OnPointerLeave();
  void OnPointerMotion(std::uint32_t time, std::int32_t x, std::int32_t y);
  void OnPointerButton(std::uint32_t serial, std::uint32_t time, std::uint32_t button,
                       std::uint32_t state);
  void OnKeyboardEnter(wl_surface* surface, wl_array* keys);
  void OnKeyboardLeave();
  void OnKey(std::uint32_t time, std::uint32_t key, std::uint32_t state);
  void QueueKey(Event::Kind kind, std::uint32_t key, std::uint32_t time, bool repeat);
  void StopRepeat();
  void ApplyCursor();
  // Window coordinates of a surface-local position.
  Point DevicePoint(const WindowRecord& record, std::int32_t x, std::int32_t y) const;
  // The pointer is at `at` in the window: a move, and where a press goes.
  void QueuePointerMove(const WindowRecord& record, Point at, std::uint32_t time);
  // The modifier keys and buttons held, as events carry them.
  std::uint16_t HeldShift() const;

  // Events.
  void AwaitInput(int timeoutMs);
  // Reads what the socket holds without waiting and dispatches it.
  void Pump();
  void Flush();
  // Ends the program when the connection has failed.
  void CheckConnection(int result);
  void Queue(const Event& event) { events_.Push(event); }
  // An event that carries nothing but its kind and window.
  void QueueWindowEvent(Event::Kind kind, WindowId window);
  std::uint64_t Clock() const;

  const WaylandLibrary& lib_;
  wl_display* display_;
  Options options_;
  std::unique_ptr<Globals> globals_;
  wl_compositor* compositor_ = nullptr;
  wl_shm* shm_ = nullptr;
  xdg_wm_base* wmBase_ = nullptr;
  zwlr_layer_shell_v1* layerShell_ = nullptr;
  zxdg_decoration_manager_v1* decorations_ = nullptr;
  wp_viewporter* viewporter_ = nullptr;
  wp_fractional_scale_manager_v1* fractionalScale_ = nullptr;
  wl_seat* seat_ = nullptr;
  wl_pointer* pointer_ = nullptr;
  wl_keyboard* keyboard_ = nullptr;
  std::vector<std::unique_ptr<Output>> outputs_;

  std::map<WindowId, std::unique_ptr<WindowRecord>> windows_;
  WindowId nextWindow_ = 1;
  std::string applicationTitle_;
  int pixelsPerInch_ = Scale::kNormalPixelsPerInch;
  bool scaleFixed_ = false;  // QUELLON_SCALE holds

  // Pointer.
  WindowId pointerWindow_ = 0;
  std::uint32_t pointerSerial_ = 0;  // of the last enter: for the cursor
  std::uint32_t pressSerial_ = 0;    // of the last press: for a move
  std::uint16_t buttonsHeld_ = 0;
  Point lastPointer_;  // where the pointer is, in window coordinates
  WindowId capture_ = 0;
  wl_surface* cursorSurface_ = nullptr;
  std::map<int, wl_cursor_theme*> cursorThemes_;  // by integer scale

  // Keyboard.
  std::unique_ptr<WaylandKeyboard> keys_;
  WindowId keyboardWindow_ = 0;
  std::uint32_t repeatKey_ = 0;
  TimerId repeatTimer_ = 0;
  bool repeatStarted_ = false;  // past the delay: the timer runs at the rate

  EventQueue events_;
  std::uint64_t clockStart_ = 0;
  bool presented_ = false;
  // Last: it goes first, while everything it asks of the backend is there.
  std::unique_ptr<AtSpiBridge> accessibility_;
};

}  // namespace platform
