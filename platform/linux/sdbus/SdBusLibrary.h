#pragma once
// The sd-bus functions this program calls, looked up in libsystemd when a
// request first needs a bus instead of being linked: most starts make no
// request, and loading libsystemd with its own libraries would slow each.
//
// Everything made through a table (connections, messages, errors) is
// released through the same table; SdBusPtr, SdBusMessagePtr and SdBusError
// carry it along.

#include <systemd/sd-bus.h>

#include <string>

namespace platform {

// Every function looked up (and the one datum, the vtable format a vtable
// names as its own); a table holds all of them or is not made.
#define QUELLON_SD_BUS_FUNCTIONS(X)             \
  X(sd_bus_open_system)                         \
  X(sd_bus_open_user)                           \
  X(sd_bus_set_method_call_timeout)             \
  X(sd_bus_set_allow_interactive_authorization) \
  X(sd_bus_is_open)                             \
  X(sd_bus_is_ready)                            \
  X(sd_bus_get_fd)                              \
  X(sd_bus_get_events)                          \
  X(sd_bus_get_timeout)                         \
  X(sd_bus_process)                             \
  X(sd_bus_call_method)                         \
  X(sd_bus_flush_close_unref)                   \
  X(sd_bus_close_unref)                         \
  X(sd_bus_message_read)                        \
  X(sd_bus_message_unref)                       \
  X(sd_bus_error_free)                          \
  X(sd_bus_path_decode)                         \
  X(sd_bus_new)                                 \
  X(sd_bus_set_address)                         \
  X(sd_bus_set_bus_client)                      \
  X(sd_bus_start)                               \
  X(sd_bus_get_unique_name)                     \
  X(sd_bus_call_method_async)                   \
  X(sd_bus_message_is_method_error)             \
  X(sd_bus_message_get_path)                    \
  X(sd_bus_message_new_method_return)           \
  X(sd_bus_message_append)                      \
  X(sd_bus_message_open_container)              \
  X(sd_bus_message_close_container)             \
  X(sd_bus_reply_method_return)                 \
  X(sd_bus_send)                                \
  X(sd_bus_emit_signal)                         \
  X(sd_bus_add_object_vtable)                   \
  X(sd_bus_add_fallback_vtable)                 \
  X(sd_bus_object_vtable_format)

struct SdBusLibrary {
  // The table of the library at `fileName` (a name the dynamic linker
  // searches for, or a path), loaded on the first call that finds it.
  // Null when the library or one of the functions is missing; the next call
  // tries again. Safe from any thread. A loaded library stays for the rest
  // of the process, so the table and whatever it made never dangle.
  static const SdBusLibrary* Load(const std::string& fileName);

#define QUELLON_SD_BUS_MEMBER(name) decltype(&::name) name = nullptr;
  QUELLON_SD_BUS_FUNCTIONS(QUELLON_SD_BUS_MEMBER)
#undef QUELLON_SD_BUS_MEMBER
};

}  // namespace platform
