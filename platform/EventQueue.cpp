/*
 * Holds waiting events in arrival order and the running timers with their absolute due times. The
 * clock is passed in as `now`: QueueDueTimers turns due timers into ordinary events for Pop to
 * deliver, and PollTimeoutMs tells how long a wait may last until the next one.
 */
#include "platform/EventQueue.h"

#include <algorithm>

namespace platform {

void EventQueue::Push(const Event& event) {
  events_.push_back(event);
}

void EventQueue::PostQuit() {
  Event event;
  event.Type = Event::Kind::Quit;
  events_.push_back(event);
}

bool EventQueue::Pop(Event& event) {
  if (events_.empty()) return false;
  event = events_.front();
  events_.pop_front();
  return true;
}

void EventQueue::DropWindowEvents(WindowId window) {
  std::erase_if(events_, [window](const Event& e) { return e.Window == window; });
}

TimerId EventQueue::StartTimer(std::uint32_t intervalMs, std::uint64_t now) {
  TimerId id = nextTimer_++;
  // After a wrap-around, skip 0 and the ids still in use.
  while (id == 0 || timers_.contains(id)) id = nextTimer_++;
  timers_[id] = Timer{intervalMs, now + intervalMs};
  return id;
}

void EventQueue::StopTimer(TimerId timer) {
  timers_.erase(timer);
  // A tick may already be queued; removing it keeps a stopped timer from firing later.
  std::erase_if(events_, [timer](const Event& e) {
    return e.Type == Event::Kind::Timer && e.Timer == timer;
  });
}

void EventQueue::QueueDueTimers(std::uint64_t now) {
  for (auto& [id, timer] : timers_) {
    if (timer.Due > now) continue;
    // Counted from now, so missed ticks are not made up: interval 100, due at 1000 and served at
    // 1350 gives one event and a next due time of 1450. The minimum of 1 moves an interval of 0
    // past `now`.
    timer.Due = now + std::max<std::uint32_t>(1, timer.Interval);
    // At most one tick per timer waits, so a slow reader does not fill the queue.
    if (TimerEventWaiting(id)) continue;
    Event event;
    event.Type = Event::Kind::Timer;
    event.Timer = id;
    event.TimeMs = static_cast<std::uint32_t>(now);
    events_.push_back(event);
  }
}

std::optional<std::uint64_t> EventQueue::TimeToNextTimer(std::uint64_t now) const {
  if (timers_.empty()) return std::nullopt;
  std::uint64_t next = timers_.begin()->second.Due;
  for (const auto& [id, timer] : timers_) next = std::min(next, timer.Due);
  return next > now ? next - now : 0;
}

int EventQueue::PollTimeoutMs(std::uint64_t now) const {
  std::optional<std::uint64_t> next = TimeToNextTimer(now);
  // The cap of one minute keeps the value within int; -1 means no timer is running.
  return next.has_value() ? static_cast<int>(std::min<std::uint64_t>(*next, 60000)) : -1;
}

bool EventQueue::TimerEventWaiting(TimerId timer) const {
  return std::any_of(events_.begin(), events_.end(), [timer](const Event& e) {
    return e.Type == Event::Kind::Timer && e.Timer == timer;
  });
}

}  // namespace platform
