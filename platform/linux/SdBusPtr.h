#pragma once
// Owning pointer to an sd-bus connection: flushed, closed and released when
// it goes out of scope, on every path.

#include <systemd/sd-bus.h>

#include <memory>

namespace platform {

struct SdBusCloser {
  void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};

using SdBusPtr = std::unique_ptr<sd_bus, SdBusCloser>;

}  // namespace platform
