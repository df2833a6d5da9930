/*
 * Keeps each window as a record in a map and turns the calls of a test into queued events, so that
 * an event loop can run without a display. Mouse moves and button input first advance the virtual
 * clock, which queues the timers that fall due, and then push their own event; PeekEvent and
 * WaitEvent take events off that same queue. The capture and the held-button flags are shared
 * state: they decide which window a pointer event goes to and which Shift bits it carries. Records
 * stay in the map after destruction, so a lookup still finds a destroyed window.
 */
#include "platform/headless/HeadlessBackend.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/DefaultSystemColors.h"
#include "platform/Monitors.h"

namespace platform {

HeadlessBackend::HeadlessBackend() = default;

WindowId HeadlessBackend::CreateNativeWindow(const WindowParams& params) {
  // Each refusal uses up one of the count and no id: after RefuseWindows(2) two calls return 0 and
  // the third makes a window with the next id.
  if (refusedWindows_ > 0) {
    --refusedWindows_;
    return 0;
  }
  WindowId id = nextWindow_++;
  Window& window = windows_[id];
  window.Params = params;
  window.Bounds = {params.X, params.Y, params.X + params.Width, params.Y + params.Height};
  window.Title = params.Caption;
  // Negative sizes count as 0; cast to size_t as they are, they would wrap to a huge allocation.
  window.Pixels.assign(static_cast<std::size_t>(std::max(0, params.Width)) *
                           static_cast<std::size_t>(std::max(0, params.Height)),
                       0);
  return id;
}

void HeadlessBackend::DestroyNativeWindow(WindowId window) {
  auto found = windows_.find(window);
  if (found == windows_.end()) return;
  found->second.Destroyed = true;
  found->second.Visible = false;
  // The content belongs to the caller and may go away with the window, so the pointer must not
  // outlive this call.
  found->second.Accessible = nullptr;
  // Without this, pointer input would go on being sent to the destroyed window.
  if (capture_ == window) capture_ = 0;
}

void HeadlessBackend::SetWindowBounds(WindowId window, const Rect& bounds) {
  auto found = windows_.find(window);
  if (found == windows_.end()) return;
  Window& w = found->second;
  // A pure move keeps the pixels: {0,0,100,50} to {20,20,120,70} changes nothing here. A new size
  // changes the row length, so the buffer starts again at 0 until the next Present. The comparison
  // needs the old bounds, which are replaced last.
  if (bounds.Width() != w.Bounds.Width() || bounds.Height() != w.Bounds.Height()) {
    w.Pixels.assign(static_cast<std::size_t>(std::max(0, bounds.Width())) *
                        static_cast<std::size_t>(std::max(0, bounds.Height())),
                    0);
  }
  w.Bounds = bounds;
}

Rect HeadlessBackend::GetWindowBounds(WindowId window) {
  const Window* w = Find(window);
  return w != nullptr ? w->Bounds : Rect{};
}

void HeadlessBackend::ShowNativeWindow(WindowId window, bool visible) {
  auto found = windows_.find(window);
  if (found == windows_.end()) return;
  // Only a change from hidden to visible counts; showing a visible window again does not.
  if (visible && !found->second.Visible) ++found->second.ShowCount;
  found->second.Visible = visible;
}

void HeadlessBackend::SetWindowTitle(WindowId window, const std::string& title) {
  auto found = windows_.find(window);
  if (found != windows_.end()) found->second.Title = title;
}

void HeadlessBackend::SetWindowState(WindowId window, WindowState state) {
  auto found = windows_.find(window);
  if (found != windows_.end()) found->second.State = state;
}

WindowState HeadlessBackend::GetWindowState(WindowId window) {
  const Window* w = Find(window);
  return w != nullptr ? w->State : WindowState::Normal;
}

void HeadlessBackend::Present(WindowId window, const PixelView& pixels, const Rect& dirty) {
  auto found = windows_.find(window);
  if (found == windows_.end()) return;
  Window& w = found->second;
  int width = w.Bounds.Width();
  int height = w.Bounds.Height();
  // Clips to the dirty area, the window and the supplied pixels: with 150, 100 and 120 the copy
  // stops at column 100. An empty result copies nothing but still counts as a Present.
  int right = std::min({dirty.Right, width, pixels.Width});
  int bottom = std::min({dirty.Bottom, height, pixels.Height});
  for (int y = std::max(0, dirty.Top); y < bottom; ++y) {
    for (int x = std::max(0, dirty.Left); x < right; ++x) {
      // The two buffers have rows of different length. For x 3, y 2, a window 100 wide and a
      // stride of 128, pixel 259 goes to 203.
      w.Pixels[static_cast<std::size_t>(y) * width + x] =
          pixels.Pixels[static_cast<std::size_t>(y) * pixels.Stride + x];
    }
  }
  ++w.PresentCount;
}

void HeadlessBackend::SetCursor(WindowId window, CursorShape shape) {
  auto found = windows_.find(window);
  if (found != windows_.end()) found->second.Cursor = shape;
}

BackendCapabilities HeadlessBackend::DefaultCapabilities() {
  BackendCapabilities capabilities;
  capabilities.PlacesWindows = true;
  capabilities.ReportsScaleChanges = true;  // ChangeWindowScale
  capabilities.MovesAndSizesWindows = true;
  capabilities.WindowStates = true;
  return capabilities;
}

// The request is recorded even for an unknown window. For a known one, the buttons and the capture
// are let go before the handler runs, so input it queues starts from a released state.
void HeadlessBackend::RunMoveSizeLoop(WindowId window, MoveSizeEdge edge) {
  MoveSizeRequest request{window, edge};
  moveSizeRequests_.push_back(request);
  auto found = windows_.find(window);
  if (found == windows_.end()) return;
  // The drag ends with the button released.
  leftHeld_ = rightHeld_ = middleHeld_ = false;
  capture_ = 0;
  if (OnMoveSizeLoop) SetWindowBounds(window, OnMoveSizeLoop(request, found->second.Bounds));
}

Rect HeadlessBackend::MonitorBounds(WindowId window) {
  const Window* found = Find(window);
  if (found == nullptr) return screen_;
  // The index is valid because SetMonitors never leaves the list empty.
  return monitors_[MonitorHolding(monitors_, found->Bounds)];
}

void HeadlessBackend::SetMonitors(std::vector<Rect> monitors) {
  if (monitors.empty()) monitors.push_back({0, 0, 1024, 768});
  monitors_ = std::move(monitors);
  // Read from the member, as the parameter has been moved from; screen_ must stay equal to the
  // first monitor.
  screen_ = monitors_.front();
}

void HeadlessBackend::ChangeWindowScale(WindowId window, int pixelsPerInch, const Rect& suggested) {
  if (Find(window) == nullptr) return;
  // The bounds change before the event is queued, so whoever handles DpiChanged already reads the
  // new ones. An empty suggestion leaves them alone.
  if (!suggested.IsEmpty()) SetWindowBounds(window, suggested);
  Event event;
  event.Type = Event::Kind::DpiChanged;
  event.Window = window;
  event.X = pixelsPerInch;
  event.Area = suggested;
  events_.Push(event);
}

TimerId HeadlessBackend::StartTimer(std::uint32_t intervalMs) {
  return events_.StartTimer(intervalMs, now_);
}

void HeadlessBackend::StopTimer(TimerId timer) {
  events_.StopTimer(timer);
}

void HeadlessBackend::PostQuit() {
  events_.PostQuit();
}

bool HeadlessBackend::PeekEvent(Event& event) {
  return events_.Pop(event);
}

// Loops until an event is queued or nothing more can come. With OnIdle set, the clock is not moved
// here: a handler that returns true without queuing anything is simply called again, so it must
// queue, advance the time or return false.
bool HeadlessBackend::WaitEvent(Event& event) {
  while (events_.Empty()) {
    if (OnIdle) {
      if (!OnIdle()) break;
      continue;
    }
    // Sleep until the next timer falls due.
    std::optional<std::uint64_t> sleep = events_.TimeToNextTimer(now_);
    if (!sleep.has_value()) break;
    AdvanceTime(static_cast<std::uint32_t>(*sleep));
  }
  // Checked again because OnIdle may queue a last event and still return false; that event is
  // delivered first.
  if (events_.Empty()) {
    ranDry_ = true;
    return false;
  }
  return events_.Pop(event);
}

std::uint16_t HeadlessBackend::HeldBits() const {
  std::uint16_t bits = 0;
  if (leftHeld_) bits |= kLeftHeld;
  if (rightHeld_) bits |= kRightHeld;
  if (middleHeld_) bits |= kMiddleHeld;
  return bits;
}

Event HeadlessBackend::MakePointerEvent(Event::Kind kind, WindowId window, int x, int y,
                                        MouseButton button) {
  Event event;
  event.Type = kind;
  event.Window = window;
  event.X = x;
  event.Y = y;
  event.Button = button;
  // The clock has 64 bits and the event 32, so the time stamp wraps after about 49 days of virtual
  // time.
  event.TimeMs = static_cast<std::uint32_t>(now_);
  event.Shift = HeldBits();
  return event;
}

void HeadlessBackend::MoveMouse(WindowId window, int x, int y, std::uint32_t gapMs) {
  AdvanceTime(gapMs);
  // With the capture held, the capturing window hears of every move.
  WindowId target = capture_ != 0 ? capture_ : window;
  if (target != window) {
    const Window* from = Find(window);
    const Window* to = Find(target);
    if (from != nullptr && to != nullptr) {
      // Goes through screen coordinates: x 5 in a window at Left 100 becomes 5 + 100 - 300 = -195
      // for a capturing window at Left 300. From window 0 there is no origin, so x and y pass
      // unchanged.
      x += from->Bounds.Left - to->Bounds.Left;
      y += from->Bounds.Top - to->Bounds.Top;
    }
  }
  if (target != 0) {
    events_.Push(MakePointerEvent(Event::Kind::MouseMove, target, x, y, MouseButton::Left));
  }
}

void HeadlessBackend::PressButton(WindowId window, int x, int y, MouseButton button,
                                  std::uint32_t gapMs) {
  AdvanceTime(gapMs);
  Event event =
      MakePointerEvent(Event::Kind::ButtonDown, capture_ != 0 ? capture_ : window, x, y, button);
  (button == MouseButton::Left    ? leftHeld_
   : button == MouseButton::Right ? rightHeld_
                                  : middleHeld_) = true;
  // The event was made before the flag was set; taking the bits again lets a press include its own
  // button.
  event.Shift = HeldBits();
  if (event.Window != 0) events_.Push(event);
}

void HeadlessBackend::ReleaseButton(WindowId window, int x, int y, MouseButton button,
                                    std::uint32_t gapMs) {
  // The flag is cleared before the event is made, so a ButtonUp lacks its own button's bit but
  // keeps those of others still held.
  AdvanceTime(gapMs);
  (button == MouseButton::Left    ? leftHeld_
   : button == MouseButton::Right ? rightHeld_
                                  : middleHeld_) = false;
  WindowId target = capture_ != 0 ? capture_ : window;
  if (target != 0) events_.Push(MakePointerEvent(Event::Kind::ButtonUp, target, x, y, button));
}

// Three steps with the default gap of 10 ms: from clock 1000 the move is stamped 1010, the press
// 1020 and the release 1030.
void HeadlessBackend::Click(WindowId window, int x, int y, MouseButton button) {
  MoveMouse(window, x, y);
  PressButton(window, x, y, button);
  ReleaseButton(window, x, y, button);
}

void HeadlessBackend::LeaveWindow(WindowId window) {
  Event event;
  event.Type = Event::Kind::MouseLeave;
  event.Window = window;
  event.TimeMs = static_cast<std::uint32_t>(now_);
  events_.Push(event);
}

void HeadlessBackend::TakeCaptureAway(bool told) {
  if (capture_ == 0) return;
  if (!told) {
    capture_ = 0;
    return;
  }
  Event event;
  event.Type = Event::Kind::CaptureLost;
  event.Window = capture_;
  event.TimeMs = static_cast<std::uint32_t>(now_);
  // Cleared only after the event has taken the window's id from it.
  capture_ = 0;
  events_.Push(event);
}

void HeadlessBackend::RequestClose(WindowId window) {
  Event event;
  event.Type = Event::Kind::CloseRequest;
  event.Window = window;
  events_.Push(event);
}

void HeadlessBackend::PressKey(WindowId window, Key key, char32_t ch, std::uint16_t shift,
                               bool repeat) {
  PushKey(Event::Kind::KeyDown, window, key, ch, shift, repeat);
}

void HeadlessBackend::ReleaseKey(WindowId window, Key key, char32_t ch, std::uint16_t shift) {
  PushKey(Event::Kind::KeyUp, window, key, ch, shift, false);
}

// Keys go to the named window whatever the capture, leave the clock alone and carry the caller's
// shift bits without the held buttons.
void HeadlessBackend::PushKey(Event::Kind kind, WindowId window, Key key, char32_t ch,
                              std::uint16_t shift, bool repeat) {
  Event event;
  event.Type = kind;
  event.Window = window;
  event.KeyCode = key;
  event.Char = ch;
  event.Shift = shift;
  event.Repeat = repeat;
  event.TimeMs = NowMs();
  events_.Push(event);
}

void HeadlessBackend::TypeKey(WindowId window, Key key, char32_t ch, std::uint16_t shift) {
  PressKey(window, key, ch, shift);
  ReleaseKey(window, key, ch, shift);
}

void HeadlessBackend::Post(const Event& event) {
  events_.Push(event);
}

void HeadlessBackend::AdvanceTime(std::uint32_t ms) {
  std::uint64_t end = now_ + ms;
  // The timers due within the interval, in order of due time, each at the
  // time it falls due.
  for (;;) {
    std::optional<std::uint64_t> next = events_.TimeToNextTimer(now_);
    // A timer due exactly at the end still counts. From 1000 with 100 ms to go, one due in 30 is
    // queued at 1030, and the search goes on with 70 left. The clock never passes `end`, so the
    // unsigned difference cannot wrap.
    if (!next.has_value() || *next > end - now_) break;
    now_ += *next;
    events_.QueueDueTimers(now_);
  }
  now_ = end;
}

const HeadlessBackend::Window* HeadlessBackend::Find(WindowId window) const {
  auto found = windows_.find(window);
  return found == windows_.end() ? nullptr : &found->second;
}

std::uint32_t HeadlessBackend::PixelAt(WindowId window, int x, int y) const {
  const Window* w = Find(window);
  if (w == nullptr || x < 0 || y < 0 || x >= w->Bounds.Width() || y >= w->Bounds.Height()) {
    return 0;
  }
  return w->Pixels[static_cast<std::size_t>(y) * w->Bounds.Width() + x];
}

void HeadlessBackend::SetAccessibleContent(WindowId window, IAccessibleContent* content) {
  auto found = windows_.find(window);
  // Refusing destroyed windows keeps the pointer null once DestroyNativeWindow has cleared it.
  if (found != windows_.end() && !found->second.Destroyed) found->second.Accessible = content;
}

void HeadlessBackend::AccessibleFocusChanged(WindowId window, int item) {
  auto found = windows_.find(window);
  if (found != windows_.end() && !found->second.Destroyed) {
    found->second.AccessibleFocus.push_back(item);
  }
}

}  // namespace platform
