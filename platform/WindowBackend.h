#pragma once
// Native windows as the framework sees them: top-level and popup windows that
// receive finished pixels and report a few portable events.
//
// Backends stay thin. They translate the system's messages into the events
// below and carry out a few commands; the framework derives everything else
// (which control is under the pointer, enter and leave, double clicks from
// the double-click time and distance, capture rules, hint timing) once for
// every backend.

#include <cstdint>
#include <string>

#include "platform/Accessibility.h"
#include "platform/DefaultSystemColors.h"
#include "platform/Geometry.h"
#include "platform/WindowId.h"

namespace platform {

// Window class style bits: double clicks reach the window (the framework
// recognises them itself, so backends may ignore this), and a drop shadow
// under the window.
inline constexpr std::uint32_t kClassStyleDoubleClicks = 0x00000008;
inline constexpr std::uint32_t kClassStyleDropShadow = 0x00020000;

// Window styles the backends understand.
inline constexpr std::uint32_t kStylePopup = 0x80000000;
inline constexpr std::uint32_t kStyleVisible = 0x10000000;
inline constexpr std::uint32_t kStyleClipChildren = 0x02000000;
inline constexpr std::uint32_t kStyleCaption = 0x00C00000;
inline constexpr std::uint32_t kStyleSysMenu = 0x00080000;
inline constexpr std::uint32_t kStyleThickFrame = 0x00040000;
inline constexpr std::uint32_t kStyleMinimizeBox = 0x00020000;
inline constexpr std::uint32_t kStyleMaximizeBox = 0x00010000;
inline constexpr std::uint32_t kExStyleToolWindow = 0x00000080;
inline constexpr std::uint32_t kExStyleTopmost = 0x00000008;

// A window with kStylePopup and kExStyleToolWindow is a tool-tip popup: no window
// manager or taskbar sees it, and it is shown above every other window.
struct WindowParams {
  std::string Caption;
  std::uint32_t Style = 0;
  std::uint32_t ExStyle = 0;
  std::uint32_t ClassStyle = 0;
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
  WindowId Parent = 0;  // owner window of a popup
};

enum class CursorShape : std::uint8_t {
  Arrow,
  IBeam,
  Cross,
  Hand,
  Wait,  // the hourglass
  AppStarting,
  SizeNWSE,
  SizeNESW,
  SizeNS,
  SizeWE,
  SizeAll,
  No,
  Help,
  UpArrow,
  Hidden,
};

enum class MouseButton : std::uint8_t { Left, Right, Middle };

// Modifier keys and buttons held while an event happened.
enum ShiftBits : std::uint16_t {
  kShift = 1,
  kAlt = 2,
  kCtrl = 4,
  kLeftHeld = 8,
  kRightHeld = 16,
  kMiddleHeld = 32,
};

// Keys by what they do, whatever the keyboard's layout; a key that types a
// character and has no other name is Key::Character, with Event::Char.
enum class Key : std::uint8_t {
  None,
  Character,
  Escape,
  Enter,
  Space,
  Tab,
  Backspace,
  Left,
  Right,
  Up,
  Down,
  Home,
  End,
  PageUp,
  PageDown,
  F4,
  Other,
};

enum class WindowState : std::uint8_t { Normal, Minimized, Maximized };

// What the system's interactive move or size loop works on. The values are
// the sizing edges of wmSysCommand's scSize; Move is the caption drag.
enum class MoveSizeEdge : std::uint8_t {
  Move = 0,
  Left = 1,
  Right = 2,
  Top = 3,
  TopLeft = 4,
  TopRight = 5,
  Bottom = 6,
  BottomLeft = 7,
  BottomRight = 8,
};

struct Event {
  enum class Kind : std::uint8_t {
    None,
    MouseMove,         // X, Y in window coordinates
    ButtonDown,        // Button, X, Y
    ButtonUp,          // Button, X, Y
    MouseLeave,        // the pointer left the window
    Expose,            // Area needs its pixels presented again
    Resized,           // the system changed the window's bounds: Area
    StateChanged,      // the system changed the window state: State
    CloseRequest,      // the user asked to close the window
    Timer,             // Timer fired
    Quit,              // a quit request posted with PostQuit
    Wake,              // posted to end a wait; carries nothing
    DpiChanged,        // the window moved to a screen of another scale: X is the
                       // new pixels per inch, Area the outer bounds suggested for it
    CaptureLost,       // the system ended the window's capture, or cancelled its
                       // modes, without the window asking: a held press is over
    KeyDown,           // KeyCode, Char, Shift, Repeat, to the window with the keyboard focus
    KeyUp,             // KeyCode, Char, Shift
    FocusIn,           // the window got the keyboard focus
    FocusOut,          // the window lost the keyboard focus
    AccessibleAction,  // assistive technology asked item X of the window's
                       // accessible content to act (its default action)
  };
  Kind Type = Kind::None;
  WindowId Window = 0;
  int X = 0;
  int Y = 0;
  MouseButton Button = MouseButton::Left;
  std::uint16_t Shift = 0;
  std::uint32_t TimeMs = 0;  // the system's event time, for double clicks
  TimerId Timer = 0;
  WindowState State = WindowState::Normal;
  Rect Area;
  Key KeyCode = Key::None;
  char32_t Char = 0;    // the character the key types, 0 for none
  bool Repeat = false;  // a key held down, repeating
};

// What a backend does beyond what every backend must. The framework asks
// rather than assume, and a backend that lacks something declares it here
// instead of carrying a stub that pretends.
struct BackendCapabilities {
  // Top-level windows go where SetWindowBounds puts them. Without it the
  // system places them and only their size is asked for; popups still go
  // where asked, relative to their owner.
  bool PlacesWindows = false;
  // A window that moves to a screen of another scale hears DpiChanged.
  bool ReportsScaleChanges = false;
  // RunMoveSizeLoop lets the user move or size the window.
  bool MovesAndSizesWindows = false;
  // Windows of kClassStyleDropShadow get a drop shadow (where the desktop
  // can show one at all).
  bool DropShadows = false;
  // Minimized and maximized states reach the system.
  bool WindowStates = false;
};

// Pure members are what every backend must do; the others have a body that
// says what a backend without the feature does.
class IWindowBackend {
 public:
  virtual ~IWindowBackend() = default;

  // Asked when needed: on some systems the answer depends on what else runs
  // on the desktop (a window manager, a compositing manager).
  virtual BackendCapabilities Capabilities() = 0;

  // Windows. A new window is hidden; its bounds are its outer bounds.
  // Returns 0 when the system refuses to make the window (out of resources,
  // no window class): callers check, and nothing else is to be done with 0.
  virtual WindowId CreateNativeWindow(const WindowParams& params) = 0;
  virtual void DestroyNativeWindow(WindowId window) = 0;
  virtual void SetWindowBounds(WindowId window, const Rect& bounds) = 0;
  virtual Rect GetWindowBounds(WindowId window) = 0;
  virtual void ShowNativeWindow(WindowId window, bool visible) = 0;
  virtual void SetWindowTitle(WindowId window, const std::string& title) = 0;
  // Only with Capabilities().WindowStates.
  virtual void SetWindowState(WindowId /*window*/, WindowState /*state*/) {}

  // The application's name as the taskbar shows it, where the system has
  // one of its own beside the windows' titles.
  virtual void SetApplicationTitle(const std::string& /*title*/) {}

  // Copies finished pixels to the window. `dirty` is in window coordinates.
  virtual void Present(WindowId window, const PixelView& pixels, const Rect& dirty) = 0;

  // Pointer.
  virtual void SetCursor(WindowId window, CursorShape shape) = 0;
  virtual void SetCapture(WindowId window) = 0;
  virtual void ReleaseCapture() = 0;

  // Assistive technology. `content` describes `window` to the system's
  // accessibility service until it is replaced, withdrawn with null or the
  // window is destroyed, and must live that long. Without such a service
  // both are ignored.
  virtual void SetAccessibleContent(WindowId /*window*/, IAccessibleContent* /*content*/) {}
  // The focused item of the window's content is now `item` (-1: none):
  // assistive technology is told.
  virtual void AccessibleFocusChanged(WindowId /*window*/, int /*item*/) {}

  // Only with Capabilities().MovesAndSizesWindows: runs the system's
  // interactive move or size of `window` for the press in progress, and
  // returns when the user ends it (events meanwhile are queued), or at once
  // where the system carries the drag on by itself.
  virtual void RunMoveSizeLoop(WindowId /*window*/, MoveSizeEdge /*edge*/) {}

  // Screen and input settings.
  virtual Rect PrimaryScreenBounds() = 0;
  // The bounds of the monitor that holds the most of `window` (the nearest
  // one when it lies on none); the primary monitor's for window 0.
  virtual Rect MonitorBounds(WindowId /*window*/) { return PrimaryScreenBounds(); }
  // The desktop's scale as pixels per inch (96 is 100 %), for new windows;
  // read once when the backend starts. With ReportsScaleChanges a window
  // that later moves to a screen of another scale hears DpiChanged.
  virtual int ScreenPixelsPerInch() { return 96; }
  virtual std::uint32_t DoubleClickTimeMs() { return 400; }
  // The largest move between the clicks of a double click, in pixels.
  virtual int DoubleClickDistance() { return 2; }
  virtual WindowState StartupShowState() { return WindowState::Normal; }
  // The system colour of a COLOR_* index as 0x00BBGGRR; the classic
  // scheme's where the system has none.
  virtual std::uint32_t GetSysColor(int index) { return DefaultSysColor(index); }

  // Timers.
  virtual TimerId StartTimer(std::uint32_t intervalMs) = 0;
  virtual void StopTimer(TimerId timer) = 0;

  // The queue. PostQuit queues a Quit event. PeekEvent takes an event when
  // one is waiting. WaitEvent blocks until one arrives; it returns false only
  // when no event can ever arrive again (a headless backend with nothing
  // scripted), which ends the event loop.
  virtual void PostQuit() = 0;
  virtual bool PeekEvent(Event& event) = 0;
  virtual bool WaitEvent(Event& event) = 0;
};

}  // namespace platform
