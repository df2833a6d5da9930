#pragma once
// A headless sway (pixman renderer, no input devices, one 1024 x 768
// output of a given integer scale, no bar, no wallpaper, no XWayland) for
// one test. sway refuses to run as root, so it runs as "nobody" in a
// runtime folder of that user's; the tests, as root, reach its sockets.

#include <string>
#include <vector>

#include "tests/wayland/WaylandServer.h"

namespace wayland_e2e {

class SwayServer : public WaylandServer {
 public:
  // Starts sway and waits until its socket takes clients and its IPC
  // answers. `extraConfig` goes at the end of its configuration.
  bool Start(int scale = 1, const std::string& extraConfig = "");
  // swaymsg with `arguments` on this sway's IPC socket; its output.
  bool Swaymsg(const std::vector<std::string>& arguments, std::string* output = nullptr,
               std::string* error = nullptr);
  // The output's picture in buffer pixels (grim's -s picks the output's
  // own scale), as a PNG at `path`.
  bool Screenshot(const std::string& path, std::string* error = nullptr);

 private:
  std::string ipcSocket_;
};

}  // namespace wayland_e2e
