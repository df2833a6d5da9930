#pragma once
// The files the Wayland backend loads its libraries from.

#include <string>

namespace platform {

struct WaylandLibraryNames {
  std::string Client = "libwayland-client.so.0";
  std::string Cursor = "libwayland-cursor.so.0";
  std::string Keyboard = "libxkbcommon.so.0";
};

}  // namespace platform
