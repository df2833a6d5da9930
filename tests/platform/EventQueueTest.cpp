/*
 * Drives an EventQueue by hand, with each time passed in as a number, so no test sleeps or reads a
 * clock. Pushed events, a posted quit and timers that fell due share one first-in first-out queue.
 * A timer gets there only through QueueDueTimers, which queues its event and arms it again, so the
 * tests start timers, serve them at a chosen time and then drain the queue. The helpers build
 * events, empty the queue and pick out the timer ids.
 */
#include "platform/EventQueue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace {

using platform::Event;
using platform::EventQueue;
using platform::TimerId;
using Kind = Event::Kind;

Event MakeEvent(Kind kind, platform::WindowId window, int x = 0) {
  Event event;
  event.Type = kind;
  event.Window = window;
  event.X = x;
  return event;
}

// Everything waiting, oldest first; the queue is empty afterwards.
std::vector<Event> TakeAll(EventQueue& queue) {
  std::vector<Event> taken;
  Event event;
  while (queue.Pop(event)) taken.push_back(event);
  return taken;
}

// Keeps the order of the events and skips other kinds, so one comparison shows which timers fired,
// how often and in what order.
std::vector<TimerId> TimersIn(const std::vector<Event>& events) {
  std::vector<TimerId> timers;
  for (const Event& e : events) {
    if (e.Type == Kind::Timer) timers.push_back(e.Timer);
  }
  return timers;
}

TEST(EventQueueTest, HandsOutEventsOldestFirst) {
  EventQueue queue;
  EXPECT_TRUE(queue.Empty());
  Event event;
  // Pop reports an empty queue by returning false; TakeAll relies on this to end its loop.
  EXPECT_FALSE(queue.Pop(event));

  queue.Push(MakeEvent(Kind::MouseMove, 1, 10));
  queue.Push(MakeEvent(Kind::ButtonDown, 1, 11));
  queue.Push(MakeEvent(Kind::CloseRequest, 2));
  EXPECT_EQ(queue.Size(), 3u);

  std::vector<Event> events = TakeAll(queue);
  // Fatal on purpose: the indexing below would run past the end of a shorter vector.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].Type, Kind::MouseMove);
  EXPECT_EQ(events[0].X, 10);
  EXPECT_EQ(events[1].Type, Kind::ButtonDown);
  EXPECT_EQ(events[2].Type, Kind::CloseRequest);
  EXPECT_EQ(events[2].Window, 2u);
  EXPECT_TRUE(queue.Empty());
}

TEST(EventQueueTest, PostQuitQueuesAQuitBehindWhatWaits) {
  EventQueue queue;
  queue.Push(MakeEvent(Kind::MouseMove, 1));
  queue.PostQuit();
  std::vector<Event> events = TakeAll(queue);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].Type, Kind::Quit);
  // A quit belongs to no window and carries window 0, which is why dropping a window's events
  // leaves it in the queue.
  EXPECT_EQ(events[1].Window, 0u);
}

TEST(EventQueueTest, DroppingAWindowRemovesOnlyItsEvents) {
  EventQueue queue;
  queue.Push(MakeEvent(Kind::MouseMove, 1, 1));
  queue.Push(MakeEvent(Kind::MouseMove, 2, 2));
  queue.Push(MakeEvent(Kind::Expose, 1, 3));
  queue.PostQuit();
  queue.DropWindowEvents(1);

  std::vector<Event> events = TakeAll(queue);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].Window, 2u);
  EXPECT_EQ(events[0].X, 2);
  EXPECT_EQ(events[1].Type, Kind::Quit);
}

// A wait on poll(): endless without timers, and woken at least once a
// minute with a long one (an interval beyond an int's milliseconds).
TEST(EventQueueTest, ThePollTimeoutIsEndlessWithoutTimersAndAtMostAMinute) {
  EventQueue queue;
  EXPECT_EQ(queue.PollTimeoutMs(0), -1);
  // 4000000000 ms does not fit a signed 32-bit int, so the wait must be capped before it is
  // narrowed; a negative result would read as endless to poll().
  queue.StartTimer(4000000000u, 0);
  EXPECT_EQ(queue.PollTimeoutMs(0), 60000);
  TimerId soon = queue.StartTimer(25, 0);
  // Due at 25, so 15 ms remain at time 10. At time 30 it is overdue, and the answer is 0 rather
  // than -5.
  EXPECT_EQ(queue.PollTimeoutMs(10), 15);
  EXPECT_EQ(queue.PollTimeoutMs(30), 0);
  queue.StopTimer(soon);
  EXPECT_EQ(queue.PollTimeoutMs(30), 60000);
}

TEST(EventQueueTest, ATimerFallsDueAfterItsInterval) {
  EventQueue queue;
  EXPECT_EQ(queue.TimeToNextTimer(1000), std::nullopt);
  TimerId timer = queue.StartTimer(50, 1000);
  EXPECT_NE(timer, 0u);
  EXPECT_EQ(queue.TimeToNextTimer(1000), 50u);
  EXPECT_EQ(queue.TimeToNextTimer(1030), 20u);

  // One millisecond before the due time of 1000 + 50 nothing is queued; at exactly 1050 it is.
  queue.QueueDueTimers(1049);
  EXPECT_TRUE(queue.Empty());

  queue.QueueDueTimers(1050);
  std::vector<Event> events = TakeAll(queue);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Type, Kind::Timer);
  EXPECT_EQ(events[0].Timer, timer);
  // The event carries the time passed to QueueDueTimers.
  EXPECT_EQ(events[0].TimeMs, 1050u);
  EXPECT_EQ(events[0].Window, 0u);
}

TEST(EventQueueTest, ADueTimerIsReArmedFromTheTimeItWasServed) {
  EventQueue queue;
  TimerId timer = queue.StartTimer(100, 0);
  // Served late: it fires once, and next falls due a whole interval later.
  queue.QueueDueTimers(250);
  EXPECT_EQ(TimersIn(TakeAll(queue)), std::vector<TimerId>{timer});
  // Re-arming counts from 250, giving 350. Counting from the first due time would give 200 and
  // 300, and a late caller would face a burst of overdue firings.
  EXPECT_EQ(queue.TimeToNextTimer(250), 100u);
  queue.QueueDueTimers(349);
  EXPECT_TRUE(queue.Empty());
  queue.QueueDueTimers(350);
  EXPECT_EQ(TimersIn(TakeAll(queue)), std::vector<TimerId>{timer});
}

TEST(EventQueueTest, AZeroIntervalTimerFiresAtMostOnceAMillisecond) {
  EventQueue queue;
  TimerId timer = queue.StartTimer(0, 10);
  EXPECT_EQ(queue.TimeToNextTimer(10), 0u);
  queue.QueueDueTimers(10);
  EXPECT_EQ(TimersIn(TakeAll(queue)), std::vector<TimerId>{timer});
  // Served at 10, it is next due at 11. If it stayed due at 10, a loop that serves timers until
  // none is due would never end.
  EXPECT_EQ(queue.TimeToNextTimer(10), 1u);
  queue.QueueDueTimers(10);
  EXPECT_TRUE(queue.Empty());
}

TEST(EventQueueTest, ATimerIsNotQueuedTwice) {
  EventQueue queue;
  TimerId timer = queue.StartTimer(10, 0);
  queue.QueueDueTimers(10);
  queue.Push(MakeEvent(Kind::MouseMove, 1));
  // It falls due again before its first event was taken.
  queue.QueueDueTimers(20);
  // Served at 20 and again at 30 while the event from time 10 still waits: no second event is
  // added, yet the due time moves on to 40. A slow reader thus cannot make the queue grow.
  queue.QueueDueTimers(30);
  std::vector<Event> events = TakeAll(queue);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(TimersIn(events), std::vector<TimerId>{timer});
  // Still re-armed meanwhile: due 10 ms after it was last served.
  EXPECT_EQ(queue.TimeToNextTimer(30), 10u);

  // Once the event was taken, the next one is queued.
  queue.QueueDueTimers(40);
  EXPECT_EQ(TimersIn(TakeAll(queue)), std::vector<TimerId>{timer});
}

TEST(EventQueueTest, TimersDueTogetherAreQueuedInTheOrderOfTheirIds) {
  EventQueue queue;
  TimerId slow = queue.StartTimer(30, 0);
  TimerId fast = queue.StartTimer(10, 0);
  TimerId idle = queue.StartTimer(1000, 0);
  EXPECT_EQ(queue.TimeToNextTimer(0), 10u);
  queue.QueueDueTimers(30);
  // The fast timer was due at 10 and the slow one at 30, but both are served in the same call, so
  // the lower id goes first and not the earlier due time.
  EXPECT_EQ(TimersIn(TakeAll(queue)), (std::vector<TimerId>{slow, fast}));
  EXPECT_NE(idle, slow);
  EXPECT_NE(idle, fast);
  // The fast timer is now due at 40, the slow one at 60 and the idle one still at 1000, so 10 ms
  // remain.
  EXPECT_EQ(queue.TimeToNextTimer(30), 10u);
}

TEST(EventQueueTest, StoppingATimerRemovesItsWaitingEvent) {
  EventQueue queue;
  TimerId stopped = queue.StartTimer(10, 0);
  TimerId kept = queue.StartTimer(10, 0);
  queue.Push(MakeEvent(Kind::MouseMove, 1));
  queue.QueueDueTimers(10);
  // Both timers already have an event waiting here. Stopping must take out one of them and leave
  // the other and the mouse event in place, or a handler would see a timer it had stopped.
  queue.StopTimer(stopped);

  std::vector<Event> events = TakeAll(queue);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].Type, Kind::MouseMove);
  EXPECT_EQ(TimersIn(events), std::vector<TimerId>{kept});

  // It never fires again; stopping it twice, or an unknown timer, is harmless.
  queue.QueueDueTimers(1000);
  EXPECT_EQ(TimersIn(TakeAll(queue)), std::vector<TimerId>{kept});
  queue.StopTimer(stopped);
  queue.StopTimer(12345);
  queue.StopTimer(kept);
  EXPECT_EQ(queue.TimeToNextTimer(1000), std::nullopt);
  queue.QueueDueTimers(5000);
  EXPECT_TRUE(queue.Empty());
}

TEST(EventQueueTest, DroppingAWindowKeepsTheTimerEvents) {
  EventQueue queue;
  TimerId timer = queue.StartTimer(5, 0);
  queue.Push(MakeEvent(Kind::MouseMove, 1));
  queue.QueueDueTimers(5);
  // Timer events have window 0, so dropping window 1 removes the mouse move alone.
  queue.DropWindowEvents(1);
  EXPECT_EQ(TimersIn(TakeAll(queue)), std::vector<TimerId>{timer});
}

TEST(EventQueueTest, TimerIdsAreNotReused) {
  EventQueue queue;
  TimerId first = queue.StartTimer(10, 0);
  queue.StopTimer(first);
  TimerId second = queue.StartTimer(10, 0);
  // A fresh id keeps a late StopTimer on the old one from hitting the new timer. 0 is never handed
  // out here, so it can mean no timer.
  EXPECT_NE(first, second);
  EXPECT_NE(second, 0u);
}

}  // namespace
