#pragma once
// The window backend for Windows (Win32 and GDI).
//
// Implements:
// - Windows of one registered class per class style, so that the style the
//   form's CreateParams chose reaches the system (kClassStyleDropShadow is
//   CS_DROPSHADOW). CS_DBLCLKS is never set: the framework recognises double
//   clicks itself from plain presses. The class carries the program file's
//   MAINICON, which the taskbar entry shows.
// - A window without kStyleCaption is a borderless WS_POPUP window and carries
//   the application title as its text, which is what the taskbar shows; a
//   top-level one gets WS_EX_APPWINDOW so that it has a taskbar entry.
//   Bounds are the outer bounds. WM_CLOSE arrives as CloseRequest.
// - Popups: kStylePopup together with kExStyleToolWindow makes a tool-tip
//   window (WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE), shown with
//   SW_SHOWNOACTIVATE and never activated by a click.
// - Pixels: each window keeps the picture last presented in a top-down
//   32-bit DIB section (the framework's pixel format is the DIB's), copies
//   the dirty part to the screen at once and repaints WM_PAINT from it, so
//   the framework repaints only what changed.
// - Pointer: moves, presses and releases of the left, middle and right
//   buttons, leaving (TrackMouseEvent); capture with SetCapture, its loss
//   to another window or to WM_CANCELMODE told as CaptureLost; cursor
//   shapes of the system (LoadCursor), set on WM_SETCURSOR.
// - The system's own move and size loops (WM_SYSCOMMAND with SC_MOVE |
//   HTCAPTION or SC_SIZE | edge); the call returns when the drag ends, and
//   at once when no mouse button is held (the system would otherwise start
//   its keyboard loop).
// - Window states through ShowWindow; the start-up show state from the
//   process's start-up information.
// - The primary monitor's size, the monitor holding a window
//   (MonitorFromWindow), GetDoubleClickTime, half of
//   SM_CXDOUBLECLK (the rectangle is centred on the first click),
//   GetSysColor.
// - Screen scale: the program is per-monitor aware (its manifest says so),
//   so the system never stretches its windows. The pixels per inch are the
//   primary monitor's, read once at start-up (DpiFunctions) and passed
//   through the QUELLON_SCALE override; the system metrics the backend
//   uses are taken at that scale. WM_DPICHANGED, when a window moves to a
//   monitor of another scale, becomes DpiChanged with the bounds the
//   system suggests, and the window takes them at once, as the system
//   expects; until the framework presents the picture drawn at the new
//   scale, the last one is shown stretched to the new size. A scale fixed
//   with QUELLON_SCALE holds on every monitor: the message changes nothing
//   then.
// - Ending sessions: WM_QUERYENDSESSION is answered TRUE; WM_ENDSESSION
//   queues Quit, so the event loop ends and the program ends as usual.
// - Assistive technology (Active Accessibility): WM_GETOBJECT for the
//   client area is answered with an IAccessible over the window's
//   accessible content (Win32Accessible; oleacc.dll is loaded then, not
//   before); its default action arrives as AccessibleAction, and focus
//   changes are told with NotifyWinEvent(EVENT_OBJECT_FOCUS).
// - Events and timers through the shared EventQueue on the system's tick
//   count; WaitEvent sleeps in MsgWaitForMultipleObjectsEx.
//
// - Keys: WM_KEYDOWN, WM_KEYUP and their WM_SYS forms with the virtual key,
//   the character WM_CHAR brings, the modifiers and the repeat bit; the
//   system keys go on to the system, so that Alt+F4 closes. Focus in and
//   out (WM_SETFOCUS, WM_KILLFOCUS).
//
// Leaves out: input methods beyond WM_CHAR's one UTF-16 unit; the mouse wheel and extra buttons;
// the frame of a captioned window (its client area shows the picture from its top left, which only
// a borderless window fills exactly); several monitors beyond their scales and bounds (the primary
// one is the screen).

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/EventQueue.h"
#include "platform/Scale.h"
#include "platform/WindowBackend.h"
#include "platform/win32/DpiFunctions.h"

namespace platform {

class Win32Backend : public IWindowBackend {
 public:
  // Registers what the windows need; null when that fails.
  static std::unique_ptr<Win32Backend> Open();
  ~Win32Backend() override;
  Win32Backend(const Win32Backend&) = delete;
  Win32Backend& operator=(const Win32Backend&) = delete;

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
  std::uint32_t DoubleClickTimeMs() override;
  int DoubleClickDistance() override;
  WindowState StartupShowState() override;
  std::uint32_t GetSysColor(int index) override;
  TimerId StartTimer(std::uint32_t intervalMs) override;
  void StopTimer(TimerId timer) override;
  void PostQuit() override;
  bool PeekEvent(Event& event) override;
  bool WaitEvent(Event& event) override;

  // The state Windows shows a window in, and the window holding the capture.
  WindowState GetWindowState(WindowId window);
  WindowId GetCapture() const { return capture_; }

  // --- For the platform's own code and its tests ---
  // The HWND of `window`; null for none.
  void* NativeHandle(WindowId window) const;
  // The window of an HWND; 0 for none of ours.
  WindowId FromNativeHandle(void* handle) const;
  // The window procedure's work for one message of one of our windows.
  std::intptr_t HandleMessage(void* handle, unsigned message, std::uintptr_t wParam,
                              std::intptr_t lParam);

 private:
  struct WindowRecord;

  Win32Backend() = default;
  WindowRecord* Find(WindowId window) const;
  // The name of the class registered for `classStyle`, registering it first.
  const std::wstring& ClassFor(std::uint32_t classStyle);
  void QueueMouse(WindowRecord& record, Event::Kind kind, MouseButton button, std::uintptr_t wParam,
                  std::intptr_t lParam);
  void PaintFromPicture(WindowRecord& record);
  void NoteBounds(WindowRecord& record);
  // The system ended the window's capture or its modes: the framework's
  // held press is over.
  void LoseCapture(WindowRecord& record);
  // A key message: its virtual key, the character TranslateMessage made of
  // it, the modifiers and (lParam bit 30) whether it repeats.
  void QueueKey(WindowRecord& record, unsigned message, std::uintptr_t wParam,
                std::intptr_t lParam);
  void TakeNewScale(WindowRecord& record, int dpi, const Rect& suggested);
  // The answer to WM_GETOBJECT; 0 when the window has no content for it.
  std::intptr_t AnswerAccessibility(WindowRecord& record, std::uintptr_t wParam,
                                    std::intptr_t lParam);
  // Cuts the clients of the window's accessible object off.
  void WithdrawAccessibleContent(WindowRecord& record);
  void Pump();
  std::uint64_t Clock() const;

  std::map<WindowId, std::unique_ptr<WindowRecord>> windows_;
  std::map<void*, WindowId> byHandle_;
  std::map<std::uint32_t, std::wstring> classes_;
  WindowId nextWindow_ = 1;
  WindowId capture_ = 0;
  std::string applicationTitle_;
  int pixelsPerInch_ = Scale::kNormalPixelsPerInch;
  bool scaleOverridden_ = false;  // QUELLON_SCALE holds a valid factor
  DpiFunctions dpi_;
  EventQueue queue_;
};

}  // namespace platform
