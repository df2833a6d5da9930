#pragma once
// Takes freshly opened sd-bus connections through their handshake
// (authentication, then Hello) and sends nothing else, so that the first
// call on each finds it ready.

#include <cstdint>
#include <span>

#include "platform/linux/sdbus/SdBusPtr.h"

namespace platform {

// Returns once every connection is ready or has failed (a failed one is
// reset, to be opened anew when it is needed), or as soon as `interruptFd`
// (-1 for none) becomes readable: the interrupter takes the connections over
// as they are, and the first call on each completes what is left of its
// handshake. A connection still not ready at `deadline` (CLOCK_MONOTONIC
// microseconds, as sd-bus counts) counts as failed: sd-bus itself would wait
// for a silent peer far longer than anyone waits for a click.
void CompleteHandshakes(std::span<SdBusPtr* const> buses, int interruptFd, std::uint64_t deadline);

// Now on the clock of the deadlines above.
std::uint64_t MonotonicMicroseconds();

// poll()'s timeout until `wakeUp` on that clock (UINT64_MAX for none),
// rounded up so that the wake-up is not early; -1 for no wake-up.
int PollTimeout(std::uint64_t wakeUp);

}  // namespace platform
