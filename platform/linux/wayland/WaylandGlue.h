#pragma once
// The Wayland protocol headers as the backend uses them. The request
// wrappers that wayland-scanner writes inline call six libwayland-client
// functions; here those calls go through pointers that WaylandLibrary fills
// when it loads the library at run time, so that the program itself never
// links against libwayland (an X11 desktop loads none of it). The core
// protocol's interface tables are the program's own (generated from
// wayland.xml): libwayland tells interfaces apart by name.
//
// Include this before anything else that includes a Wayland header.

#include <wayland-client-core.h>

namespace platform {

// The libwayland-client functions the generated wrappers call; null until
// WaylandLibrary has loaded them all.
struct WaylandProxyCalls {
  static inline decltype(&::wl_proxy_marshal_flags) MarshalFlags = nullptr;
  static inline decltype(&::wl_proxy_add_listener) AddListener = nullptr;
  static inline decltype(&::wl_proxy_destroy) Destroy = nullptr;
  static inline decltype(&::wl_proxy_get_version) GetVersion = nullptr;
  static inline decltype(&::wl_proxy_set_user_data) SetUserData = nullptr;
  static inline decltype(&::wl_proxy_get_user_data) GetUserData = nullptr;
};

}  // namespace platform

// wayland-client-core.h is guarded: its declarations stay as they are, and
// only the calls in the headers below go through the pointers.
#define wl_proxy_marshal_flags (*::platform::WaylandProxyCalls::MarshalFlags)
#define wl_proxy_add_listener (*::platform::WaylandProxyCalls::AddListener)
#define wl_proxy_destroy (*::platform::WaylandProxyCalls::Destroy)
#define wl_proxy_get_version (*::platform::WaylandProxyCalls::GetVersion)
#define wl_proxy_set_user_data (*::platform::WaylandProxyCalls::SetUserData)
#define wl_proxy_get_user_data (*::platform::WaylandProxyCalls::GetUserData)

#include <wayland-client-protocol.h>

#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#undef wl_proxy_marshal_flags
#undef wl_proxy_add_listener
#undef wl_proxy_destroy
#undef wl_proxy_get_version
#undef wl_proxy_set_user_data
#undef wl_proxy_get_user_data
