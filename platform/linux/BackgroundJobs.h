#pragma once
// Work for the start-up to do while it goes on with other things.
//
// A thread that ends runs the C library's per-thread clean-up (the
// resolver's state, Sun RPC's, the thread's arena), whose code a start
// otherwise never runs: about 130 KiB of the C library made resident for
// the two threads of a window's start (measured at the first frame, over
// the library's 16 placements in 64 KiB blocks). So the threads here never
// end: one that has done its job waits for the next, until the process
// exits.

#include <functional>

namespace platform {

// Runs `job` on a waiting thread, or on a new one when none waits, so that
// jobs run side by side and one that never returns (a display server that
// never answers) holds only its own thread. `job` must not throw. Throws
// std::system_error when no thread can be started; the job has not run.
void RunInBackground(std::function<void()> job);

}  // namespace platform
