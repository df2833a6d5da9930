#pragma once
// An sd_bus_error that frees its name and message when it goes out of scope.

#include <systemd/sd-bus.h>

namespace platform {

class SdBusError {
 public:
  SdBusError() = default;
  ~SdBusError() { sd_bus_error_free(&error_); }
  SdBusError(const SdBusError&) = delete;
  SdBusError& operator=(const SdBusError&) = delete;

  sd_bus_error* Get() { return &error_; }

 private:
  // SD_BUS_ERROR_NULL spelled without its C compound literal.
  sd_bus_error error_{nullptr, nullptr, 0};
};

}  // namespace platform
