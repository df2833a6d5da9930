#pragma once
// The window backend for X11 desktops, speaking the protocol through XCB.
//
// Implements:
// - Top-level windows placed exactly where asked (static gravity). Without
//   kStyleCaption a window has no frame (Motif hints). WM_CLASS "quellon",
//   "Quellon"; _NET_WM_PID; WM_CLIENT_MACHINE; the built-in application
//   icon (_NET_WM_ICON, 16, 32 and 48 pixels). A window without a title bar
//   carries the application title as its name, which is what taskbars show;
//   a framed window shows its own caption. WM_DELETE_WINDOW arrives as
//   CloseRequest; _NET_WM_PING is answered.
// - Popups: kStylePopup together with kExStyleToolWindow asks for a tool-tip
//   window (override-redirect, _NET_WM_WINDOW_TYPE_TOOLTIP), raised when
//   shown. Any other window is managed by the window manager.
// - Pixels: a plain 24-bit window below MIT-SHM's size (X11Image) holds no
//   pixels of its own: each frame goes out with PutImage straight from the
//   framework's, and an Expose is queued for the framework to present again
//   from its picture. Any other window (and one presented to while hidden,
//   as a tool tip is) keeps the picture last presented in
//   the visual's own format: its first frame goes out with PutImage, the
//   ones after it through MIT-SHM when the server shares memory, and Expose
//   is served from that copy.
// - Pointer: moves, presses and releases of the left, middle and right
//   buttons (the wheel is ignored), entering (as a move) and leaving; capture
//   by an active pointer grab, told lost (CaptureLost) when the grab fails or
//   the server ends it or gives the pointer to another client; cursor shapes from the desktop's
//   cursor theme (libxcb-cursor), falling back to the core cursor font.
// - The interactive move and size loop through _NET_WM_MOVERESIZE; it
//   returns when the button is released or the window manager ends its grab,
//   queuing other events meanwhile, and at once when no window manager
//   supports the request or no button is held.
// - Window state through _NET_WM_STATE and WM_CHANGE_STATE. With no window
//   manager, maximize fills the primary monitor and minimize unmaps.
// - A drop shadow for kClassStyleDropShadow windows while a compositing manager runs
//   and the window manager lists _GTK_FRAME_EXTENTS in _NET_SUPPORTED (as
//   GTK decides for its client-side shadows): a 32-bit ARGB window with a
//   soft shadow in a transparent margin given as _GTK_FRAME_EXTENTS, input
//   limited to the window's own rectangle (SHAPE), and bounds reported
//   without the margin. Otherwise (no compositing manager, no window
//   manager, or one that would frame the margin) there is no shadow and
//   the window is exactly its bounds.
// - The primary monitor and the one holding a window from RandR 1.5's
//   monitors, asked again after each wait for input; the
//   double-click time and distance from
//   XSETTINGS (Net/DoubleClickTime, Net/DoubleClickDistance), else 400 ms
//   and 2 pixels, read when the display is opened.
// - The desktop's scale, read when the display is opened: XSETTINGS
//   (Gdk/WindowScalingFactor with Gdk/UnscaledDPI or Xft/DPI), else Xft.dpi
//   from the root window's resources (RESOURCE_MANAGER), else 96 dpi; QUELLON_SCALE
//   overrides it (DesktopScale). It is never watched for changes.
// - The event queue and timers (EventQueue), the timers on a monotonic clock
//   that starts when the display is opened; WaitEvent sleeps in poll().
//   A destroyed window's waiting events are dropped.
// - Screen readers through AT-SPI2 (AtSpiBridge): the windows' accessible
//   content is shown on the accessibility bus, when there is one, from a
//   quarter second after the first frame on; the bus is served in the same
//   poll() as the display. A request to act arrives as AccessibleAction.
// - X errors are reported on standard error and survived; a lost display
//   ends the program cleanly (X11ErrorHandler). The server's events wait in
//   XCB's queue and in the backend's own, which looks ahead for the
//   release-and-press pair of a key's repeat.
//
// - Keys: presses and releases of the program's windows (tool tips take
//   none) with their keysyms, characters and modifiers (X11Keyboard: XKB's
//   keymap, else the core mapping); a held key's repeats are marked, with
//   XKB's detectable auto-repeat asked for at the first key, and joined
//   from release-and-press pairs without it. Focus in and out. A window
//   the program shows takes the input focus once it is mapped: through the
//   window manager (_NET_ACTIVE_WINDOW) when one supports it, else with
//   SetInputFocus.
//
// Leaves out: input methods (keys give Latin-1 characters only); the desktop's colours (the classic
// system colours are used); a start-up show state (X has none); a compositing manager that starts
// or stops while a window exists (decided at creation); the frame a window manager draws around a
// captioned window, which lies outside the bounds; motion compression (every move is reported). It
// never inhibits the screen saver and never asks to bypass the compositor.

#include <xcb/xcb.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/EventQueue.h"
#include "platform/Scale.h"
#include "platform/WindowBackend.h"
#include "platform/linux/x11/X11Atoms.h"
#include "platform/linux/x11/X11DropShadow.h"
#include "platform/linux/x11/X11Image.h"
#include "platform/linux/x11/X11Keyboard.h"
#include "platform/linux/x11/X11Keys.h"
#include "platform/linux/x11/X11Queries.h"
#include "platform/linux/x11/X11Reply.h"

namespace platform {

class AtSpiBridge;
class X11Cursors;

class X11Backend : public IWindowBackend {
 public:
  struct Options {
    // The display to open; empty means $DISPLAY.
    std::string DisplayName;
    // Present through MIT-SHM when the server accepts a shared segment, for
    // windows whose pixels take at least SharedMemoryFromBytes. A smaller
    // one's frame goes out as quickly through the socket (a 228 x 69 put,
    // waited for, took 87 us plain and 51 shared on Xvfb, a 40 x 40 part of
    // it 50 and 48), and a segment would double its pixels' memory.
    bool UseSharedMemory = true;
    std::size_t SharedMemoryFromBytes = 128 * 1024;
    // How long the server may take to answer the connection: a server that
    // accepts it and never answers (a stopped one) would hold XCB forever.
    std::chrono::milliseconds AnswerTimeout{5000};
  };

  // A display being opened on a thread of its own (XCB has no timeout of
  // its own), while the caller goes on with other work.
  class Opening {
   public:
    Opening(Opening&&) noexcept;
    // An opening never finished is abandoned: its thread closes whatever
    // connection it gets.
    ~Opening();

    // Waits for the opening, at most until the timeout counted from its
    // start; null when the display cannot be opened or has not answered by
    // then. Once only: later calls return null.
    std::unique_ptr<X11Backend> Finish();

   private:
    friend class X11Backend;
    struct Attempt;
    explicit Opening(std::shared_ptr<Attempt> attempt);
    std::shared_ptr<Attempt> attempt_;
  };

  // Begins opening the display; see Opening::Finish.
  static Opening OpenInBackground(const Options& options);
  // Opens the display; null when it cannot be opened or has not answered
  // within the timeout. A late answer is closed by the thread that waited
  // for it.
  static std::unique_ptr<X11Backend> Open(const Options& options) {
    return OpenInBackground(options).Finish();
  }
  static std::unique_ptr<X11Backend> Open() { return Open(Options{}); }
  ~X11Backend() override;
  X11Backend(const X11Backend&) = delete;
  X11Backend& operator=(const X11Backend&) = delete;

  // --- IWindowBackend ---
  BackendCapabilities Capabilities() override;
  WindowId CreateNativeWindow(const WindowParams& params) override;
  void DestroyNativeWindow(WindowId window) override;
  void SetWindowBounds(WindowId window, const Rect& bounds) override;
  Rect GetWindowBounds(WindowId window) override;
  void ShowNativeWindow(WindowId window, bool visible) override;
  void SetWindowTitle(WindowId window, const std::string& title) override;
  void SetWindowState(WindowId window, WindowState state) override;
  void SetApplicationTitle(const std::string& title) override;
  void Present(WindowId window, const PixelView& pixels, const Rect& dirty) override;
  void SetCursor(WindowId window, CursorShape shape) override;
  void SetCapture(WindowId window) override;
  void ReleaseCapture() override;
  void SetAccessibleContent(WindowId window, IAccessibleContent* content) override;
  void AccessibleFocusChanged(WindowId window, int item) override;
  void RunMoveSizeLoop(WindowId window, MoveSizeEdge edge) override;
  Rect PrimaryScreenBounds() override;
  Rect MonitorBounds(WindowId window) override;
  int ScreenPixelsPerInch() override { return pixelsPerInch_; }
  std::uint32_t DoubleClickTimeMs() override { return doubleClickTime_; }
  int DoubleClickDistance() override { return doubleClickDistance_; }
  TimerId StartTimer(std::uint32_t intervalMs) override;
  void StopTimer(TimerId timer) override;
  void PostQuit() override;
  bool PeekEvent(Event& event) override;
  bool WaitEvent(Event& event) override;

  // The state the window manager shows a window in (_NET_WM_STATE, or
  // unmapped for minimized), and the window holding the pointer grab.
  WindowState GetWindowState(WindowId window);
  WindowId GetCapture() const { return capture_; }

  // --- For the platform's own code and its tests ---
  xcb_connection_t* Connection() const { return connection_; }
  // The X window of `window`; 0 for none (or once it is gone).
  unsigned long NativeHandle(WindowId window) const;
  // The margin around the window's own pixels (non-zero with a shadow).
  ShadowMargins Margins(WindowId window) const;
  // True when the window's pixels travel through a shared segment.
  bool PresentsThroughSharedMemory(WindowId window) const;

 private:
  struct WindowRecord;

  X11Backend(xcb_connection_t* connection, int screen, const Options& options);
  // The round trips of the opening; false when the connection broke.
  bool Start();
  static std::unique_ptr<X11Backend> OpenAndWait(const Options& options);

  WindowRecord* Find(WindowId window) const;
  WindowRecord* FindByHandle(unsigned long handle) const;
  bool Alive(const WindowRecord* record) const;

  // Properties and helpers.
  void ApplyNames(WindowRecord& record);
  void ApplySizeHints(WindowRecord& record);
  // Whether the window keeps the size the program gives it.
  static bool FixedSize(const WindowRecord& record);
  // Takes back a maximized or full-screen state the program did not ask
  // for among `states` (the window's _NET_WM_STATE); true when there was one.
  bool RefuseUnaskedStates(WindowRecord& record, const std::vector<unsigned long>& states);
  void SetInitialIconic(WindowRecord& record, bool iconic);
  void WriteStateProperty(WindowRecord& record, bool maximized);
  void SendStateMessage(WindowRecord& record, bool add, unsigned long first, unsigned long second);
  void ResizeImage(WindowRecord& record);
  void MoveResizeX(WindowRecord& record);
  WindowState ReadState(const WindowRecord& record, const std::vector<unsigned long>& states);
  std::vector<unsigned long> ReadCardinals(unsigned long window, unsigned long property,
                                           unsigned long type);
  // Whether the window named in the root's _NET_SUPPORTING_WM_CHECK names
  // itself there too: a window manager runs. `supported` gets its
  // _NET_SUPPORTED, asked in the same round trip, when not null.
  bool WindowManagerChecked(std::vector<unsigned long>* supported);
  void ChangeProperty(unsigned long window, unsigned long property, unsigned long type, int format,
                      std::size_t count, const void* data);
  void SendToRoot(const xcb_client_message_event_t& message);
  xcb_client_message_event_t ClientMessage(unsigned long window, unsigned long type,
                                           std::initializer_list<std::uint32_t> data) const;
  bool WindowManagerRunning();
  bool WindowManagerSupports(unsigned long atom);
  // Whether a compositing manager owns its selection, asked once for a
  // stretch of work like the monitors (at opening for the first one).
  bool CompositorRunning();
  // A shadow margin would show as a shadow: an ARGB visual, a compositing
  // manager, and a window manager that leaves the margin unframed.
  bool ShadowsShowable();
  bool ShapesInput();
  // The monitors RandR lists, the primary one first; the whole screen
  // when it lists none. Asked of the server when the display is opened,
  // and again after each wait for input, once for the stretch of work that
  // follows (the four sides of a centring).
  const std::vector<Rect>& Monitors();
  void SetMonitors(const std::optional<std::vector<RandrMonitor>>& listed);
  // Double-click settings and the desktop's scale, read once at start from
  // the settings manager's window (0 without one) and the root's resources.
  void ReadDesktopSettings(unsigned long settingsOwner, std::string_view resources);
  // The scale from the settings manager's data, or from `resources` without it.
  int ReadXSettings(std::string_view resources, unsigned long owner);

  // Events.
  // Returns when the connection has something to read, at once when
  // events wait in a queue already, or after `timeoutMs` (-1: no limit).
  void AwaitInput(int timeoutMs);
  void Pump();
  // The next event, from the backend's own queue first; null for none yet.
  X11Reply<xcb_generic_event_t> NextEvent();
  // The event after the ones taken, left in the queue; null for none yet.
  const xcb_generic_event_t* LookAhead();
  // Ends the program when the connection has broken (X11ConnectionLost).
  void CheckConnection();
  void Translate(const xcb_generic_event_t& event);
  void OnConfigure(WindowRecord& record, const xcb_configure_notify_event_t& event);
  void OnKey(WindowRecord& record, const xcb_key_press_event_t& event);
  // The window, just mapped, takes the input focus.
  void TakeFocus(WindowRecord& record);
  void Queue(const Event& event) { events_.Push(event); }
  // The capture is gone without our asking: the framework hears CaptureLost.
  void LoseCapture(WindowId window);
  // Milliseconds on the monotonic clock since the display was opened: the
  // clock of the timers and of NowMs.
  std::uint64_t Clock() const;

  xcb_connection_t* connection_;
  Options options_;
  std::string displayName_;  // as the user named it, for messages
  int screen_ = 0;
  xcb_screen_t* screenInfo_ = nullptr;
  unsigned long root_ = 0;
  X11PixelFormat defaultFormat_;
  std::optional<X11PixelFormat> argbFormat_;  // a 32-bit TrueColor visual, when the server has one
  xcb_visualid_t argbVisual_ = 0;
  X11Keyboard keyboard_;
  std::deque<X11Reply<xcb_generic_event_t>> pending_;  // events read ahead
  X11Atoms atoms_;
  std::unique_ptr<X11Cursors> cursors_;
  std::optional<bool> inputShape_;         // the SHAPE extension can shape input
  int randrOpcode_ = 0;                    // RandR's major opcode; 0 on a server without it
  std::optional<bool> compositorRunning_;  // unknown after each wait for input
  std::vector<Rect> monitors_;             // empty until asked, and after each wait
  std::map<WindowId, std::unique_ptr<WindowRecord>> windows_;
  WindowId nextWindow_ = 1;
  WindowId capture_ = 0;
  // The request that made the grab: crossings before it are no news of it.
  std::uint32_t captureSerial_ = 0;
  std::string applicationTitle_;
  std::uint32_t doubleClickTime_ = 400;
  int doubleClickDistance_ = 2;
  int pixelsPerInch_ = Scale::kNormalPixelsPerInch;
  EventQueue events_;
  std::uint64_t clockStart_ = 0;  // the steady clock's milliseconds at opening
  X11KeysDown keysDown_;
  bool presented_ = false;  // a frame has been put on the screen
  // Last: it goes first, while everything it asks of the backend is there.
  std::unique_ptr<AtSpiBridge> accessibility_;
};

}  // namespace platform
