#pragma once
// Owning pointer to an sd-bus message (a reply, usually): released when it
// goes out of scope, on every path.

#include <systemd/sd-bus.h>

#include <memory>

namespace platform {

struct SdBusMessageUnref {
  void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};

using SdBusMessagePtr = std::unique_ptr<sd_bus_message, SdBusMessageUnref>;

}  // namespace platform
