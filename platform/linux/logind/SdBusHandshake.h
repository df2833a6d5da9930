#pragma once
// Takes freshly opened sd-bus connections through their handshake
// (authentication, then Hello) and sends nothing else, so that the first
// call on each finds it ready.

#include <span>

#include "platform/linux/logind/SdBusPtr.h"

namespace platform {

// Returns once every connection is ready or has failed (a failed one is
// reset, to be opened anew when it is needed), or as soon as `interruptFd`
// becomes readable: the interrupter takes the connections over as they are,
// and the first call on each completes what is left of its handshake.
void CompleteHandshakes(std::span<SdBusPtr* const> buses, int interruptFd);

}  // namespace platform
