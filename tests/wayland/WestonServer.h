#pragma once
// A headless weston (pixman renderer, one 1024 x 768 output of scale 1)
// for one test, with the desktop shell without its panel (it places a new
// window where it likes: tests find the window's box by its picture). It
// has no layer shell, so clients take the xdg
// toplevel path. Started with --debug, the only way weston 10 lets
// weston-screenshooter take its picture. That picture takes the unused
// top byte of an XRGB8888 buffer as (premultiplied) alpha: a client's
// pixels show only where that byte is 0xFF, else transparent or darker.

#include <string>

#include "tests/wayland/WaylandServer.h"

namespace wayland_e2e {

class WestonServer : public WaylandServer {
 public:
  bool Start();
  // The output's picture as a PNG at `path`.
  bool Screenshot(const std::string& path, std::string* error = nullptr);
};

}  // namespace wayland_e2e
