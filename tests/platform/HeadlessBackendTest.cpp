/*
 * Runs HeadlessBackend on its simulated clock, which moves when a test advances it or when a wait
 * skips to the next timer. Timers, posted quits and the OnIdle hook feed the queue that PeekEvent
 * and WaitEvent read. A wait with nothing left to come returns false and sets RanDry.
 */
#include "platform/headless/HeadlessBackend.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using platform::Event;
using platform::HeadlessBackend;
using platform::TimerId;
using Kind = Event::Kind;

struct Fired {
  TimerId Timer;
  std::uint32_t TimeMs;
  bool operator==(const Fired&) const = default;
};

// Drains the whole queue, dropping events that are not timers.
std::vector<Fired> TakeTimers(HeadlessBackend& backend) {
  std::vector<Fired> fired;
  Event event;
  while (backend.PeekEvent(event)) {
    if (event.Type == Kind::Timer) fired.push_back({event.Timer, event.TimeMs});
  }
  return fired;
}

TEST(HeadlessBackendTest, AdvancingTheClockQueuesTimersAtTheTimesTheyFellDue) {
  HeadlessBackend backend;
  std::uint32_t start = backend.NowMs();
  TimerId slow = backend.StartTimer(30);
  TimerId fast = backend.StartTimer(20);
  // The clock stops at each due time on the way: fast at 20, slow at 30, fast again at 40, where
  // its first event still waits. Both are then due at 60, and the lower id comes first.
  backend.AdvanceTime(45);
  EXPECT_EQ(backend.NowMs(), start + 45);
  // The fast timer fell due twice, but waits in the queue only once.
  EXPECT_EQ(TakeTimers(backend), (std::vector<Fired>{{fast, start + 20}, {slow, start + 30}}));
  backend.AdvanceTime(15);
  EXPECT_EQ(TakeTimers(backend), (std::vector<Fired>{{slow, start + 60}, {fast, start + 60}}));
}

TEST(HeadlessBackendTest, WaitingSleepsToTheNextTimer) {
  HeadlessBackend backend;
  std::uint32_t start = backend.NowMs();
  TimerId timer = backend.StartTimer(500);
  Event event;
  ASSERT_TRUE(backend.WaitEvent(event));
  EXPECT_EQ(event.Type, Kind::Timer);
  EXPECT_EQ(event.Timer, timer);
  EXPECT_EQ(backend.NowMs(), start + 500);
  // The timer repeats, so without this the next wait would skip ahead another 500 ms and succeed.
  backend.StopTimer(timer);
  EXPECT_FALSE(backend.WaitEvent(event));
  EXPECT_TRUE(backend.RanDry());
}

TEST(HeadlessBackendTest, StoppingATimerTakesBackItsEvent) {
  HeadlessBackend backend;
  TimerId timer = backend.StartTimer(10);
  backend.AdvanceTime(10);
  EXPECT_EQ(backend.PendingEvents(), 1u);
  backend.StopTimer(timer);
  EXPECT_EQ(backend.PendingEvents(), 0u);
}

TEST(HeadlessBackendTest, OnIdleScriptsWhatComesWhenTheQueueIsEmpty) {
  HeadlessBackend backend;
  int calls = 0;
  // The first call adds nothing but returns true, so the wait asks again; the second posts the
  // quit. In the next wait the third call returns false and ends it.
  backend.OnIdle = [&] {
    if (++calls == 2) backend.PostQuit();
    return calls < 3;
  };
  Event event;
  ASSERT_TRUE(backend.WaitEvent(event));
  EXPECT_EQ(event.Type, Kind::Quit);
  EXPECT_FALSE(backend.WaitEvent(event));
  EXPECT_EQ(calls, 3);
  EXPECT_TRUE(backend.RanDry());
}

}  // namespace
