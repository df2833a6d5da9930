#pragma once
// Owning pointer to an sd-bus connection: closed and released through the
// table it was made with when it goes out of scope, on every path.

#include <memory>

#include "platform/linux/sdbus/SdBusLibrary.h"

namespace platform {

struct SdBusCloser {
  const SdBusLibrary* Library = nullptr;

  void operator()(sd_bus* bus) const {
    // One still in its handshake holds nothing of ours to flush, and
    // flushing it would wait for the handshake to end.
    if (Library->sd_bus_is_ready(bus) > 0) {
      Library->sd_bus_flush_close_unref(bus);
    } else {
      Library->sd_bus_close_unref(bus);
    }
  }
};

using SdBusPtr = std::unique_ptr<sd_bus, SdBusCloser>;

// The table a connection was made with, for the calls on it.
inline const SdBusLibrary& LibraryOf(const SdBusPtr& bus) {
  return *bus.get_deleter().Library;
}

}  // namespace platform
