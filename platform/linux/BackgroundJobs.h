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
#include <memory>

namespace platform {

// Runs `job` on a waiting thread, or on a new one when none waits, so that
// jobs run side by side and one that never returns (a display server that
// never answers) holds only its own thread. `job` must not throw. Throws
// std::system_error when no thread can be started; the job has not run.
void RunInBackground(std::function<void()> job);

// A job run in the background whose end is waited for, as a thread's is
// joined.
class JoinableJob {
 public:
  JoinableJob() = default;  // no job: Join returns at once
  // Runs `job` as RunInBackground does, and throws as it does.
  explicit JoinableJob(std::function<void()> job);

  // Returns once the job has ended; at once when it was waited for already.
  void Join();

 private:
  struct State;
  std::shared_ptr<State> state_;  // shared with the job; null once joined
};

}  // namespace platform
