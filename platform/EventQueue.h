#pragma once
// The events a window backend has waiting and the timers it runs: one
// implementation for every backend (X11, Win32, headless), so that they
// all keep the same rules.
//
// A backend owns one EventQueue and does three things with it:
// - It queues the events it makes from the system's messages (Push), and
//   its PeekEvent and WaitEvent hand them out oldest first (Pop).
// - Its StartTimer, StopTimer and PostQuit call the ones here.
// - It supplies the time. Every call that needs it takes `now`, milliseconds
//   on the backend's own clock, which never goes back: a monotonic clock for
//   a real display, a virtual one in tests. The queue reads no clock and
//   never blocks; a blocking WaitEvent asks TimeToNextTimer how long it may
//   sleep, sleeps on the system's own wait, and calls QueueDueTimers with
//   the new time before it takes the next event.
//
// The rules:
// - A timer falls due its interval (at least 1 ms) after it was started or
//   last fell due; when it falls due it is re-armed from `now`, so a timer
//   that is served late fires once, not once for every interval missed.
// - A timer has at most one Timer event waiting: falling due again before
//   that event was taken queues nothing.
// - Stopping a timer removes its waiting Timer event too.
// - DropWindowEvents removes a window's waiting events, for a backend to call
//   when the window is destroyed.
//
// Not thread-safe: it belongs to the thread that runs the event loop.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>

#include "platform/WindowBackend.h"

namespace platform {

class EventQueue {
 public:
  // --- Events ---
  void Push(const Event& event);
  // Queues an Event::Kind::Quit.
  void PostQuit();
  // Takes the oldest waiting event; false when none waits.
  bool Pop(Event& event);
  bool Empty() const { return events_.empty(); }
  std::size_t Size() const { return events_.size(); }
  // Removes every waiting event addressed to `window`.
  void DropWindowEvents(WindowId window);

  // --- Timers, on the backend's clock ---
  // Starts a timer that first falls due at now + intervalMs; never returns 0.
  TimerId StartTimer(std::uint32_t intervalMs, std::uint64_t now);
  // Stops the timer and removes its waiting event; unknown timers are ignored.
  void StopTimer(TimerId timer);
  // Queues a Timer event (TimeMs: `now`, cut to 32 bits) for every timer
  // due at `now`, in the order of their ids, and re-arms them.
  void QueueDueTimers(std::uint64_t now);
  // How long from `now` until the next timer falls due: 0 when one is due
  // already, nothing when no timer runs (a wait may then be endless).
  std::optional<std::uint64_t> TimeToNextTimer(std::uint64_t now) const;
  // The same as a poll() timeout: -1 when no timer runs, and never more
  // than a minute.
  int PollTimeoutMs(std::uint64_t now) const;

 private:
  struct Timer {
    std::uint32_t Interval = 0;
    std::uint64_t Due = 0;
  };
  bool TimerEventWaiting(TimerId timer) const;

  std::deque<Event> events_;
  std::map<TimerId, Timer> timers_;
  TimerId nextTimer_ = 1;
};

}  // namespace platform
