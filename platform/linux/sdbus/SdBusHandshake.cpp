/*
 * Drives several connections through their handshakes in one poll loop on the calling thread. Each
 * round processes the remaining connections until they have no more work, then resets failed or
 * overdue ones. It sleeps until a socket, the interrupt descriptor, an sd-bus timeout or the
 * deadline is due.
 */
#include "platform/linux/sdbus/SdBusHandshake.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <vector>

namespace platform {

int PollTimeout(std::uint64_t wakeUp) {
  if (wakeUp == UINT64_MAX) return -1;
  const std::uint64_t now = MonotonicMicroseconds();
  if (wakeUp <= now) return 0;
  // With 1 microsecond left this gives (1 + 999) / 1000 = 1 ms; rounding down to 0 would make the
  // handshake loop spin.
  return static_cast<int>(std::min<std::uint64_t>((wakeUp - now + 999) / 1'000, INT_MAX));
}

std::uint64_t MonotonicMicroseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000 +
         static_cast<std::uint64_t>(now.tv_nsec) / 1'000;
}

void CompleteHandshakes(std::span<SdBusPtr* const> buses, int interruptFd, std::uint64_t deadline) {
  std::vector<pollfd> waits;
  for (;;) {
    // The interrupt entry must stay first for the checks after the loop; poll() ignores it at -1.
    waits.assign(1, pollfd{interruptFd, POLLIN, 0});
    // Read before processing, so an overdue connection still gets a last chance to become ready.
    const bool late = MonotonicMicroseconds() >= deadline;
    std::uint64_t wakeUp = deadline;
    for (SdBusPtr* bus : buses) {
      if (!*bus) continue;
      const SdBusLibrary& sd = LibraryOf(*bus);
      int processed = 0;
      while ((processed = sd.sd_bus_process(bus->get(), nullptr)) > 0) {
      }
      if (processed < 0 || sd.sd_bus_is_open(bus->get()) <= 0) {
        bus->reset();
        continue;
      }
      if (sd.sd_bus_is_ready(bus->get()) > 0) continue;
      if (late) {
        bus->reset();
        continue;
      }
      const int fd = sd.sd_bus_get_fd(bus->get());
      const int events = sd.sd_bus_get_events(bus->get());
      std::uint64_t timeout = UINT64_MAX;
      // Nothing to wait on: the first call sorts it out.
      if (fd < 0 || events < 0 || sd.sd_bus_get_timeout(bus->get(), &timeout) < 0) continue;
      waits.push_back(pollfd{fd, static_cast<short>(events), 0});
      wakeUp = std::min(wakeUp, timeout);
    }
    if (waits.size() == 1) return;
    if (poll(waits.data(), waits.size(), PollTimeout(wakeUp)) < 0 && errno != EINTR) return;
    if (waits.front().revents != 0) return;
  }
}

}  // namespace platform
