#pragma once
// An in-memory window backend for tests, previews and command-line runs
// without a display.
//
// Implements: windows with bounds, visibility, state, title and the last
// presented pixels; the event queue (EventQueue) that a test fills with
// pointer input; timers on a virtual clock that moves only when a test
// advances it or WaitEvent sleeps to the next timer; capture and cursor
// bookkeeping; the system's move and size loops, simulated by a
// test-supplied handler.
// Leaves out: anything drawn by a window manager (frames, shadows); a
// destroyed window's waiting events stay queued (a real system drops them).

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/EventQueue.h"
#include "platform/Scale.h"
#include "platform/WindowBackend.h"

namespace platform {

class HeadlessBackend : public IWindowBackend {
 public:
  struct Window {
    WindowParams Params;
    Rect Bounds;
    bool Visible = false;
    int ShowCount = 0;  // how often the window was shown
    WindowState State = WindowState::Normal;
    std::string Title;
    CursorShape Cursor = CursorShape::Arrow;
    std::vector<std::uint32_t> Pixels;  // 0x00RRGGBB, Bounds-sized
    int PresentCount = 0;
    bool Destroyed = false;                    // kept so that tests can look back at it
    IAccessibleContent* Accessible = nullptr;  // what assistive technology would read
    std::vector<int> AccessibleFocus;          // every focus change told, in order
  };

  struct MoveSizeRequest {
    WindowId Window;
    MoveSizeEdge Edge;
  };

  HeadlessBackend();

  // Makes the next `count` window creations fail, as a system out of
  // resources does.
  void RefuseWindows(int count) { refusedWindows_ = count; }

  // Makes this backend answer as one that can do less (or more) does.
  void SetCapabilities(const BackendCapabilities& capabilities) { capabilities_ = capabilities; }

  // --- IWindowBackend ---
  BackendCapabilities Capabilities() override { return capabilities_; }
  WindowId CreateNativeWindow(const WindowParams& params) override;
  void DestroyNativeWindow(WindowId window) override;
  void SetWindowBounds(WindowId window, const Rect& bounds) override;
  Rect GetWindowBounds(WindowId window) override;
  void ShowNativeWindow(WindowId window, bool visible) override;
  void SetWindowTitle(WindowId window, const std::string& title) override;
  void SetWindowState(WindowId window, WindowState state) override;
  void SetApplicationTitle(const std::string& title) override { applicationTitle_ = title; }
  void Present(WindowId window, const PixelView& pixels, const Rect& dirty) override;
  void SetCursor(WindowId window, CursorShape shape) override;
  void SetCapture(WindowId window) override { capture_ = window; }
  void ReleaseCapture() override { capture_ = 0; }
  void SetAccessibleContent(WindowId window, IAccessibleContent* content) override;
  void AccessibleFocusChanged(WindowId window, int item) override;
  void RunMoveSizeLoop(WindowId window, MoveSizeEdge edge) override;
  Rect PrimaryScreenBounds() override { return screen_; }
  Rect MonitorBounds(WindowId window) override;
  int ScreenPixelsPerInch() override { return pixelsPerInch_; }
  std::uint32_t DoubleClickTimeMs() override { return 500; }
  int DoubleClickDistance() override { return 2; }
  WindowState StartupShowState() override { return startupState_; }
  TimerId StartTimer(std::uint32_t intervalMs) override;
  void StopTimer(TimerId timer) override;
  void PostQuit() override;
  bool PeekEvent(Event& event) override;
  bool WaitEvent(Event& event) override;

  // What a test reads back: the state a window was given, the window holding
  // the capture, and the virtual clock.
  WindowState GetWindowState(WindowId window);
  WindowId GetCapture() const { return capture_; }
  std::uint32_t NowMs() const { return static_cast<std::uint32_t>(now_); }

  // --- What tests drive ---
  void SetScreenSize(int width, int height) { SetMonitors({{0, 0, width, height}}); }
  // The monitors, the primary one first; by default one, 1024 × 768.
  void SetMonitors(std::vector<Rect> monitors);
  // The desktop's scale that new forms follow; 96 (100 %) by default.
  void SetScreenPixelsPerInch(int dpi) { pixelsPerInch_ = dpi; }
  void SetStartupShowState(WindowState state) { startupState_ = state; }
  // Pointer input at window coordinates; the clock advances by `gapMs` first.
  // Window 0 is outside every window of ours: the buttons' state changes
  // and no event is queued, unless a window holds the capture.
  void MoveMouse(WindowId window, int x, int y, std::uint32_t gapMs = 10);
  void PressButton(WindowId window, int x, int y, MouseButton button = MouseButton::Left,
                   std::uint32_t gapMs = 10);
  void ReleaseButton(WindowId window, int x, int y, MouseButton button = MouseButton::Left,
                     std::uint32_t gapMs = 10);
  void Click(WindowId window, int x, int y, MouseButton button = MouseButton::Left);
  void LeaveWindow(WindowId window);
  // Another program takes the pointer (or the system cancels the window's
  // modes): the window holding the capture loses it and hears CaptureLost,
  // or, with `told` false, hears nothing, as a system may leave it unsaid.
  void TakeCaptureAway(bool told = true);
  void RequestClose(WindowId window);
  // Keys to the window: a key going down (`repeat`: again, held), going
  // up, and both; `ch` is the character it types, `shift` its ShiftBits.
  void PressKey(WindowId window, Key key, char32_t ch = 0, std::uint16_t shift = 0,
                bool repeat = false);
  void ReleaseKey(WindowId window, Key key, char32_t ch = 0, std::uint16_t shift = 0);
  void TypeKey(WindowId window, Key key, char32_t ch = 0, std::uint16_t shift = 0);
  // A letter key, typing `ch`.
  void TypeLetter(WindowId window, char ch, std::uint16_t shift = 0) {
    TypeKey(window, Key::Character, static_cast<char32_t>(ch), shift);
  }
  void Post(const Event& event);
  // The window was moved onto a monitor of another scale: it takes the
  // bounds the system suggests at once, and DpiChanged is queued.
  void ChangeWindowScale(WindowId window, int pixelsPerInch, const Rect& suggested);
  // Moves the clock and queues the timers that fall due.
  void AdvanceTime(std::uint32_t ms);
  // Called when the loop would wait on an empty queue; it may queue events.
  // Returning false means nothing more will come.
  std::function<bool()> OnIdle;
  // Simulates the user's drag in a move or size loop: returns the window's
  // bounds when the drag ends. Without it the bounds stay.
  std::function<Rect(const MoveSizeRequest&, const Rect& current)> OnMoveSizeLoop;

  // --- What tests read ---
  const Window* Find(WindowId window) const;
  const std::map<WindowId, Window>& Windows() const { return windows_; }
  std::uint32_t PixelAt(WindowId window, int x, int y) const;  // 0x00RRGGBB
  const std::string& ApplicationTitle() const { return applicationTitle_; }
  const std::vector<MoveSizeRequest>& MoveSizeRequests() const { return moveSizeRequests_; }
  std::size_t PendingEvents() const { return events_.Size(); }
  // True once WaitEvent found nothing left to do.
  bool RanDry() const { return ranDry_; }

 private:
  static BackendCapabilities DefaultCapabilities();
  Event MakePointerEvent(Event::Kind kind, WindowId window, int x, int y, MouseButton button);
  std::uint16_t HeldBits() const;
  void PushKey(Event::Kind kind, WindowId window, Key key, char32_t ch, std::uint16_t shift,
               bool repeat);

  std::map<WindowId, Window> windows_;
  WindowId nextWindow_ = 1;
  int refusedWindows_ = 0;
  EventQueue events_;
  std::uint64_t now_ = 1000;      // the virtual clock, in milliseconds
  Rect screen_{0, 0, 1024, 768};  // the primary monitor
  std::vector<Rect> monitors_{screen_};
  int pixelsPerInch_ = Scale::kNormalPixelsPerInch;
  WindowState startupState_ = WindowState::Normal;
  WindowId capture_ = 0;
  std::string applicationTitle_;
  std::vector<MoveSizeRequest> moveSizeRequests_;
  BackendCapabilities capabilities_ = DefaultCapabilities();
  bool leftHeld_ = false;
  bool rightHeld_ = false;
  bool middleHeld_ = false;
  bool ranDry_ = false;
};

}  // namespace platform
