#pragma once
// Owning pointer to an sd-bus message (a reply, usually): released through
// the table it was received with when it goes out of scope, on every path.

#include <memory>

#include "platform/linux/sdbus/SdBusLibrary.h"

namespace platform {

struct SdBusMessageUnref {
  const SdBusLibrary* Library = nullptr;

  void operator()(sd_bus_message* message) const { Library->sd_bus_message_unref(message); }
};

using SdBusMessagePtr = std::unique_ptr<sd_bus_message, SdBusMessageUnref>;

}  // namespace platform
