#pragma once
// An sd_bus_error that frees its name and message through the table of the
// call that filled it when it goes out of scope.

#include "platform/linux/sdbus/SdBusLibrary.h"

namespace platform {

class SdBusError {
 public:
  explicit SdBusError(const SdBusLibrary& library) : library_(library) {}
  ~SdBusError() { library_.sd_bus_error_free(&error_); }
  SdBusError(const SdBusError&) = delete;
  SdBusError& operator=(const SdBusError&) = delete;

  sd_bus_error* Get() { return &error_; }

 private:
  const SdBusLibrary& library_;
  // SD_BUS_ERROR_NULL spelled without its C compound literal.
  sd_bus_error error_{nullptr, nullptr, 0};
};

}  // namespace platform
