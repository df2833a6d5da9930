#pragma once
// Clock marks of the start-up stages, for bench/e2e/breakdown.sh. Off unless
// QUELLON_STARTUP_MARKS names a file when StartStartupMarks runs: then each
// mark appends "<stage> <CLOCK_MONOTONIC nanoseconds>" to it as a line.
// Off, a mark costs one test of a flag.

namespace platform {

namespace startup_marks {
extern bool On;
void Write(const char* stage);
}  // namespace startup_marks

// Reads the switch; called once, first thing in main, before any thread.
// Its own time is the mark "main".
void StartStartupMarks();

// `stage` is a name without spaces. A stage passed more than once is
// written each time; the first one counts.
inline void StartupMark(const char* stage) {
  if (startup_marks::On) startup_marks::Write(stage);
}

}  // namespace platform
